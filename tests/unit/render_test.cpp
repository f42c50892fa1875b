// SVG pictures of small drawings: the elements drawn are read back from the
// SVG and compared with the geometry, colours and dashes the drawing asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/database.h"
#include "cad/db/drawing_setup.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "cad/db/linetype.h"
#include "cad/db/styles.h"
#include "cad/db/symbol_table.h"
#include "cad/db/text_codes.h"
#include "cad/render/linetype_dasher.h"
#include "cad/render/svg_renderer.h"

using namespace cad::db;
namespace render = cad::render;

namespace {

// One SVG element: its attributes and its text.
struct Element {
    std::map<std::string, std::string> attributes;
    std::string text;
    double number(const std::string& name) const { return std::stod(attributes.at(name)); }
};

std::vector<Element> elements(const std::string& svg, const std::string& tag) {
    std::vector<Element> out;
    const std::regex element("<" + tag + R"(\s([^>]*?)/?>(?:([^<]*)</)" + tag + ">)?");
    const std::regex attribute(R"re(([\w:-]+)="([^"]*)")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        Element e;
        const std::string inside = (*it)[1];
        for (auto a = std::sregex_iterator(inside.begin(), inside.end(), attribute); a != std::sregex_iterator(); ++a) {
            e.attributes[(*a)[1]] = (*a)[2];
        }
        e.text = (*it)[2];
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    const std::regex number(R"(-?\d+(?:\.\d+)?(?:e-?\d+)?)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
        out.push_back(std::stod(it->str()));
    }
    return out;
}

constexpr double kPx = 0.002;  // the SVG keeps three decimals

class RenderTest : public ::testing::Test {
protected:
    std::unique_ptr<Database> db = Database::createNew(Units::Millimeters);

    template <class T>
    std::unique_ptr<T> make(std::string_view type) {
        return createNew<T>(type);
    }

    ObjectId append(std::unique_ptr<Entity> entity, ObjectId block = {}) {
        ObjectPtr<BlockTableRecord> space;
        EXPECT_EQ(openObject(space, block.isNull() ? db->modelSpaceId() : block, OpenMode::ForWrite), Status::Ok);
        ObjectId id;
        EXPECT_EQ(space->appendEntity(std::move(entity), &id), Status::Ok);
        return id;
    }

    ObjectId addRecord(TableKind kind, std::unique_ptr<SymbolTableRecord> record) {
        ObjectPtr<SymbolTable> table;
        EXPECT_EQ(openObject(table, db->tableId(kind), OpenMode::ForWrite), Status::Ok);
        ObjectId id;
        EXPECT_EQ(table->add(std::move(record), &id), Status::Ok);
        return id;
    }

    ObjectId addBlock(std::string_view name) {
        auto record = SymbolTableRecord::create(TableKind::Block);
        record->setName(name);
        const ObjectId id = addRecord(TableKind::Block, std::move(record));
        completeDrawing(*db);
        return id;
    }

    void addLayer(std::string_view name, int color, bool frozen = false, bool off = false,
                  std::string_view linetype = "Continuous") {
        auto record = SymbolTableRecord::create(TableKind::Layer);
        auto& layer = dynamic_cast<LayerTableRecord&>(*record);
        layer.setName(name);
        layer.setColor(Color::fromIndex(color));
        layer.setIsFrozen(frozen);
        layer.setLinetype(linetype);
        layer.setIsOff(off);
        addRecord(TableKind::Layer, std::move(record));
    }

    void addLinetype(std::string_view name, const std::vector<double>& lengths) {
        auto record = SymbolTableRecord::create(TableKind::Linetype);
        auto& linetype = dynamic_cast<LinetypeTableRecord&>(*record);
        linetype.setName(name);
        std::vector<LinetypeDash> dashes;
        for (const double length : lengths) {
            LinetypeDash dash;
            dash.length = length;
            dashes.push_back(dash);
        }
        linetype.setDashes(dashes);
        linetype.setPatternLength(LinetypeTableRecord::patternLengthOf(dashes));
        addRecord(TableKind::Linetype, std::move(record));
    }

    std::unique_ptr<Line> line(const Point3d& a, const Point3d& b, std::string_view layer = "0") {
        auto l = make<Line>("LINE");
        l->setStartPoint(a);
        l->setEndPoint(b);
        l->setString({kEntitySubclass, 8}, layer);
        return l;
    }

    render::RenderResult draw() {
        render::RenderOptions options;
        options.widthPx = 1000;
        return render::renderSvg(*db, options);
    }
};

void expectAt(const render::ViewTransform& view, const Point3d& p, double x, double y) {
    EXPECT_NEAR(x, view.x(p), kPx) << p.x << "," << p.y;
    EXPECT_NEAR(y, view.y(p), kPx) << p.x << "," << p.y;
}

TEST_F(RenderTest, LineFillsThePictureWithItsColourAndYPointingDown) {
    auto l = line({0, 0, 0}, {100, 50, 0});
    l->setColorIndex(1);
    append(std::move(l));
    const render::RenderResult r = draw();
    const std::vector<Element> lines = elements(r.svg, "line");
    ASSERT_EQ(lines.size(), 1u);
    const Element& e = lines[0];
    EXPECT_EQ(e.attributes.at("stroke"), "#ff0000");
    // The drawing's extents span the width between the margins; the start is bottom left.
    const Element svg = elements(r.svg, "svg").at(0);
    const double width = svg.number("width"), height = svg.number("height");
    EXPECT_EQ(width, 1000);
    EXPECT_NEAR(e.number("x1"), r.view.margin, kPx);
    EXPECT_NEAR(e.number("x2"), width - r.view.margin, kPx);
    EXPECT_NEAR(e.number("y2"), r.view.margin, kPx);
    EXPECT_NEAR(e.number("y1") - e.number("y2"), (e.number("x2") - e.number("x1")) / 2, kPx);
    EXPECT_NEAR(height, std::ceil(e.number("y1") + r.view.margin), 1.0);
    EXPECT_TRUE(r.leftOut.empty());
    EXPECT_EQ(r.svg.find("left out"), std::string::npos);
}

TEST_F(RenderTest, ColoursComeFromTheEntityOrItsLayerAndWhiteIsDrawnDark) {
    addLayer("RED_LAYER", 1);
    addLayer("WHITE_LAYER", 7);
    struct Case {
        const char* layer;
        Color color;
        const char* stroke;
    };
    const std::vector<Case> cases = {
        {"RED_LAYER", Color::byLayer(), "#ff0000"},
        {"WHITE_LAYER", Color::byLayer(), "#000000"},
        {"RED_LAYER", Color::fromIndex(3), "#00ff00"},
        {"RED_LAYER", Color::fromIndex(7), "#000000"},
        {"0", Color::fromRgb(0x12, 0x34, 0x56), "#123456"},
        {"RED_LAYER", Color::byBlock(), "#000000"},  // by block outside a block
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto l = line({0, double(i), 0}, {10, double(i), 0}, cases[i].layer);
        l->setColor(cases[i].color);
        append(std::move(l));
    }
    const render::RenderResult r = draw();
    const std::vector<Element> lines = elements(r.svg, "line");
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_NEAR(lines[i].number("y1"), r.view.y({0, double(i), 0}), kPx);
        EXPECT_EQ(lines[i].attributes.at("stroke"), cases[i].stroke) << i;
    }
}

TEST_F(RenderTest, DashesFollowTheLinetypeScaledByLtscaleAndTheEntity) {
    addLinetype("DASHDOT_TEST", {10, -5, 0, -5});
    addLayer("AXES", 1, false, false, "DASHDOT_TEST");
    db->setHeaderReal("$LTSCALE", 2.0);
    auto byLayer = line({0, 0, 0}, {200, 0, 0}, "AXES");
    byLayer->setLinetypeScale(0.5);
    append(std::move(byLayer));
    auto continuous = line({0, 10, 0}, {200, 10, 0}, "AXES");
    continuous->setLinetype("Continuous");
    append(std::move(continuous));
    const render::RenderResult r = draw();
    const std::vector<Element> lines = elements(r.svg, "line");
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<double> dashes = numbers(lines[0].attributes.at("stroke-dasharray"));
    const double k = r.view.scale;  // the pattern is 2 × 0.5 × its lengths in drawing units
    ASSERT_EQ(dashes.size(), 4u);
    const std::vector<double> expected{10, 5, 0, 5};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(dashes[i], expected[i] * k, kPx) << i;
    EXPECT_EQ(lines[1].attributes.count("stroke-dasharray"), 0u);
}

TEST(RenderDashes, PatternsThatStartWithAGapAlternateFromADashWithAnOffset) {
    render::DashPattern pattern;
    pattern.elements = {-2, 6, -1, -1};  // a gap, a dash, two gaps
    const render::SvgDashes dashes = render::svgDashes(pattern, 10.0);
    EXPECT_EQ(dashes.array, (std::vector<double>{60, 40}));
    // The line starts 2 units into the gap before the dash: 8 units into the rotated pattern.
    EXPECT_NEAR(dashes.offset, 80.0, 1e-9);
    pattern.elements = {5};
    EXPECT_TRUE(render::svgDashes(pattern, 1.0).array.empty());
}

TEST(RenderDashes, LinetypeTextsStandAtTheEndOfTheirElementAlongTheLine) {
    render::DashPattern pattern;
    pattern.elements = {4, -2, -3};
    render::LinetypeTextMark mark;
    mark.element = 1;
    mark.text = "V";
    mark.height = 1;
    mark.xOffset = -1;
    mark.yOffset = -0.5;
    pattern.texts.push_back(mark);
    const std::vector<render::PlacedText> placed = render::placeTexts({{0, 0, 0}, {0, 20, 0}}, pattern);
    ASSERT_EQ(placed.size(), 2u);  // at 6 and 15 of 20
    EXPECT_NEAR(placed[0].at.y, 5.0, 1e-9);
    EXPECT_NEAR(placed[0].at.x, 0.5, 1e-9);  // below the line that runs up is to its right
    EXPECT_NEAR(placed[1].at.y, 14.0, 1e-9);
    EXPECT_NEAR(placed[0].angle, std::atan2(1, 0), 1e-9);
}

TEST_F(RenderTest, TextKeepsItsAlignmentPointRotationAndWidthFactor) {
    auto text = make<Text>("TEXT");
    text->setTextString("A%%c<B");
    text->setHeight(5);
    text->setRotation(kPi / 2);
    text->setWidthFactor(0.8);
    text->setHorizontalMode(TextHorzMode::Right);
    text->setVerticalMode(TextVertMode::Top);
    text->setPosition({50, 50, 0});
    text->setAlignmentPoint({50, 60, 0});
    append(std::move(text));
    append(line({0, 0, 0}, {100, 100, 0}));
    const render::RenderResult r = draw();
    const std::vector<Element> texts = elements(r.svg, "text");
    ASSERT_EQ(texts.size(), 1u);
    const Element& t = texts[0];
    EXPECT_EQ(t.text, "A\u2300&lt;B");
    EXPECT_EQ(t.attributes.at("text-anchor"), "end");
    const std::vector<double> m = numbers(t.attributes.at("transform"));
    ASSERT_EQ(m.size(), 6u);
    // Reading upwards: the baseline runs up the picture (negative y), 0.8 wide.
    EXPECT_NEAR(m[0], 0, 1e-3);
    EXPECT_NEAR(m[1], -0.8, 1e-3);
    EXPECT_NEAR(std::atan2(m[1], m[0]), -kPi / 2, 1e-3);
    expectAt(r.view, {50, 60, 0}, m[4], m[5]);
    // Top aligned: the baseline lies one text height below the alignment point.
    EXPECT_NEAR(t.number("y"), 5 * r.view.scale, kPx);
}

TEST_F(RenderTest, NestedBlocksAreTransformedAndByBlockTakesTheReferenceColour) {
    const ObjectId inner = addBlock("INNER");
    auto l = line({0, 0, 0}, {1, 0, 0});
    l->setColor(Color::byBlock());
    append(std::move(l), inner);
    const ObjectId outer = addBlock("OUTER");
    auto innerRef = make<BlockReference>("INSERT");
    innerRef->setBlockTableRecord(inner);
    innerRef->setPosition({10, 0, 0});
    innerRef->setScaleFactors({2, 2, 2});
    innerRef->setColor(Color::byBlock());
    append(std::move(innerRef), outer);
    auto outerRef = make<BlockReference>("INSERT");
    outerRef->setBlockTableRecord(outer);
    outerRef->setPosition({100, 100, 0});
    outerRef->setRotation(kPi / 2);
    outerRef->setColorIndex(5);
    append(std::move(outerRef));
    append(line({0, 0, 0}, {200, 200, 0}));
    const render::RenderResult r = draw();
    const std::vector<Element> lines = elements(r.svg, "line");
    ASSERT_EQ(lines.size(), 2u);
    const Element& e = lines[0];
    EXPECT_EQ(e.attributes.at("stroke"), "#0000ff");
    expectAt(r.view, {100, 110, 0}, e.number("x1"), e.number("y1"));
    expectAt(r.view, {100, 112, 0}, e.number("x2"), e.number("y2"));
}

TEST_F(RenderTest, ArcIsAnSvgArcFromItsStartCounterClockwise) {
    auto arc = make<Arc>("ARC");
    arc->setCenter({0, 0, 0});
    arc->setRadius(10);
    arc->setStartAngle(0);
    arc->setEndAngle(kPi / 2);
    append(std::move(arc));
    append(line({-10, -10, 0}, {10, 10, 0}));
    const render::RenderResult r = draw();
    const std::vector<Element> paths = elements(r.svg, "path");
    ASSERT_EQ(paths.size(), 1u);
    const std::string d = paths[0].attributes.at("d");
    ASSERT_EQ(d.substr(0, 2), "M ");
    ASSERT_NE(d.find(" A "), std::string::npos);
    const std::vector<double> n = numbers(d);
    ASSERT_EQ(n.size(), 9u);  // M x y A rx ry rotation large sweep x y
    expectAt(r.view, {10, 0, 0}, n[0], n[1]);
    EXPECT_NEAR(n[2], 10 * r.view.scale, kPx);
    EXPECT_NEAR(n[3], 10 * r.view.scale, kPx);
    EXPECT_EQ(n[5], 0);  // a quarter: the small arc
    EXPECT_EQ(n[6], 1);  // counter-clockwise in the drawing is the positive sweep on screen
    expectAt(r.view, {0, 10, 0}, n[7], n[8]);
}

TEST_F(RenderTest, FrozenAndOffLayersAreNotDrawnAndDoNotWidenTheView) {
    addLayer("FROZEN", 1, true);
    addLayer("OFF", 2, false, true);
    append(line({0, 0, 0}, {10, 0, 0}));
    append(line({-500, 0, 0}, {500, 0, 0}, "FROZEN"));
    append(line({-500, 0, 0}, {500, 0, 0}, "OFF"));
    const render::RenderResult r = draw();
    const std::vector<Element> lines = elements(r.svg, "line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].number("x2") - lines[0].number("x1"), 1000 - 2 * r.view.margin, kPx);
}

TEST_F(RenderTest, WhatCannotBeDrawnIsNamedAndTheRestIsDrawn) {
    append(line({0, 0, 0}, {10, 0, 0}));
    append(std::make_unique<Entity>("3DSOLID"));
    append(std::make_unique<Entity>("3DSOLID"));
    const render::RenderResult r = draw();
    EXPECT_EQ(r.leftOut, (std::map<std::string, int>{{"3DSOLID", 2}}));
    EXPECT_NE(r.svg.find("<!-- left out: 2 3DSOLID -->"), std::string::npos);
    EXPECT_EQ(elements(r.svg, "line").size(), 1u);
}

TEST_F(RenderTest, MultiLineTextDrawsItsLinesWithoutFormattingCodes) {
    auto mtext = make<MText>("MTEXT");
    mtext->setContents("{\\fArial|b1;Cold}\\P\\H2.5;water \\S1^2;");
    mtext->setTextHeight(2);
    mtext->setLocation({0, 0, 0});
    mtext->setAttachment(MText::kBottomLeft);
    append(std::move(mtext));
    append(line({0, 0, 0}, {50, 20, 0}));
    const render::RenderResult r = draw();
    const std::vector<Element> texts = elements(r.svg, "text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Cold");
    EXPECT_EQ(texts[1].text, "water 1/2");
    // Attached at the bottom: the last line sits on the location, the first one line spacing above.
    EXPECT_NEAR(texts[1].number("y"), 0, kPx);
    EXPECT_NEAR(texts[0].number("y"), -2 * 5.0 / 3.0 * r.view.scale, kPx);
}

// Annotative objects in model space at the current scale 1:50: paper sizes × 50.
class RenderAnnotative : public RenderTest {
protected:
    static constexpr double kFactor = 50.0;

    void SetUp() override { ASSERT_EQ(ScaleList(*db).setCurrentScale("1:50"), Status::Ok); }

    void makeAnnotative(ObjectId id) {
        ObjectPtr<DbObject> object;
        ASSERT_EQ(openObject(object, id, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(setAnnotative(*object, true), Status::Ok);
    }

    std::unique_ptr<Text> text(std::string_view contents, const Point3d& at, std::string_view style = "Standard") {
        auto t = make<Text>("TEXT");
        t->setTextString(contents);
        t->setHeight(2.0);
        t->setPosition(at);
        t->setTextStyleName(style);
        return t;
    }

    render::RenderResult drawLayout() {
        render::RenderOptions options;
        options.widthPx = 1000;
        options.layout = "Layout1";
        return render::renderSvg(*db, options);
    }
};

// A text's height in drawing units and its anchor in picture pixels, read back from the SVG.
struct ShownText {
    double height;
    double x, y;
};
ShownText shown(const Element& text, const render::ViewTransform& view) {
    const std::vector<double> m = numbers(text.attributes.at("transform"));
    const double stretch = std::hypot(m.at(2), m.at(3));  // across the baseline
    return {text.number("font-size") * 0.72 * stretch / view.scale, m.at(4), m.at(5)};
}

const Element& textReading(const std::vector<Element>& texts, const std::string& contents) {
    const auto it = std::find_if(texts.begin(), texts.end(), [&](const Element& e) { return e.text == contents; });
    if (it == texts.end()) throw std::runtime_error("no text " + contents);
    return *it;
}

TEST_F(RenderAnnotative, TextsGrowAboutTheirInsertionPointWhenTheyOrTheirStyleAreAnnotative) {
    auto style = SymbolTableRecord::create(TableKind::TextStyle);
    style->setName("ANNO");
    ASSERT_EQ(setAnnotative(*style, true), Status::Ok);
    addRecord(TableKind::TextStyle, std::move(style));
    const ObjectId annotative = append(text("ENTITY", {0, 0, 0}));
    makeAnnotative(annotative);
    append(text("STYLE", {0, 500, 0}, "ANNO"));
    append(text("PLAIN", {0, 1000, 0}));
    append(line({0, 0, 0}, {2000, 2000, 0}));
    const render::RenderResult r = draw();
    const std::vector<Element> texts = elements(r.svg, "text");
    const struct {
        const char* contents;
        Point3d at;
        double height;
    } cases[] = {{"ENTITY", {0, 0, 0}, 2.0 * kFactor}, {"STYLE", {0, 500, 0}, 2.0 * kFactor}, {"PLAIN", {0, 1000, 0}, 2.0}};
    for (const auto& c : cases) {
        const ShownText t = shown(textReading(texts, c.contents), r.view);
        EXPECT_NEAR(t.height, c.height, 1e-2) << c.contents;
        expectAt(r.view, c.at, t.x, t.y);
    }
}

TEST_F(RenderAnnotative, BlockReferenceIsScaledAboutItsInsertionPointAndPaperSpaceIsNot) {
    const ObjectId block = addBlock("MARK");
    append(line({0, 0, 0}, {1, 2, 0}), block);
    auto reference = make<BlockReference>("INSERT");
    reference->setBlockTableRecord(block);
    reference->setPosition({100, 100, 0});
    makeAnnotative(append(std::move(reference)));
    append(line({0, 0, 0}, {300, 300, 0}));
    const render::RenderResult r = draw();
    const std::vector<Element> lines = elements(r.svg, "line");
    ASSERT_EQ(lines.size(), 2u);
    expectAt(r.view, {100, 100, 0}, lines[0].number("x1"), lines[0].number("y1"));
    expectAt(r.view, {150, 200, 0}, lines[0].number("x2"), lines[0].number("y2"));

    // In a layout paper units are drawn as they are.
    makeAnnotative(append(text("PAPER", {10, 10, 0}), db->paperSpaceId()));
    const render::RenderResult paper = drawLayout();
    ASSERT_TRUE(paper.error.empty()) << paper.error;
    EXPECT_NEAR(shown(textReading(elements(paper.svg, "text"), "PAPER"), paper.view).height, 2.0, 1e-3);
}

TEST_F(RenderAnnotative, DimensionTextAndArrowsGrowWhileItsLineKeepsItsLength) {
    const ObjectId styleId = db->recordId(TableKind::DimStyle, "Standard");
    {
        ObjectPtr<DimStyleTableRecord> style;
        ASSERT_EQ(openObject(style, styleId, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(style->setDimReal(DimVar::DIMTXT, 2.0), Status::Ok);
        ASSERT_EQ(style->setDimReal(DimVar::DIMASZ, 2.5), Status::Ok);
    }
    makeAnnotative(styleId);
    auto dimension = make<AlignedDimension>("DIMENSION");
    dimension->setXLine1Point({0, 0, 0});
    dimension->setXLine2Point({1000, 0, 0});
    dimension->setDimLinePoint({0, 400, 0});
    const ObjectId id = append(std::move(dimension));
    {
        ObjectPtr<AlignedDimension> dim;
        ASSERT_EQ(openObject(dim, id, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(rebuildDimensionBlock(*dim, dimensionStyleValues(*db, "Standard")), Status::Ok);
    }
    const render::RenderResult r = draw();
    const ShownText t = shown(textReading(elements(r.svg, "text"), "1000.00"), r.view);
    EXPECT_NEAR(t.height, 2.0 * kFactor, 1e-2);
    // The dimension line runs between the extension lines at 400 as measured.
    const std::vector<Element> lines = elements(r.svg, "line");
    const auto dimensionLine = std::find_if(lines.begin(), lines.end(), [&](const Element& e) {
        return std::abs(e.number("y1") - r.view.y({0, 400, 0})) < kPx && std::abs(e.number("y2") - e.number("y1")) < kPx;
    });
    ASSERT_NE(dimensionLine, lines.end());
    EXPECT_NEAR(std::abs(dimensionLine->number("x2") - dimensionLine->number("x1")), 1000 * r.view.scale, kPx);
    // Arrow heads 2.5 × 50 long: their fills span that along the line.
    const std::vector<Element> fills = elements(r.svg, "path");
    ASSERT_EQ(fills.size(), 2u);
    const std::vector<double> arrow = numbers(fills[0].attributes.at("d"));
    ASSERT_GE(arrow.size(), 6u);
    const auto [low, high] = std::minmax({arrow[0], arrow[2], arrow[4]});
    EXPECT_NEAR(high - low, 2.5 * kFactor * r.view.scale, kPx);
    // The text sits above the line by the gap, both at the scale.
    EXPECT_NEAR(r.view.y({0, 400, 0}) - t.y, 0.625 * kFactor * r.view.scale, 0.01);
}

TEST(RenderText, ControlCodesBecomeTheirCharacters) {
    EXPECT_EQ(cad::db::plainText("%%c20 %%d %%p5 100%%%"), "\u230020 \u00b0 \u00b15 100%");
    EXPECT_EQ(cad::db::plainMTextLines("a\\~b\\Pc\\\\d"), (std::vector<std::string>{"a b", "c\\d"}));
}

}  // namespace
