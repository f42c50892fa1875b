// Drafting tools: manhole depth and slope ("vvs", "vvvv") with the entity picker,
// joining collinear lines ("sp"), linetype scales ("lt1", "ssa") and the repair of
// an external reference's drawing ("ss"), and the entity information dialog ("li").
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "_Spolecny/CTorBaseNastav.h"
#include "_Utility/CTorSpojUsecky.h"
#include "_Utility/ModifikaceTypuCar.h"
#include "_Utility/VuvazozInfo.h"
#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "cad/db/side_database.h"
#include "cad/db/xref.h"
#include "module_fixture.h"

using namespace cad;
using db::ObjectId;
using db::ObjectPtr;
using db::OpenMode;
using db::Point3d;
using db::Status;

namespace {

// Substring test on console output, so a check passes wherever the text appears among the prompts
// and echoes the command writes.
bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Builds a selection reply of the form "H " followed by the ids' handles in upper-case hex,
// separated by commas; for handles 0x2A and 0x2B the reply is "H 2A,2B". Tests use it where a
// point pick cannot tell objects apart, as with two markers at the same place.
std::string handles(std::initializer_list<ObjectId> ids) {
    std::string out = "H ";
    for (const ObjectId& id : ids) {
        char text[32];
        // Thirty-two characters hold any 64-bit handle: at most sixteen hex digits, the comma and
        // the terminating nul.
        std::snprintf(text, sizeof text, "%llX,", static_cast<unsigned long long>(id.handle()));
        out += text;
    }
    // Drops the comma written after the last handle.
    out.pop_back();
    return out;
}

// Entities placed in a drawing of the host, and what the tools left of them.
struct Drawing : toru_test::ModuleHost {
    // Millimetres by default; the tests that pass metres expect distances and the joining
    // tolerance to follow the drawing's units.
    explicit Drawing(db::Units units = db::Units::Millimeters) : ModuleHost(units) {}

    // Opens the owning block record for write, model space when the given block is null, and
    // appends the entity. Failures are non-fatal expectations, so on failure the returned id may
    // stay null and the test carries on.
    ObjectId add(db::Database& into, std::unique_ptr<db::Entity> entity, ObjectId block) {
        ObjectPtr<db::BlockTableRecord> owner;
        EXPECT_EQ(openObject(owner, block.isNull() ? into.modelSpaceId() : block, OpenMode::ForWrite), Status::Ok);
        ObjectId id;
        EXPECT_EQ(owner->appendEntity(std::move(entity), &id), Status::Ok);
        return id;
    }
    // A null block puts the line in model space. Passing a database builds the line in another
    // drawing than the host's, as the Xref fixture does for the drawing it saves and attaches.
    ObjectId line(Point3d a, Point3d b, ObjectId block = {}, db::Database* into = nullptr) {
        auto l = db::createNew<db::Line>("LINE");
        l->setStartPoint(a);
        l->setEndPoint(b);
        return add(into ? *into : db(), std::move(l), block);
    }
    // Text of height 2.5 in the host's model space; the slope test uses one as an object that is
    // not a block reference.
    ObjectId text(Point3d at, std::string_view value) {
        auto t = db::createNew<db::Text>("TEXT");
        t->setPosition(at);
        t->setHeight(2.5);
        t->setTextString(value);
        return add(db(), std::move(t), {});
    }
    // The name is used exactly as given; the 0 and the empty braces are passed to
    // addBlockDefinition unchanged.
    ObjectId block(std::string_view name) {
        ObjectId id;
        EXPECT_EQ(db::addBlockDefinition(db(), name, 0, {}, id), Status::Ok);
        return id;
    }
    // The same scale on all three axes; the Xref fixture inserts at scale 2 so that the repair has
    // a scale to fold in.
    ObjectId insert(ObjectId block, Point3d at, double scale = 1.0) {
        auto reference = db::createNew<db::BlockReference>("INSERT");
        reference->setBlockTableRecord(block);
        reference->setPosition(at);
        reference->setScaleFactors({scale, scale, scale});
        return add(db(), std::move(reference), {});
    }
    // A manhole or pipe-end block reference with attributes (tag, text).
    ObjectId marker(Point3d at, std::vector<std::pair<std::string, std::string>> attributes) {
        // The block is created on the first call and shared by every later marker of this host.
        // Its only geometry is a line from x -100 to x 100, so a point 100 to the right of a
        // marker hits that line's end: a marker at the origin is picked at "100,0", one at x 10000
        // at "10100,0".
        if (markerBlock.isNull()) {
            markerBlock = block("SACHTA");
            line({-100, 0, 0}, {100, 0, 0}, markerBlock);
        }
        const ObjectId id = insert(markerBlock, at);
        ObjectPtr<db::BlockReference> reference;
        EXPECT_EQ(openObject(reference, id, OpenMode::ForWrite), Status::Ok);
        // Attributes are appended in the order given, with tags exactly as written; the depth test
        // relies on this to show that tags are matched in any case.
        for (const auto& [tag, value] : attributes) {
            auto attribute = db::createNew<db::Attribute>("ATTRIB");
            attribute->setPosition(at);
            attribute->setHeight(2.5);
            attribute->setTag(tag);
            attribute->setTextString(value);
            EXPECT_EQ(reference->appendAttribute(std::move(attribute)), Status::Ok);
        }
        return id;
    }
    // Appends a layer record to the host's layer table. The lineweight defaults to the drawing
    // default and the layer to unlocked; the linetype-scale test locks one to make entities on it
    // fail.
    ObjectId layer(std::string_view name, int colour, int lineweight = db::kLnWtByLwDefault, bool locked = false) {
        ObjectPtr<db::SymbolTable> table;
        EXPECT_EQ(openObject(table, db().layerTableId(), OpenMode::ForWrite), Status::Ok);
        auto record = db::createNew<db::LayerTableRecord>("LAYER");
        record->setName(name);
        record->setColor(db::Color::fromIndex(colour));
        record->setLineweight(lineweight);
        record->setIsLocked(locked);
        ObjectId id;
        EXPECT_EQ(table->add(std::move(record), &id), Status::Ok);
        return id;
    }
    template <class T>
    ObjectPtr<T> open(ObjectId id) {
        ObjectPtr<T> object;
        EXPECT_EQ(openObject(object, id, OpenMode::ForRead, true), Status::Ok);
        return object;
    }
    template <class T, class Change>
    void change(ObjectId id, Change&& what) {
        ObjectPtr<T> object;
        ASSERT_EQ(openObject(object, id, OpenMode::ForWrite), Status::Ok);
        what(*object);
    }
    // Replies are queued before the command starts, because the command reads them from the
    // console while it runs; the returned string is all of the command's output.
    std::string run(std::string_view command, std::initializer_list<std::string_view> lines) {
        feed(lines);
        return execute(command);
    }

