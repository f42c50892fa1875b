// The editor: what typed lines mean at prompts, selections and filters, the
// fixed view, the printf formatter, AutoLISP calls and the module host.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cad/db/arrows.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "cad/db/side_database.h"
#include "cad/db/symbol_table.h"
#include "cad/editor/input_text.h"
#include "cad/editor/lisp.h"
#include "cad/editor/selection_filter.h"
#include "cad/editor/session.h"
#include "cad/editor/text_format.h"
#include "cad/editor/view.h"

namespace cad::editor {
namespace {

using db::ObjectId;
using db::Point3d;

// A session on a new drawing whose console reads the lines a test gives.
class EditorFixture : public ::testing::Test {
protected:
    EditorFixture() {
        document = &session.newDocument();
        session.makeCurrent(*document);
    }

    void feed(std::initializer_list<std::string> lines) {
        for (const std::string& line : lines) console.addLine(line);
    }
    db::Database& db() { return document->database(); }
    Editor& editor() { return session.editor(); }

    ObjectId add(std::unique_ptr<db::Entity> entity, ObjectId space = {}) {
        db::ObjectPtr<db::BlockTableRecord> block;
        EXPECT_EQ(db::openObject(block, space.isNull() ? db().modelSpaceId() : space, db::OpenMode::ForWrite),
                  db::Status::Ok);
        ObjectId id;
        EXPECT_EQ(block->appendEntity(std::move(entity), &id), db::Status::Ok);
        return id;
    }
    ObjectId addLine(const Point3d& a, const Point3d& b, const std::string& layer = "0") {
        auto line = db::createNew<db::Line>("LINE");
        line->setStartPoint(a);
        line->setEndPoint(b);
        line->setLayer(layer);
        return add(std::move(line));
    }
    ObjectId addCircle(const Point3d& center, double radius, const std::string& layer = "0") {
        auto circle = db::createNew<db::Circle>("CIRCLE");
        circle->setCenter(center);
        circle->setRadius(radius);
        circle->setLayer(layer);
        return add(std::move(circle));
    }
    ObjectId addLayer(const std::string& name) {
        auto record = db::SymbolTableRecord::create(db::TableKind::Layer);
        record->setName(name);
        db::ObjectPtr<db::SymbolTable> table;
        EXPECT_EQ(db::openObject(table, db().layerTableId(), db::OpenMode::ForWrite), db::Status::Ok);
        ObjectId id;
        EXPECT_EQ(table->add(std::move(record), &id), db::Status::Ok);
        return id;
    }
    // A block with one line from (0,0) to (10,0), and a reference of it at `at`.
    ObjectId addBlockReference(const std::string& name, const Point3d& at, ObjectId* lineInBlock = nullptr) {
        ObjectId blockId;
        EXPECT_EQ(db::addBlockDefinition(db(), name, 0, {}, blockId), db::Status::Ok);
        auto line = db::createNew<db::Line>("LINE");
        line->setStartPoint({0, 0, 0});
        line->setEndPoint({10, 0, 0});
        const ObjectId inner = add(std::move(line), blockId);
        if (lineInBlock) *lineInBlock = inner;
        auto reference = db::createNew<db::BlockReference>("INSERT");
        reference->setBlockTableRecord(blockId);
        reference->setPosition(at);
        return add(std::move(reference));
    }

