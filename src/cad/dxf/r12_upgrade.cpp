/*
 * Gives objects read from files without subclass markers the code 100 sections that later files
 * carry. layoutOf picks the sections for a type, either from a fixed table or, for DIMENSION,
 * POLYLINE and VERTEX, from the code 70 flags. upgrade then moves each tag into the first section
 * whose code list takes it, and rebuilds the tag list with a marker before each section. For
 * entities, the kEntityCodes tags go first under AcDbEntity. Objects that already hold any code
 * 100, and types without a layout, are left as read.
 */
#include "cad/dxf/r12_upgrade.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "cad/db/object.h"

namespace cad::dxf {

namespace {

// A subclass section and the group codes it takes; an empty list takes every code left.
struct Section {
    // An empty marker writes no code 100 before its section, as in TABLE's first section.
    std::string_view marker;
    // Listed codes are taken in file order. A list of {-1} takes only code -1; because it is not
    // empty, every other code passes on to later sections.
    std::vector<int> codes;
};

// When entity is true, an AcDbEntity section holding the kEntityCodes tags is added ahead of the
// listed sections.
struct Layout {
    std::string_view type;
    bool entity;
    std::vector<Section> sections;
};

// For entity layouts, these codes go under AcDbEntity whatever sections follow.
constexpr int kEntityCodes[] = {8, 6, 62, 48, 60, 67, 370, 420, 430, 440, 347, 284};

// Shared by ATTDEF and ATTRIB as their AcDbText section.
const std::vector<int> kTextCodes = {10, 20, 30, 40, 1, 50, 41, 51, 7, 71, 72, 11, 21, 31, 39, 210, 220, 230};
// The AcDbDimension section of every DIMENSION layout; codes it lacks go to the subtype's section.
const std::vector<int> kDimensionCodes = {2,  10, 20, 30, 11, 21, 31, 12, 22, 32, 70, 1,  71,  72,  41, 42,
                                          53, 51, 52, 54, 3,  210, 220, 230};

// The R2000 layout of every type an R12 file can hold.
const std::vector<Layout>& layouts() {
    // Built once, on the first call. Tags missing from a first section's list fall to the later
    // section: an ARC's codes 50 and 51 land under AcDbArc, and TEXT ends up with two AcDbText
    // markers. SEQEND has no sections, so all its tags join the common ones.
    static const std::vector<Layout> rows = {
        {"LINE", true, {{"AcDbLine", {}}}},
        {"POINT", true, {{"AcDbPoint", {}}}},
        {"CIRCLE", true, {{"AcDbCircle", {}}}},
        {"ARC", true, {{"AcDbCircle", {10, 20, 30, 40, 39, 210, 220, 230}}, {"AcDbArc", {}}}},
        {"TEXT", true, {{"AcDbText", {10, 20, 30, 40, 1, 50, 41, 51, 7, 71, 72, 11, 21, 31, 39, 210, 220, 230}},
                        {"AcDbText", {}}}},
        {"ATTDEF", true, {{"AcDbText", kTextCodes}, {"AcDbAttributeDefinition", {}}}},
        {"ATTRIB", true, {{"AcDbText", kTextCodes}, {"AcDbAttribute", {}}}},
        {"INSERT", true, {{"AcDbBlockReference", {}}}},
        {"SOLID", true, {{"AcDbTrace", {}}}},
        {"TRACE", true, {{"AcDbTrace", {}}}},
        {"3DFACE", true, {{"AcDbFace", {}}}},
        {"SHAPE", true, {{"AcDbShape", {}}}},
        {"VIEWPORT", true, {{"AcDbViewport", {}}}},
        {"BLOCK", true, {{"AcDbBlockBegin", {}}}},
        {"ENDBLK", true, {{"AcDbBlockEnd", {}}}},
        {"SEQEND", true, {}},
        {"LAYER", false, {{"AcDbSymbolTableRecord", {-1}}, {"AcDbLayerTableRecord", {}}}},
        {"LTYPE", false, {{"AcDbSymbolTableRecord", {-1}}, {"AcDbLinetypeTableRecord", {}}}},
        {"STYLE", false, {{"AcDbSymbolTableRecord", {-1}}, {"AcDbTextStyleTableRecord", {}}}},
        {"VIEW", false, {{"AcDbSymbolTableRecord", {-1}}, {"AcDbViewTableRecord", {}}}},
        {"UCS", false, {{"AcDbSymbolTableRecord", {-1}}, {"AcDbUCSTableRecord", {}}}},
        {"APPID", false, {{"AcDbSymbolTableRecord", {-1}}, {"AcDbRegAppTableRecord", {}}}},
        {"DIMSTYLE", false, {{"AcDbSymbolTableRecord", {-1}}, {"AcDbDimStyleTableRecord", {}}}},
        {"VPORT", false, {{"AcDbSymbolTableRecord", {-1}}, {"AcDbViewportTableRecord", {}}}},
        {"TABLE", false, {{"", {2}}, {"AcDbSymbolTable", {}}}},
    };
    return rows;
}

std::string_view dimensionSubclass(std::int64_t type) {
    // Only the low three bits choose the subclass: 70 = 33 gives 33 & 7 = 1, an aligned dimension.
    // The values 6 and 7 both fall to ordinate.
    switch (type & 7) {
        case 0: return "AcDbRotatedDimension";
        case 1: return "AcDbAlignedDimension";
        case 2: return "AcDb2LineAngularDimension";
        case 3: return "AcDbDiametricDimension";
        case 4: return "AcDbRadialDimension";
        case 5: return "AcDb3PointAngularDimension";
        default: return "AcDbOrdinateDimension";
    }
}

std::string_view polylineSubclass(std::int64_t flags) {
    // Bits are tested in this order and the first set bit wins, so flags 24 gives a 3D polyline
    // even though bit 16 is set.
    if (flags & 8) return "AcDb3dPolyline";
    if (flags & 16) return "AcDbPolygonMesh";
    if (flags & 64) return "AcDbPolyFaceMesh";
    return "AcDb2dPolyline";
}

std::string_view vertexSubclass(std::int64_t flags) {
    // The first set bit wins here too: 192 has both 64 and 128 set and gives a polygon mesh
    // vertex.
    if (flags & 32) return "AcDb3dPolylineVertex";
    if (flags & 64) return "AcDbPolygonMeshVertex";
    if (flags & 128) return "AcDbPolyFaceMeshVertex";
    return "AcDb2dVertex";
}

// The first tag with the code decides. A missing code reads as 0, which makes a rotated dimension,
// a 2D polyline or a 2D vertex.
std::int64_t codeValue(const Tags& tags, int code) {
    for (const Tag& t : tags) {
        if (t.code == code) return t.integer();
    }
    return 0;
}

// The layout of types whose sections depend on their flags.
Layout layoutOf(const db::DbObject& object) {
    const std::string& type = object.dxfType();
    const Tags& tags = object.tags();
    if (type == "DIMENSION") {
        const std::string_view sub = dimensionSubclass(codeValue(tags, 70));
        Layout layout{"DIMENSION", true, {{"AcDbDimension", kDimensionCodes}, {sub, {}}}};
        // A rotated dimension also gets an AcDbAlignedDimension section, taking codes 13 to 34,
        // between the common section and the rotated section.
        if (sub == "AcDbRotatedDimension") {
            layout.sections = {{"AcDbDimension", kDimensionCodes}, {"AcDbAlignedDimension", {13, 23, 33, 14, 24, 34}},
                               {"AcDbRotatedDimension", {}}};
        }
        return layout;
    }
    if (type == "POLYLINE") return {"POLYLINE", true, {{polylineSubclass(codeValue(tags, 70)), {}}}};
    if (type == "VERTEX") return {"VERTEX", true, {{"AcDbVertex", {-1}}, {vertexSubclass(codeValue(tags, 70)), {}}}};
    for (const Layout& layout : layouts()) {
        if (layout.type == type) return layout;
    }
    // An empty type tells upgrade to leave the object alone.
    return {};
}

void upgrade(db::DbObject& object) {
    Tags& tags = object.rawState().tags;
    // Any code 100 means the object already has markers, so its tags are not touched.
    if (std::any_of(tags.begin(), tags.end(), [](const Tag& t) { return t.code == 100; })) return;
    const Layout layout = layoutOf(object);
    if (layout.type.empty()) return;

    Tags common;
    std::vector<Tags> sections(layout.sections.size());
    // Tags move out in file order, so each section keeps the order in which its codes were read.
    for (Tag& tag : tags) {
        if (layout.entity && std::find(std::begin(kEntityCodes), std::end(kEntityCodes), tag.code) != std::end(kEntityCodes)) {
            common.push_back(std::move(tag));
            continue;
        }
        std::size_t target = layout.sections.size();
        for (std::size_t i = 0; i < layout.sections.size(); ++i) {
            const std::vector<int>& codes = layout.sections[i].codes;
            if (codes.empty() || std::find(codes.begin(), codes.end(), tag.code) != codes.end()) {
                target = i;
                break;
            }
        }
        // When no list takes a code, the last section gets it.
        if (target == layout.sections.size()) target = layout.sections.empty() ? 0 : layout.sections.size() - 1;
        // Only a layout with no sections reaches this branch; its tags join the common ones.
        if (sections.empty()) {
            common.push_back(std::move(tag));
        } else {
            sections[target].push_back(std::move(tag));
        }
    }
    Tags result;
    // Room for every tag, one marker per section and the AcDbEntity marker.
    result.reserve(tags.size() + layout.sections.size() + 1);
    if (layout.entity) {
        result.emplace_back(100, "AcDbEntity");
        // An entity without code 8 gets layer "0", placed right after AcDbEntity.
        if (std::none_of(common.begin(), common.end(), [](const Tag& t) { return t.code == 8; })) result.emplace_back(8, "0");
        result.insert(result.end(), common.begin(), common.end());
    }
    for (std::size_t i = 0; i < layout.sections.size(); ++i) {
        if (!layout.sections[i].marker.empty()) result.emplace_back(100, std::string(layout.sections[i].marker));
        result.insert(result.end(), sections[i].begin(), sections[i].end());
    }
    // Replaces the moved-from tags with the rebuilt list.
    tags = std::move(result);
}

}  // namespace

void addSubclassMarkers(db::Database& db) {
    // Slots are visited from 1, so slot 0 is not; a slot with no object is passed over.
    for (std::uint32_t slot = 1; slot < db.slotCount(); ++slot) {
        if (db::DbObject* object = db.objectAt(db::ObjectId(&db, slot))) upgrade(*object);
    }
}

}  // namespace cad::dxf