    // Null until the first marker call creates the shared block.
    ObjectId markerBlock;
};

// ------------------------------------------------------------------ vvs

TEST(ManholeDepth, PrintsDepthFromCoverAndBottom) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> attributes;
        const char* shown;
    };
    // The expected depths are cover minus bottom: 245.30 - 242.10 = 3.20 and 241.75 - 240.5 =
    // 1.25. In the third case the bottom reads as 0, so the depth equals the cover, 245.30.
    const Case cases[] = {
        {"depth of 3.20 m", {{"POKLOP", "245.30"}, {"DNO", "242.10"}, {"OZNS", "Š1"}},
         "\nŠachta Š1 - hloubka: 3.20 m  (Poklop: 245.30, Dno: 242.10)"},
        {"tags in any case, text after the number ignored", {{"ozns", "S2"}, {"Dno", "240.5 m"}, {"poklop", "241.75"}},
         "\nŠachta S2 - hloubka: 1.25 m  (Poklop: 241.75, Dno: 240.5 m)"},
        {"a text without a number counts as 0", {{"POKLOP", "245.30"}, {"DNO", "neznámé"}, {"OZNS", "S3"}},
         "hloubka: 245.30 m"},
    };
    // A new host for each case, so each case has exactly one marker to pick.
    for (const Case& c : cases) {
        Drawing host;
        host.marker({0, 0, 0}, c.attributes);
        const std::string out = host.run("vvs", {"100,0"});
        EXPECT_TRUE(contains(out, "\nVyber referenci bloku:")) << c.name << out;
        EXPECT_TRUE(contains(out, c.shown)) << c.name << out;
    }
}

// OZNS is left out on purpose: the report must name the missing tag, and no depth may appear.
TEST(ManholeDepth, MissingAttributeIsReportedAndNothingPrinted) {
    Drawing host;
    host.marker({0, 0, 0}, {{"POKLOP", "245.30"}, {"DNO", "242.10"}});
    const std::string out = host.run("vvs", {"100,0"});
    EXPECT_TRUE(contains(out, "Nelze získat hodnotu atributu OZNS")) << out;
    EXPECT_FALSE(contains(out, "hloubka")) << out;
}

// The preselected reference is used without the prompt appearing, and the pick-first set must be
// empty after the command. The depth is 1 - 0.5 = 0.50.
TEST(ManholeDepth, PickFirstSetIsTakenAndCleared) {
    Drawing host;
    const ObjectId manhole = host.marker({0, 0, 0}, {{"POKLOP", "1"}, {"DNO", "0.5"}, {"OZNS", "P"}});
    host.session.editor().setPickFirst({manhole});
    const std::string out = host.execute("vvs");
    EXPECT_FALSE(contains(out, "Vyber referenci bloku")) << out;
    EXPECT_TRUE(contains(out, "hloubka: 0.50 m")) << out;
    EXPECT_TRUE(host.session.editor().pickFirst().empty());
}

TEST(ManholeDepth, PickThatFindsNoReferenceEndsQuietly) {
    Drawing host;
    host.marker({0, 0, 0}, {{"POKLOP", "1"}, {"DNO", "0.5"}, {"OZNS", "P"}});
    host.line({0, 50, 0}, {100, 50, 0});
    for (const char* pick : {"50,50", "^C"}) {
        const std::string out = host.run("vvs", {pick});
        EXPECT_TRUE(contains(out, "\nChyba výběru textu")) << pick << out;
        EXPECT_FALSE(contains(out, "hloubka")) << pick << out;
    }
}

// ------------------------------------------------------------------ vvvv

TEST(Slope, SlopeOrHeightBetweenTwoBottoms) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // after the two picks
        const char* shown;
    };
    // In the first case an empty answer keeps the measured slope: (242.50 - 242.40) / 10 m = 0.01
    // = 10 ‰, with 10000 mm printed as 10.000 m. With a given slope of 20 ‰ over 10 m the
    // difference is 0.20 m: "Ano" derives the end, 242.50 - 0.20 = 242.30, and "Ne" derives the
    // start, 242.40 + 0.20 = 242.60.
    const Case cases[] = {
        {"slope", {""}, "\nPočátek 242.50 [m], konec 242.40 [m], vzdálenost 10.000 [m], spád [‰] 10.00"},
        {"end from a slope", {"20", "Ano"}, "\nPočátek 242.50 [m], konec 242.30 [m], vzdálenost 10.000 [m], spád [‰] 20.00"},
        {"start from a slope", {"20", "Ne"}, "\nPočátek 242.60 [m], konec 242.40 [m], vzdálenost 10.000 [m], spád [‰] 20.00"},
    };
    for (const Case& c : cases) {
        Drawing host;
        host.marker({0, 0, 0}, {{"DNO", "242.50"}});
        host.marker({10000, 0, 0}, {{"DNO", "242.40"}});
        // The two picks are queued first and the case's answers after them, matching the order in
        // which the command reads the console.
        host.feed({"100,0", "10100,0"});
        for (const std::string& answer : c.answers) host.console.addLine(answer);
        const std::string out = host.execute("vvvv");
        EXPECT_TRUE(contains(out, "\nVyber bod s první výškou")) << c.name;
        EXPECT_TRUE(contains(out, "\nVyber bod s druhou výškou")) << c.name;
        EXPECT_TRUE(contains(out, c.shown)) << c.name << out;
    }
}

// In a metre drawing the markers form a 30-40-50 triangle: a 1 m drop over 50 m is 20 ‰, with no
// conversion from millimetres. Next, two markers at the same point give distance 0, and the test
// expects the slope to be printed as "inf".
TEST(Slope, MetreDrawingAndZeroDistance) {
    {
        Drawing host(db::Units::Meters);
        const ObjectId a = host.marker({0, 0, 0}, {{"DNO", "10"}});
        const ObjectId b = host.marker({30, 40, 0}, {{"DNO", "9"}});
        const std::string out = host.run("vvvv", {handles({a}), handles({b}), ""});
        EXPECT_TRUE(contains(out, "vzdálenost 50.000 [m], spád [‰] 20.00")) << out;
    }
    Drawing host;
    const ObjectId a = host.marker({0, 0, 0}, {{"DNO", "242.50"}});
    const ObjectId b = host.marker({0, 0, 0}, {{"DNO", "242.40"}});
    const std::string out = host.run("vvvv", {handles({a}), handles({b}), ""});
    EXPECT_TRUE(contains(out, "vzdálenost 0.000 [m], spád [‰] inf")) << out;
}