    std::ostringstream out;
    ScriptConsole console{out};
    Session session{console};
    Document* document = nullptr;
};

// ------------------------------------------------------------ typed input

TEST(EditorInputText, PointsAbsoluteRelativePolarAnd3d) {
    const Point3d last{10, 20, 5};
    struct Case {
        const char* text;
        bool valid;
        Point3d expected;
    };
    const Case cases[] = {
        {"1,2", true, {1, 2, 0}},
        {" -1.5 , 2e1 ", true, {-1.5, 20, 0}},
        {"1,2,3", true, {1, 2, 3}},
        {"@1,1", true, {11, 21, 5}},
        {"@0,0,-5", true, {10, 20, 0}},
        {"@", true, {10, 20, 5}},
        {"10<90", true, {std::cos(db::kPi / 2) * 10, 10, 0}},
        {"@5<180", true, {5, 20, 5}},
        {"1", false, {}},
        {"1,2,3,4", false, {}},
        {"a,b", false, {}},
        {"1,,2", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        const auto point = parsePoint(c.text, last);
        ASSERT_EQ(point.has_value(), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_NEAR(point->x, c.expected.x, 1e-12) << c.text;
        EXPECT_NEAR(point->y, c.expected.y, 1e-12) << c.text;
        EXPECT_NEAR(point->z, c.expected.z, 1e-12) << c.text;
    }
}

TEST(EditorInputText, NumbersAreWholeLines) {
    EXPECT_EQ(parseReal("2.5"), 2.5);
    EXPECT_EQ(parseReal(".5"), 0.5);
    EXPECT_EQ(parseReal("+3"), 3.0);
    EXPECT_FALSE(parseReal("2,5"));
    EXPECT_FALSE(parseReal("2.5x"));
    EXPECT_EQ(parseInteger("-32768"), -32768);
    EXPECT_FALSE(parseInteger("2.5"));
    EXPECT_FALSE(parseInteger(""));
}

TEST(EditorInputText, KeywordsByAbbreviationOrInFull) {
    const KeywordList czech("Ano Ne _Yes No");
    struct Case {
        const char* input;
        const char* expected;  // nullptr: no keyword
    };
    const Case cases[] = {
        {"a", "Yes"}, {"ANO", "Yes"}, {"An", "Yes"}, {"n", "No"}, {"ne", "No"},
        {"_yes", "Yes"}, {"_N", "No"}, {"Anod", nullptr}, {"x", nullptr}, {"_Ano", nullptr},
    };
    for (const Case& c : cases) {
        const auto match = czech.match(c.input);
        if (!c.expected) {
            EXPECT_FALSE(match) << c.input;
        } else {
            ASSERT_TRUE(match) << c.input;
            EXPECT_EQ(*match, c.expected) << c.input;
        }
    }
    // Without global forms a keyword answers as itself.
    EXPECT_EQ(KeywordList("T N").match("t"), "T");
    EXPECT_TRUE(keywordMatches("lt", "LType"));
    EXPECT_TRUE(keywordMatches("ltyp", "LType"));
    EXPECT_FALSE(keywordMatches("l", "LType"));
    EXPECT_TRUE(keywordMatches("x", "eXit"));
    EXPECT_TRUE(keywordMatches("3", "3point"));
    EXPECT_FALSE(keywordMatches("c", "CLose"));
}

// ------------------------------------------------------------- prompts

TEST_F(EditorFixture, PointsAtPromptsFollowLastPoint) {
    feed({"10,20", "@5,5", "@1,2,3", "abc", "7,7"});
    Point3d p;
    ASSERT_EQ(editor().getPoint("\nP: ", p), InputStatus::Normal);
    EXPECT_EQ(p, (Point3d{10, 20, 0}));
    ASSERT_EQ(editor().getPoint("\nP: ", p), InputStatus::Normal);
    EXPECT_EQ(p, (Point3d{15, 25, 0}));
    ASSERT_EQ(editor().getPoint("\nP: ", p), InputStatus::Normal);
    EXPECT_EQ(p, (Point3d{16, 27, 3}));
    // Text at a point prompt is refused and the prompt asks again.
    ASSERT_EQ(editor().getPoint("\nP: ", p), InputStatus::Normal);
    EXPECT_EQ(p, (Point3d{7, 7, 0}));
    EXPECT_NE(out.str().find("Invalid point."), std::string::npos);
    EXPECT_EQ(editor().pointVar("LASTPOINT"), (Point3d{7, 7, 0}));
}

TEST_F(EditorFixture, NoNullRefusesEnterAndKeywordsAnswer) {
    feed({"", "", "3,4", "z", "", "^C"});
    Point3d p;
    editor().initGet(kNoNull);
    ASSERT_EQ(editor().getPoint("\nP: ", p), InputStatus::Normal);  // the first Enter is refused
    EXPECT_EQ(p, (Point3d{3, 4, 0}));
    editor().initGet(0, "Zpet Konec");
    ASSERT_EQ(editor().getPoint("\nP: ", p), InputStatus::Keyword);
    EXPECT_EQ(editor().input(), "Zpet");
    // initGet applies to one request only.
    EXPECT_EQ(editor().getPoint("\nP: ", p), InputStatus::None);
    EXPECT_EQ(editor().getPoint("\nP: ", p), InputStatus::Cancel);
    // The input has ended: anything asked now is cancelled.
    double value = 0;
    EXPECT_EQ(editor().getReal("\nR: ", value), InputStatus::Cancel);
    EXPECT_NE(out.str().find("R: *Cancel*"), std::string::npos);
}

TEST_F(EditorFixture, NumbersTextsAndKeywords) {
    feed({"2.5", "40000", "7", "0", "-1", "2", "hello world", "hello world", "", "n", "maybe", "Ne"});
    int integer = 0;
    double real = 0;
    ASSERT_EQ(editor().getInteger("\nI: ", integer), InputStatus::Normal);  // 2.5 and 40000 refused
    EXPECT_EQ(integer, 7);
    editor().initGet(kNoZero | kNoNegative);
    ASSERT_EQ(editor().getReal("\nR: ", real), InputStatus::Normal);  // 0 and -1 refused
    EXPECT_EQ(real, 2.0);
    std::string text;
    ASSERT_EQ(editor().getString("\nS: ", text), InputStatus::Normal);
    EXPECT_EQ(text, "hello");
    ASSERT_EQ(editor().getString("\nS: ", text, true), InputStatus::Normal);
    EXPECT_EQ(text, "hello world");
    ASSERT_EQ(editor().getString("\nS: ", text), InputStatus::Normal);
    EXPECT_EQ(text, "");
    editor().initGet(0, "Ano Ne");
    ASSERT_EQ(editor().getKeyword("\nK: ", text), InputStatus::Normal);
    EXPECT_EQ(text, "Ne");
    editor().initGet(kNoNull, "Ano Ne");
    ASSERT_EQ(editor().getKeyword("\nK: ", text), InputStatus::Normal);  // "maybe" refused
    EXPECT_EQ(text, "Ne");
    const std::string transcript = out.str();
    EXPECT_NE(transcript.find("Requires an integer value."), std::string::npos);
    EXPECT_NE(transcript.find("Value must be nonzero."), std::string::npos);
    EXPECT_NE(transcript.find("Value must be positive."), std::string::npos);
    EXPECT_NE(transcript.find("Invalid option keyword."), std::string::npos);
}

TEST_F(EditorFixture, DistancesAndAnglesFromPoints) {
    feed({"0,0", "3,4", "10,0", "10,10", "45"});
    double value = 0;
    ASSERT_EQ(editor().getDistance("\nD: ", value), InputStatus::Normal);  // two points asked
    EXPECT_DOUBLE_EQ(value, 5.0);
    const Point3d base{0, 0, 0};
    ASSERT_EQ(editor().getDistance("\nD: ", value, &base), InputStatus::Normal);
    EXPECT_DOUBLE_EQ(value, 10.0);
    ASSERT_EQ(editor().getAngle("\nA: ", value, &base), InputStatus::Normal);
    EXPECT_DOUBLE_EQ(value, db::kPi / 4);
    ASSERT_EQ(editor().getAngle("\nA: ", value), InputStatus::Normal);
    EXPECT_DOUBLE_EQ(value, db::kPi / 4);
}

// ------------------------------------------------------------ selection

TEST(EditorSelectionFilter, Wildcards) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"TORU_RAMECEK_1", "TORU*", true}, {"toru_ramecek", "TORU_RAMECEK", true}, {"A1", "A#", true},
        {"AB", "A#", false},               {"LINE", "LINE,ARC", true},          {"ARC", "LINE,ARC", true},
        {"CIRCLE", "~LINE", true},         {"LINE", "~LINE", false},            {"B", "[ABC]", true},
        {"D", "[~ABC]", true},             {"*U12", "`*U*", true},              {"XU12", "`*U*", false},
        {"Štěpán", "ště*", true},          {"", "*", true},
    };
    for (const Case& c : cases) EXPECT_EQ(wildcardMatch(c.text, c.pattern), c.matches) << c.text << " " << c.pattern;
}

TEST_F(EditorFixture, FiltersWithOrGroups) {
    addLayer("A");
    const ObjectId line = addLine({0, 0, 0}, {1, 0, 0}, "A");
    const ObjectId circle = addCircle({0, 0, 0}, 1);
    const ObjectId frame = addBlockReference("TORU_RAMECEK_A4", {50, 50, 0});
    const auto entity = [&](ObjectId id) -> const db::Entity& { return *dynamic_cast<const db::Entity*>(db().objectAt(id)); };
    const ValueList lineOrCircle = {Value::group(-4, "<or"), Value::group(0, "LINE"), Value::group(0, "CIRCLE"),
                                    Value::group(-4, "or>")};
    EXPECT_TRUE(matchesFilter(entity(line), lineOrCircle));
    EXPECT_TRUE(matchesFilter(entity(circle), lineOrCircle));
    EXPECT_FALSE(matchesFilter(entity(frame), lineOrCircle));
    const ValueList onA = {Value::group(8, "a")};
    EXPECT_TRUE(matchesFilter(entity(line), onA));
    EXPECT_FALSE(matchesFilter(entity(circle), onA));
    const ValueList frames = {Value::group(0, "INSERT"), Value::group(2, "*RAMECEK*")};
    EXPECT_TRUE(matchesFilter(entity(frame), frames));
    const ValueList notLine = {Value::group(-4, "<not"), Value::group(0, "LINE"), Value::group(-4, "not>")};
    EXPECT_FALSE(matchesFilter(entity(line), notLine));
    EXPECT_TRUE(matchesFilter(entity(circle), notLine));
    const ValueList unclosed = {Value::group(-4, "<or"), Value::group(0, "LINE")};
    EXPECT_FALSE(isValidFilter(unclosed));
    EXPECT_FALSE(matchesFilter(entity(line), unclosed));
}

TEST_F(EditorFixture, SelectionRepliesWindowCrossingHandlesLastPreviousRemoveAdd) {
    const ObjectId inside = addLine({1, 1, 0}, {4, 1, 0});
    const ObjectId crossing = addLine({4, 4, 0}, {20, 4, 0});
    const ObjectId outside = addCircle({100, 100, 0}, 2);
    const std::string handle = dxf::formatHandle(outside.handle());
    feed({"W 0,0 10,10", "",                          // window: only what lies inside
          "C 0,0 10,10", "",                          // crossing: also what crosses
          "H " + handle, "",                          // by handle
          "L", "",                                    // last drawn
          "P", "R", "100,102", "",                    // previous, then remove by a pick: empty
          "ALL", "R", "C 0,0 10,10", "A", "1,1", ""});
    SelectionSet set;
    ASSERT_EQ(editor().select(set), InputStatus::Normal);
    EXPECT_EQ(set.ids(), (std::vector<ObjectId>{inside}));
    ASSERT_EQ(editor().select(set), InputStatus::Normal);
    EXPECT_EQ(set.ids(), (std::vector<ObjectId>{inside, crossing}));
    ASSERT_EQ(editor().select(set), InputStatus::Normal);
    EXPECT_EQ(set.ids(), (std::vector<ObjectId>{outside}));
    ASSERT_EQ(editor().select(set), InputStatus::Normal);
    EXPECT_EQ(set.ids(), (std::vector<ObjectId>{outside}));
    // Previous is the circle; a pick on it while removing leaves nothing.
    EXPECT_EQ(editor().select(set), InputStatus::None);
    ASSERT_EQ(editor().select(set), InputStatus::Normal);
    EXPECT_EQ(set.ids(), (std::vector<ObjectId>{outside, inside}));
}

TEST_F(EditorFixture, SelectionModes) {
    addLayer("B");
    const ObjectId line = addLine({0, 0, 0}, {10, 0, 0});
    const ObjectId circle = addCircle({50, 0, 0}, 5, "B");
    ObjectId inner;
    const ObjectId reference = addBlockReference("NESTED", {0, 100, 0}, &inner);
    SelectionSet set;
    // Single: one reply ends it.
    feed({"5,0"});
    ASSERT_EQ(editor().select(set, ":S"), InputStatus::Normal);
    EXPECT_EQ(set.ids(), (std::vector<ObjectId>{line}));
    // A missed single pick is no selection.
    feed({"500,500"});
    EXPECT_EQ(editor().select(set, "_:S"), InputStatus::Error);
    // Whole drawing with a filter, no prompt.
    ASSERT_EQ(editor().select(set, "_X", {}, {Value::group(8, "B")}), InputStatus::Normal);
    EXPECT_EQ(set.ids(), (std::vector<ObjectId>{circle}));
    // The pick-first set.
    EXPECT_EQ(editor().select(set, "_I"), InputStatus::Error);
    editor().setPickFirst({line, circle});
    ASSERT_EQ(editor().select(set, "_I", {}, {Value::group(0, "CIRCLE")}), InputStatus::Normal);
    EXPECT_EQ(set.ids(), (std::vector<ObjectId>{circle}));
    // At a point, nested: the reference is the member, the pick names the line inside.
    const Point3d onInner{5, 100, 0};
    ASSERT_EQ(editor().select(set, "_:n", {&onInner, 1}), InputStatus::Normal);
    ASSERT_EQ(set.ids(), (std::vector<ObjectId>{reference}));
    const NestedPick* pick = set.nested(0);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->entity, inner);
    EXPECT_EQ(pick->containers, (std::vector<ObjectId>{reference}));
    EXPECT_EQ(pick->transform.apply({0, 0, 0}), (Point3d{0, 100, 0}));
    // Keywords of initGet end a selection.
    feed({"Nastaveni"});
    editor().initGet(0, "Nastaveni");
    EXPECT_EQ(editor().select(set, ":$", {}, {}, {"\nVyber: ", "\nOdeber: "}), InputStatus::Keyword);
    EXPECT_EQ(editor().input(), "Nastaveni");
    EXPECT_NE(out.str().find("Vyber: Nastaveni"), std::string::npos);
}

