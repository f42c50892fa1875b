#include "cad/db/name_references.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cad/db/names.h"
#include "cad/db/transaction.h"

namespace cad::db {

namespace {

// A field that names a record of a table, in objects of the listed types (an
// empty list: in every entity).
struct NameReference {
    TableKind table;
    std::vector<std::string_view> types;
    Field field;
};

// The one table of which fields name which records.
const std::vector<NameReference>& nameReferences() {
    static const std::vector<NameReference> references = {
        {TableKind::Layer, {}, {"AcDbEntity", 8}},
        {TableKind::Linetype, {}, {"AcDbEntity", 6}},
        {TableKind::Linetype, {"LAYER"}, {"AcDbLayerTableRecord", 6}},
        {TableKind::TextStyle, {"TEXT", "ATTRIB", "ATTDEF"}, {"AcDbText", 7}},
        {TableKind::TextStyle, {"MTEXT"}, {"AcDbMText", 7}},
        {TableKind::DimStyle, {"DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION"}, {"AcDbDimension", 3}},
        {TableKind::DimStyle, {"LEADER"}, {"AcDbLeader", 3}},
        {TableKind::DimStyle, {"TOLERANCE"}, {"AcDbFcf", 3}},
    };
    return references;
}

struct HeaderReference {
    TableKind table;
    std::string_view variable;
    int code;
};

constexpr HeaderReference kHeaderReferences[] = {
    {TableKind::Layer, "$CLAYER", 8},
    {TableKind::Linetype, "$CELTYPE", 6},
    {TableKind::TextStyle, "$TEXTSTYLE", 7},
    {TableKind::TextStyle, "$DIMTXSTY", 7},
    {TableKind::DimStyle, "$DIMSTYLE", 2},
};

bool applies(const NameReference& reference, const DbObject& object) {
    if (reference.types.empty()) return object.kind() == ObjectKind::Entity;
    return std::find(reference.types.begin(), reference.types.end(), object.dxfType()) != reference.types.end();
}

void rewrite(Database& db, DbObject& object, const Field& field, std::string_view oldName, std::string_view newName) {
    const dxf::Tag* tag = object.find(field);
    if (!tag || !tag->isText() || !sameName(std::get<std::string>(tag->value), oldName)) return;
    const auto index = static_cast<std::size_t>(tag - object.tags().data());
    db.transactionManager().aboutToModify(object);
    object.rawState().tags[index].value = std::string(newName);
}

}  // namespace

void renameReferences(Database& db, TableKind kind, std::string_view oldName, std::string_view newName) {
    if (oldName.empty() || oldName == newName) return;
    std::vector<const NameReference*> references;
    for (const NameReference& reference : nameReferences()) {
        if (reference.table == kind) references.push_back(&reference);
    }
    if (!references.empty()) {
        for (std::uint32_t slot = 1; slot < db.slotCount(); ++slot) {
            DbObject* object = db.objectAt(ObjectId(&db, slot));
            if (!object || object->isErased()) continue;
            for (const NameReference* reference : references) {
                if (applies(*reference, *object)) rewrite(db, *object, reference->field, oldName, newName);
            }
        }
    }
    for (const HeaderReference& header : kHeaderReferences) {
        if (header.table == kind && sameName(db.headerString(header.variable), oldName)) {
            db.setHeaderString(header.variable, newName, header.code);
        }
    }
}

}  // namespace cad::db