// The second marker has POKLOP but no DNO. The three runs check cancelling at the answer prompt, a
// missing bottom on the second pick, and a text picked by handle as the first point.
TEST(Slope, RefusalsAndWrongObjects) {
    Drawing host;
    host.marker({0, 0, 0}, {{"DNO", "242.50"}});
    host.marker({10000, 0, 0}, {{"POKLOP", "243"}});
    const ObjectId label = host.text({5000, 500, 0}, "242.45");

    // "^C" cancels at the answer prompt that follows both picks.
    std::string out = host.run("vvvv", {"100,0", "10100,0", "^C"});
    EXPECT_TRUE(contains(out, "\nŠpatné výběr nebo ESC")) << out;

    // An empty answer lets the command go on to read DNO from the second marker, which fails, so
    // no result line may appear.
    out = host.run("vvvv", {"100,0", "10100,0", ""});
    EXPECT_TRUE(contains(out, "Nelze získat hodnotu atributu DNO")) << out;
    EXPECT_FALSE(contains(out, "Počátek")) << out;

    // A text passes the picker and fails as a block reference.
    out = host.run("vvvv", {handles({label}), "100,0", ""});
    EXPECT_TRUE(contains(out, "Nelze otevřít vybraný objekt reference bloku pro čtení (počátek)")) << out;
}

// ------------------------------------------------------------------ sp

TEST(JoinLines, CollinearPiecesBecomeOneLine) {
    // The lines are at z 5, and the second one runs backwards. The test expects one kept line at z
    // 0, running between the extreme points 0 and 300 regardless of the pieces' directions, and a
    // gap between the pieces does not stop them joining.
    Drawing host;
    const ObjectId first = host.line({0, 0, 5}, {100, 0, 5});
    const ObjectId last = host.line({300, 0, 5}, {200, 0, 5});
    const std::string out = host.run("sp", {handles({first, last}), ""});
    EXPECT_TRUE(contains(out, "\nVybráno 2 úseček")) << out;
    EXPECT_TRUE(contains(out, "\nVymazáno 1 objektů")) << out;
    EXPECT_TRUE(host.open<db::Line>(first)->isErased());
    // The last line of the group is kept, flattened, over the points farthest apart.
    const auto kept = host.open<db::Line>(last);
    EXPECT_FALSE(kept->isErased());
    EXPECT_EQ(kept->getStartPoint(), (Point3d{0, 0, 0}));
    EXPECT_EQ(kept->getEndPoint(), (Point3d{300, 0, 0}));
}

// The cases put the second piece just inside and just outside the tolerance that the expected
// results imply: 20 in a millimetre drawing and 0.02 in a metre drawing.
TEST(JoinLines, ToleranceFollowsTheDrawingUnits) {
    struct Case {
        db::Units units;
        double offset;  // of the second piece from the first one's line
        bool joined;
    };
    const Case cases[] = {
        {db::Units::Millimeters, 19.0, true},
        {db::Units::Millimeters, 21.0, false},
        {db::Units::Meters, 0.019, true},
        {db::Units::Meters, 0.021, false},
    };
    for (const Case& c : cases) {
        Drawing host(c.units);
        // A 1 m or 1000 mm length keeps the same geometry in both units, so only the tolerance's
        // scale differs between the cases.
        const double length = c.units == db::Units::Meters ? 1.0 : 1000.0;
        const ObjectId a = host.line({0, 0, 0}, {length, 0, 0});
        // The second piece starts a full length past the first one's end, so only its sideways
        // offset decides whether they join.
        const ObjectId b = host.line({2 * length, c.offset, 0}, {3 * length, c.offset, 0});
        const std::string out = host.run("sp", {handles({a, b}), ""});
        EXPECT_EQ(host.open<db::Line>(a)->isErased(), c.joined) << c.offset << out;
        if (!c.joined) {
            EXPECT_TRUE(contains(out, "\nNebyly nalezeny žádné kolineární úsečky ke spojení")) << out;
        }
    }
}

// The 10-long piece lies on the same axis as the 100-long line and still joins nothing; the
// perpendicular line crosses it at x 50.
TEST(JoinLines, ShortLinesAreIgnoredAndCrossingLinesAreNotCollinear) {
    Drawing host;
    const ObjectId dot = host.line({150, 0, 0}, {160, 0, 0});  // shorter than the tolerance
    const ObjectId a = host.line({0, 0, 0}, {100, 0, 0});
    const ObjectId across = host.line({50, -100, 0}, {50, 100, 0});
    const std::string out = host.run("sp", {handles({dot, a, across}), ""});
    EXPECT_TRUE(contains(out, "\nVybráno 3 úseček")) << out;
    EXPECT_TRUE(contains(out, "\nNebyly nalezeny žádné kolineární úsečky ke spojení")) << out;
    for (const ObjectId id : {dot, a, across}) EXPECT_FALSE(host.open<db::Line>(id)->isErased());
}

// l2 is 10 from l0 and 15 from l1, so it falls in both groups. After one group has erased it, the
// other group cannot open it for write, which gives the expected message. Three lines end erased
// and l3 stays.
TEST(JoinLines, LineInTwoGroupsIsReportedOnceErased) {
    Drawing host;
    // 0 takes 2 and 3; 1 is 25 off 0's line but within 20 of 2's, so 2 joins 1 too.
    const ObjectId l0 = host.line({0, 0, 0}, {1000, 0, 0});
    const ObjectId l1 = host.line({0, 25, 0}, {1000, 25, 0});
    const ObjectId l2 = host.line({0, 10, 0}, {1000, 10, 0});
    const ObjectId l3 = host.line({2000, 0, 0}, {3000, 0, 0});
    const std::string out = host.run("sp", {handles({l0, l1, l2, l3}), ""});
    EXPECT_TRUE(contains(out, "\nEntitu nelze otevřít pro zápis")) << out;
    EXPECT_TRUE(contains(out, "\nVymazáno 3 objektů")) << out;
    EXPECT_FALSE(host.open<db::Line>(l3)->isErased());
    // (0,10)-(3000,0) is a little longer than (0,0)-(3000,0).
    EXPECT_EQ(host.open<db::Line>(l3)->getStartPoint(), (Point3d{0, 10, 0}));
    EXPECT_EQ(host.open<db::Line>(l3)->getEndPoint(), (Point3d{3000, 0, 0}));
}