TEST_F(EditorFixture, EntitySelectionsFlatAndNested) {
    const ObjectId line = addLine({0, 0, 0}, {10, 0, 0});
    ObjectId inner;
    const ObjectId reference = addBlockReference("B1", {0, 50, 0}, &inner);
    feed({"5,0", "300,300", "5,50"});
    ObjectId picked;
    Point3d at;
    ASSERT_EQ(editor().entitySelect("\nVyber: ", picked, at), InputStatus::Normal);
    EXPECT_EQ(picked, line);
    EXPECT_EQ(at, (Point3d{5, 0, 0}));
    EXPECT_EQ(editor().entitySelect("\nVyber: ", picked, at), InputStatus::Error);
    NestedPick nested;
    ASSERT_EQ(editor().nestedEntitySelect("\nVyber: ", nested), InputStatus::Normal);
    EXPECT_EQ(nested.entity, inner);
    EXPECT_EQ(nested.containers, (std::vector<ObjectId>{reference}));
}

// ------------------------------------------------------------ the view

TEST(EditorView, PixelsAndWorldRoundTrip) {
    db::Extents extents;
    extents.add(Point3d{0, 0, 0});
    extents.add(Point3d{1000, 200, 0});
    const FixedView view = FixedView::ofExtents(extents, {}, {});
    // The width decides: 1000 units on 1920 pixels.
    EXPECT_DOUBLE_EQ(view.unitsPerPixel(), 1000.0 / 1920);
    EXPECT_DOUBLE_EQ(view.aperture(), 3 * view.height() / 1080);
    for (const Pixel pixel : {Pixel{0, 0}, Pixel{1919, 1079}, Pixel{960, 540}, Pixel{17, 1003}}) {
        EXPECT_EQ(view.worldToPixel(view.pixelToWorld(pixel)), pixel);
    }
    for (const Point3d world : {Point3d{0, 0, 0}, Point3d{1000, 200, 0}, Point3d{123.456, 78.9, 0}}) {
        const Point3d back = view.pixelToWorld(view.worldToPixel(world));
        EXPECT_LE(std::fabs(back.x - world.x), view.unitsPerPixel() / 2);
        EXPECT_LE(std::fabs(back.y - world.y), view.unitsPerPixel() / 2);
    }
    // The extents' corners are on the screen, y grows downwards.
    EXPECT_EQ(view.worldToPixel({0, 100, 0}).x, 0);
    EXPECT_LT(view.worldToPixel({0, 200, 0}).y, view.worldToPixel({0, 0, 0}).y);
    // Nothing to show: the limits.
    const FixedView empty = FixedView::ofExtents({}, {0, 0, 0}, {420, 297, 0});
    EXPECT_DOUBLE_EQ(empty.height(), 297.0);
}

