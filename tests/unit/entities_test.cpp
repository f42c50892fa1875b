/*
 * Tests database entities: hit tests against drawn geometry, including geometry inside nested
 * block references, arc extents, curve reversal, reference transforms that carry attributes along,
 * transaction rollback of polyline vertices and rebuilt dimension graphics. Small helpers create
 * entities by DXF type name, append them to a block record and sample points along an entity's
 * outline, so two shapes can be compared by hit testing each against the other. The last test
 * writes every entity type to a DXF file in a temporary directory and runs Python scripts that use
 * ezdxf on it. It then reads the file back through the host.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cad/db/block.h"
#include "cad/db/database.h"
#include "cad/db/drawing_setup.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/symbol_table.h"
#include "cad/db/transaction.h"
#include "cad/dxf/dxf_file.h"
#include "cad/dxf/tag.h"

using namespace cad::db;
namespace dxf = cad::dxf;
namespace fs = std::filesystem;

namespace {

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
// void; the type name goes into the failure message.
template <class T>
std::unique_ptr<T> make(std::string_view type) {
    auto entity = createNew<T>(type);
    EXPECT_TRUE(entity) << type;
    return entity;
}

// Follows the same scheme as make: a null block means model space, and the new id is returned for
// later lookups.
ObjectId append(Database& db, std::unique_ptr<Entity> entity, ObjectId block = {}) {
    ObjectPtr<BlockTableRecord> space;
    EXPECT_EQ(openObject(space, block.isNull() ? db.modelSpaceId() : block, OpenMode::ForWrite), Status::Ok);
    ObjectId id;
    EXPECT_EQ(space->appendEntity(std::move(entity), &id), Status::Ok);
    return id;
}

// The table is opened in its own scope, so its ObjectPtr is destroyed before completeDrawing runs
// over the drawing.
ObjectId addBlock(Database& db, std::string_view name) {
    ObjectId id;
    {
        ObjectPtr<SymbolTable> table;
        EXPECT_EQ(openObject(table, db.blockTableId(), OpenMode::ForWrite), Status::Ok);
        auto record = SymbolTableRecord::create(TableKind::Block);
        record->setName(name);
        EXPECT_EQ(table->add(std::move(record), &id), Status::Ok);
    }
    completeDrawing(db);  // gives the new block its BLOCK and ENDBLK
    return id;
}

// dynamic_cast on a reference throws std::bad_cast when the object is not geometric, so a wrong id
// fails the test with an exception.
const GeometricEntity& geometry(const Database& db, ObjectId id) {
    return dynamic_cast<const GeometricEntity&>(*db.objectAt(id));
}

std::unique_ptr<Line> line(const Point3d& a, const Point3d& b) {
    auto l = make<Line>("LINE");
    l->setStartPoint(a);
    l->setEndPoint(b);
    return l;
}

// Points along everything an entity draws.
std::vector<Point3d> samples(const GeometricEntity& entity) {
    // Samples each chain vertex, plus the midpoint of each straight step from the previous vertex.
    // Each conic gives 33 points spread evenly over its parameter range t0..t1.
    const Outline o = entity.outline();
    std::vector<Point3d> points;
    for (const auto& chain : o.chains) {
        for (std::size_t i = 0; i < chain.size(); ++i) {
            points.push_back(chain[i]);
            if (i > 0) points.push_back(chain[i - 1] + (chain[i] - chain[i - 1]) * 0.5);
        }
    }
    for (const Conic& c : o.conics) {
        for (int k = 0; k <= 32; ++k) points.push_back(c.at(c.t0 + (c.t1 - c.t0) * k / 32));
    }
    return points;
}

// Each drawn point of one lies on the other.
void expectSameShape(const GeometricEntity& a, const GeometricEntity& b) {
    // The check runs in both directions, so each shape must cover all of the other's samples. A
    // shape that is only part of the other fails the reverse pass.
    for (const Point3d& p : samples(a)) EXPECT_TRUE(b.hitTest(p, 1e-7)) << p.x << "," << p.y;
    for (const Point3d& p : samples(b)) EXPECT_TRUE(a.hitTest(p, 1e-7)) << p.x << "," << p.y;
}

void expectNear(const Point3d& a, const Point3d& b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

struct TempDir {
    // The process id in the name keeps parallel test processes apart. The destructor removes the
    // directory and everything written into it.
    fs::path path = fs::temp_directory_path() / ("toru-entities-" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

// Runs a command, returning its exit status and what it printed.
int run(const std::string& command, std::string& output, const fs::path& log) {
    // Sends both output streams into the log file, which is then read back whole. The status is
    // decoded with WIFEXITED and WEXITSTATUS, and -1 stands for a command that did not exit
    // normally.
    const int status = std::system((command + " > " + log.string() + " 2>&1").c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(EntitiesGeometry, HitTestsFollowWhatIsDrawn) {
    auto db = Database::createNew();
    const ObjectId lineId = append(*db, line({0, 0, 0}, {10, 0, 0}));

    // The arc keeps its default centre, which the "arc's centre" case below probes at the origin.
    auto arc = make<Arc>("ARC");
    arc->setRadius(10);
    arc->setStartAngle(0);
    arc->setEndAngle(kPi / 2);
    const ObjectId arcId = append(*db, std::move(arc));

    // A half circle below the chord (0,0)-(10,0): centre (5,0), radius 5.
    auto bulged = make<LwPolyline>("LWPOLYLINE");
    // Vertex fields run x, y, start width, end width, bulge. A bulge of 1 makes the segment a half
    // circle.
    bulged->setVertices({{0, 0, 0, 0, 1.0}, {10, 0}});
    const ObjectId bulgeId = append(*db, std::move(bulged));

    auto text = make<Text>("TEXT");
    text->setTextString("ABCD");  // 4 × 2.5 × 0.6 = 6 wide, 2.5 high
    const ObjectId textId = append(*db, std::move(text));

    // INNER's line (0,0)-(1,0) sits in OUTER turned 90° and scaled 2 at (2,0): (2,0)-(2,2);
    // OUTER at (100,100) turned 90° and scaled 3 puts it at (100,106)-(94,106).
    const ObjectId inner = addBlock(*db, "INNER");
    append(*db, line({0, 0, 0}, {1, 0, 0}), inner);
    const ObjectId outer = addBlock(*db, "OUTER");
    auto nested = make<BlockReference>("INSERT");
    nested->setBlockTableRecord(inner);
    nested->setPosition({2, 0, 0});
    nested->setRotation(kPi / 2);
    nested->setScaleFactors({2, 2, 2});
    append(*db, std::move(nested), outer);
    auto reference = make<BlockReference>("INSERT");
    reference->setBlockTableRecord(outer);
    reference->setPosition({100, 100, 0});
    reference->setRotation(kPi / 2);
    reference->setScaleFactors({3, 3, 3});
    const ObjectId referenceId = append(*db, std::move(reference));

    struct Case {
        const char* what;
        ObjectId entity;
        Point3d point;
        double aperture;
        bool hit;
    };
    // For the arc at 45° with radius 10, (7.1,7.1) is 10.04 from the centre and (7.02,7.02) is
    // 9.93, both within 0.1 of the circle. (0,-10) lies at 270°, outside the 0°–90° sweep.
    // (10.05,0.05) is about 0.07 from the line's end, while (10.2,0) is 0.2 away. The text probe
    // (6.5,1) is 0.5 right of the 6-wide box, and (3,2.7) is 0.2 above it.
    const Case cases[] = {
        {"near the line's end", lineId, {10.05, 0.05, 0}, 0.1, true},
        {"beyond the line's end", lineId, {10.2, 0, 0}, 0.1, false},
        {"off the line's middle", lineId, {5, 0.2, 0}, 0.1, false},
        {"outside the arc at 45°", arcId, {7.1, 7.1, 0}, 0.1, true},
        {"inside the arc at 45°", arcId, {7.02, 7.02, 0}, 0.1, true},
        {"on the arc's circle outside its sweep", arcId, {0, -10, 0}, 0.1, false},
        {"the arc's centre", arcId, {0, 0, 0}, 0.1, false},
        {"the bulge's lowest point", bulgeId, {5, -5.05, 0}, 0.1, true},
        {"the bulge's circle above the chord", bulgeId, {5, 5, 0}, 0.1, false},
        {"the bulge's centre on the chord", bulgeId, {5, 0, 0}, 0.1, false},
        {"inside the text box", textId, {3, 1, 0}, 0.01, true},
        {"right of the text box", textId, {6.5, 1, 0}, 0.1, false},
        {"above the text box", textId, {3, 2.7, 0}, 0.1, false},
        {"the nested line's middle", referenceId, {97, 106.05, 0}, 0.1, true},
        {"near the nested line's end", referenceId, {100.05, 106, 0}, 0.1, true},
        {"beyond the nested line's end", referenceId, {93.8, 106, 0}, 0.1, false},
        {"beside the nested line", referenceId, {97, 106.5, 0}, 0.1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(geometry(*db, c.entity).hitTest(c.point, c.aperture), c.hit) << c.what;

    // For a point on the nested line, only the top-level reference in model space is reported, not
    // the lines inside its blocks.
    EXPECT_EQ(entitiesAtPoint(*db, db->modelSpaceId(), {97, 106, 0}, 0.1), std::vector<ObjectId>{referenceId});
    // Block extents stay in the block's own coordinates: the inner line is mapped by the nested
    // reference only, giving (2,0)-(2,2), without the outer reference's transform.
    const Extents nestedExtents = blockExtents(*db, outer);
    expectNear(nestedExtents.min, {2, 0, 0});
    expectNear(nestedExtents.max, {2, 2, 0});
}

TEST(EntitiesGeometry, ArcExtentsReachTheQuadrantsItCrosses) {
    auto arc = make<Arc>("ARC");
    // With centre (1,2), radius 5 and a sweep from 30° to 150°, the arc crosses 90°, so max y is
    // 2+5 = 7. Min y comes from the ends, 2+5·sin 30° = 4.5, and x spans 1 ± 5·cos 30°.
    arc->setCenter({1, 2, 0});
    arc->setRadius(5);
    arc->setStartAngle(kPi / 6);
    arc->setEndAngle(5 * kPi / 6);
    Extents e;
    ASSERT_EQ(arc->extents(e), Status::Ok);
    expectNear(e.min, {1 - 5 * std::cos(kPi / 6), 4.5, 0});
    expectNear(e.max, {1 + 5 * std::cos(kPi / 6), 7, 0});

    // Seen from below (normal -Z) the OCS x axis is -X: 0°..90° runs from (-5,0) to (0,5).
    auto mirrored = make<Arc>("ARC");
    mirrored->setNormal({0, 0, -1});
    mirrored->setRadius(5);
    mirrored->setStartAngle(0);
    mirrored->setEndAngle(kPi / 2);
    ASSERT_EQ(mirrored->extents(e), Status::Ok);
    expectNear(e.min, {-5, 0, 0});
    expectNear(e.max, {0, 5, 0});
    expectNear(mirrored->getStartPoint(), {-5, 0, 0});
}

TEST(EntitiesGeometry, ReversedClosedBulgedPolylineKeepsItsShape) {
    auto polyline = make<LwPolyline>("LWPOLYLINE");
    const std::vector<LwVertex> original{{0, 0, 1, 2, 0.5}, {10, 0, 0, 0, 0}, {10, 10, 0, 0, -0.3}, {0, 10, 0, 0, 1}};
    polyline->setVertices(original);
    polyline->setClosed(true);
    auto reversed = make<LwPolyline>("LWPOLYLINE");
    reversed->setVertices(original);
    reversed->setClosed(true);
    // Reversal reverses the vertex order. Each segment keeps its geometry by negating its bulge
    // and swapping its widths, so shapes and lengths are compared rather than vertex lists.
    ASSERT_EQ(reversed->reverseCurve(), Status::Ok);

    expectSameShape(*polyline, *reversed);
    EXPECT_NEAR(reversed->getLength(), polyline->getLength(), 1e-9);
    // The first segment (0,0)->(10,0), 1→2 wide, now runs (10,0)->(0,0) from the third vertex.
    const std::vector<LwVertex> now = reversed->vertices();
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[2].x, 10);
    EXPECT_EQ(now[2].bulge, -0.5);
    EXPECT_EQ(now[2].startWidth, 2);
    EXPECT_EQ(now[2].endWidth, 1);
    // Negating a bulge and swapping two widths are exact operations, so a second reversal restores
    // the original vertices bit for bit.
    ASSERT_EQ(reversed->reverseCurve(), Status::Ok);
    EXPECT_EQ(reversed->vertices(), original);
}

TEST(EntitiesGeometry, ReversedCurvesRunTheOtherWay) {
    std::vector<std::unique_ptr<Curve>> curves;
    curves.push_back(line({1, 2, 0}, {4, 6, 0}));
    auto arc = make<Arc>("ARC");
    arc->setCenter({3, 3, 0});
    arc->setRadius(2);
    arc->setStartAngle(0.3);
    arc->setEndAngle(4.0);
    curves.push_back(std::move(arc));
    auto ellipse = make<Ellipse>("ELLIPSE");
    ellipse->setMajorAxis({4, 1, 0});
    ellipse->setRadiusRatio(0.5);
    ellipse->setStartParam(1.0);
    ellipse->setEndParam(5.0);
    curves.push_back(std::move(ellipse));
    auto spline = make<Spline>("SPLINE");
    spline->setControlPoints(3, {{0, 0, 0}, {2, 5, 0}, {6, -3, 0}, {9, 4, 0}, {12, 0, 0}});
    curves.push_back(std::move(spline));
    auto open = make<LwPolyline>("LWPOLYLINE");
    open->setVertices({{0, 0, 0.5, 1, 0.4}, {5, 0, 0, 0, -1}, {5, 5}});
    curves.push_back(std::move(open));

    // For every curve type, reversal must swap the end points, keep the length within a millionth
    // of itself and keep each point sampled beforehand on the curve.
    for (auto& curve : curves) {
        SCOPED_TRACE(curve->dxfType());
        const Point3d start = curve->getStartPoint(), end = curve->getEndPoint();
        const double length = curve->getLength();
        const std::vector<Point3d> before = samples(*curve);
        ASSERT_EQ(curve->reverseCurve(), Status::Ok);
        expectNear(curve->getStartPoint(), end, 1e-7);
        expectNear(curve->getEndPoint(), start, 1e-7);
        EXPECT_NEAR(curve->getLength(), length, 1e-6 * length);
        for (const Point3d& p : before) EXPECT_TRUE(curve->hitTest(p, 1e-6)) << p.x << "," << p.y;
    }
}

TEST(EntitiesGeometry, TransformedReferenceKeepsBlockGeometryAndAttributes) {
    auto db = Database::createNew();
    const ObjectId block = addBlock(*db, "B");
    {
        ObjectPtr<BlockTableRecord> record;
        ASSERT_EQ(openObject(record, block, OpenMode::ForWrite), Status::Ok);
        record->setOrigin({1, 1, 0});
    }
    append(*db, line({0, 0, 0}, {3, 1, 0}), block);
    auto reference = make<BlockReference>("INSERT");
    reference->setBlockTableRecord(block);
    reference->setPosition({10, 0, 0});
    reference->setRotation(kPi / 6);
    reference->setScaleFactors({2, 2, 2});
    const ObjectId referenceId = append(*db, std::move(reference));
    ObjectId attributeId;
    {
        ObjectPtr<BlockReference> ref;
        ASSERT_EQ(openObject(ref, referenceId, OpenMode::ForWrite), Status::Ok);
        auto attribute = make<Attribute>("ATTRIB");
        attribute->setTag("NUM");
        attribute->setTextString("7");
        attribute->setPosition({12, 1, 0});
        attribute->setRotation(kPi / 6);
        ASSERT_EQ(ref->appendAttribute(std::move(attribute), &attributeId), Status::Ok);
    }

    // The third probe lies off the plane at z 1, so the comparison also covers how the transforms
    // treat z.
    const Point3d probes[] = {{0, 0, 0}, {3, 1, 0}, {-2, 5, 1}};
    // The moves are a turn followed by a shift, a mirror that makes the determinant negative, and
    // a uniform halving after a turn.
    const Matrix3d moves[] = {
        Matrix3d::translation({5, -3, 0}) * Matrix3d::rotationZ(kPi / 2, {1, 1, 0}),
        Matrix3d::scaling(-1, 1, 1),                       // a mirror about the y axis
        Matrix3d::scaling(0.5, {4, 4, 0}) * Matrix3d::rotationZ(-2.0),
    };
    for (const Matrix3d& m : moves) {
        ObjectPtr<BlockReference> ref;
        ASSERT_EQ(openObject(ref, referenceId, OpenMode::ForWrite), Status::Ok);
        // The expected transform is taken before transformBy. Composing m with the old block
        // transform must equal the new one, checked on the probe points rather than on matrix
        // entries.
        const Matrix3d expected = m * ref->blockTransform();
        // The attribute's moved position is predicted through the database before the move, since
        // transforming the reference must carry its attributes along.
        const Point3d attributeAt = m.apply(dynamic_cast<const Attribute&>(*db->objectAt(attributeId)).position());
        ASSERT_EQ(ref->transformBy(m), Status::Ok);
        for (const Point3d& p : probes) expectNear(ref->blockTransform().apply(p), expected.apply(p));
        expectNear(dynamic_cast<const Attribute&>(*db->objectAt(attributeId)).position(), attributeAt);
    }
    const auto& ref = dynamic_cast<const BlockReference&>(*db->objectAt(referenceId));
    EXPECT_EQ(ref.attributeIds(), std::vector<ObjectId>{attributeId});
    // After three moves the reference still lists the same attribute and keeps its tail. Group 66
    // in its subclass data reads 1, the DXF flag that attributes follow.
    EXPECT_FALSE(ref.state().tail.isNull());
    EXPECT_EQ(ref.getInt({BlockReference::kSubclass, 66}), 1);
}

TEST(EntitiesPolyline, AbortedTransactionTakesVerticesBack) {
    auto db = Database::createNew();
    auto polyline = make<Polyline>("POLYLINE");
    const ObjectId id = append(*db, std::move(polyline));
    {
        ObjectPtr<Polyline> p;
        ASSERT_EQ(openObject(p, id, OpenMode::ForWrite), Status::Ok);
        // Two vertices, the first with bulge 1, so the polyline is a half circle from (0,0) to
        // (10,0) bending down through (5,-5).
        ASSERT_EQ(p->appendVertex({0, 0, 0}, 1.0), Status::Ok);
        ASSERT_EQ(p->appendVertex({10, 0, 0}), Status::Ok);
    }
    const auto& stored = dynamic_cast<const Polyline&>(*db->objectAt(id));
    // The tail id is saved to show that the aborted transaction does not replace it.
    const ObjectId seqend = stored.state().tail;
    ASSERT_FALSE(seqend.isNull());
    {
        // The transaction is never committed, so leaving this block aborts it and undoes both the
        // appended vertex and the reversal.
        Transaction tr(*db);
        Polyline* p = nullptr;
        ASSERT_EQ(tr.getObject(p, id, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(p->appendVertex({10, 10, 0}), Status::Ok);
        ASSERT_EQ(p->reverseCurve(), Status::Ok);
        EXPECT_EQ(p->vertexPoints().size(), 3u);
    }
    const std::vector<Point3d> points = stored.vertexPoints();
    ASSERT_EQ(points.size(), 2u);
    expectNear(points[0], {0, 0, 0});
    EXPECT_EQ(dynamic_cast<const Vertex&>(*db->objectAt(stored.vertexIds()[0])).bulge(), 1.0);
    EXPECT_EQ(stored.state().tail, seqend);
    // The first vertex's bulge kept its sign, so the arc still passes through (5,-5) below the
    // chord.
    EXPECT_TRUE(stored.hitTest({5, -5, 0}, 1e-9));
}

TEST(EntitiesDimension, GraphicsBlockFollowsTheStyleValues) {
    auto db = Database::createNew();
    auto dimension = make<AlignedDimension>("DIMENSION");
    dimension->setXLine1Point({0, 0, 0});
    dimension->setXLine2Point({10, 0, 0});
    dimension->setDimLinePoint({10, 5, 0});
    // The dimension measures from (0,0) to (10,0), with the dimension line through y 5, so the
    // measurement is 10.
    const ObjectId id = append(*db, std::move(dimension));
    ObjectPtr<AlignedDimension> dim;
    ASSERT_EQ(openObject(dim, id, OpenMode::ForWrite), Status::Ok);
    EXPECT_DOUBLE_EQ(dim->measurement(), 10.0);

    // Oblique ticks replace arrows, the measurement is doubled and shown with one decimal, so the
    // text reads 20.0. All other style fields keep their defaults.
    DimensionStyleValues style;
    style.arrowBlock = "_OBLIQUE";
    style.linearFactor = 2;
    style.decimals = 1;
    ASSERT_EQ(rebuildDimensionBlock(*dim, style), Status::Ok);
    const auto* block = dynamic_cast<const BlockTableRecord*>(db->objectAt(dim->blockId()));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->isAnonymous());
    EXPECT_EQ(block->name().rfind("*D", 0), 0u);
    std::vector<std::pair<Point3d, Point3d>> lines;
    std::vector<std::string> texts;
    for (const ObjectId& e : block->entityIds()) {
        if (const auto* l = dynamic_cast<const Line*>(db->objectAt(e))) lines.emplace_back(l->getStartPoint(), l->getEndPoint());
        if (const auto* t = dynamic_cast<const MText*>(db->objectAt(e))) {
            texts.push_back(t->contents());
            // The text sits at the dimension line's midpoint (5,5), raised by the text gap and
            // attached at its bottom centre.
            expectNear(t->location(), {5, 5 + style.textGap, 0});
            EXPECT_EQ(t->attachment(), MText::kBottomCenter);
        }
    }
    EXPECT_EQ(texts, std::vector<std::string>{"20.0"});
    const auto has = [&](const Point3d& a, const Point3d& b) {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
            return l.first.distanceTo(a) < 1e-9 && l.second.distanceTo(b) < 1e-9;
        });
    };
    // Extension lines start 0.625 above the measured points and end 1.25 past the dimension line
    // at y 5. The tick at (0,5) runs ±1.25 in both x and y, which makes it a 45° stroke.
    EXPECT_TRUE(has({0, 0.625, 0}, {0, 6.25, 0})) << "first extension line";
    EXPECT_TRUE(has({10, 0.625, 0}, {10, 6.25, 0})) << "second extension line";
    EXPECT_TRUE(has({0, 5, 0}, {10, 5, 0})) << "dimension line";
    EXPECT_TRUE(has({-1.25, 3.75, 0}, {1.25, 6.25, 0})) << "45° tick at the first foot";
    // The text position is the middle of the text: the gap plus half the text height above the
    // dimension line.
    expectNear(dim->textPosition(), {5, 5 + style.textGap + style.textHeight / 2, 0});

    // Rebuilt after a move the block is reused and holds only the new graphics.
    const std::string name = block->name();
    ASSERT_EQ(dim->transformBy(Matrix3d::translation({0, 100, 0})), Status::Ok);
    style = DimensionStyleValues{};
    ASSERT_EQ(rebuildDimensionBlock(*dim, style), Status::Ok);
    EXPECT_EQ(dim->blockName(), name);
    int solids = 0;
    // Counts the SOLIDs the default arrowheads produce; there are two, one per end of the
    // dimension line.
    for (const ObjectId& e : block->entityIds()) solids += db->objectAt(e)->dxfType() == "SOLID";
    EXPECT_EQ(solids, 2);
    // "<>" in the override stands for the formatted value, with two decimals by default. An
    // override of a single space suppresses the text altogether.
    EXPECT_EQ(formatMeasurement(10, style, "<> mm"), "10.00 mm");
    EXPECT_EQ(formatMeasurement(10, style, " "), "");
    Extents e;
    ASSERT_EQ(dim->extents(e), Status::Ok);
    // The extents follow the moved graphics, which all lie above y 99 after the shift by 100.
    EXPECT_GT(e.min.y, 99.0);
}

// Every entity type made from its template, set up and written, is read by
// ezdxf with no audit error and with the values the host gave it.
TEST(EntitiesDrawing, EveryTypeIsReadByEzdxf) {
    auto db = Database::createNew();
    std::string longText;
    // Each "Řádek " is 6 characters but 8 UTF-8 bytes, so the text has 600 characters in 800
    // bytes, enough to be split into chunks in DXF.
    for (int i = 0; i < 100; ++i) longText += "Řádek ";

    append(*db, line({0, 0, 0}, {10, 0, 0}));
    auto point = make<PointEntity>("POINT");
    point->setPosition({1, 2, 0});
    append(*db, std::move(point));
    auto circle = make<Circle>("CIRCLE");
    circle->setRadius(3);
    append(*db, std::move(circle));
    auto arc = make<Arc>("ARC");
    arc->setNormal({0, 0, -1});
    append(*db, std::move(arc));
    append(*db, make<Ellipse>("ELLIPSE"));
    auto spline = make<Spline>("SPLINE");
    spline->setFitPoints({{0, 0, 0}, {3, 4, 0}, {7, -1, 0}, {10, 2, 0}});
    append(*db, std::move(spline));
    append(*db, make<Ray>("RAY"));
    append(*db, make<Xline>("XLINE"));
    auto lw = make<LwPolyline>("LWPOLYLINE");
    lw->setVertices({{0, 0, 0, 0, 0.5}, {10, 0}, {10, 10}});
    append(*db, std::move(lw));
    // Makes one 2D polyline with bulge 0.25 on every vertex and one 3D polyline without bulges,
    // whose middle vertex is raised to z 2.
    for (const bool threeD : {false, true}) {
        auto polyline = make<Polyline>("POLYLINE");
        polyline->setIs3d(threeD);
        const ObjectId id = append(*db, std::move(polyline));
        ObjectPtr<Polyline> p;
        ASSERT_EQ(openObject(p, id, OpenMode::ForWrite), Status::Ok);
        for (const Point3d& v : {Point3d{0, 0, 0}, Point3d{5, 0, threeD ? 2.0 : 0.0}, Point3d{5, 5, 0}}) {
            ASSERT_EQ(p->appendVertex(v, threeD ? 0.0 : 0.25), Status::Ok);
        }
    }
    auto text = make<Text>("TEXT");
    text->setTextString("Ventil");
    text->setHorizontalMode(TextHorzMode::Center);
    text->setVerticalMode(TextVertMode::Middle);
    text->setAlignmentPoint({5, 5, 0});
    append(*db, std::move(text));
    auto mtext = make<MText>("MTEXT");
    mtext->setContents(longText);
    append(*db, std::move(mtext));

    // The block comes from addBlock, so it has its BLOCK and ENDBLK before the attribute
    // definitions are appended.
    const ObjectId tagged = addBlock(*db, "TAGGED");
    for (const char* tag : {"NUM", "NOTE"}) {
        auto definition = make<AttributeDefinition>("ATTDEF");
        definition->setTag(tag);
        definition->setPrompt("Number");
        append(*db, std::move(definition), tagged);
    }
    auto reference = make<BlockReference>("INSERT");
    reference->setBlockTableRecord(tagged);
    reference->setPosition({20, 0, 0});
    const ObjectId referenceId = append(*db, std::move(reference));
    {
        ObjectPtr<BlockReference> ref;
        ASSERT_EQ(openObject(ref, referenceId, OpenMode::ForWrite), Status::Ok);
        auto attribute = make<Attribute>("ATTRIB");
        attribute->setTag("NUM");
        attribute->setTextString("42");
        attribute->setPosition({20, 0, 0});
        ASSERT_EQ(ref->appendAttribute(std::move(attribute)), Status::Ok);
        // A multi-line attribute as CAD programs write it: an embedded MTEXT after the attribute.
        auto note = make<Attribute>("ATTRIB");
        note->setTag("NOTE");
        note->setTextString("first");
        note->setPosition({20, 0, 0});
        // The split at byte 334 falls between whole characters (41 words of 8 bytes plus "Řáde"),
        // so the two chunk tags together carry all 800 bytes.
        const std::vector<std::string> chunks = {longText.substr(0, 334), longText.substr(334)};
        // The appended tags follow the attribute's own. Group 101 marks the embedded object, and
        // the tags after it are the MTEXT's, with its contents in a 3 chunk followed by a 1 tail.
        note->mutableTags()->insert(note->mutableTags()->end(),
                                    {dxf::Tag(71, 2), dxf::Tag(72, 0), dxf::Tag(101, "Embedded Object"),
                                     dxf::Tag(10, 20.0), dxf::Tag(20, 0.0), dxf::Tag(30, 0.0), dxf::Tag(40, 2.5),
                                     dxf::Tag(41, 0.0), dxf::Tag(46, 0.0), dxf::Tag(71, 1), dxf::Tag(72, 5),
                                     dxf::Tag(3, chunks[0]), dxf::Tag(1, chunks[1]), dxf::Tag(7, "Standard"),
                                     dxf::Tag(73, 1), dxf::Tag(44, 1.0)});
        EXPECT_TRUE(note->isMTextAttribute());
        EXPECT_EQ(note->contents(), longText);
        // Top alignment is set on the multi-line attribute; the script expects valign 3 for it.
        ASSERT_EQ(note->setVerticalMode(TextVertMode::Top), Status::Ok);
        ASSERT_EQ(ref->appendAttribute(std::move(note)), Status::Ok);
        // Moving the reference by 100 in y must move both attributes and the embedded MTEXT, which
        // the script checks at (20,100,0).
        ASSERT_EQ(ref->transformBy(Matrix3d::translation({0, 100, 0})), Status::Ok);
    }

    auto dimension = make<AlignedDimension>("DIMENSION");
    dimension->setXLine1Point({0, 0, 0});
    dimension->setXLine2Point({10, 0, 0});
    dimension->setDimLinePoint({10, -5, 0});
    const ObjectId dimensionId = append(*db, std::move(dimension));
    {
        ObjectPtr<AlignedDimension> dim;
        ASSERT_EQ(openObject(dim, dimensionId, OpenMode::ForWrite), Status::Ok);
        // The dimension is built from the drawing's own style values for its style name, and the
        // script expects its text to read 10.00.
        ASSERT_EQ(rebuildDimensionBlock(*dim, dimensionStyleValues(*db, dim->dimensionStyleName())), Status::Ok);
    }

    auto leader = make<MLeader>("MULTILEADER");
    // The database defaults are set before text and leader. The script checks that the leader's
    // style handle resolves to an MLEADERSTYLE.
    ASSERT_EQ(leader->setDatabaseDefaults(*db), Status::Ok);
    ASSERT_EQ(leader->setTextContents("Potrubí DN50"), Status::Ok);
    ASSERT_EQ(leader->setLeader({{0, 20, 0}, {5, 25, 0}}), Status::Ok);
    append(*db, std::move(leader));

    auto hatch = make<Hatch>("HATCH");
    ASSERT_EQ(hatch->appendLoop({{30, 0, 0}, {40, 0, 1}, {40, 10, 0}, {30, 10, 0}}), Status::Ok);
    append(*db, std::move(hatch));
    auto solid = make<Solid>("SOLID");
    solid->setPointAt(1, {1, 0, 0});
    solid->setPointAt(2, {0, 1, 0});
    solid->setPointAt(3, {1, 1, 0});
    append(*db, std::move(solid));
    auto face = make<Face>("3DFACE");
    face->setVertexAt(1, {1, 0, 0});
    face->setVertexAt(2, {1, 1, 1});
    face->setVertexAt(3, {0, 1, 1});
    append(*db, std::move(face));
    auto viewport = make<Viewport>("VIEWPORT");
    viewport->setCenterPoint({200, 150, 0});
    // The viewport goes into paper space, where the script looks for it on Layout1.
    append(*db, std::move(viewport), db->paperSpaceId());

    TempDir dir;
    const fs::path file = dir.path / "entities.dxf";
    cad::dxf::writeDxf(*db, file);
    std::string output;
    // The audit script runs with strict fixes. A non-zero exit puts its output into the failure
    // message.
    EXPECT_EQ(run("/usr/bin/python3 " TORU_TEST_E2E "/ezdxf_audit.py --strict-fixes " + file.string(), output,
                  dir.path / "audit.log"),
              0)
        << output;

    const fs::path script = dir.path / "check.py";
    // The check script collects every failed expectation before exiting with 1, so one run reports
    // all mismatches. It recomputes the spline's control points and knots from its four fit points
    // by ezdxf's degree-3 global interpolation with the chord method, so the written control
    // points must match that method.
    std::ofstream(script) << R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
errors = []
def check(ok, message):
    if not ok: errors.append(message)
def one(kind):
    found = msp.query(kind)
    check(len(found) == 1, f"{kind}: {len(found)} entities")
    return found[0]
leader = one("MULTILEADER")
check(leader.get_mtext_content() == "Potrubí DN50", f"leader text {leader.get_mtext_content()!r}")
lines = leader.context.leaders[0].lines
check([tuple(v) for v in lines[0].vertices] == [(0, 20, 0)], f"leader vertices {lines[0].vertices}")
check(doc.entitydb.get(leader.dxf.style_handle).dxftype() == "MLEADERSTYLE", "leader style")
dim = one("DIMENSION")
block = doc.blocks.get(dim.dxf.geometry)
check(block is not None, f"no block {dim.dxf.geometry}")
kinds = sorted(e.dxftype() for e in block) if block else []
check(kinds == ["LINE"] * 3 + ["MTEXT"] + ["SOLID"] * 2, f"dimension block {kinds}")
check([e.text for e in block if e.dxftype() == "MTEXT"] == ["10.00"], "dimension text")
check(dim.dxf.dimtype & 7 == 1 and abs(dim.dxf.actual_measurement - 10) < 1e-9, "dimension type and measurement")
check(one("MTEXT").text == "Řádek " * 100, "long MTEXT contents")
ref = one("INSERT")
check([(a.dxf.tag, a.dxf.text) for a in ref.attribs] == [("NUM", "42"), ("NOTE", "first")], "attributes")
check([a.dxf.tag for a in doc.blocks.get("TAGGED").query("ATTDEF")] == ["NUM", "NOTE"], "attribute definitions")
note = ref.get_attrib("NOTE")
check(note.has_embedded_mtext_entity and note.plain_mtext() == "Řádek " * 100, "multi-line attribute text")
check(note.dxf.valign == 3 and note.virtual_mtext_entity().dxf.insert.isclose((20, 100, 0)), "multi-line attribute moved")
check(ref.dxf.insert.isclose((20, 100, 0)), "moved reference")
polylines = sorted((p.is_3d_polyline, len(p.vertices)) for p in msp.query("POLYLINE"))
check(polylines == [(False, 3), (True, 3)], f"polylines {polylines}")
check(msp.query("POLYLINE")[0].vertices[0].dxf.bulge == 0.25, "vertex bulge")
check([tuple(p) for p in one("LWPOLYLINE").get_points("xyb")] == [(0, 0, 0.5), (10, 0, 0), (10, 10, 0)], "lwpolyline")
spline = one("SPLINE")
check(len(spline.fit_points) == 4 and len(spline.control_points) == 4, "spline points")
expected = ezdxf.math.global_bspline_interpolation([ezdxf.math.Vec3(p) for p in spline.fit_points], degree=3, method="chord")
check(all(ezdxf.math.Vec3(a).isclose(b, abs_tol=1e-9) for a, b in zip(spline.control_points, expected.control_points))
      and list(spline.knots) == list(expected.knots()), "spline control points through the fit points")
text = one("TEXT")
check((text.dxf.halign, text.dxf.valign, text.dxf.text) == (1, 2, "Ventil"), "text justification")
check(one("ARC").dxf.extrusion.z == -1, "arc extrusion")
hatch = one("HATCH")
check(len(hatch.paths) == 1 and len(hatch.paths[0].vertices) == 4, "hatch path")
check(len(doc.layout("Layout1").query("VIEWPORT")) == 1, "viewport")
if errors:
    print("\n".join(errors))
    sys.exit(1)
)";
    EXPECT_EQ(run("/usr/bin/python3 " + script.string() + " " + file.string(), output, dir.path / "check.log"), 0)
        << output;

    // Read back by the host: the chunked contents join again.
    auto again = cad::dxf::readDxf(file);
    int mtexts = 0;
    for (const ObjectId& id : dynamic_cast<const BlockTableRecord&>(*again->objectAt(again->modelSpaceId())).entityIds()) {
        if (const auto* m = dynamic_cast<const MText*>(again->objectAt(id))) {
            ++mtexts;
            EXPECT_EQ(m->contents(), longText);
            // Counts the first chunk's code points by skipping UTF-8 continuation bytes
            // (10xxxxxx). The count must be 250, so chunks are cut by characters, not bytes.
            const std::string chunk = m->getString({MText::kSubclass, 3});
            EXPECT_EQ(std::count_if(chunk.begin(), chunk.end(), [](char c) { return (c & 0xC0) != 0x80; }), 250);
        }
        if (const auto* r = dynamic_cast<const BlockReference*>(again->objectAt(id))) {
            ASSERT_EQ(r->attributeIds().size(), 2u);
            // The second attribute is NOTE, whose embedded MTEXT chunks join back into the full
            // text.
            EXPECT_EQ(dynamic_cast<const Attribute&>(*again->objectAt(r->attributeIds()[1])).contents(), longText);
        }
        if (const auto* l = dynamic_cast<const MLeader*>(again->objectAt(id))) {
            EXPECT_EQ(l->textContents(), "Potrubí DN50");
        }
    }
    // Model space holds exactly one stand-alone MTEXT; the one embedded in the attribute is not an
    // entity of its own.
    EXPECT_EQ(mtexts, 1);
}