// The first list has its extreme points at -100 and 200, 300 apart, returned in the order they
// occur in the list.
TEST(JoinLines, FarthestPairIsTheFirstFound) {
    const std::vector<Point3d> points = {{0, 0, 0}, {100, 0, 0}, {-100, 0, 0}, {200, 0, 0}};
    const auto [a, b] = NejvzdalenejsiBody(points);
    EXPECT_EQ(a, (Point3d{-100, 0, 0}));
    EXPECT_EQ(b, (Point3d{200, 0, 0}));
    const auto [c, d] = NejvzdalenejsiBody({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    EXPECT_EQ(c, (Point3d{10, 0, 0}));  // (10,0)-(0,10) is met before its mirror
    EXPECT_EQ(d, (Point3d{0, 10, 0}));
}

// What a random drawing looks like.
struct DrawingShape {
    // Passed to every line as its tolerance, in drawing units: 20 for millimetres and 0.02 for
    // metres.
    double tolerance;
    bool mixedTolerances = false;  // a third of the lines with half the tolerance
    double shortShare = 1.0 / 3;   // of lines 1 to 3 tolerances long, whose direction says little
    int lines = 600;               // before their companions
    double extent = 500;           // half the side of the square the lines start in, in tolerances
    double longest = 200;          // in tolerances
    bool lattice = false;          // end points on a lattice of half tolerances, lines along the axes
};

// Random drawings with many near-tolerance pairs: the index finds exactly the rule's groups.
std::vector<CTorLine> randomLines(unsigned seed, const DrawingShape& shape) {
    // A fixed seed makes each drawing reproducible, so a failing seed reported by the test can be
    // run again.
    std::mt19937 random(seed);
    const auto uniform = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const double tolerance = shape.tolerance;
    // Far from the origin as surveyed drawings are, in half of them.
    const Point3d origin = seed % 2 ? Point3d{-7.4e5 * tolerance / 0.02, -1.04e6 * tolerance / 0.02, 0} : Point3d{};
    const double extent = shape.extent * tolerance;
    // With lattice set, x and y are rounded to multiples of half a tolerance and z is kept: for
    // tolerance 16 the step is 8, so 13 becomes 16 and 11 becomes 8.
    const auto snap = [&](Point3d p) {
        if (!shape.lattice) return p;
        const double step = tolerance / 2;
        return Point3d{std::round(p.x / step) * step, std::round(p.y / step) * step, p.z};
    };
    std::vector<CTorLine> lines;
    const auto add = [&](Point3d a, Point3d b) {
        // When tolerances are mixed, pick(3) == 0 gives about one line in three half the
        // tolerance.
        const double t = shape.mixedTolerances && pick(3) == 0 ? tolerance * 0.5 : tolerance;
        lines.emplace_back(ObjectId(), origin + snap(a).asVector(), origin + snap(b).asVector(), t);
    };
    // With probability shortShare the length is between the given minimum and 3 tolerances,
    // otherwise between 3 and longest. The minimums of 1.001 and 1.01 keep every line longer than
    // a tolerance, since shorter lines are ignored by the tool.
    const auto length = [&](double shortest) {
        return uniform(0, 1) < shape.shortShare ? uniform(shortest, 3) * tolerance
                                                : uniform(3, shape.longest) * tolerance;
    };
    for (int k = 0; k < shape.lines; ++k) {
        // z varies between -5 and 5, so the groups must not depend on height.
        const Point3d a = snap({uniform(-extent, extent), uniform(-extent, extent), uniform(-5, 5)});
        // acos(0) is a right angle. Lattice drawings use only the four axis directions; otherwise
        // a quarter of the lines lie within 1e-4 rad of an axis and the rest take any angle in [0,
        // 6.3), a little over a full turn.
        const double angle = shape.lattice  ? pick(4) * std::acos(0.0)
                             : pick(4) == 0 ? pick(4) * std::acos(0.0) + uniform(-1e-4, 1e-4)
                                            : uniform(0, 6.3);
        const double own = length(1.001);
        const db::Vector3d dir{std::cos(angle), std::sin(angle), 0};
        // A quarter turn of the unit direction, so offsets along it are true perpendicular
        // distances.
        const db::Vector3d normal{-dir.y, dir.x, 0};
        add(a, a + dir * own);
        // Companions of this line: on it, beside it just inside or just outside the
        // tolerance, turned a little, reversed, chained by parallels 0.6 tolerance apart.
        const int companions = pick(4);
        for (int c = 0; c < companions; ++c) {
            // The companion starts up to three lengths before or after the line's start, so it may
            // overlap the line or lie well apart from it.
            const double along = uniform(-3, 3) * own;
            const double piece = length(1.01);
            // A distance of one tolerance, on a randomly chosen side.
            const double side = (pick(2) ? 1 : -1) * tolerance;
            double off1 = 0, off2 = 0;
            // Case 1 is just inside the band and case 2 just outside. Case 3 tilts from on the
            // line to about a tolerance away. Case 4 lies on the line or 0.6 or 1.2 tolerances to
            // the other side. Case 5 crosses from one edge to the other. The default makes
            // parallels 0.6, 1.2 or 1.8 tolerances away, which can join one another without
            // joining the line.
            switch (pick(7)) {
                case 0: break;
                case 1: off1 = off2 = side * (1 - 1e-9); break;
                case 2: off1 = off2 = side * (1 + 1e-9); break;
                case 3: off1 = 0, off2 = side * uniform(0.999, 1.001); break;
                case 4: off1 = -side * 0.6 * pick(3), off2 = off1; break;
                case 5: off1 = -side * (1 - 1e-9), off2 = side * (1 - 1e-9); break;  // across, steepest
                default: off1 = side * 0.6 * (1 + pick(3)), off2 = off1; break;
            }
            Point3d p = a + dir * along + normal * off1;
            Point3d q = a + dir * (along + piece) + normal * off2;
            // Half of the companions are reversed, so direction must not matter.
            if (pick(2)) std::swap(p, q);
            add(p, q);
        }
    }
    // Shuffled with the same engine, so the order stays reproducible while no line sits next to
    // its companions.
    std::shuffle(lines.begin(), lines.end(), random);
    return lines;
}

// Each case compares the indexed grouping with the pairwise one over six seeds. Results are keyed
// by a line's index, with the indices of its group as values.
TEST(JoinLines, IndexFindsTheGroupsOfThePairwiseRule) {
    struct Case {
        const char* name;
        DrawingShape shape;
    };
    // The braces fill DrawingShape's fields in order: tolerance, mixedTolerances, shortShare,
    // lines, extent, longest and lattice.
    const Case cases[] = {
        {"millimetres", {20.0}},
        {"metres", {0.02}},
        {"mixed tolerances", {20.0, true}},
        // Every line short: the index keeps them all in its grid of start points.
        {"all short", {20.0, true, 1.0, 1500, 100}},
        // Short lines crowded together: grid cells a few tolerances wide, so a band's edge
        // often falls in another cell than its middle.
        {"crowded", {20.0, false, 1.0, 1600, 4}},
        // Lines longer than the drawing is wide, crossing it among short ones.
        {"long across", {20.0, false, 0.5, 600, 200, 1000}},
        // Distances of exactly the tolerance: end points on a lattice of half tolerances,
        // lines exactly along the axes.
        {"lattice", {16.0, true, 0.7, 1000, 20, 40, true}},
    };
    for (const Case& c : cases) {
        int joined = 0, inTwoGroups = 0;
        // Seeds 1 to 6, of which the three odd ones are placed far from the origin.
        for (unsigned seed = 1; seed <= 6; ++seed) {
            const std::vector<CTorLine> lines = randomLines(seed, c.shape);
            const auto expected = SeskupKolinearniPoParech(lines);
            // Stops at the first seed whose groups differ, naming the case and the seed.
            ASSERT_EQ(SeskupKolinearni(lines), expected) << c.name << ", seed " << seed;
            // Counts how many groups each line index appears in, to find lines shared by two
            // groups.
            std::map<std::size_t, int> memberships;
            for (const auto& [first, group] : expected) {
                joined += static_cast<int>(group.size());
                for (const std::size_t i : group) ++memberships[i];
            }
            for (const auto& [line, count] : memberships) inTwoGroups += count > 1;
        }
        // The drawings are not trivial: many lines join, some belong to two groups.
        EXPECT_GT(joined, 300) << c.name;
        EXPECT_GT(inTwoGroups, 3) << c.name;
    }
}

// The lines to (1000, 0.001) and (-1000, 0.001) point just above angle 0 and just below a half
// turn. The last line is tilted 30 over 1000 and crosses the axis. The test expects the group
// keyed by the first zero-length line to hold all five lines.
TEST(JoinLines, IndexHandlesDegenerateLines) {
    // Zero-length lines (on whose "line" every point lies), a line across the angle wrap.
    const std::vector<CTorLine> lines = {
        {ObjectId(), {5, 5, 0}, {5, 5, 0}, 20},   {ObjectId(), {0, 0, 0}, {1000, 1e-3, 0}, 20},
        {ObjectId(), {0, 0, 0}, {-1000, 1e-3, 0}, 20}, {ObjectId(), {7, 7, 0}, {7, 7, 0}, 20},
        {ObjectId(), {2000, 15, 0}, {3000, -15, 0}, 20},
    };
    EXPECT_EQ(SeskupKolinearni(lines), SeskupKolinearniPoParech(lines));
    EXPECT_EQ(SeskupKolinearni(lines).at(0).size(), 5u);
}

// Each of the ten rows has a short line about 1e-160 long, whose squared length is about 1e-320,
// and 23 long horizontal lines. Rows are 1000 apart, so the rows cannot join each other.
TEST(JoinLines, IndexHandlesLinesTooShortToNormalise) {
    // A direction whose squared length is subnormal is normalised inexactly, so the rule's
    // band around such a line is a little wider or narrower than the tolerance: long
    // lines just either side of the tolerance tell whether the index follows the rule.
    std::vector<CTorLine> lines;
    for (int k = 0; k < 10; ++k) {
        const double y = 1000.0 * k;
        lines.emplace_back(ObjectId(), Point3d{0, y, 0}, Point3d{1e-160 * (1 + 0.37 * k), y, 0}, 20);
        for (int m = -2; m <= 20; ++m) {
            // m runs from -2 to 20, so offsets range from 19.99992 to 20.0008: m = -1 gives
            // 19.99996, m = 0 exactly 20 and m = 1 gives 20.00004.
            const double offset = 20 * (1 + m * 2e-6);
            lines.emplace_back(ObjectId(), Point3d{-500, y + offset, 0}, Point3d{500, y + offset, 0}, 20);
        }
    }
    const auto expected = SeskupKolinearniPoParech(lines);
    ASSERT_EQ(SeskupKolinearni(lines), expected);
    // Some short line takes a piece farther away than the tolerance.
    const auto fartherThanTolerance = [&](const auto& group) {
        return std::any_of(group.second.begin(), group.second.end(),
                           [&](std::size_t j) { return lines[j].zacatek.y - lines[group.first].zacatek.y > 20; });
    };
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), fartherThanTolerance));
}