TEST_F(EditorFixture, UcsPointsAndTransforms) {
    // A UCS at (100,0) turned by 90 degrees: its X axis is the world's Y axis.
    Ucs turned;
    turned.origin = {100, 0, 0};
    turned.xAxis = {0, 1, 0};
    turned.yAxis = {-1, 0, 0};
    editor().setUcs(turned, "");
    Point3d world;
    ASSERT_TRUE(editor().trans({10, 0, 0}, kUser, kWorld, false, world));
    EXPECT_NEAR(world.x, 100, 1e-12);
    EXPECT_NEAR(world.y, 10, 1e-12);
    ASSERT_TRUE(editor().trans({10, 0, 0}, kUser, kWorld, true, world));
    EXPECT_NEAR(world.x, 0, 1e-12);
    EXPECT_NEAR(world.y, 10, 1e-12);
    Point3d back;
    ASSERT_TRUE(editor().trans(world, kDisplay, kUser, true, back));
    EXPECT_NEAR(back.x, 10, 1e-12);
    EXPECT_FALSE(editor().trans(world, 7, kUser, false, back));
    EXPECT_EQ(db().headerPoint("$UCSORG"), (Point3d{100, 0, 0}));
    // LINE takes its points in the UCS.
    feed({"LINE", "0,0", "10,0", ""});
    session.run();
    const auto* model = dynamic_cast<const db::BlockTableRecord*>(db().objectAt(db().modelSpaceId()));
    ASSERT_EQ(model->entityIds().size(), 1u);
    const auto* line = dynamic_cast<const db::Line*>(db().objectAt(model->entityIds().front()));
    EXPECT_NEAR(line->getEndPoint().x, 100, 1e-9);
    EXPECT_NEAR(line->getEndPoint().y, 10, 1e-9);
}

