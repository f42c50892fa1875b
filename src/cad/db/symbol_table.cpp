#include "cad/db/symbol_table.h"

#include <algorithm>

#include "cad/db/factory.h"
#include "cad/db/name_references.h"
#include "cad/db/names.h"

namespace cad::db {

using dxf::Tag;

SymbolTable::SymbolTable(TableKind kind) : DbObject("TABLE"), kind_(kind) {}

void SymbolTable::refreshCache() const {
    const Database* db = database();
    const std::uint64_t generation = db ? db->nameGeneration() : 0;
    if (cacheGeneration_ == generation) return;
    cache_.clear();
    for (const ObjectId& id : state().children) {
        const auto* record = dynamic_cast<const SymbolTableRecord*>(db->objectAt(id));
        if (record && !record->isErased()) cache_.try_emplace(foldName(record->name()), id);
    }
    cacheGeneration_ = generation;
}

Status SymbolTable::lookup(std::string_view name, ObjectId& id, bool includeErased) const {
    id = {};
    if (!database()) return Status::NotInDatabase;
    if (includeErased) {
        const std::string key = foldName(name);
        for (const ObjectId& child : state().children) {
            const auto* record = dynamic_cast<const SymbolTableRecord*>(database()->objectAt(child));
            if (record && foldName(record->name()) == key) {
                id = child;
                return Status::Ok;
            }
        }
        return Status::KeyNotFound;
    }
    refreshCache();
    const auto it = cache_.find(foldName(name));
    if (it == cache_.end()) return Status::KeyNotFound;
    id = it->second;
    return Status::Ok;
}

bool SymbolTable::has(std::string_view name) const {
    ObjectId id;
    return lookup(name, id) == Status::Ok;
}

bool SymbolTable::has(ObjectId id) const {
    const auto& children = state().children;
    return !id.isErased() && std::find(children.begin(), children.end(), id) != children.end();
}

Status SymbolTable::add(std::unique_ptr<SymbolTableRecord> record, ObjectId* id) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    return addRecord(std::move(record), id);
}

Status SymbolTable::addRecord(std::unique_ptr<SymbolTableRecord> record, ObjectId* id) {
    if (!record) return Status::NullObjectId;
    if (!database()) return Status::NotInDatabase;
    const std::string name = record->name();
    // Shape-file text styles have no name, as CAD programs keep them.
    const bool unnamedShapeStyle = kind_ == TableKind::TextStyle && name.empty() && (record->flags() & 1) != 0;
    if (!unnamedShapeStyle && !isValidSymbolName(name)) return Status::InvalidSymbolTableName;
    if (!unnamedShapeStyle && has(name)) return Status::DuplicateRecordName;
    ObjectId added;
    if (const Status s = database()->addObject(std::move(record), this->id(), &added); s != Status::Ok) return s;
    writableState().children.push_back(added);
    if (id) *id = added;
    return Status::Ok;
}

std::vector<ObjectId> SymbolTable::records(bool includeErased) const {
    std::vector<ObjectId> result;
    result.reserve(state().children.size());
    for (const ObjectId& id : state().children) {
        if (includeErased || !id.isErased()) result.push_back(id);
    }
    return result;
}

void SymbolTable::attach(ObjectId record) { writableState().children.push_back(record); }

SymbolTableRecord::SymbolTableRecord(std::string dxfType, std::string_view subclass)
    : DbObject(std::move(dxfType)), subclass_(subclass) {}

std::unique_ptr<SymbolTableRecord> SymbolTableRecord::create(TableKind kind) {
    auto object = createObject(recordTypeOf(kind));
    auto* record = dynamic_cast<SymbolTableRecord*>(object.get());
    if (!record) return nullptr;
    object.release();
    std::unique_ptr<SymbolTableRecord> result(record);
    applyTemplate(*result);
    return result;
}

Status SymbolTableRecord::setName(std::string_view name) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (!isValidSymbolName(name)) return Status::InvalidSymbolTableName;
    if (Database* db = database()) {
        if (const auto* table = dynamic_cast<const SymbolTable*>(db->objectAt(ownerId()))) {
            ObjectId existing;
            if (table->lookup(name, existing) == Status::Ok && existing != id()) return Status::DuplicateRecordName;
        }
    }
    const std::string oldName = this->name();
    const Status s = setString(field(2), name);
    nameChanged();
    // What names this record follows it, as references by id would.
    const auto* table = database() ? dynamic_cast<const SymbolTable*>(database()->objectAt(ownerId())) : nullptr;
    if (s == Status::Ok && table) renameReferences(*database(), table->tableKind(), oldName, name);
    return s;
}

bool SymbolTableRecord::isDependent() const { return (flags() & 16) != 0 || name().find('|') != std::string::npos; }

bool isValidSymbolName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    // The characters CAD programs refuse in symbol names.
    constexpr std::string_view forbidden = "<>/\\\":;?*=`";
    // Anonymous and layout blocks begin with "*".
    if (name.substr(1).find_first_of(forbidden) != std::string_view::npos) return false;
    if (name.front() != '*' && forbidden.find(name.front()) != std::string_view::npos) return false;
    return name.find_first_of("\r\n\t") == std::string_view::npos;
}

}  // namespace cad::db