// ------------------------------------------------------------------ lt1, ssa

struct Scaled : Drawing {
    // A line with linetype scale 4 in model space, in the layout and in a block definition.
    std::vector<ObjectId> lines;
    // One line in each of model space (null owner), paper space and a block definition, each with
    // scale 4, colour 1, lineweight 50 and linetype Continuous. This lets the tests see which
    // properties a tool resets; LTSCALE 7 and MSLTSCALE 0 show whether the headers change.
    Scaled() {
        const ObjectId defined = block("DETAIL");
        for (const ObjectId owner : {ObjectId(), db().paperSpaceId(), defined}) {
            const ObjectId id = line({0, 0, 0}, {10, 0, 0}, owner);
            change<db::Entity>(id, [](db::Entity& e) {
                e.setLinetypeScale(4.0);
                e.setColorIndex(1);
                e.setLineweight(50);
                e.setLinetype("Continuous");
            });
            lines.push_back(id);
        }
        db().setHeaderReal("$LTSCALE", 7.0);
        db().setHeaderInt("$MSLTSCALE", 0);
    }
};

// All three lines are expected to change, including the one inside the block definition. Every
// scale becomes 1 whatever it was before, and both headers are set to 1.
TEST(LinetypeScale, Lt1SetsEverythingToOneWithTheToggles) {
    Scaled host;
    const std::string out = host.execute("lt1");
    EXPECT_TRUE(contains(out, "\nNastavuji LTScale na 1, MSLTScale na 1")) << out;
    EXPECT_TRUE(contains(out, "\nZměněno 3 entit, nešlo změnit 0 entit (celkem otevřeno 3 entit)")) << out;
    EXPECT_EQ(host.db().headerReal("$LTSCALE"), 1.0);
    EXPECT_EQ(host.db().headerInt("$MSLTSCALE"), 1);
    for (const ObjectId id : host.lines) {
        const auto line = host.open<db::Line>(id);
        EXPECT_EQ(line->linetypeScale(), 1.0);
        // Default toggles: colour and lineweight by layer, the linetype kept.
        EXPECT_EQ(line->color(), db::Color::byLayer());
        EXPECT_EQ(line->lineweight(), db::kLnWtByLayer);
        EXPECT_EQ(line->linetype(), "Continuous");
    }
}

