#include "cad/db/database.h"

#include <algorithm>

#include "cad/db/dictionary.h"
#include "cad/db/symbol_table.h"
#include "cad/db/transaction.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

namespace {

constexpr std::string_view kTableNames[] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                            "UCS",   "APPID", "DIMSTYLE", "BLOCK_RECORD"};

// Metres per unit, indexed by INSUNITS.
constexpr double kMetresPerUnit[] = {
    1.0,      0.0254,  0.3048, 1609.344, 0.001, 0.01,  1.0,     1000.0,  0.0254e-6, 0.0254e-3, 0.9144,
    1e-10,    1e-9,    1e-6,   0.1,      10.0,  100.0, 1e9,     1.495978707e11,       9.4607304725808e15,
    3.0856775814913673e16,
};

}  // namespace

std::string_view tableName(TableKind kind) { return kTableNames[static_cast<int>(kind)]; }

double unitsConversion(Units from, Units to) {
    const int f = static_cast<int>(from), t = static_cast<int>(to);
    constexpr int count = static_cast<int>(std::size(kMetresPerUnit));
    if (f <= 0 || t <= 0 || f >= count || t >= count) return 1.0;
    return kMetresPerUnit[f] / kMetresPerUnit[t];
}

Database::Database() : transactions_(std::make_unique<TransactionManager>(*this)) { slots_.emplace_back(); }

Database::~Database() {
    // Transactions hold pointers into the slots; drop them first.
    transactions_.reset();
}

void Database::reserveHandle(std::uint64_t handle) { nextHandle_ = std::max(nextHandle_, handle + 1); }

void Database::reserveObjects(std::size_t count) {
    slots_.reserve(slots_.size() + count);
    byHandle_.reserve(byHandle_.size() + count);
}

Status Database::addObject(std::unique_ptr<DbObject> object, ObjectId owner, ObjectId* id, std::uint64_t handle) {
    if (!object) return Status::NullObjectId;
    if (object->db_) return Status::AlreadyInDatabase;
    if (handle == 0 || byHandle_.count(handle)) {
        while (byHandle_.count(nextHandle_)) ++nextHandle_;
        handle = nextHandle_++;
    }
    reserveHandle(handle);
    const auto slot = static_cast<std::uint32_t>(slots_.size());
    object->db_ = this;
    object->slot_ = slot;
    object->handle_ = handle;
    object->state_.owner = owner;
    DbObject& added = *object;
    slots_.push_back(std::move(object));
    byHandle_.emplace(handle, slot);
    if (added.kind() == ObjectKind::Object) objectsSection_.emplace_back(this, slot);
    if (added.kind() == ObjectKind::SymbolTableRecord) bumpNameGeneration();
    transactions_->created(added);
    if (id) *id = ObjectId(this, slot);
    return Status::Ok;
}

ObjectId Database::idFromHandle(std::uint64_t handle) const {
    const auto it = byHandle_.find(handle);
    return it == byHandle_.end() ? ObjectId() : ObjectId(const_cast<Database*>(this), it->second);
}

DbObject* Database::objectAt(ObjectId id) const {
    if (id.database() != this || id.slot() == 0 || id.slot() >= slots_.size()) return nullptr;
    return slots_[id.slot()].get();
}

Status Database::openForAccess(DbObject& object, OpenMode mode, DbObject*& out) {
    if (object.writer_) return Status::WasOpenForWrite;
    if (mode == OpenMode::ForWrite) {
        if (object.readers_ > 0) return Status::WasOpenForRead;
        object.writer_ = true;
    } else {
        ++object.readers_;
    }
    out = &object;
    return Status::Ok;
}

void Database::closeAccess(DbObject& object, OpenMode mode) {
    if (mode == OpenMode::ForWrite) {
        object.writer_ = false;
    } else if (object.readers_ > 0) {
        --object.readers_;
    } else {
        // A read open that was upgraded is closed as the write open it became.
        object.writer_ = false;
    }
}

