// Dynamic blocks: parameters of a definition, references evaluated into
// anonymous blocks, their attributes, transactions and DXF; ezdxf and LibreCAD
// read what the writer makes of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/dynamic_block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/side_database.h"
#include "cad/db/transaction.h"
#include "cad/dxf/dxf_file.h"

using namespace cad::db;
using cad::dxf::Tag;

namespace {

// Tests dynamic blocks. The fixture builds the elevation marker ZNACKA with one visibility, one
// linear and two flip parameters. Each test inserts references, sets values through
// DynamicBlockReference, then opens the block the INSERT now points at and checks what evaluation
// drew there. Helpers use EXPECT rather than ASSERT so they can return values, and they hand back
// empty results when an open fails. Later tests abort transactions, round-trip the database
// through DXF text, and run python3 with ezdxf and LibreCAD through run(), which captures their
// output in a temporary file.
std::filesystem::path tempFile(const std::string& name) {
    return std::filesystem::path(testing::TempDir()) / ("dynblock_" + std::to_string(::getpid()) + "_" + name);
}

// Result of a shell command: its exit status, or -1 when the shell did not exit normally, and its
// stdout and stderr together.
struct Outcome {
    int exitCode = -1;
    std::string output;
};

Outcome run(const std::string& command) {
    // The output file name is fixed, so each call overwrites the previous output. The process id
    // in tempFile keeps concurrent test processes apart.
    const std::filesystem::path out = tempFile("command.out");
    // Both streams go to one file so the failure message shows whatever the tool printed, in
    // order.
    const int status = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
    std::ifstream stream(out);
    std::stringstream text;
    text << stream.rdbuf();
    // WEXITSTATUS is only meaningful when WIFEXITED holds; a command killed by a signal reports
    // -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// Writes the whole database to DXF text and reads it into a new Database, leaving the original as
// it was.
std::unique_ptr<Database> roundTrip(const Database& db) { return cad::dxf::readDxfText(cad::dxf::writeDxfText(db)); }

// Flip states travel as std::int16_t in the PropertyValue variant; the tests expect a double or a
// string for a flip to be refused.
PropertyValue flip(int state) { return static_cast<std::int16_t>(state); }

// Opens the block for write and appends the entity. The checks are EXPECT because gtest allows
// ASSERT only in functions that return void.
template <class T>
ObjectId append(ObjectId blockId, std::unique_ptr<T> entity) {
    ObjectPtr<BlockTableRecord> block;
    EXPECT_EQ(openObject(block, blockId, OpenMode::ForWrite), Status::Ok);
    ObjectId id;
    EXPECT_EQ(block->appendEntity(std::move(entity), &id), Status::Ok);
    return id;
}

ObjectId addLine(ObjectId blockId, const Point3d& a, const Point3d& b) {
    auto line = createNew<Line>("LINE");
    line->setStartPoint(a);
    line->setEndPoint(b);
    return append(blockId, std::move(line));
}

// The elevation marker in small: a base line, a triangle above it, a leader to
// the right shown only "S odkazem" and stretched by DL_ODKAZU, the height
// attribute above the line; ZRC_VERT mirrors the triangle and the height about
// the x axis, ZRC_HORIZ mirrors the height about the y axis.
struct Marker {
    // Ids of the definition and its four entities, kept so parameters can name members and tests
    // can compare against them.
    ObjectId block, baseLine, triangle, leader, height;
};

Marker makeMarker(Database& db) {
    Marker m;
    // The kBlockHasAttributes flag marks the definition as carrying the VYSKA attribute definition
    // appended below.
    EXPECT_EQ(addBlockDefinition(db, "ZNACKA", kBlockHasAttributes, {}, m.block), Status::Ok);
    m.baseLine = addLine(m.block, {-10, 0, 0}, {10, 0, 0});
    auto triangle = createNew<LwPolyline>("LWPOLYLINE");
    triangle->setVertices({{0, 0}, {-2, 3}, {2, 3}});
    triangle->setClosed(true);
    m.triangle = append(m.block, std::move(triangle));
    m.leader = addLine(m.block, {10, 0, 0}, {20, 0, 0});
    auto height = createNew<AttributeDefinition>("ATTDEF");
    height->setTag("VYSKA");
    height->setPrompt("Výška");
    height->setDefaultValue("+0.000");
    height->setPosition({1, 1, 0});
    height->setHeight(2.5);
    m.height = append(m.block, std::move(height));

    // Parameters are added in this order, and describe() and parameters() report them in the same
    // order, which the tests index by position.
    DynamicBlockDefinition definition(m.block);
    // "S odkazem" lists the leader and "Bez odkazu" lists nothing. Entities named by no state,
    // such as the base line and triangle, stay visible in both states.
    EXPECT_EQ(definition.addParameter(VisibilityParameter{"ODKAZ", {{"S odkazem", {m.leader}}, {"Bez odkazu", {}}}, "S odkazem"}),
              Status::Ok);
    // Default 10 within 1 to 100, measured from (10,0,0) along +x. With value 25, the leader end
    // at (20,0,0) lies 10 beyond the base, past the offset of 5, so it moves by 25 − 10 = 15 to
    // (35,0,0). The start, at the base, stays put.
    LinearParameter length{"DL_ODKAZU", 10.0, 1.0, 100.0, {10, 0, 0}, {1, 0, 0}, LinearAction::Stretch, 5.0, {{m.leader}, {}}};
    EXPECT_EQ(definition.addParameter(length), Status::Ok);
    // Mirrors about the x axis through the block origin; the members are the triangle and the
    // attribute tagged VYSKA.
    EXPECT_EQ(definition.addParameter(FlipParameter{"ZRC_VERT", 0, {0, 0, 0}, {1, 0, 0}, {{m.triangle}, {"VYSKA"}}}),
              Status::Ok);
    // The lower-case tag is accepted and still reaches the VYSKA attribute, so tags are matched
    // regardless of case.
    EXPECT_EQ(definition.addParameter(FlipParameter{"ZRC_HORIZ", 0, {0, 0, 0}, {0, 1, 0}, {{}, {"vyska"}}}), Status::Ok);
    return m;
}

// Inserts without attributes, at the given point, with no rotation or scale.
ObjectId insertBlock(Database& db, ObjectId block, const Point3d& at) {
    auto reference = createNew<BlockReference>("INSERT");
    EXPECT_EQ(reference->setBlockTableRecord(block), Status::Ok);
    reference->setPosition(at);
    return append(db.modelSpaceId(), std::move(reference));
}

// A reference in model space with its attribute placed as the definition places it.
ObjectId insertMarker(Database& db, ObjectId block, const Point3d& at) {
    const ObjectId id = insertBlock(db, block, at);
    ObjectPtr<BlockReference> resident;
    EXPECT_EQ(openObject(resident, id, OpenMode::ForWrite), Status::Ok);
    auto attribute = createNew<Attribute>("ATTRIB");
    attribute->setTag("VYSKA");
    // A value other than the definition's "+0.000", so tests can see that evaluation keeps it.
    attribute->setTextString("+1.250");
    attribute->setHeight(2.5);
    // Matches the ATTDEF position (1,1,0) shifted by the insertion point, which is where the
    // defaults put it.
    attribute->setPosition(at + Vector3d{1, 1, 0});
    EXPECT_EQ(resident->appendAttribute(std::move(attribute)), Status::Ok);
    return id;
}

std::string blockNameOf(ObjectId insert) {
    ObjectPtr<BlockReference> reference;
    EXPECT_EQ(openObject(reference, insert, OpenMode::ForRead), Status::Ok);
    return reference ? reference->blockName() : std::string();
}

// Returns the block currently shown: the definition itself for default values, otherwise an
// anonymous block. It returns a null id if the open fails.
ObjectId blockOf(ObjectId insert) {
    ObjectPtr<BlockReference> reference;
    EXPECT_EQ(openObject(reference, insert, OpenMode::ForRead), Status::Ok);
    return reference ? reference->blockTableRecord() : ObjectId();
}

// What the block an INSERT points at draws, in block coordinates.
struct Shown {
    std::vector<std::pair<Point3d, Point3d>> lines;
    std::vector<std::vector<Point3d>> polylines;
    // Counts only ATTDEFs. Circles, arcs, texts and other entity types are ignored by shownBy.
    int attributeDefinitions = 0;
};

// Walks the block's entities in stored order. It records lines as endpoint pairs, lightweight
// polylines as vertex lists, and counts attribute definitions by DXF type.
Shown shownBy(ObjectId block) {
    Shown shown;
    ObjectPtr<BlockTableRecord> record;
    EXPECT_EQ(openObject(record, block, OpenMode::ForRead), Status::Ok);
    for (const ObjectId& id : record->entityIds()) {
        ObjectPtr<Entity> entity;
        EXPECT_EQ(openObject(entity, id, OpenMode::ForRead), Status::Ok);
        if (const auto* line = dynamic_cast<const Line*>(entity.get())) {
            shown.lines.emplace_back(line->getStartPoint(), line->getEndPoint());
        } else if (const auto* polyline = dynamic_cast<const LwPolyline*>(entity.get())) {
            std::vector<Point3d> points;
            for (std::size_t i = 0; i < polyline->numVerts(); ++i) points.push_back(polyline->pointAt(i));
            shown.polylines.push_back(points);
        } else if (entity->dxfType() == "ATTDEF") {
            ++shown.attributeDefinitions;
        }
    }
    return shown;
}

// The line that starts where the leader starts, when there is one.
const std::pair<Point3d, Point3d>* leaderOf(const Shown& shown) {
    for (const auto& line : shown.lines) {
        if (line.first == Point3d{10, 0, 0}) return &line;
    }
    return nullptr;
}

// Reads a property's current value through the reference. On failure it records the name and
// returns the value of the untouched DynamicProperty.
PropertyValue valueOf(ObjectId insert, std::string_view name) {
    DynamicProperty property;
    EXPECT_EQ(DynamicBlockReference(insert).property(name, property), Status::Ok) << name;
    return property.value;
}

class DynamicBlock : public testing::Test {
protected:
    // Each test gets its own database with a freshly built marker, so no evaluated blocks carry
    // over.
    void SetUp() override {
        db = Database::createNew();
        marker = makeMarker(*db);
    }
    std::unique_ptr<Database> db;
    Marker marker;
};

}  // namespace

// ------------------------------------------------------------ definitions

TEST_F(DynamicBlock, DefinitionListsItsParametersAsProperties) {
    EXPECT_TRUE(isDynamicBlock(*db, marker.block));
    // Model space has no parameters, so it is not dynamic.
    EXPECT_FALSE(isDynamicBlock(*db, db->modelSpaceId()));
    const std::vector<PropertyDescription> described = DynamicBlockDefinition(marker.block).describe();
    ASSERT_EQ(described.size(), 4u);
    EXPECT_EQ(described[0].name, "ODKAZ");
    EXPECT_EQ(described[0].kind, ParameterKind::Visibility);
    EXPECT_EQ(described[0].type, PropertyType::Text);
    EXPECT_EQ(described[0].defaultValue, PropertyValue(std::string("S odkazem")));
    EXPECT_EQ(described[0].allowedValues,
              (std::vector<PropertyValue>{std::string("S odkazem"), std::string("Bez odkazu")}));
    // The linear parameter becomes a Real property carrying its minimum and maximum.
    EXPECT_EQ(described[1].type, PropertyType::Real);
    EXPECT_EQ(described[1].defaultValue, PropertyValue(10.0));
    EXPECT_EQ(described[1].minimum, 1.0);
    EXPECT_EQ(described[1].maximum, 100.0);
    // The flip becomes a Short whose only allowed values are 0 and 1.
    EXPECT_EQ(described[2].type, PropertyType::Short);
    EXPECT_EQ(described[2].allowedValues, (std::vector<PropertyValue>{flip(0), flip(1)}));

    // The members come back as they were given.
    const auto parameters = DynamicBlockDefinition(marker.block).parameters();
    const auto& visibility = std::get<VisibilityParameter>(parameters[0]);
    EXPECT_EQ(visibility.states[0].visible, std::vector<ObjectId>{marker.leader});
    EXPECT_TRUE(visibility.states[1].visible.empty());
    const auto& length = std::get<LinearParameter>(parameters[1]);
    EXPECT_EQ(length.members.entities, std::vector<ObjectId>{marker.leader});
    EXPECT_EQ(length.basePoint, (Point3d{10, 0, 0}));
    EXPECT_EQ(length.stretchOffset, 5.0);
    // The tag is stored as given, in upper case.
    EXPECT_EQ(std::get<FlipParameter>(parameters[2]).members.attributeTags, std::vector<std::string>{"VYSKA"});
}

TEST_F(DynamicBlock, DefinitionRefusesBadParameters) {
    ObjectId other;
    // A second block supplies an entity that belongs to another block.
    ASSERT_EQ(addBlockDefinition(*db, "JINY", 0, {}, other), Status::Ok);
    const ObjectId foreign = addLine(other, {0, 0, 0}, {1, 0, 0});
    DynamicBlockDefinition definition(marker.block);
    // Each case breaks one rule. Names clash regardless of case. A flip state must be 0 or 1, and
    // the axis cannot lie along z. Members must be in this block, and tags must name its ATTDEFs.
    // Visibility needs at least one state, distinct state names ignoring case, and a default among
    // them. A linear parameter needs a default not below its minimum and a non-zero direction.
    const struct {
        const char* what;
        BlockParameter parameter;
        Status expected;
    } cases[] = {
        {"taken name, any case", FlipParameter{"zrc_vert", 0, {}, {1, 0, 0}, {}}, Status::DuplicateRecordName},
        {"no name", FlipParameter{"", 0, {}, {1, 0, 0}, {}}, Status::InvalidInput},
        {"flip state 2", FlipParameter{"F", 2, {}, {1, 0, 0}, {}}, Status::InvalidInput},
        {"axis along z", FlipParameter{"F", 0, {}, {0, 0, 1}, {}}, Status::InvalidInput},
        {"entity of another block", FlipParameter{"F", 0, {}, {1, 0, 0}, {{foreign}, {}}}, Status::InvalidInput},
        {"unknown attribute tag", FlipParameter{"F", 0, {}, {1, 0, 0}, {{}, {"POPIS"}}}, Status::InvalidInput},
        {"default not a state", VisibilityParameter{"V", {{"A", {}}}, "B"}, Status::InvalidInput},
        {"no states", VisibilityParameter{"V", {}, ""}, Status::InvalidInput},
        {"same state twice", VisibilityParameter{"V", {{"A", {}}, {"a", {}}}, "A"}, Status::InvalidInput},
        {"default below minimum", LinearParameter{"L", 0.5, 1.0, {}, {}, {1, 0, 0}, LinearAction::Move, 0.0, {}},
         Status::InvalidInput},
        {"null direction", LinearParameter{"L", 1.0, {}, {}, {}, {0, 0, 0}, LinearAction::Move, 0.0, {}},
         Status::InvalidInput},
    };
    for (const auto& c : cases) EXPECT_EQ(definition.addParameter(c.parameter), c.expected) << c.what;
    // A refused parameter leaves the definition as it was: still the four from makeMarker.
    EXPECT_EQ(definition.parameters().size(), 4u) << "nothing was added";

    EXPECT_EQ(definition.removeParameter("NONE"), Status::KeyNotFound);
    // Removal also matches the name regardless of case.
    EXPECT_EQ(definition.removeParameter("zrc_horiz"), Status::Ok);
    EXPECT_EQ(definition.parameters().size(), 3u);
}

// ------------------------------------------------------------ evaluation

TEST_F(DynamicBlock, ReferenceShowsWhatItsValuesMake) {
    // Only the full set of defaults leaves the reference on the definition. Any other combination
    // makes it point at an anonymous block. The lower-case state name checks case-insensitive
    // state matching.
    const struct {
        const char* visibility;
        double length;
        int flipped;
        bool anonymous;
    } cases[] = {
        {"S odkazem", 10.0, 0, false},  // the defaults: the definition itself
        {"Bez odkazu", 10.0, 0, true},
        {"S odkazem", 25.0, 1, true},
        {"bez odkazu", 40.0, 1, true},  // state names in any case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.visibility) + " " + std::to_string(c.length) + " " + std::to_string(c.flipped));
        // A new insert per case, so each case starts from the defaults.
        const ObjectId insert = insertMarker(*db, marker.block, {100, 50, 0});
        DynamicBlockReference reference(insert);
        ASSERT_TRUE(reference.isDynamic());
        ASSERT_EQ(reference.setProperties({{"ODKAZ", std::string(c.visibility)},
                                           {"DL_ODKAZU", c.length},
                                           {"ZRC_VERT", flip(c.flipped)}}),
                  Status::Ok);
        // The reference still knows its definition even while its INSERT shows an anonymous block.
        EXPECT_EQ(reference.dynamicBlockId(), marker.block);
        const ObjectId shownBlock = blockOf(insert);
        EXPECT_EQ(shownBlock != marker.block, c.anonymous);

        const Shown shown = shownBy(shownBlock);
        const auto* leader = leaderOf(shown);
        const bool withLeader = std::string(c.visibility) == "S odkazem";
        ASSERT_EQ(leader != nullptr, withLeader);
        if (leader) {
            // The stretched leader runs from (10,0,0) to (10 + (value − 10) + 10, 0, 0), so its
            // length equals the value; 25 gives (10,0,0) to (35,0,0).
            EXPECT_NEAR(leader->first.distanceTo(leader->second), c.length, 1e-9);
        }
        ASSERT_EQ(shown.polylines.size(), 1u);
        // Mirroring about x maps (0,0), (-2,3), (2,3) to (0,0), (-2,-3), (2,-3). The vertex on the
        // axis satisfies both checks.
        for (const Point3d& p : shown.polylines[0]) {
            EXPECT_TRUE(c.flipped ? p.y <= 0 : p.y >= 0) << "triangle vertex " << p.x << "," << p.y;
        }
        EXPECT_EQ(shown.polylines[0][1].y, c.flipped ? -3.0 : 3.0);
        EXPECT_EQ(shown.attributeDefinitions, 1);
        // The base line is no member of anything.
        EXPECT_NE(std::find(shown.lines.begin(), shown.lines.end(), std::make_pair(Point3d{-10, 0, 0}, Point3d{10, 0, 0})),
                  shown.lines.end());

        if (!c.anonymous) continue;
        ObjectPtr<BlockTableRecord> anonymous;
        ASSERT_EQ(openObject(anonymous, shownBlock, OpenMode::ForRead), Status::Ok);
        EXPECT_TRUE(anonymous->isAnonymous());
        // Anonymous block names start with "*U"; rfind at position 0 tests for that prefix.
        EXPECT_EQ(anonymous->name().rfind("*U", 0), 0u) << anonymous->name();
        // The XDATA ties the anonymous block to its definition: application name, the value 1, and
        // the definition's handle. The ezdxf test checks the same tags in the written file.
        EXPECT_EQ(anonymous->xdata("AcDbBlockRepBTag"),
                  (cad::dxf::Tags{Tag(1001, "AcDbBlockRepBTag"), Tag(1070, 1),
                                  Tag(1005, static_cast<std::int64_t>(marker.block.handle()))}));
        // The anonymous block carries no parameters of its own.
        EXPECT_FALSE(isDynamicBlock(*db, shownBlock)) << "the anonymous block only shows the definition";
    }
}

TEST_F(DynamicBlock, AttributesFollowFlipsAndStayReadable) {
    const ObjectId insert = insertMarker(*db, marker.block, {100, 50, 0});
    DynamicBlockReference reference(insert);
    const struct {
        const char* flip;
        Point3d anchor;
        TextHorzMode horizontal;
        TextVertMode vertical;
    } cases[] = {
        // About the x axis the text turns over vertically: it hangs below the line from its top.
        {"ZRC_VERT", {101, 49, 0}, TextHorzMode::Left, TextVertMode::Top},
        // About the y axis it turns over horizontally: it ends where it began.
        {"ZRC_HORIZ", {99, 51, 0}, TextHorzMode::Right, TextVertMode::Base},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flip);
        // Resetting first makes each case flip alone. Without it the second case would show both
        // flips together.
        ASSERT_EQ(reference.resetProperties(), Status::Ok);
        ASSERT_EQ(reference.setProperty(c.flip, flip(1)), Status::Ok);
        ObjectPtr<BlockReference> resident;
        ASSERT_EQ(openObject(resident, insert, OpenMode::ForRead), Status::Ok);
        ASSERT_EQ(resident->attributeIds().size(), 1u);
        ObjectPtr<Attribute> attribute;
        ASSERT_EQ(openObject(attribute, resident->attributeIds()[0], OpenMode::ForRead), Status::Ok);
        // Worked for ZRC_VERT: the block point (1,1) mirrors to (1,-1), and adding the insertion
        // point (100,50) gives (101,49). ZRC_HORIZ gives (-1,1), so (99,51).
        EXPECT_EQ(attribute->alignmentPoint(), c.anchor);
        EXPECT_EQ(attribute->horizontalMode(), c.horizontal);
        EXPECT_EQ(attribute->verticalMode(), c.vertical);
        // The flip changes alignment and anchor instead of the normal, so the glyphs are not drawn
        // mirrored.
        EXPECT_EQ(attribute->normal(), (Vector3d{0, 0, 1})) << "no mirrored glyphs";
        EXPECT_NEAR(attribute->rotation(), 0.0, 1e-12);
        EXPECT_EQ(attribute->textString(), "+1.250") << "the value stays";
    }
    // Back to the defaults: the attribute is where the definition puts it.
    ASSERT_EQ(reference.resetProperties(), Status::Ok);
    ObjectPtr<BlockReference> resident;
    ASSERT_EQ(openObject(resident, insert, OpenMode::ForRead), Status::Ok);
    ObjectPtr<Attribute> attribute;
    ASSERT_EQ(openObject(attribute, resident->attributeIds()[0], OpenMode::ForRead), Status::Ok);
    // With the defaults back, the attribute uses its plain position and default modes again, and
    // the INSERT returns to the definition.
    EXPECT_EQ(attribute->position(), (Point3d{101, 51, 0}));
    EXPECT_EQ(attribute->horizontalMode(), TextHorzMode::Left);
    EXPECT_EQ(attribute->verticalMode(), TextVertMode::Base);
    EXPECT_EQ(resident->blockTableRecord(), marker.block);
}