// The toggle set here is expected to turn only the linetype to ByLayer and keep the colour and
// lineweight. Scales are multiplied: 4 × 0.5 = 2, and LTSCALE stays 7.
TEST(LinetypeScale, SsaMultipliesByTheFactorAndFollowsTheToggles) {
    Scaled host;
    NastaveniModulu().NastavPrepinace(kByLayerTypCary);
    const std::string out = host.run("ssa", {"0.5"});
    EXPECT_TRUE(contains(out, "\nZměněno 3 entit")) << out;
    EXPECT_EQ(host.db().headerReal("$LTSCALE"), 7.0);
    for (const ObjectId id : host.lines) {
        const auto line = host.open<db::Line>(id);
        EXPECT_EQ(line->linetypeScale(), 2.0);
        EXPECT_EQ(line->linetype(), "ByLayer");
        EXPECT_EQ(line->color(), db::Color::fromIndex(1));
        EXPECT_EQ(line->lineweight(), 50);
    }
}

TEST(LinetypeScale, LockedEntitiesCountAsFailedAndCancelChangesNothing) {
    Scaled host;
    // A locked layer created as colour 3; the line moved onto it must count as failed.
    host.layer("ZAMCENA", 3, db::kLnWtByLwDefault, true);
    const ObjectId locked = host.line({0, 5, 0}, {10, 5, 0});
    {
        // Kept in its own scope, so this write-open pointer is gone before any command runs.
        ObjectPtr<db::Entity> e;
        ASSERT_EQ(openObject(e, locked, OpenMode::ForWrite), Status::Ok);
        e->setLayer("ZAMCENA");
    }
    // Cancelling at the factor prompt must leave the scale at 4.
    std::string out = host.run("ssa", {"^C"});
    EXPECT_EQ(host.open<db::Line>(host.lines[0])->linetypeScale(), 4.0);
    // With factor 3 the three lines on unlocked layers become 4 × 3 = 12, and the line on the
    // locked layer is opened but counted as failed.
    out = host.run("ssa", {"3"});
    EXPECT_TRUE(contains(out, "\nZměněno 3 entit, nešlo změnit 1 entit (celkem otevřeno 4 entit)")) << out;
    EXPECT_EQ(host.open<db::Line>(host.lines[0])->linetypeScale(), 12.0);
}

// ------------------------------------------------------------------ ss

// A drawing with the given LTSCALE, MSLTSCALE and current annotation scale.
std::unique_ptr<db::Database> drawingWith(double ltscale, int msltscale, const char* scale) {
    // Each call builds a separate millimetre database, used both as a referenced drawing and as a
    // host.
    auto drawing = db::Database::createNew(db::Units::Millimeters);
    drawing->setHeaderReal("$LTSCALE", ltscale);
    drawing->setHeaderInt("$MSLTSCALE", msltscale);
    db::ScaleList scales(*drawing);
    // A missing scale is added from its name: "1:50" gives paper 1 and units 50. When the name
    // does not parse, sscanf leaves both at 1.
    if (!scales.find(scale)) {
        int paper = 1, units = 1;
        std::sscanf(scale, "%d:%d", &paper, &units);
        EXPECT_EQ(scales.add(scale, paper, units), Status::Ok);
    }
    EXPECT_EQ(scales.setCurrentScale(scale), Status::Ok);
    return drawing;
}

// The expected factors fit xScale × LTSCALE ÷ the host's units with MSLTSCALE off (2 × 10 / 50 =
// 0.4, 0.5 × 4 / 100 = 0.02), and that value times the reference's units with MSLTSCALE on (0.4 ×
// 100 = 40).
TEST(XrefRepair, FactorFoldsBothAnnotationScales) {
    struct Case {
        double xScale;
        double ltscale;
        int msltscale;
        const char* referenceScale;
        const char* hostScale;
        double factor;
    };
    const Case cases[] = {
        {2, 10, 0, "1:100", "1:50", 0.4},
        {2, 10, 1, "1:100", "1:50", 40},
        {1, 1, 1, "1:1", "1:1", 1},
        {0.5, 4, 0, "1:1", "1:100", 0.02},
    };
    for (const Case& c : cases) {
        auto reference = drawingWith(c.ltscale, c.msltscale, c.referenceScale);
        // The host always has LTSCALE 1 and MSLTSCALE off, so only its annotation scale varies
        // between cases.
        auto host = drawingWith(1, 0, c.hostScale);
        EXPECT_NEAR(FaktorReference(c.xScale, *reference, *host), c.factor, 1e-12)
            << c.xScale << " " << c.ltscale << " " << c.msltscale << " " << c.referenceScale << " " << c.hostScale;
    }
}

struct Xref : Drawing {
    // A temporary folder for the drawing the tool rewrites; the destructor removes it.
    std::filesystem::path folder = toru_test::processTempFolder("xref-repair");
    std::filesystem::path file = folder / "podklad.dxf";
    // The block record created by attaching the file; the second test reads the reloaded drawing
    // through it.
    ObjectId xrefBlock;
    // The insertion of the referenced drawing in the host's model space.
    ObjectId reference;