// -------------------------------------------------------- system variables

TEST_F(EditorFixture, SystemVariablesTypesAndFailures) {
    Value value;
    ASSERT_EQ(editor().getVar("insunits", value), InputStatus::Normal);
    EXPECT_EQ(value.type, kShort);
    EXPECT_EQ(value.integer(), 4);
    EXPECT_EQ(editor().getVar("NOSUCHVAR", value), InputStatus::Error);
    EXPECT_EQ(editor().setVar("DWGNAME", Value::string("x")), InputStatus::Rejected);
    EXPECT_EQ(editor().setVar("INSUNITS", Value::real(4.0)), InputStatus::Rejected);
    EXPECT_EQ(editor().setVar("CLAYER", Value::string("Missing")), InputStatus::Rejected);
    EXPECT_EQ(editor().stringVar("PRODUCT"), "toru");
    EXPECT_EQ(editor().stringVar("DWGNAME"), "Drawing1.dxf");
    // Kept by the session where the drawing has no such header variable.
    ASSERT_EQ(editor().setVar("INSUNITSDEFSOURCE", Value::longInt(6)), InputStatus::Normal);
    EXPECT_EQ(editor().intVar("INSUNITSDEFSOURCE"), 6);
    // Mapped onto the header where it has one.
    ASSERT_EQ(editor().setVar("LTSCALE", Value::real(2.5)), InputStatus::Normal);
    EXPECT_EQ(db().headerReal("$LTSCALE"), 2.5);
    // An arrow name defines its block.
    ASSERT_EQ(editor().setVar("DIMBLK", Value::string("_DOT")), InputStatus::Normal);
    EXPECT_FALSE(db().recordId(db::TableKind::Block, *editor().stringVar("DIMBLK")).isNull());
    EXPECT_EQ(editor().setVar("DIMBLK", Value::string("NoSuchArrow")), InputStatus::Rejected);
}