TEST_F(DynamicBlock, FlipsKeepNormalsAndTextsReadable) {
    ObjectId block;
    ASSERT_EQ(addBlockDefinition(*db, "TVARY", 0, {}, block), Status::Ok);
    auto arc = createNew<Arc>("ARC");
    arc->setCenter({5, 2, 0});
    arc->setStartAngle(0.0);
    // The arc sets no radius. The expected points below are those of radius 1: ends (6,2) and
    // (5,3) before the flip.
    arc->setEndAngle(kPi / 2);
    const ObjectId arcId = append(block, std::move(arc));
    auto polyline = createNew<LwPolyline>("LWPOLYLINE");
    // A bulge of 1 on the first vertex makes a half circle over the chord (0,0)-(4,0).
    polyline->setVertices({{0, 0, 0, 0, 1.0}, {4, 0}});  // a half circle below the chord
    const ObjectId polylineId = append(block, std::move(polyline));
    auto mtext = createNew<MText>("MTEXT");
    mtext->setLocation({0, 5, 0});
    mtext->setContents("Popis");
    mtext->setAttachment(MText::kTopLeft);
    const ObjectId mtextId = append(block, std::move(mtext));
    auto text = createNew<Text>("TEXT");
    text->setTextString("+0.000");
    text->setHorizontalMode(TextHorzMode::Center);
    text->setPosition({-3, 6, 0});
    text->setAlignmentPoint({0, 6, 0});
    const ObjectId textId = append(block, std::move(text));
    ASSERT_EQ(DynamicBlockDefinition(block).addParameter(
                  FlipParameter{"F", 0, {}, {1, 0, 0}, {{arcId, polylineId, mtextId, textId}, {}}}),
              Status::Ok);
    // Inserted at the origin, so block and world coordinates coincide.
    const ObjectId insert = insertBlock(*db, block, {0, 0, 0});
    ASSERT_EQ(DynamicBlockReference(insert).setProperty("F", flip(1)), Status::Ok);

    ObjectPtr<BlockTableRecord> shown;
    ASSERT_EQ(openObject(shown, blockOf(insert), OpenMode::ForRead), Status::Ok);
    const std::vector<ObjectId> ids = shown->entityIds();
    // The evaluated block keeps the definition's entity order: arc, polyline, mtext, text.
    ASSERT_EQ(ids.size(), 4u);
    const Vector3d up{0, 0, 1};
    ObjectPtr<Arc> mirroredArc;
    ASSERT_EQ(openObject(mirroredArc, ids[0], OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(mirroredArc->normal(), up);
    // With the normal kept at +z, the arc still runs counterclockwise, so its ends swap. Old start
    // (6,2) becomes end (6,-2), and old end (5,3) becomes start (5,-3).
    EXPECT_EQ(mirroredArc->center(), (Point3d{5, -2, 0}));
    EXPECT_NEAR(mirroredArc->getStartPoint().distanceTo({5, -3, 0}), 0.0, 1e-9);
    EXPECT_NEAR(mirroredArc->getEndPoint().distanceTo({6, -2, 0}), 0.0, 1e-9);
    ObjectPtr<LwPolyline> mirroredPolyline;
    ASSERT_EQ(openObject(mirroredPolyline, ids[1], OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(mirroredPolyline->normal(), up);
    // Mirroring reverses the arc's direction, so the bulge changes sign.
    EXPECT_EQ(mirroredPolyline->vertices()[0].bulge, -1.0) << "the half circle is above the chord now";
    ObjectPtr<MText> mirroredMText;
    ASSERT_EQ(openObject(mirroredMText, ids[2], OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(mirroredMText->normal(), up);
    EXPECT_EQ(mirroredMText->location(), (Point3d{0, -5, 0}));
    // Top-left becomes bottom-left, so the text still grows away from the axis.
    EXPECT_EQ(mirroredMText->attachment(), MText::kBottomLeft);
    EXPECT_EQ(mirroredMText->direction(), (Vector3d{1, 0, 0}));
    ObjectPtr<Text> mirroredText;
    ASSERT_EQ(openObject(mirroredText, ids[3], OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(mirroredText->normal(), up);
    EXPECT_EQ(mirroredText->alignmentPoint(), (Point3d{0, -6, 0}));
    EXPECT_EQ(mirroredText->horizontalMode(), TextHorzMode::Center);
    // Center stays, and Base becomes Top, so the mirrored text hangs below its alignment point
    // (0,-6).
    EXPECT_EQ(mirroredText->verticalMode(), TextVertMode::Top);
}

TEST_F(DynamicBlock, LinearActionsMoveWhatLiesBeyondTheOffset) {
    ObjectId block;
    ASSERT_EQ(addBlockDefinition(*db, "DELKA", 0, {}, block), Status::Ok);
    const ObjectId line = addLine(block, {0, 0, 0}, {10, 0, 0});
    const auto addCircle = [&](const Point3d& center) {
        auto circle = createNew<Circle>("CIRCLE");
        circle->setCenter(center);
        return append(block, std::move(circle));
    };
    const ObjectId near = addCircle({2, 0, 0}), far = addCircle({8, 0, 0}), moved = addCircle({0, 5, 0});
    DynamicBlockDefinition definition(block);
    // The direction (2,0,0) is used by its sense only. A change of 14 − 10 = 4 moves points 4
    // units, not 8. Points within the offset of 5 from the base stay.
    ASSERT_EQ(definition.addParameter(LinearParameter{"L", 10.0, {}, {}, {0, 0, 0}, {2, 0, 0}, LinearAction::Stretch,
                                                      5.0, {{line, near, far}, {}}}),
              Status::Ok);
    // A Move shifts its whole members by value − default along the direction, regardless of
    // offset. −2 takes (0,5) to (0,3). No bounds are set, so a negative value is accepted.
    ASSERT_EQ(definition.addParameter(LinearParameter{"POSUN", 0.0, {}, {}, {0, 0, 0}, {0, 1, 0}, LinearAction::Move,
                                                      0.0, {{moved}, {}}}),
              Status::Ok);
    const ObjectId insert = insertBlock(*db, block, {0, 0, 0});
    ASSERT_EQ(DynamicBlockReference(insert).setProperties({{"L", 14.0}, {"POSUN", -2.0}}), Status::Ok);

    ObjectPtr<BlockTableRecord> shown;
    ASSERT_EQ(openObject(shown, blockOf(insert), OpenMode::ForRead), Status::Ok);
    const std::vector<ObjectId> ids = shown->entityIds();
    ASSERT_EQ(ids.size(), 4u);
    ObjectPtr<Line> stretched;
    ASSERT_EQ(openObject(stretched, ids[0], OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(stretched->getStartPoint(), (Point3d{0, 0, 0})) << "not beyond the offset";
    EXPECT_EQ(stretched->getEndPoint(), (Point3d{14, 0, 0}));
    // near (2,0) lies within the offset and stays. far (8,0) lies beyond it and moves by 4 to
    // (12,0).
    const Point3d expected[] = {{2, 0, 0}, {12, 0, 0}, {0, 3, 0}};
    for (int i = 0; i < 3; ++i) {
        ObjectPtr<Circle> circle;
        ASSERT_EQ(openObject(circle, ids[i + 1], OpenMode::ForRead), Status::Ok);
        EXPECT_EQ(circle->center(), expected[i]) << "circle " << i;
    }
}

TEST_F(DynamicBlock, WrongNamesTypesAndValuesAreRefused) {
    const ObjectId insert = insertMarker(*db, marker.block, {0, 0, 0});
    DynamicBlockReference reference(insert);
    // Refused cases include an unknown name, a value of the wrong variant type for the parameter,
    // a state name not among the states, a length above the maximum of 100, and NaN.
    const struct {
        const char* name;
        PropertyValue value;
        Status expected;
    } cases[] = {
        {"NEEXISTUJE", 1.0, Status::KeyNotFound},
        {"ODKAZ", 1.0, Status::InvalidInput},
        {"ODKAZ", std::string("Jiný"), Status::InvalidInput},
        {"DL_ODKAZU", std::string("20"), Status::InvalidInput},
        {"DL_ODKAZU", flip(20), Status::InvalidInput},
        {"DL_ODKAZU", 100.5, Status::InvalidInput},  // above the maximum
        {"DL_ODKAZU", std::nan(""), Status::InvalidInput},
        {"ZRC_VERT", 1.0, Status::InvalidInput},
        {"ZRC_VERT", flip(2), Status::InvalidInput},
    };
    for (const auto& c : cases) EXPECT_EQ(reference.setProperty(c.name, c.value), c.expected) << c.name;
    // One bad value among good ones: nothing changes.
    EXPECT_EQ(reference.setProperties({{"DL_ODKAZU", 30.0}, {"ZRC_VERT", flip(5)}}), Status::InvalidInput);
    // setProperties checks every value before applying any, so the valid 30 is not kept either.
    EXPECT_EQ(valueOf(insert, "DL_ODKAZU"), PropertyValue(10.0));
    EXPECT_EQ(blockOf(insert), marker.block);

    // A reference of an ordinary block has no properties.
    ObjectId plain;
    // A block with no parameters. insertMarker still gives its reference an attribute.
    ASSERT_EQ(addBlockDefinition(*db, "OBYC", 0, {}, plain), Status::Ok);
    DynamicBlockReference ordinary(insertMarker(*db, plain, {0, 0, 0}));
    EXPECT_FALSE(ordinary.isDynamic());
    EXPECT_TRUE(ordinary.properties().empty());
    EXPECT_EQ(ordinary.setProperty("ODKAZ", std::string("Bez odkazu")), Status::NotApplicable);
}

TEST_F(DynamicBlock, IdenticalStatesShareOneAnonymousBlock) {
    const ObjectId a = insertMarker(*db, marker.block, {0, 0, 0});
    const ObjectId b = insertMarker(*db, marker.block, {50, 0, 0});
    // a has only the flip and b only a longer leader, so they show different blocks.
    ASSERT_EQ(DynamicBlockReference(a).setProperty("ZRC_VERT", flip(1)), Status::Ok);
    ASSERT_EQ(DynamicBlockReference(b).setProperties({{"DL_ODKAZU", 30.0}}), Status::Ok);
    EXPECT_NE(blockOf(a), blockOf(b));
    // b now has the same values as a, so it reuses a's anonymous block instead of making another.
    ASSERT_EQ(DynamicBlockReference(b).setProperties({{"DL_ODKAZU", 10.0}, {"ZRC_VERT", flip(1)}}), Status::Ok);
    EXPECT_EQ(blockOf(a), blockOf(b));

    // The block of the state nothing shows any more goes.
    const ObjectId shared = blockOf(a);
    ASSERT_EQ(DynamicBlockReference(a).setProperty("DL_ODKAZU", 50.0), Status::Ok);
    ASSERT_EQ(DynamicBlockReference(b).setProperty("DL_ODKAZU", 50.0), Status::Ok);
    EXPECT_EQ(blockOf(a), blockOf(b));
    // Once neither reference shows the shared state, its anonymous block is erased, but the
    // definition is never touched.
    EXPECT_TRUE(shared.isErased());
    EXPECT_EQ(db->recordId(TableKind::Block, "ZNACKA"), marker.block);
}

TEST_F(DynamicBlock, DefinitionChangesReachTheReferences) {
    const ObjectId insert = insertMarker(*db, marker.block, {0, 0, 0});
    // Moving to a non-default state makes the reference show an anonymous block built from the
    // current definition.
    ASSERT_EQ(DynamicBlockReference(insert).setProperty("ODKAZ", std::string("Bez odkazu")), Status::Ok);
    const ObjectId before = blockOf(insert);
    const ObjectId circleId = [&] {
        auto circle = createNew<Circle>("CIRCLE");
        circle->setRadius(1.0);
        return append(marker.block, std::move(circle));
    }();
    ASSERT_NE(circleId, ObjectId());
    // Re-evaluates every reference of the definition after the circle was appended.
    ASSERT_EQ(DynamicBlockDefinition(marker.block).updateReferences(), Status::Ok);
    // The state is unchanged, yet the anonymous block is rebuilt and the old one erased, because
    // it lacks the new entity.
    EXPECT_NE(blockOf(insert), before) << "a block made from the old definition is not reused";
    EXPECT_TRUE(before.isErased());
    ObjectPtr<BlockTableRecord> shown;
    ASSERT_EQ(openObject(shown, blockOf(insert), OpenMode::ForRead), Status::Ok);
    const auto ids = shown->entityIds();
    // The circle belongs to no visibility state, so it appears in the "Bez odkazu" state too.
    EXPECT_TRUE(std::any_of(ids.begin(), ids.end(), [](ObjectId id) { return id.objectType() == "CIRCLE"; }));
}

// ------------------------------------------------------------ undo and files

TEST_F(DynamicBlock, AbortedTransactionRestoresTheReference) {
    const ObjectId insert = insertMarker(*db, marker.block, {0, 0, 0});
    ASSERT_EQ(DynamicBlockReference(insert).setProperty("ZRC_VERT", flip(1)), Status::Ok);
    // The block showing the flipped state before the transaction starts.
    const ObjectId flipped = blockOf(insert);
    ObjectId made;
    {
        Transaction transaction(*db);
        ASSERT_EQ(DynamicBlockReference(insert).setProperties({{"ODKAZ", std::string("Bez odkazu")}, {"ZRC_VERT", flip(0)}}),
                  Status::Ok);
        made = blockOf(insert);
        EXPECT_NE(made, flipped);
        // Inside the transaction the old anonymous block is already erased, because nothing shows
        // its state.
        EXPECT_TRUE(flipped.isErased()) << "no reference shows the old state";
        // Aborting undoes everything: the INSERT points back, the old block is unerased, and the
        // newly made block is erased.
        ASSERT_EQ(transaction.abort(), Status::Ok);
    }
    EXPECT_EQ(blockOf(insert), flipped);
    EXPECT_FALSE(flipped.isErased());
    EXPECT_TRUE(made.isErased());
    // The values return to those before the transaction: the default visibility and ZRC_VERT still
    // 1.
    EXPECT_EQ(valueOf(insert, "ODKAZ"), PropertyValue(std::string("S odkazem")));
    EXPECT_EQ(valueOf(insert, "ZRC_VERT"), flip(1));
}

TEST_F(DynamicBlock, ValuesAndHandlesSurviveDxf) {
    const ObjectId insert = insertMarker(*db, marker.block, {0, 0, 0});
    ASSERT_EQ(DynamicBlockReference(insert).setProperties(
                  {{"ODKAZ", std::string("S odkazem")}, {"DL_ODKAZU", 33.25}, {"ZRC_VERT", flip(1)}}),
              Status::Ok);
    // Handles and the anonymous name are saved, because ObjectIds from db mean nothing in the
    // reloaded database.
    const std::uint64_t insertHandle = insert.handle(), shownHandle = blockOf(insert).handle();
    const std::string shownName = blockNameOf(insert);

    const auto again = roundTrip(*db);
    // again is a separate database, so the insert is found through its handle.
    const ObjectId loaded = again->idFromHandle(insertHandle);
    ASSERT_EQ(loaded.objectType(), "INSERT");
    DynamicBlockReference reference(loaded);
    EXPECT_TRUE(reference.isDynamic());
    EXPECT_EQ(reference.dynamicBlockId().handle(), marker.block.handle());
    EXPECT_EQ(blockNameOf(loaded), shownName);
    EXPECT_EQ(blockOf(loaded).handle(), shownHandle);
    EXPECT_EQ(valueOf(loaded, "DL_ODKAZU"), PropertyValue(33.25));
    EXPECT_EQ(valueOf(loaded, "ZRC_VERT"), flip(1));
    // ZRC_HORIZ was never set, so after loading it still reads its default of 0.
    EXPECT_EQ(valueOf(loaded, "ZRC_HORIZ"), flip(0));
    // The members still name the same entities.
    const auto parameters = DynamicBlockDefinition(reference.dynamicBlockId()).parameters();
    ASSERT_EQ(parameters.size(), 4u);
    // Members are stored by handle, so the visibility state still names the leader.
    EXPECT_EQ(std::get<VisibilityParameter>(parameters[0]).states[0].visible[0].handle(), marker.leader.handle());

    // A new reference in the same state finds the block read from the file.
    const ObjectId second = insertMarker(*again, reference.dynamicBlockId(), {9, 9, 0});
    ASSERT_EQ(DynamicBlockReference(second).setProperties({{"DL_ODKAZU", 33.25}, {"ZRC_VERT", flip(1)}}), Status::Ok);
    EXPECT_EQ(blockOf(second).handle(), shownHandle);
}

// ------------------------------------------------------------ other programs

TEST_F(DynamicBlock, EzdxfSeesTheEvaluatedBlocks) {
    // One reference is flipped with a 25-long leader, the other hides the leader, so both show
    // anonymous blocks.
    const ObjectId withLeader = insertMarker(*db, marker.block, {100, 50, 0});
    const ObjectId without = insertMarker(*db, marker.block, {200, 50, 0});
    ASSERT_EQ(DynamicBlockReference(withLeader).setProperties({{"DL_ODKAZU", 25.0}, {"ZRC_VERT", flip(1)}}), Status::Ok);
    ASSERT_EQ(DynamicBlockReference(without).setProperty("ODKAZ", std::string("Bez odkazu")), Status::Ok);
    const std::filesystem::path drawing = tempFile("ezdxf.dxf");
    cad::dxf::writeDxf(*db, drawing);

    // TORU_TEST_E2E is a string literal joined to the command at compile time. The audit script
    // must exit with 0.
    const Outcome audit = run("/usr/bin/python3 " TORU_TEST_E2E "/ezdxf_audit.py '" + drawing.string() + "'");
    EXPECT_EQ(audit.exitCode, 0) << audit.output;

    // The script gets the drawing and the two INSERT handles. It checks the "*U" names, BLOCK flag
    // bit 1, and the XDATA values. It checks there is no leader without the state, the triangle
    // below y 50, the leader end at 100 + 35 = 135, and the attribute hanging below the line
    // (valign 3) with extrusion +z.
    const std::filesystem::path script = tempFile("ezdxf_check.py");
    std::ofstream(script) << R"(import sys
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
inserts = {e.dxf.handle: e for e in doc.modelspace().query("INSERT")}
def check(ok, what):
    if not ok:
        print("FAIL", what)
        sys.exit(1)
flipped = inserts[sys.argv[2]]
plain = inserts[sys.argv[3]]
for insert in (flipped, plain):
    block = doc.blocks[insert.dxf.name]
    check(insert.dxf.name.startswith("*U"), "anonymous block " + insert.dxf.name)
    check(block.block.dxf.flags & 1, "BLOCK flag 1")
    record = block.block_record
    check(record.has_xdata("AcDbBlockRepBTag"), "AcDbBlockRepBTag")
    tags = record.get_xdata("AcDbBlockRepBTag")
    check([t.value for t in tags] == [1, doc.blocks["ZNACKA"].block_record.dxf.handle], "XDATA " + str(tags))
lines = [e for e in doc.blocks[plain.dxf.name] if e.dxftype() == "LINE"]
check(len(lines) == 1, "no leader without the state")
virtual = list(flipped.virtual_entities())
triangle = [e for e in virtual if e.dxftype() == "LWPOLYLINE"][0]
ys = [p[1] for p in triangle.vertices_in_wcs()]
check(max(ys) <= 50 + 1e-9 and min(ys) < 50 - 2, "triangle below the line " + str(ys))
leader = [e for e in virtual if e.dxftype() == "LINE" and abs(e.dxf.start.x - 110) < 1e-9][0]
check(abs(leader.dxf.end.x - 135) < 1e-9, "leader length")
attrib = flipped.get_attrib("VYSKA")
check(attrib.dxf.valign == 3 and attrib.dxf.align_point.y < 50, "attribute below the line")
check(tuple(attrib.dxf.extrusion) == (0, 0, 1), "readable attribute")
print("OK")
)";
    // The handles are formatted as the DXF writer formats them, so they match the keys of the
    // inserts dictionary in the script.
    const Outcome check = run("/usr/bin/python3 '" + script.string() + "' '" + drawing.string() + "' " +
                          cad::dxf::formatHandle(withLeader.handle()) + " " + cad::dxf::formatHandle(without.handle()));
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST_F(DynamicBlock, LibreCadReadsTheDrawing) {
    // The test is skipped, not failed, on machines without LibreCAD.
    if (!std::filesystem::exists("/usr/bin/librecad")) GTEST_SKIP() << "LibreCAD is not installed";
    const ObjectId insert = insertMarker(*db, marker.block, {0, 0, 0});
    ASSERT_EQ(DynamicBlockReference(insert).setProperties({{"DL_ODKAZU", 25.0}, {"ZRC_VERT", flip(1)}}), Status::Ok);
    const std::filesystem::path drawing = tempFile("librecad.dxf");
    std::filesystem::path pdf = drawing;
    pdf.replace_extension(".pdf");
    // Removes a PDF from an earlier run, so the existence check below proves this run made it.
    std::filesystem::remove(pdf);
    cad::dxf::writeDxf(*db, drawing);
    // The PDF is expected beside the drawing under the same stem. The offscreen Qt platform needs
    // no display, and timeout bounds a hang to 120 seconds.
    const Outcome converted = run("cd '" + drawing.parent_path().string() +
                              "' && QT_QPA_PLATFORM=offscreen timeout 120 librecad dxf2pdf '" + drawing.string() + "'");
    EXPECT_EQ(converted.exitCode, 0) << converted.output;
    ASSERT_TRUE(std::filesystem::exists(pdf)) << converted.output;
    // The page strokes the base line, the three sides of the triangle and the leader.
    const Outcome strokes = run("/usr/bin/python3 -c \"import re, sys, zlib\n"
                                "data = open(sys.argv[1], 'rb').read()\n"
                                "pages = [zlib.decompress(s) for s in re.findall(rb'stream\\r?\\n(.*?)endstream', data, re.S)]\n"
                                "print(sum(len(re.findall(rb'(?m)^-?[0-9.]+ -?[0-9.]+ l$', p)) for p in pages))\" '" +
                                pdf.string() + "'");
    // At least five strokes, for the base line, the three triangle sides and the leader; other
    // strokes may add to the count.
    EXPECT_GE(std::atoi(strokes.output.c_str()), 5) << strokes.output;
}