    // A referenced drawing (LTSCALE 10, MSLTSCALE off, layers 0 and ZDI, lines with
    // linetype scales 1 and 3, one in a block) attached at (100,50) scale 2, in a
    // host at 1:50.
    Xref() {
        // The folder must exist before the drawing is saved into it.
        std::filesystem::create_directories(folder);
        auto source = drawingWith(10, 0, "1:1");
        {
            ObjectPtr<db::SymbolTable> table;
            EXPECT_EQ(openObject(table, source->layerTableId(), OpenMode::ForWrite), Status::Ok);
            auto walls = db::createNew<db::LayerTableRecord>("LAYER");
            walls->setName("ZDI");
            walls->setColor(db::Color::fromIndex(1));
            walls->setLineweight(50);
            EXPECT_EQ(table->add(std::move(walls)), Status::Ok);
        }
        // Both lines are built in the source drawing through the line helper's database argument,
        // not in the host.
        const ObjectId a = line({0, 0, 0}, {1000, 0, 0}, {}, source.get());
        const ObjectId b = line({0, 500, 0}, {1000, 500, 0}, {}, source.get());
        change<db::Entity>(b, [](db::Entity& e) {
            e.setLayer("ZDI");
            e.setLinetypeScale(3.0);
            e.setColorIndex(5);
        });
        ObjectId detail;
        EXPECT_EQ(db::addBlockDefinition(*source, "DETAIL", 0, {}, detail), Status::Ok);
        // A 5-long line in the source drawing's block definition, left at linetype scale 1, so it
        // is expected to become the factor itself.
        line({0, 0, 0}, {5, 0, 0}, detail, source.get());
        (void)a;
        // Saved before attaching, so the attach reads this content from disk.
        EXPECT_EQ(db::saveDatabase(*source, file), Status::Ok);

        // The host's current scale of 1:50 supplies the 50 in the repair factor 2 × 10 / 50 = 0.4.
        db::ScaleList scales(db());
        if (!scales.find("1:50")) {
            EXPECT_EQ(scales.add("1:50", 1, 50), Status::Ok);
        }
        EXPECT_EQ(scales.setCurrentScale("1:50"), Status::Ok);
        // Attached under the name podklad, which is why the host's dependent layers appear as
        // "podklad|ZDI"; the false argument is passed unchanged.
        EXPECT_EQ(db::attachXref(db(), file, "podklad", false, xrefBlock), Status::Ok);
        reference = insert(xrefBlock, {100, 50, 0}, 2.0);
    }
    // The error_code overload keeps cleanup from throwing in the destructor, and any failure is
    // ignored.
    ~Xref() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Reads the file back from disk, so the checks see what the tool wrote rather than the host's
    // copy.
    std::unique_ptr<db::Database> saved() {
        std::unique_ptr<db::Database> read;
        EXPECT_EQ(db::readDrawingFile(file, read), Status::Ok);
        return read;
    }
    // Linetype scales of the saved drawing's lines: model space, then the block.
    static std::vector<double> scales(db::Database& drawing) {
        std::vector<double> out;
        for (const ObjectId owner : {drawing.modelSpaceId(), drawing.recordId(db::TableKind::Block, "DETAIL")}) {
            ObjectPtr<db::BlockTableRecord> block;
            EXPECT_EQ(openObject(block, owner, OpenMode::ForRead), Status::Ok);
            for (const ObjectId id : block->entityIds()) {
                ObjectPtr<db::Entity> e;
                EXPECT_EQ(openObject(e, id, OpenMode::ForRead), Status::Ok);
                out.push_back(e->linetypeScale());
            }
        }
        return out;
    }
};

TEST(XrefRepair, RewritesTheReferencedFileAndReloadsIt) {
    Xref host;
    // A line of the referenced drawing at (0,500) lies at (100,1050) in the host.
    const std::string out = host.run("ss", {"1100,1050", "Ano"});
    EXPECT_TRUE(contains(out, "\nVyber externí referenci")) << out;
    EXPECT_TRUE(contains(out, "Reference není umístěna v 0,0 nebo rotace není 0, opravit ?")) << out;
    // The test expects two layers, 0 and ZDI, and three entities, the block's line included.
    EXPECT_TRUE(contains(out, "\nBylo změněno 2 hladin a 3 entit v referenci")) << out;

    auto saved = host.saved();
    // f = 2 x 10 x 0.02
    const std::vector<double> expected = {0.4, 1.2, 0.4};
    const std::vector<double> got = Xref::scales(*saved);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-12) << i;
    EXPECT_EQ(saved->headerReal("$LTSCALE"), 1.0);
    {
        ObjectPtr<db::LayerTableRecord> walls;
        ASSERT_EQ(openObject(walls, saved->recordId(db::TableKind::Layer, "ZDI"), OpenMode::ForRead), Status::Ok);
        EXPECT_EQ(walls->color(), db::Color::fromIndex(8));
        EXPECT_EQ(walls->lineweight(), db::kLnWtByLwDefault);
    }

    // The host: the reference moved to the origin on the standard layer, MSLTSCALE on,
    // the reference's layers grey, the reloaded drawing the rewritten one.
    const auto reference = host.open<db::BlockReference>(host.reference);
    EXPECT_EQ(reference->position(), (Point3d{0, 0, 0}));
    EXPECT_EQ(reference->layer(), "TU_XRefs");
    EXPECT_EQ(host.db().headerInt("$MSLTSCALE"), 1);
    ObjectPtr<db::LayerTableRecord> dependent;
    ASSERT_EQ(openObject(dependent, host.db().recordId(db::TableKind::Layer, "podklad|ZDI"), OpenMode::ForRead),
              Status::Ok);
    EXPECT_EQ(dependent->color(), db::Color::fromIndex(8));
    const db::Database* loaded = db::xrefDatabase(host.db(), host.xrefBlock);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->headerReal("$LTSCALE"), 1.0);
}

// "Ne" keeps the reference at (100,50), but the file is still rewritten: line b's scale becomes 3
// × 0.4 = 1.2.
TEST(XrefRepair, AnsweringNoKeepsThePlaceAndStillTreatsTheFile) {
    Xref host;
    const std::string out = host.run("ss", {"1100,1050", "Ne"});
    EXPECT_TRUE(contains(out, "\nBylo změněno 2 hladin a 3 entit v referenci")) << out;
    EXPECT_EQ(host.open<db::BlockReference>(host.reference)->position(), (Point3d{100, 50, 0}));
    EXPECT_NEAR(Xref::scales(*host.saved())[1], 1.2, 1e-12);
}

TEST(XrefRepair, OrdinaryBlockAndMissedPickChangeNothing) {
    Xref host;
    const ObjectId plain = host.block("OBYC");
    host.line({0, 0, 0}, {10, 0, 0}, plain);
    const ObjectId reference = host.insert(plain, {5000, 0, 0});
    // The file time is taken before both runs, so the final check covers the wrong block and the
    // missed pick together.
    const auto before = std::filesystem::last_write_time(host.file);

    // The plain block's line runs from 5000 to 5010 in the host, so "5005,0" hits it.
    std::string out = host.run("ss", {"5005,0"});
    EXPECT_TRUE(contains(out, "\n***Chyba****!!!To nebyla externí reference, ale prachvobyčejnej blok")) << out;
    // The reference must stay on layer 0 and not move to the xref layer.
    EXPECT_EQ(host.open<db::BlockReference>(reference)->layer(), "0");

    // Nothing lies at (3000,3000).
    out = host.run("ss", {"3000,3000"});
    EXPECT_TRUE(contains(out, "\n***Chyba****Nepodařilo se vybrat !!")) << out;
    EXPECT_EQ(std::filesystem::last_write_time(host.file), before);
}