TEST_F(EditorFixture, PaperSpaceThroughTilemodeCtabCvport) {
    EXPECT_EQ(editor().stringVar("CTAB"), "Model");
    ASSERT_EQ(editor().setVar("CTAB", Value::string("layout1")), InputStatus::Normal);
    EXPECT_EQ(editor().intVar("TILEMODE"), 0);
    EXPECT_EQ(editor().intVar("CVPORT"), 1);
    EXPECT_EQ(editor().stringVar("CTAB"), "Layout1");
    EXPECT_EQ(session.currentSpaceId(), db().paperSpaceId());
    feed({"LINE", "0,0", "10,0", "", "CVPORT", "2", "LINE", "0,0", "5,0", ""});
    session.run();
    const auto count = [&](ObjectId space) {
        return dynamic_cast<const db::BlockTableRecord*>(db().objectAt(space))->entityIds().size();
    };
    EXPECT_EQ(count(db().paperSpaceId()), 1u);
    EXPECT_EQ(count(db().modelSpaceId()), 1u);
    EXPECT_EQ(editor().setVar("CTAB", Value::string("NoLayout")), InputStatus::Rejected);
    ASSERT_EQ(editor().setVar("TILEMODE", Value::shortInt(1)), InputStatus::Normal);
    EXPECT_EQ(session.currentSpaceId(), db().modelSpaceId());
}

// ------------------------------------------------------ printf and AutoLISP

TEST(EditorTextFormat, PrintfWithWideStrings) {
    EXPECT_EQ(formatPrintf(L"\nZměněno %i entit, nešlo změnit %i entit", 3, 1), "\nZměněno 3 entit, nešlo změnit 1 entit");
    EXPECT_EQ(formatPrintf(L"%ls = %.2f", L"výška", 2.345), "výška = 2.35");
    EXPECT_EQ(formatPrintf(L"%s|%-6ls|%5.1f|%d%%", "utf-8 ž", L"šíř", 3.14159, 50), "utf-8 ž|šíř   |  3.1|50%");
    EXPECT_EQ(formatPrintf(L"%f %g %ld %x", 0.5, 0.25, 123456789012L, 255), "0.500000 0.25 123456789012 ff");
    EXPECT_EQ(formatPrintf(L"%ls", static_cast<const wchar_t*>(nullptr)), "(null)");
    EXPECT_EQ(formatPrintf(L"%.3ls", L"Tarbenovy"), "Tar");
    EXPECT_EQ(wideToUtf8(utf8ToWide("Ú kóty ř")), "Ú kóty ř");
}

