/*
 * Maps DXF type names to the class that holds them and to the tags a new object of that type
 * starts with. The table is built once, with core rows first and appendObjectTypes' rows after,
 * and rowOf searches it from the end. createObject falls back to a plain Entity or DbObject for a
 * type with no usable row. createNewObject then overwrites the new object's tags with its row's
 * template through applyTemplate.
 */
#include "cad/db/factory.h"

#include <functional>

#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/entity.h"
#include "cad/db/layer.h"
#include "cad/db/object_types.h"
#include "cad/db/symbol_table.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

namespace {

// Builds a generic symbol table record, given its type and subclass marker, for record types that
// have no class of their own.
std::unique_ptr<DbObject> record(std::string_view type, std::string_view subclass) {
    return std::make_unique<SymbolTableRecord>(std::string(type), subclass);
}

}  // namespace

// Every record template starts with the same header: two subclass markers, an empty name (2) and
// zero flags (70). The type's own tags follow.
Tags recordTags(std::string_view subclass, Tags rest) {
    Tags tags{Tag(100, "AcDbSymbolTableRecord"), Tag(100, std::string(subclass)), Tag(2, ""), Tag(70, 0)};
    tags.insert(tags.end(), rest.begin(), rest.end());
    return tags;
}

// Entity templates put the AcDbEntity marker and layer "0" (group 8) ahead of the type's subclass
// marker.
Tags entityTags(std::string_view subclass, Tags rest) {
    Tags tags{Tag(100, "AcDbEntity"), Tag(8, "0"), Tag(100, std::string(subclass))};
    tags.insert(tags.end(), rest.begin(), rest.end());
    return tags;
}

namespace {

// One row a type: its class and the tags a new one starts with.
const std::vector<TypeRow>& typeTable() {
    // This is a function-local static, so the table is built once, on the first call, with
    // thread-safe initialisation. The returned pointers into it stay valid afterwards.
    static const std::vector<TypeRow> rows = [] {
        std::vector<TypeRow> r{
            {"LAYER", make<LayerTableRecord>,
             recordTags("AcDbLayerTableRecord", {Tag(62, 7), Tag(6, "Continuous"), Tag(370, -3)})},
            {"BLOCK_RECORD", make<BlockTableRecord>,
             {Tag(100, "AcDbSymbolTableRecord"), Tag(100, "AcDbBlockTableRecord"), Tag(2, ""), Tag(340, 0),
              Tag(70, 0), Tag(280, 1), Tag(281, 0)}},
            {"LTYPE", [] { return record("LTYPE", "AcDbLinetypeTableRecord"); },
             recordTags("AcDbLinetypeTableRecord", {Tag(3, ""), Tag(72, 65), Tag(73, 0), Tag(40, 0.0)})},
            {"STYLE", [] { return record("STYLE", "AcDbTextStyleTableRecord"); },
             recordTags("AcDbTextStyleTableRecord",
                        {Tag(40, 0.0), Tag(41, 1.0), Tag(50, 0.0), Tag(71, 0), Tag(42, 2.5), Tag(3, "txt"), Tag(4, "")})},
            {"VIEW", [] { return record("VIEW", "AcDbViewTableRecord"); },
             recordTags("AcDbViewTableRecord", {Tag(40, 1.0), Tag(10, 0.0), Tag(20, 0.0), Tag(41, 1.0),
                                                 Tag(11, 0.0), Tag(21, 0.0), Tag(31, 1.0), Tag(12, 0.0),
                                                 Tag(22, 0.0), Tag(32, 0.0), Tag(42, 50.0), Tag(43, 0.0),
                                                 Tag(44, 0.0), Tag(50, 0.0), Tag(71, 0), Tag(281, 0)})},
            {"UCS", [] { return record("UCS", "AcDbUCSTableRecord"); },
             recordTags("AcDbUCSTableRecord", {Tag(10, 0.0), Tag(20, 0.0), Tag(30, 0.0), Tag(11, 1.0),
                                                Tag(21, 0.0), Tag(31, 0.0), Tag(12, 0.0), Tag(22, 1.0),
                                                Tag(32, 0.0), Tag(79, 0), Tag(146, 0.0)})},
            {"APPID", [] { return record("APPID", "AcDbRegAppTableRecord"); }, recordTags("AcDbRegAppTableRecord", {})},
            {"DIMSTYLE", [] { return record("DIMSTYLE", "AcDbDimStyleTableRecord"); },
             recordTags("AcDbDimStyleTableRecord", {})},
            {"VPORT", [] { return record("VPORT", "AcDbViewportTableRecord"); },
             recordTags("AcDbViewportTableRecord",
                        {Tag(10, 0.0), Tag(20, 0.0), Tag(11, 1.0), Tag(21, 1.0), Tag(12, 0.0), Tag(22, 0.0),
                         Tag(13, 0.0), Tag(23, 0.0), Tag(14, 10.0), Tag(24, 10.0), Tag(15, 10.0), Tag(25, 10.0),
                         Tag(16, 0.0), Tag(26, 0.0), Tag(36, 1.0), Tag(17, 0.0), Tag(27, 0.0), Tag(37, 0.0),
                         Tag(40, 1000.0), Tag(41, 1.78), Tag(42, 50.0), Tag(43, 0.0), Tag(44, 0.0), Tag(50, 0.0),
                         Tag(51, 0.0), Tag(71, 0), Tag(72, 1000), Tag(73, 1), Tag(74, 3), Tag(75, 0), Tag(76, 0),
                         Tag(77, 0), Tag(78, 0), Tag(281, 0), Tag(65, 1), Tag(110, 0.0), Tag(120, 0.0),
                         Tag(130, 0.0), Tag(111, 1.0), Tag(121, 0.0), Tag(131, 0.0), Tag(112, 0.0),
                         Tag(122, 1.0), Tag(132, 0.0), Tag(79, 0), Tag(146, 0.0)})},
            {"DICTIONARY", make<Dictionary>, {Tag(100, "AcDbDictionary"), Tag(281, 1)}},
            {"XRECORD", make<Xrecord>, {Tag(100, "AcDbXrecord"), Tag(280, 1)}},
            {"BLOCK", make<BlockBegin>,
             entityTags("AcDbBlockBegin", {Tag(2, ""), Tag(70, 0), Tag(10, 0.0), Tag(20, 0.0), Tag(30, 0.0),
                                           Tag(3, ""), Tag(1, "")})},
            {"ENDBLK", make<BlockEnd>, entityTags("AcDbBlockEnd", {})},
            {"SEQEND", make<SequenceEnd>, {Tag(100, "AcDbEntity"), Tag(8, "0")}},
        };
        // Further types are appended after the core rows. Nothing is sorted, so every lookup is a
        // linear scan.
        appendObjectTypes(r);
        return r;
    }();
    return rows;
}

// Later rows win: a family's own class replaces the plain record of the core rows.
const TypeRow* rowOf(std::string_view type) {
    const auto& rows = typeTable();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->type == type) return &*it;
    }
    return nullptr;
}

}  // namespace