ObjectId Database::modelSpaceId() const { return recordId(TableKind::Block, "*Model_Space"); }
ObjectId Database::paperSpaceId() const { return recordId(TableKind::Block, "*Paper_Space"); }

ObjectId Database::recordId(TableKind kind, std::string_view name) const {
    const auto* table = dynamic_cast<const SymbolTable*>(objectAt(tableId(kind)));
    if (!table) return {};
    ObjectId id;
    return table->lookup(name, id) == Status::Ok ? id : ObjectId();
}

ObjectId Database::namedObject(std::string_view key) const {
    const auto* dictionary = dynamic_cast<const Dictionary*>(objectAt(namedObjects_));
    if (!dictionary) return {};
    ObjectId id;
    return dictionary->lookup(key, id) == Status::Ok ? id : ObjectId();
}

Status Database::registerApplication(std::string_view name) {
    if (!recordId(TableKind::AppId, name).isNull()) return Status::Ok;
    auto* table = dynamic_cast<SymbolTable*>(objectAt(tableId(TableKind::AppId)));
    if (!table) return Status::NotApplicable;
    auto record = SymbolTableRecord::create(TableKind::AppId);
    record->setName(name);
    return table->addRecord(std::move(record));
}

const Tags* Database::headerVariable(std::string_view name) const {
    const auto it = headerIndex_.find(std::string(name));
    return it == headerIndex_.end() ? nullptr : &header_[it->second].values;
}

void Database::setHeaderVariable(std::string_view name, Tags values) {
    const auto it = headerIndex_.find(std::string(name));
    if (it != headerIndex_.end()) {
        header_[it->second].values = std::move(values);
        return;
    }
    headerIndex_.emplace(std::string(name), header_.size());
    header_.push_back({std::string(name), std::move(values)});
}

std::string Database::headerString(std::string_view name, std::string_view fallback) const {
    const Tags* values = headerVariable(name);
    return values && !values->empty() ? values->front().text() : std::string(fallback);
}

double Database::headerReal(std::string_view name, double fallback) const {
    const Tags* values = headerVariable(name);
    return values && !values->empty() ? values->front().real() : fallback;
}

std::int64_t Database::headerInt(std::string_view name, std::int64_t fallback) const {
    const Tags* values = headerVariable(name);
    return values && !values->empty() ? values->front().integer() : fallback;
}

Point3d Database::headerPoint(std::string_view name, const Point3d& fallback) const {
    const Tags* values = headerVariable(name);
    if (!values || values->empty()) return fallback;
    Point3d p = fallback;
    for (const Tag& t : *values) {
        if (t.code == 10) p.x = t.real();
        if (t.code == 20) p.y = t.real();
        if (t.code == 30) p.z = t.real();
    }
    return p;
}

ObjectId Database::headerId(std::string_view name) const {
    const Tags* values = headerVariable(name);
    if (!values || values->empty()) return {};
    return idFromHandle(static_cast<std::uint64_t>(values->front().integer()));
}

void Database::setHeaderString(std::string_view name, std::string_view value, int code) {
    setHeaderVariable(name, {Tag(code, std::string(value))});
}

void Database::setHeaderReal(std::string_view name, double value, int code) {
    setHeaderVariable(name, {Tag(code, value)});
}

void Database::setHeaderInt(std::string_view name, std::int64_t value, int code) {
    setHeaderVariable(name, {Tag(code, value)});
}

void Database::setHeaderPoint(std::string_view name, const Point3d& value, bool threeD) {
    Tags values{Tag(10, value.x), Tag(20, value.y)};
    if (threeD) values.emplace_back(30, value.z);
    setHeaderVariable(name, std::move(values));
}

void Database::setHeaderId(std::string_view name, ObjectId id, int code) {
    setHeaderVariable(name, {Tag(code, static_cast<std::int64_t>(id.handle()))});
}

}  // namespace cad::db