TEST(EditorLisp, ArgumentsAreTyped) {
    LispCall call;
    std::string error;
    ASSERT_TRUE(parseLispCall(R"((toru_test "a \"b\"" 1 -32768 32768 100000 2.5 1e2 '(1 2) '(1 2.5 3) nil T))", call, error))
        << error;
    EXPECT_EQ(call.name, "toru_test");
    const std::vector<int> types = {kString, kShort, kShort, kLong, kLong, kReal, kReal, kPoint2d, kPoint3d, kNil, kT};
    ASSERT_EQ(call.arguments.size(), types.size());
    for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(call.arguments[i].type, types[i]) << i;
    EXPECT_EQ(call.arguments[0].text(), "a \"b\"");
    EXPECT_EQ(call.arguments[3].integer(), 32768);
    EXPECT_EQ(call.arguments[8].pointValue(), (Point3d{1, 2.5, 3}));
    for (const char* bad : {"(f", "(f (g))", "(f 'x)", "(f '(1))", "(f \"open)", "()"}) {
        EXPECT_FALSE(parseLispCall(bad, call, error)) << bad;
    }
}

TEST(EditorLisp, ResultsPrintAsAutoLispPrintsThem) {
    struct Case {
        ValueList result;
        const char* printed;
    };
    const Case cases[] = {
        {{Value::t()}, "T"},
        {{}, "nil"},
        {{Value::nil()}, "nil"},
        {{Value::shortInt(5)}, "5"},
        {{Value::longInt(-100000)}, "-100000"},
        {{Value::real(2.5)}, "2.5"},
        {{Value::real(2.0)}, "2.0"},
        {{Value::real(1.0 / 3)}, "0.333333"},
        {{Value::real(12345678.0)}, "1.23457e+07"},
        {{Value::real(1e7)}, "1.0e+07"},
        {{Value::string("a\"b\\c")}, R"("a\"b\\c")"},
        {{Value::point({1, 2, 0})}, "(1.0 2.0 0.0)"},
        {{Value::point2d({1.5, -2, 0})}, "(1.5 -2.0)"},
        {{Value::shortInt(1), Value::string("x")}, "(1 \"x\")"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatLispResult(c.result), c.printed);
}

// ------------------------------------------------------ commands and modules

TEST_F(EditorFixture, CommandNamesAnyCaseWithPrefixes) {
    CommandStack& commands = session.commands();
    int runs = 0;
    ASSERT_TRUE(commands.addCommand("MY_GROUP", "z0", "jur", kCommandUsePickSet, [&] { ++runs; }));
    EXPECT_FALSE(commands.addCommand("MY_GROUP", "JUR", "other", 0, [] {}));
    for (const char* typed : {"z0", "JUR", "_Z0", "jur"}) EXPECT_EQ(commands.lookup(typed)->globalName, "z0") << typed;
    EXPECT_EQ(commands.lookup("_jur"), nullptr);  // "_" asks for the global name
    // A module command may shadow a host command; "." reaches the host's own.
    ASSERT_TRUE(commands.addCommand("MY_GROUP", "LINE", "LINE", 0, [&] { runs += 10; }));
    EXPECT_EQ(commands.lookup("line")->group, "MY_GROUP");
    EXPECT_EQ(commands.lookup("._LINE")->group, std::string(kHostCommandGroup));
    feed({"Jur", "line", "FOO", "(foo)"});
    session.run();
    EXPECT_EQ(runs, 11);
    EXPECT_NE(out.str().find("Unknown command \"FOO\""), std::string::npos);
    EXPECT_NE(out.str().find("; error: no function definition: FOO"), std::string::npos);
    EXPECT_TRUE(commands.removeGroup("my_group"));
    EXPECT_EQ(commands.lookup("jur"), nullptr);
}

TEST_F(EditorFixture, PickFirstLinesFeedCommandsThatUseThem) {
    addLine({0, 0, 0}, {10, 0, 0});
    addLine({0, 5, 0}, {10, 5, 0});
    feed({"pickfirst W -1,-1 11,11", "ERASE", "pickfirst ALL"});
    session.run();
    EXPECT_NE(out.str().find("pickfirst W -1,-1 11,11\n2 found"), std::string::npos);
    const auto* model = dynamic_cast<const db::BlockTableRecord*>(db().objectAt(db().modelSpaceId()));
    EXPECT_TRUE(model->entityIds().empty());  // ERASE took the set without asking
    EXPECT_EQ(out.str().find("Select objects"), std::string::npos);
}

#ifdef TORU_TEST_MODULE
TEST_F(EditorFixture, ModuleHostLoadsCallsAndUnloads) {
    ModuleHost& modules = session.modules();
    std::string error;
    ASSERT_TRUE(modules.load(TORU_TEST_MODULE, error)) << error;
    EXPECT_FALSE(modules.load(TORU_TEST_MODULE, error));  // not twice
    EXPECT_EQ(session.commands().countNamed("HELLO"), 1);
    EXPECT_EQ(modules.countFunctions("test_echo"), 1);
    EXPECT_EQ(modules.filterCount(), 1);

    feed({R"((test_echo "a" 1 100000 2.5 '(1 2) '(1 2 3)))", "(TEST_SUM 1 2)", "(test_sum 1 2.5)",
          "(test_point '(1 2))", "(test_point)", "(test_true)", "ahoj", "5,5", ""});
    addLine({0, 0, 0}, {10, 10, 0});
    session.run();
    const std::string transcript = out.str();
    EXPECT_NE(transcript.find("\n\"5005:a 5003:1 5010:100000 5001:2.50 5002:1,2,0 5009:1,2,3\""), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("(TEST_SUM 1 2)\n3\n"), std::string::npos);
    EXPECT_NE(transcript.find("(test_sum 1 2.5)\n3.5\n"), std::string::npos);
    EXPECT_NE(transcript.find("(test_point '(1 2))\n(1.0 2.0 0.0)\n"), std::string::npos);
    EXPECT_NE(transcript.find("(test_point)\nnil\n"), std::string::npos);
    EXPECT_NE(transcript.find("(test_true)\nT\n"), std::string::npos);
    EXPECT_NE(transcript.find("HELLO test: 1 selected"), std::string::npos);

    // A second drawing gets load-drawing when it becomes current, unload-drawing when closed.
    Document& second = session.newDocument();
    session.makeCurrent(second);
    EXPECT_EQ(modules.countFunctions("test_sum"), 1);
    session.closeDocument(second);
    EXPECT_EQ(session.currentDocument(), document);
    const std::string messages = out.str().substr(transcript.size());
    EXPECT_NE(messages.find("message 3"), std::string::npos);
    EXPECT_NE(messages.find("message 4"), std::string::npos);

    // Unloading and loading again registers everything once; each open drawing
    // hears of the unload as the working one.
    Document& third = session.newDocument();
    session.makeCurrent(third);
    session.makeCurrent(*document);
    const std::size_t beforeUnload = out.str().size();
    ASSERT_TRUE(modules.unload("toru_test_module", error)) << error;
    const std::string unloadMessages = out.str().substr(beforeUnload);
    EXPECT_EQ(unloadMessages,
              "\n[test module] message 4 (Drawing1.dxf)\n[test module] message 4 (Drawing3.dxf)\n[test module] message 2");
    EXPECT_EQ(session.commands().countNamed("HELLO"), 0);
    EXPECT_EQ(modules.countFunctions("test_echo"), 0);
    EXPECT_EQ(modules.filterCount(), 0);
    session.makeCurrent(third);
    EXPECT_EQ(modules.countFunctions("test_echo"), 0);
    session.makeCurrent(*document);
    ASSERT_TRUE(modules.load(TORU_TEST_MODULE, error)) << error;
    EXPECT_EQ(session.commands().countNamed("HELLO"), 1);
    EXPECT_EQ(modules.countFunctions("test_echo"), 1);
    EXPECT_EQ(modules.filterCount(), 1);
}

TEST_F(EditorFixture, DoubleClickReachesTheModuleFilter) {
    std::string error;
    ASSERT_TRUE(session.modules().load(TORU_TEST_MODULE, error)) << error;
    addBlockReference("X_TORU_RAMECEK_1", {0, 0, 0});
    addBlockReference("OTHER", {0, 20, 0});
    EXPECT_TRUE(session.doubleClick({5, 0, 0}));
    EXPECT_FALSE(session.doubleClick({5, 20, 0}));
    EXPECT_FALSE(session.doubleClick({5, 10, 0}));
    EXPECT_NE(out.str().find("frame double-clicked: X_TORU_RAMECEK_1"), std::string::npos);
}
#endif

}  // namespace
}  // namespace cad::editor
