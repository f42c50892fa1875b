/*
 * Implements block table records. Origin, flags, path and comments are stored on the BLOCK entity
 * that the record holds as its head. The getters read that entity through database()->objectAt and
 * fall back to a zero point, 0 or an empty string when it is missing. The setters go through
 * changeBegin, which needs the record open for write and lends that write access to the BLOCK
 * entity for one change. The entity list is the record's children, filled by appendEntity or, with
 * no write check, by attachEntity.
 */
#include "cad/db/block.h"

#include "cad/db/database.h"
#include "cad/db/names.h"

namespace cad::db {

namespace {
// Subclass marker of the BLOCK entity; each of its properties is addressed as this marker plus a
// group code.
constexpr std::string_view kBegin = "AcDbBlockBegin";
}

Status BlockTableRecord::changeBegin(const std::function<void(DbObject&)>& change) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    DbObject* begin = database() ? database()->objectAt(state().head) : nullptr;
    // A record with no BLOCK entity, or outside a database, succeeds and nothing is changed.
    if (!begin) return Status::Ok;
    // The BLOCK entity belongs to this record: a write open of the record covers it.
    const bool wasWriter = begin->writer_;
    begin->writer_ = true;
    change(*begin);
    // Puts the flag back as it was, so the lent write access lasts only for this one change.
    begin->writer_ = wasWriter;
    return Status::Ok;
}

Status BlockTableRecord::setName(std::string_view name) {
    // The record is renamed first; if that fails, the BLOCK entity keeps its old name.
    const Status s = SymbolTableRecord::setName(name);
    if (s != Status::Ok) return s;
    return changeBegin([&](DbObject& begin) {
        begin.setString({kBegin, 2}, name);
        // Group 3 is only rewritten when the BLOCK entity already has it; it is never added.
        if (begin.has({kBegin, 3})) begin.setString({kBegin, 3}, name);
    });
}

std::vector<ObjectId> BlockTableRecord::entityIds(bool includeErased) const {
    std::vector<ObjectId> result;
    result.reserve(state().children.size());
    for (const ObjectId& id : state().children) {
        if (includeErased || !id.isErased()) result.push_back(id);
    }
    return result;
}

Status BlockTableRecord::appendEntity(std::unique_ptr<Entity> entity, ObjectId* id) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (!entity) return Status::NullObjectId;
    if (!database()) return Status::NotInDatabase;
    // The second character tells the two layouts apart: "*Paper_Space" and "*PAPER_SPACE" have 'P'
    // there and the model space names have 'M'. Paper space entities get group 67 set to 1, the
    // DXF paper space flag.
    if (isLayout() && name().size() >= 3 && name()[1] == 'P') {
        entity->setInt({kEntitySubclass, 67}, 1);
    }
    ObjectId added;
    // On failure the entity is not added to the children and the id is left unset.
    if (const Status s = database()->addObject(std::move(entity), this->id(), &added); s != Status::Ok) return s;
    writableState().children.push_back(added);
    if (id) *id = added;
    return Status::Ok;
}

Point3d BlockTableRecord::origin() const {
    const DbObject* begin = database() ? database()->objectAt(state().head) : nullptr;
    return begin ? begin->getPoint({kBegin, 10}) : Point3d{};
}

Status BlockTableRecord::setOrigin(const Point3d& origin) {
    return changeBegin([&](DbObject& begin) { begin.setPoint({kBegin, 10}, origin); });
}

int BlockTableRecord::blockFlags() const {
    const DbObject* begin = database() ? database()->objectAt(state().head) : nullptr;
    return begin ? static_cast<int>(begin->getInt({kBegin, 70})) : 0;
}

Status BlockTableRecord::setBlockFlags(int flags) {
    return changeBegin([&](DbObject& begin) { begin.setInt({kBegin, 70}, flags); });
}

bool BlockTableRecord::isLayout() const {
    // Matched by prefix and only in these two spellings, so "*Paper_Space0" also counts as a
    // layout.
    const std::string n = name();
    return n.rfind("*Model_Space", 0) == 0 || n.rfind("*Paper_Space", 0) == 0 ||
           n.rfind("*MODEL_SPACE", 0) == 0 || n.rfind("*PAPER_SPACE", 0) == 0;
}

bool BlockTableRecord::hasAttributeDefinitions() const {
    // Erased entities are skipped because entityIds() is called with its default.
    for (const ObjectId& id : entityIds()) {
        if (id.objectType() == "ATTDEF") return true;
    }
    return false;
}

std::string BlockTableRecord::pathName() const {
    const DbObject* begin = database() ? database()->objectAt(state().head) : nullptr;
    return begin ? begin->getString({kBegin, 1}) : std::string();
}

Status BlockTableRecord::setPathName(std::string_view path) {
    return changeBegin([&](DbObject& begin) { begin.setString({kBegin, 1}, path); });
}

std::string BlockTableRecord::comments() const {
    const DbObject* begin = database() ? database()->objectAt(state().head) : nullptr;
    return begin ? begin->getString({kBegin, 4}) : std::string();
}

std::vector<ObjectId> BlockTableRecord::blockReferenceIds() const {
    std::vector<ObjectId> result;
    const Database* db = database();
    if (!db) return result;
    const std::string own = foldName(name());
    // Scans every slot from 1 upward, so the cost grows with the drawing. Block names are compared
    // after foldName on both sides.
    for (std::uint32_t slot = 1; slot < db->slotCount(); ++slot) {
        const DbObject* object = db->objectAt(ObjectId(const_cast<Database*>(db), slot));
        if (!object || object->isErased() || object->dxfType() != "INSERT") continue;
        const dxf::Tag* name = object->find({"AcDbBlockReference", 2});
        if (name && foldName(name->text()) == own) result.push_back(object->id());
    }
    return result;
}

void BlockTableRecord::attachMarkers(ObjectId begin, ObjectId end) {
    // Writes state_ directly without checkWrite, unlike the setters above.
    state_.head = begin;
    state_.tail = end;
}

void BlockTableRecord::attachEntity(ObjectId entity) { state_.children.push_back(entity); }

}  // namespace cad::db
