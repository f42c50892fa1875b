// The text and entity utilities: the text rules (code-page repair, height
// cleaning, format codes, readable directions) and the commands on drawings
// built here, driven by script lines as a user answers their prompts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Utility/Modifikace.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/side_database.h"
#include "cad/db/styles.h"
#include "cad/db/symbol_table.h"
#include "module_fixture.h"

using namespace cad;
using db::ObjectId;
using db::ObjectPtr;
using db::OpenMode;
using db::Point3d;
using db::Status;

namespace {

constexpr double kPi = std::numbers::pi;

double deg(double degrees) { return degrees * kPi / 180.0; }

// An angle brought into [0, 2π), 2π itself read as 0.
double normalized(double a) {
    a = std::fmod(a, 2 * kPi);
    if (a < 0) a += 2 * kPi;
    return std::abs(a - 2 * kPi) < 1e-9 ? 0.0 : a;
}

struct Tools : toru_test::ModuleHost {
    ObjectId add(std::unique_ptr<db::Entity> entity, ObjectId block = {}) {
        ObjectPtr<db::BlockTableRecord> owner;
        EXPECT_EQ(openObject(owner, block.isNull() ? db().modelSpaceId() : block, OpenMode::ForWrite), Status::Ok);
        ObjectId id;
        EXPECT_EQ(owner->appendEntity(std::move(entity), &id), Status::Ok);
        return id;
    }
    ObjectId line(Point3d a, Point3d b, ObjectId block = {}) {
        auto l = db::createNew<db::Line>("LINE");
        l->setStartPoint(a);
        l->setEndPoint(b);
        return add(std::move(l), block);
    }
    ObjectId text(Point3d at, std::string_view value, double rotation = 0.0, ObjectId block = {}) {
        auto t = db::createNew<db::Text>("TEXT");
        t->setPosition(at);
        t->setTextString(value);
        t->setRotation(rotation);
        return add(std::move(t), block);
    }
    ObjectId mtext(Point3d at, std::string_view contents, ObjectId block = {}) {
        auto t = db::createNew<db::MText>("MTEXT");
        t->setLocation(at);
        t->setTextHeight(2.5);
        t->setContents(contents);
        return add(std::move(t), block);
    }
    ObjectId block(std::string_view name) {
        ObjectId id;
        EXPECT_EQ(db::addBlockDefinition(db(), name, 0, {}, id), Status::Ok);
        return id;
    }
    ObjectId insert(ObjectId block, Point3d at, double rotation = 0.0) {
        auto reference = db::createNew<db::BlockReference>("INSERT");
        reference->setBlockTableRecord(block);
        reference->setPosition(at);
        reference->setRotation(rotation);
        return add(std::move(reference));
    }
    template <class T>
    ObjectPtr<T> open(ObjectId id) {
        ObjectPtr<T> object;
        EXPECT_EQ(openObject(object, id, OpenMode::ForRead, true), Status::Ok);
        return object;
    }
    void textStyle(std::string_view name) {
        ObjectPtr<db::SymbolTable> table;
        ASSERT_EQ(openObject(table, db().textStyleTableId(), OpenMode::ForWrite), Status::Ok);
        auto style = db::SymbolTableRecord::create(db::TableKind::TextStyle);
        style->setName(name);
        ASSERT_EQ(table->add(std::move(style)), Status::Ok);
    }
    bool erased(ObjectId id) { return open<db::DbObject>(id)->isErased(); }
    std::string run(std::string_view command, std::initializer_list<std::string_view> lines) {
        feed(lines);
        return execute(command);
    }
    std::vector<ObjectId> modelEntities(std::string_view type) {
        std::vector<ObjectId> found;
        for (const ObjectId id : open<db::BlockTableRecord>(db().modelSpaceId())->entityIds()) {
            if (open<db::DbObject>(id)->dxfType() == type) found.push_back(id);
        }
        return found;
    }
};

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// ------------------------------------------------------------------ text rules

TEST(TextToolsRules, RepairsCzechReadInTheWrongCodePage) {
    struct Case {
        std::wstring found, repaired;
    };
    const std::vector<Case> cases = {
        {L"Dìlící pøíèka", L"Dělící příčka"},
        {L"\u00E8\u00EF\u00EC\u00BE\u00F2\u00F8\u009D\u00F9", L"čďěľňřťů"},
        {L"\u00C8\u00CF\u00CC\u00BC\u00D2\u00D8\u008D\u00D9", L"ČĎĚĽŇŘŤŮ"},
        {L"Správně: čárka, ÁÉÍ á", L"Správně: čárka, ÁÉÍ á"},
    };
    for (const Case& c : cases) EXPECT_EQ(OpravHacky(c.found), c.repaired);
}

TEST(TextToolsRules, CleansHeightNumbers) {
    struct Case {
        std::wstring in, out;
    };
    const std::vector<Case> cases = {
        {L"245,30", L"245.30"}, {L"1 234,50", L"1.23450"}, {L"245.30", L"245.30"},
        {L"1.2.3", L"1.23"},    {L"+0,000", L"+0.000"},    {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(VycistiVysku(c.in), c.out) << WideNaUtf8(c.in);
}

TEST(TextToolsRules, DropsFontColourHeightAndObliquingCodes) {
    struct Case {
        std::wstring in, out;
    };
    const std::vector<Case> cases = {
        {L"{\\C1;Red}\\Pnext", L"Red\\Pnext"},
        {L"{\\fArial|b1|i0;Bold} {\\H2.5x;big} \\Q15;slanted", L"Bold big slanted"},
        {L"\\c255;\\h1;\\F romans;\\q10;x", L"x"},
        {L"\\Lunder\\l \\S1/2; a\\{b\\}", L"\\Lunder\\l \\S1/2; a\\{b\\}"},
        {L"end\\C5", L"end"},
    };
    for (const Case& c : cases) EXPECT_EQ(OdstranFormatovani(c.in), c.out) << WideNaUtf8(c.in);
}

TEST(TextToolsRules, TurnsDirectionsThatWouldReadUpsideDown) {
    struct Case {
        double a, u, expected;
    };
    const std::vector<Case> cases = {
        {deg(0), 0, deg(0)},     {deg(100), 0, deg(100)}, {deg(100.001), 0, deg(280.001)},
        {deg(180), 0, deg(360)}, {deg(279.999), 0, deg(459.999)}, {deg(280), 0, deg(280)},
        {deg(-90), 0, deg(90)},   {deg(180), deg(90), deg(180)},  // in a UCS turned by 90° a "left" line reads upright
    };
    for (const Case& c : cases) EXPECT_NEAR(CitelnyUhel(c.a, c.u), c.expected, 1e-12) << c.a << " " << c.u;
}

// ------------------------------------------------------------ "kub", "CISTIVYSKY"

TEST(TextToolsKub, RepairsMultiLineTextsInModelSpaceAndBlocks) {
    Tools host;
    const ObjectId inModel = host.mtext({0, 0, 0}, "Dìlící pøíèka");
    const ObjectId inBlock = host.mtext({0, 0, 0}, "ZÁVÌS", host.block("B"));
    const ObjectId single = host.text({0, 10, 0}, "Dìlící");
    const std::string transcript = host.execute("kub");
    EXPECT_EQ(host.open<db::MText>(inModel)->contents(), "Dělící příčka");
    EXPECT_EQ(host.open<db::MText>(inBlock)->contents(), "ZÁVĚS");
    EXPECT_EQ(host.open<db::Text>(single)->textString(), "Dìlící");  // single-line texts are not its business
    EXPECT_TRUE(contains(transcript, "Změněno 2 entit, nešlo změnit 0 entit (celkem otevřeno 3 entit)")) << transcript;
}

TEST(TextToolsCistiVysky, CleansSelectedTextsAndCountsThem) {
    Tools host;
    const ObjectId text = host.text({0, 0, 0}, "245,30");
    const ObjectId mtext = host.mtext({0, 10, 0}, "1 234,50");
    const std::string transcript = host.run("CISTIVYSKY", {"ALL", ""});
    EXPECT_EQ(host.open<db::Text>(text)->textString(), "245.30");
    EXPECT_EQ(host.open<db::MText>(mtext)->contents(), "1.23450");
    EXPECT_TRUE(contains(transcript, "Úprava dokončena pro 2 objekt(ů).")) << transcript;
}

TEST(TextToolsCistiVysky, NothingSelected) {
    struct Case {
        std::string_view reply, message;
    };
    const std::vector<Case> cases = {
        {"", "Nebyl vybrán žádný objekt."},
        {"^C", "Výběr byl zrušen nebo nebyly vybrány žádné TEXT/MTEXT objekty."},
    };
    for (const Case& c : cases) {
        Tools host;
        const ObjectId text = host.text({0, 0, 0}, "245,30");
        const std::string transcript = host.run("CISTIVYSKY", {c.reply});
        EXPECT_TRUE(contains(transcript, c.message)) << transcript;
        EXPECT_EQ(host.open<db::Text>(text)->textString(), "245,30");
    }
}

// ------------------------------------------------------------------- "ra", "rak"

TEST(TextToolsRa, TurnsTextsAlongTheReferenceReadably) {
    struct Case {
        std::string_view command;
        Point3d from, to;
        double expected;
    };
    const std::vector<Case> cases = {
        {"ra", {100, 50, 0}, {0, 50, 0}, 0.0},               // pointing left: 180° is turned to 0°
        {"ra", {0, 50, 0}, {100, 100, 0}, std::atan(0.5)},  // kept as it is
        {"rak", {50, 0, 0}, {50, 100, 0}, 0.0},             // vertical: 90° + 90° turned to 0°
        {"rak", {0, 50, 0}, {100, 50, 0}, kPi / 2},
    };
    for (const Case& c : cases) {
        Tools host;
        const ObjectId text = host.text({0, 0, 0}, "ABC", 0.3);
        host.line(c.from, c.to);
        const Point3d onLine{(c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2, 0};
        const std::string pick = std::to_string(onLine.x) + "," + std::to_string(onLine.y);
        host.run(c.command, {"1,1", pick});
        EXPECT_NEAR(normalized(host.open<db::Text>(text)->rotation()), c.expected, 1e-9) << c.command << " " << pick;
    }
}

TEST(TextToolsRa, TurnsMTextMultileaderAndBlockWithItsAttributes) {
    Tools host;
    const ObjectId mtext = host.mtext({0, 0, 0}, "M");
    const ObjectId leader = host.add(db::createNew<db::MLeader>("MULTILEADER"));
    {
        ObjectPtr<db::MLeader> l;
        ASSERT_EQ(openObject(l, leader, OpenMode::ForWrite), Status::Ok);
        l->setDatabaseDefaults(host.db());
        l->setTextContents("L");
        l->setTextHeight(1.0);
        l->setLeader({{1, 8, 0}, {2, 9, 0}});
    }
    const ObjectId plain = host.block("P");
    host.line({0, 0, 0}, {1, 0, 0}, plain);
    const ObjectId reference = host.insert(plain, {10, 0, 5}, 0.0);
    {
        ObjectPtr<db::BlockReference> insert;
        ASSERT_EQ(openObject(insert, reference, OpenMode::ForWrite), Status::Ok);
        auto attribute = db::createNew<db::Attribute>("ATTRIB");
        attribute->setPosition({12, 0, 5});
        attribute->setTextString("A");
        attribute->setTag("TAG");
        ASSERT_EQ(insert->appendAttribute(std::move(attribute)), Status::Ok);
    }
    // The reference: a line at 0° inside a block inserted at 30°.
    const ObjectId inner = host.block("REF");
    host.line({0, 0, 0}, {100, 0, 0}, inner);
    host.insert(inner, {0, -50, 0}, deg(30));
    NastaveniModulu().NastavPrepinace(NastaveniModulu().Prepinace() | kVicenasobnyVyber);

    const Point3d onReference{50 * std::cos(deg(30)), -50 + 50 * std::sin(deg(30)), 0};
    host.run("ra", {"W -5,-5 20,20", "", std::to_string(onReference.x) + "," + std::to_string(onReference.y)});

    const db::Vector3d direction = host.open<db::MText>(mtext)->direction();
    EXPECT_NEAR(std::atan2(direction.y, direction.x), deg(30), 1e-9);
    const db::Vector3d leaderDirection = host.open<db::MLeader>(leader)->textDirection();
    EXPECT_NEAR(std::atan2(leaderDirection.y, leaderDirection.x), deg(30), 1e-9);
    auto insert = host.open<db::BlockReference>(reference);
    EXPECT_NEAR(insert->rotation(), deg(30), 1e-9);
    EXPECT_EQ(insert->position().z, 0.0);
    auto attribute = host.open<db::Attribute>(insert->attributeIds().at(0));
    EXPECT_NEAR(attribute->rotation(), deg(30), 1e-9);
    EXPECT_NEAR(attribute->position().x, 10 + 2 * std::cos(deg(30)), 1e-9);
    EXPECT_NEAR(attribute->position().y, 2 * std::sin(deg(30)), 1e-9);
    EXPECT_EQ(attribute->position().z, 0.0);
}

TEST(TextToolsRa, KeepsAskingForAReferenceUntilOneIsPicked) {
    Tools host;
    const ObjectId text = host.text({0, 0, 0}, "ABC", 0.3);
    auto circle = db::createNew<db::Circle>("CIRCLE");
    circle->setCenter({50, 50, 0});
    circle->setRadius(10);
    host.add(std::move(circle));
    const ObjectId inner = host.block("C");
    auto inBlock = db::createNew<db::Circle>("CIRCLE");
    inBlock->setCenter({0, 0, 0});
    inBlock->setRadius(5);
    host.add(std::move(inBlock), inner);
    host.insert(inner, {100, 0, 0});
    host.line({0, 80, 0}, {100, 180, 0});
    // An empty spot, a circle (not offered), a circle inside a block (refused), then the line.
    const std::string transcript = host.run("ra", {"1,1", "70,10", "60,50", "105,0", "50,130"});
    EXPECT_TRUE(contains(transcript, "Musíte vybrat úsečku, polyline, text nebo Mtext!!!: ")) << transcript;
    EXPECT_TRUE(contains(transcript, "Nebyla vybrána úsečka, text nebo Mtext, nebo MLeader byť jako součást bloku !!"))
        << transcript;
    EXPECT_NEAR(host.open<db::Text>(text)->rotation(), kPi / 4, 1e-9);
}

TEST(TextToolsRa, CancelledPicksEndQuietly) {
    struct Case {
        std::vector<std::string_view> lines;
        std::string_view message;
    };
    const std::vector<Case> cases = {{{"^C"}, "Chyba výběru textu"}, {{"1,1", "^C"}, "Chyba výběru úsečky nebo textu"}};
    for (const Case& c : cases) {
        Tools host;
        const ObjectId text = host.text({0, 0, 0}, "ABC", 0.3);
        host.line({0, 50, 0}, {100, 50, 0});
        for (const std::string_view line : c.lines) host.feed({line});
        const std::string transcript = host.execute("ra");
        EXPECT_TRUE(contains(transcript, c.message)) << transcript;
        EXPECT_NEAR(host.open<db::Text>(text)->rotation(), 0.3, 1e-12);
    }
}

// ------------------------------------------------------------------------ "ca"

TEST(TextToolsCa, GivesThePatternsPropertiesAndTextStyle) {
    struct Case {
        bool mtextPattern;
        std::string_view pick;
        double widthAfter;
    };
    // A multi-line pattern has no width factor: TEXT targets keep theirs. (MTEXT hangs below its location.)
    for (const Case c : {Case{false, "1,1", 0.8}, Case{true, "1,-1", 0.5}}) {
        Tools host;
        host.run("-LAYER", {"M", "VZOR", ""});
        host.textStyle("UZKY");
        const ObjectId pattern = c.mtextPattern ? host.mtext({0, 0, 0}, "VZOR") : host.text({0, 0, 0}, "VZOR");
        {
            ObjectPtr<db::Entity> e;
            ASSERT_EQ(openObject(e, pattern, OpenMode::ForWrite), Status::Ok);
            e->setLayer("VZOR");
            e->setColorIndex(3);
            e->setLinetypeScale(2.5);
            e->setLineweight(35);
            if (c.mtextPattern) {
                static_cast<db::MText&>(*e).setTextStyleName("UZKY");
            } else {
                static_cast<db::Text&>(*e).setTextStyleName("UZKY");
                static_cast<db::Text&>(*e).setWidthFactor(0.8);
            }
        }
        const ObjectId target = host.text({0, 50, 0}, "CIL");
        {
            ObjectPtr<db::Text> t;
            ASSERT_EQ(openObject(t, target, OpenMode::ForWrite), Status::Ok);
            t->setWidthFactor(0.5);
        }
        const ObjectId line = host.line({50, 50, 0}, {100, 50, 0});
        const std::string transcript = host.run("ca", {c.pick, "1,51", "75,50", ""});
        EXPECT_TRUE(contains(transcript, "Změněno 2 entit")) << transcript;
        auto t = host.open<db::Text>(target);
        EXPECT_EQ(t->layer(), "VZOR");
        EXPECT_EQ(t->color().index, 3);
        EXPECT_EQ(t->linetypeScale(), 2.5);
        EXPECT_EQ(t->lineweight(), 35);
        EXPECT_EQ(t->textStyleName(), "UZKY");
        EXPECT_EQ(t->widthFactor(), c.widthAfter);
        EXPECT_EQ(host.open<db::Line>(line)->layer(), "VZOR");
    }
}

TEST(TextToolsCa, AMissedPatternEndsTheCommand) {
    Tools host;
    host.text({0, 0, 0}, "VZOR");
    const std::string transcript = host.run("ca", {"500,500"});
    EXPECT_TRUE(contains(transcript, "Nepodařilo se vybrat !!!")) << transcript;
}

// ----------------------------------------------------------------------- "mat"

TEST(TextToolsMat, ReplacesAttributeDefinitionsByTextsOfTheirTags) {
    Tools host;
    host.run("-LAYER", {"M", "POPISY", ""});
    auto definition = db::createNew<db::AttributeDefinition>("ATTDEF");
    definition->setTag("CISLO");
    definition->setPrompt("Číslo");
    definition->setPosition({5, 5, 0});
    definition->setHeight(3.0);
    definition->setRotation(0.5);
    definition->setWidthFactor(0.9);
    definition->setLayer("POPISY");
    const ObjectId attdef = host.add(std::move(definition));
    const ObjectId other = host.line({50, 50, 0}, {60, 50, 0});
    host.run("mat", {"ALL", ""});
    ASSERT_TRUE(host.erased(attdef));
    EXPECT_FALSE(host.erased(other));
    const std::vector<ObjectId> texts = host.modelEntities("TEXT");
    ASSERT_EQ(texts.size(), 1u);
    auto text = host.open<db::Text>(texts[0]);
    EXPECT_EQ(text->textString(), "CISLO");
    EXPECT_EQ(text->position(), (Point3d{5, 5, 0}));
    EXPECT_EQ(text->height(), 3.0);
    EXPECT_NEAR(text->rotation(), 0.5, 1e-12);
    EXPECT_EQ(text->widthFactor(), 0.9);
    EXPECT_EQ(text->layer(), "POPISY");
}

TEST(TextToolsMat, AsksAgainUntilAttributeDefinitionsAreSelected) {
    Tools host;
    host.line({0, 0, 0}, {10, 0, 0});
    const std::string transcript = host.run("mat", {"ALL", "", "^C"});
    EXPECT_TRUE(contains(transcript, "Musíte vybrat DEFINICI ATRIBUTU!!!: ")) << transcript;
    EXPECT_TRUE(contains(transcript, "Chyba výběru atributu")) << transcript;
}

// ------------------------------------------------------------------------ "z0"

TEST(TextToolsZ0, FlattensTheWholeDrawing) {
    Tools host;
    const ObjectId line = host.line({0, 0, 3}, {10, 0, 0});
    auto circle = db::createNew<db::Circle>("CIRCLE");
    circle->setCenter({5, 5, -2});
    circle->setRadius(1);
    const ObjectId c = host.add(std::move(circle));
    const ObjectId text = host.text({1, 2, 7}, "T");
    const ObjectId b = host.block("B");
    const ObjectId nested = host.line({0, 0, 1}, {1, 1, 1}, b);
    const ObjectId reference = host.insert(b, {20, 20, 4});
    const ObjectId flat = host.line({0, 5, 0}, {10, 5, 0});
    const std::string transcript = host.execute("jur");
    EXPECT_EQ(host.open<db::Line>(line)->getStartPoint(), (Point3d{0, 0, 0}));
    EXPECT_EQ(host.open<db::Circle>(c)->center(), (Point3d{5, 5, 0}));
    EXPECT_EQ(host.open<db::Text>(text)->position(), (Point3d{1, 2, 0}));
    EXPECT_EQ(host.open<db::Line>(nested)->getEndPoint(), (Point3d{1, 1, 0}));
    EXPECT_EQ(host.open<db::BlockReference>(reference)->position(), (Point3d{20, 20, 0}));
    EXPECT_EQ(host.open<db::Line>(flat)->getEndPoint(), (Point3d{10, 5, 0}));
    EXPECT_TRUE(contains(transcript, "Změněno 5 entit, nešlo změnit 0 entit (celkem otevřeno 6 entit)")) << transcript;
    // A second run finds the drawing flat.
    EXPECT_TRUE(contains(host.execute("z0"), "Změněno 0 entit, nešlo změnit 0 entit (celkem otevřeno 6 entit)"));
}

// ------------------------------------------------------------------ "tv", "mtcf"

TEST(TextToolsTv, UpperCasesInTheCzechLocale) {
    Tools host;
    const ObjectId text = host.text({0, 0, 0}, "dělící příčka");
    host.run("tv", {"1,1"});
    EXPECT_EQ(host.open<db::Text>(text)->textString(), "DĚLÍCÍ PŘÍČKA");
}

TEST(TextToolsMtcf, RemovesFormattingOfMTextsAndMultileaders) {
    Tools host;
    const ObjectId mtext = host.mtext({0, 0, 0}, "{\\C1;Red}\\Pline");
    auto leader = db::createNew<db::MLeader>("MULTILEADER");
    {
        ObjectId id = host.add(std::move(leader));
        ObjectPtr<db::MLeader> l;
        ASSERT_EQ(openObject(l, id, OpenMode::ForWrite), Status::Ok);
        l->setDatabaseDefaults(host.db());
        l->setTextContents("{\\fArial|b1;Bold}");
        l->setLeader({{40, 40, 0}, {50, 50, 0}});
    }
    const ObjectId text = host.text({0, 20, 0}, "{\\C1;plain}");
    host.run("mtcf", {"ALL", ""});
    EXPECT_EQ(host.open<db::MText>(mtext)->contents(), "Red\\Pline");
    EXPECT_EQ(host.open<db::MLeader>(host.modelEntities("MULTILEADER").at(0))->textContents(), "Bold");
    EXPECT_EQ(host.open<db::Text>(text)->textString(), "{\\C1;plain}");
}

// ------------------------------------------------------------------ "cmm", "pro", "ed"

TEST(TextToolsCmm, TurnsATextIntoAMultileader) {
    Tools host;
    const ObjectId text = host.text({10, 10, 0}, "popis");
    host.run("cmm", {"0,0", "11,11"});
    EXPECT_TRUE(host.erased(text));
    const std::vector<ObjectId> leaders = host.modelEntities("MULTILEADER");
    ASSERT_EQ(leaders.size(), 1u);
    auto leader = host.open<db::MLeader>(leaders[0]);
    EXPECT_EQ(leader->textContents(), "popis");
    EXPECT_EQ(leader->textLocation(), (Point3d{10, 10, 0}));
    EXPECT_EQ(leader->leaderLineVertices().at(0), (Point3d{0, 0, 0}));
    EXPECT_EQ(leader->textHeight(), 2.0);  // 2.0 at the scale 1:1
    EXPECT_EQ(host.db().recordId(db::TableKind::TextStyle, "TR_TXT_MALY"), leader->textStyleId());
    const std::string failure = toru_test::checkWithEzdxf(host.db(), toru_test::processTempFolder("cmm"),
                                                          "m = doc.modelspace().query('MULTILEADER')[0]\n"
                                                          "assert m.context.mtext.default_content == 'popis'\n"
                                                          "assert m.dxf.style_handle == doc.mleader_styles.get('TR_SIPKA').dxf.handle\n");
    EXPECT_EQ(failure, "");
}

TEST(TextToolsCmm, NoPointOrNoTextChangesNothing) {
    const std::vector<std::vector<std::string_view>> cases = {{"^C"}, {"0,0", "^C"}};
    for (const std::vector<std::string_view>& lines : cases) {
        Tools host;
        const ObjectId text = host.text({10, 10, 0}, "popis");
        for (const std::string_view line : lines) host.feed({line});
        host.execute("cmm");
        EXPECT_FALSE(host.erased(text));
        EXPECT_TRUE(host.modelEntities("MULTILEADER").empty());
    }
}

TEST(TextToolsPro, ReversesSelectedCurves) {
    Tools host;
    const ObjectId line = host.line({0, 0, 0}, {10, 0, 0});
    const ObjectId text = host.text({0, 20, 0}, "T");
    host.run("pro", {"ALL", ""});
    EXPECT_EQ(host.open<db::Line>(line)->getStartPoint(), (Point3d{10, 0, 0}));
    EXPECT_EQ(host.open<db::Text>(text)->position(), (Point3d{0, 20, 0}));
}

TEST(TextToolsEd, ChecksWhatWasPicked) {
    struct Case {
        std::string_view pick;
        bool complains;
        std::string_view message;
    };
    const std::vector<Case> cases = {
        {"1,1", false, "Neznámá chyba"},
        {"55,0", true, "Neznámá chyba - vrácený objekt není úsečka nebo text nebo mleader nebo blockref..."},
        {"500,500", true, "Chyba výběru textu nebo atributu nebo odkazu"},
    };
    for (const Case& c : cases) {
        Tools host;
        host.text({0, 0, 0}, "T");
        host.line({50, 0, 0}, {60, 0, 0});
        const std::string transcript = host.run("ed", {c.pick});
        EXPECT_EQ(contains(transcript, c.message), c.complains) << c.pick << transcript;
    }
}

}  // namespace