TEST(XrefRepair, MissingFileIsReported) {
    Xref host;
    // The file is removed after attaching, so the reference exists in the host but its file cannot
    // be resolved.
    std::filesystem::remove(host.file);
    const std::string out = host.run("ss", {"1100,1050", "Ne"});
    EXPECT_TRUE(contains(out, "Nelze vyřešit cestu k Xrefu (findFile selhalo)")) << out;
}

// ------------------------------------------------------------------ li

TEST(EntityInfo, LineweightTextsAndResultingColours) {
    // Special lineweights show as words. Others are hundredths of a millimetre shown with one
    // decimal: 50 as 0.5 and 211 as 2.1.
    EXPECT_EQ(TextTloustky(db::kLnWtByLayer), L"DLEHLAD");
    EXPECT_EQ(TextTloustky(db::kLnWtByBlock), L"DLEBLOK");
    EXPECT_EQ(TextTloustky(db::kLnWtByLwDefault), L"Výchozí");
    EXPECT_EQ(TextTloustky(50), L"0.5");
    EXPECT_EQ(TextTloustky(0), L"0.0");
    EXPECT_EQ(TextTloustky(211), L"2.1");

    const ui::Rgb layer{1, 2, 3};
    const ui::Rgb block{9, 9, 9};
    // ByLayer takes the layer's colour and ByBlock the block's, or black when no block is given.
    // Index 1 is red, index 8 a 128 grey, and a true colour passes through unchanged.
    EXPECT_EQ(VyslednaBarva(db::Color::byLayer(), layer, &block), layer);
    EXPECT_EQ(VyslednaBarva(db::Color::byBlock(), layer, &block), block);
    EXPECT_EQ(VyslednaBarva(db::Color::byBlock(), layer, nullptr), (ui::Rgb{0, 0, 0}));
    EXPECT_EQ(VyslednaBarva(db::Color::fromIndex(1), layer, &block), (ui::Rgb{255, 0, 0}));
    EXPECT_EQ(VyslednaBarva(db::Color::fromIndex(8), layer, &block), (ui::Rgb{128, 128, 128}));
    EXPECT_EQ(VyslednaBarva(db::Color::fromRgb(10, 20, 30), layer, &block), (ui::Rgb{10, 20, 30}));
}

TEST(EntityInfo, ModelSpaceLineShowsTheShortDialog) {
    Drawing host;
    // The layer has colour 3, which the dialog expects to show as green, and lineweight 50.
    host.layer("TRUBKY", 3, 50);
    const ObjectId id = host.line({0, 0, 0}, {100, 0, 0});
    host.change<db::Entity>(id, [](db::Entity& e) {
        e.setLayer("TRUBKY");
        e.setLinetypeScale(2.5);
    });
    // After the pick, "show" and "ok" are the replies the dialog consumes.
    const std::string out = host.run("li", {"50,0", "show", "ok"});
    EXPECT_TRUE(contains(out, "\nVyber entitu (i v bloku nebo v referenci): ")) << out;
    EXPECT_TRUE(contains(out, "Dialog 122 \"Informace o vybrané entitě\"")) << out;
    // The line's ByLayer colour resolves to the layer's green. Because the line is not inside a
    // block, the block controls are present but hidden.
    for (const char* shown : {
             "156 edit \"Typ entity:\" = \"AcDbLine\"",
             "166 edit \"Hladina:\" = \"TRUBKY\"",
             "167 edit \"Barva:\" = \"ByLayer\" RGB(0,255,0) read-only",
             "162 edit \"Typ čáry:\" = \"ByLayer\"",
             "163 edit \"Tloušťka:\" = \"DLEHLAD\"",
             "155 edit \"Měřítko typu čáry:\" = \"2.50\"",
             "168 edit \"Barva:\" = \"Green\" RGB(0,255,0) read-only",
             "165 edit \"Tloušťka:\" = \"0.5\"",
             "170 static \"Blok / XRef:\" = - | enabled, hidden",
             "175 edit \"Barva bloku:\" = \"\" RGB(255,255,255) read-only | enabled, hidden",
         }) {
        EXPECT_TRUE(contains(out, shown)) << shown << out;
    }
}

TEST(EntityInfo, EntityInsideRedBlockShowsTheBlockPart) {
    Drawing host;
    host.layer("BLOKY", 5);
    const ObjectId defined = host.block("ARMATURA");
    // The line is drawn inside the block definition with colour ByBlock, so its shown colour must
    // come from the reference.
    const ObjectId inner = host.line({0, 0, 0}, {100, 0, 0}, defined);
    host.change<db::Entity>(inner, [](db::Entity& e) { e.setColor(db::Color::byBlock()); });
    // Inserted at x 1000, the inner line spans 1000 to 1100, and "1050,0" picks it through the
    // reference.
    const ObjectId reference = host.insert(defined, {1000, 0, 0});
    host.change<db::Entity>(reference, [](db::Entity& e) {
        e.setLayer("BLOKY");
        e.setColorIndex(1);
    });
    const std::string out = host.run("li", {"1050,0", "show", "ok"});
    // The ByBlock colour resolves to the reference's red, the block group becomes visible, and the
    // reference's layer BLOKY shows as blue.
    for (const char* shown : {
             "167 edit \"Barva:\" = \"ByBlock\" RGB(255,0,0) read-only",
             "170 static \"Blok / XRef:\" = - | enabled, visible",
             "177 edit \"Název:\" = \"ARMATURA\"",
             "176 edit \"Hladina:\" = \"BLOKY\"",
             "175 edit \"Barva bloku:\" = \"Red\" RGB(255,0,0) read-only",
             "178 edit \"Barva hladiny:\" = \"Blue\" RGB(0,0,255) read-only",
         }) {
        EXPECT_TRUE(contains(out, shown)) << shown << out;
    }
}

TEST(EntityInfo, NothingPickedEndsSilently) {
    Drawing host;
    host.line({0, 0, 0}, {100, 0, 0});
    // Cancelling, and a pick 80 above the only line, must both end without the dialog and without
    // the generic error text.
    for (const char* reply : {"^C", "50,80"}) {
        const std::string out = host.run("li", {reply});
        EXPECT_FALSE(contains(out, "Dialog 122")) << out;
        EXPECT_FALSE(contains(out, "Neznámá chyba")) << out;
    }
}

}  // namespace