// A row's constructor is accepted only when the object it builds reports the requested type;
// otherwise, or with no row, the type falls back. Types inside the entities section or on the
// isEntityType list become plain entities, and everything else becomes a plain object.
std::unique_ptr<DbObject> createObject(std::string_view dxfType, bool inEntitySection) {
    if (const TypeRow* row = rowOf(dxfType)) {
        auto object = row->make();
        if (object->dxfType() == dxfType) return object;
    }
    if (inEntitySection || isEntityType(dxfType)) return std::make_unique<Entity>(std::string(dxfType));
    return std::make_unique<DbObject>(std::string(dxfType));
}

std::unique_ptr<DbObject> createNewObject(std::string_view dxfType) {
    auto object = createObject(dxfType);
    applyTemplate(*object);
    return object;
}

// Does nothing for a type with no row, or for an object whose mutableTags gives null. Otherwise
// any existing tags are replaced wholesale, not merged, so this belongs right after creation.
void applyTemplate(DbObject& object) {
    const TypeRow* row = rowOf(object.dxfType());
    dxf::Tags* tags = object.mutableTags();
    if (!row || !tags) return;
    *tags = row->newTags;
}

// A TableKind value that no case names falls through to an empty view.
std::string_view recordTypeOf(TableKind kind) {
    switch (kind) {
        case TableKind::Viewport: return "VPORT";
        case TableKind::Linetype: return "LTYPE";
        case TableKind::Layer: return "LAYER";
        case TableKind::TextStyle: return "STYLE";
        case TableKind::View: return "VIEW";
        case TableKind::Ucs: return "UCS";
        case TableKind::AppId: return "APPID";
        case TableKind::DimStyle: return "DIMSTYLE";
        case TableKind::Block: return "BLOCK_RECORD";
    }
    return {};
}

// Scans a fixed list. createObject consults it only after the type table yields no usable object.
bool isEntityType(std::string_view dxfType) {
    static constexpr std::string_view kEntityTypes[] = {
        "LINE",   "POINT",   "CIRCLE",   "ARC",       "ELLIPSE", "SPLINE",  "RAY",        "XLINE",
        "LWPOLYLINE", "POLYLINE", "VERTEX", "SEQEND", "TEXT",   "MTEXT",   "ATTDEF",     "ATTRIB",
        "INSERT", "DIMENSION", "LEADER", "MULTILEADER", "HATCH", "SOLID", "TRACE",     "3DFACE",
        "VIEWPORT", "IMAGE",  "WIPEOUT",  "REGION",    "3DSOLID", "BODY",   "SHAPE",      "TOLERANCE",
        "MLINE",  "MESH",    "HELIX",    "BLOCK",     "ENDBLK",  "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION",
        "OLE2FRAME", "OLEFRAME", "SURFACE", "UNDERLAY", "PDFUNDERLAY", "DWFUNDERLAY", "DGNUNDERLAY",
    };
    for (std::string_view t : kEntityTypes) {
        if (t == dxfType) return true;
    }
    return false;
}

}  // namespace cad::db
