// Elevation markers: the height text rules, the drawing values per UCS, the
// prompt and its keywords, "kac" placing the marker block (copied from the
// installation) with leader, flips and undo, "kace" after MOVE, and scripted
// sessions of the settings dialog (300).
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "_Dialogs/CTrDlgNastaveniKaceny.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorXRecord.h"
#include "_Utility/Kacena.h"
#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/dynamic_block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/side_database.h"
#include "cad/editor/session.h"
#include "module_fixture.h"

using namespace cad;
using db::ObjectId;
using db::ObjectPtr;
using db::OpenMode;
using db::Status;

namespace {

struct Markers : toru_test::ModuleHost {
    using ModuleHost::ModuleHost;

    // Runs a command with its answers queued.
    std::string run(std::string_view command, std::initializer_list<std::string_view> answers) {
        feed(answers);
        return execute(command);
    }

    std::vector<ObjectId> markers() {
        std::vector<ObjectId> found;
        const auto* model = dynamic_cast<const db::BlockTableRecord*>(db().objectAt(db().modelSpaceId()));
        for (const ObjectId& id : model->entityIds()) {
            const db::DynamicBlockReference reference(id);
            const auto* block = dynamic_cast<const db::BlockTableRecord*>(db().objectAt(reference.dynamicBlockId()));
            if (block && block->name() == "tr_kacena") found.push_back(id);
        }
        return found;
    }
    ObjectId only() {
        const std::vector<ObjectId> all = markers();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? ObjectId() : all.front();
    }
    std::string attribute(ObjectId marker, std::string_view tag) {
        ObjectPtr<db::BlockReference> reference;
        EXPECT_EQ(openObject(reference, marker, OpenMode::ForRead), Status::Ok);
        for (const ObjectId& id : reference->attributeIds()) {
            const auto* attribute = dynamic_cast<const db::Attribute*>(db().objectAt(id));
            if (attribute && attribute->tag() == tag) return attribute->contents();
        }
        return "<missing>";
    }
    std::string layer(ObjectId entity) {
        ObjectPtr<db::Entity> open;
        EXPECT_EQ(openObject(open, entity, OpenMode::ForRead), Status::Ok);
        return open->layer();
    }
    db::PropertyValue property(ObjectId marker, std::string_view name) {
        db::DynamicProperty found;
        EXPECT_EQ(db::DynamicBlockReference(marker).property(name, found), Status::Ok) << name;
        return found.value;
    }
    double stored(const std::wstring& key) {
        double value = -12345.0;
        CTorXRecord(db()).CtiReal(kSkupinaKaceny, key, value);
        return value;
    }
    bool hasRecord(const std::wstring& key) {
        cad::dxf::Tags values;
        return CTorXRecord(db()).Cti(CTorXRecord::NazevZaznamu(kSkupinaKaceny, key), values);
    }
};

db::PropertyValue flip(int state) { return static_cast<std::int16_t>(state); }

// ------------------------------------------------------------------ height texts

struct HeightCase {
    const char* what;
    double conversion;
    int decimals;
    int sign;
    double baseY;
    double baseHeight;
    double y;
    const wchar_t* text;
};

TEST(ElevationMarkerText, HeightTextRules) {
    const HeightCase cases[] = {
        {"1500 mm above the base", 0.001, 3, 1, 0, 0, 1500, L"+1.500"},
        {"on the base level", 0.001, 3, 1, 0, 0, 0, L"%%p0.000"},
        {"1500 mm below", 0.001, 3, 1, 0, 0, -1500, L"-1.500"},
        {"below half of the last decimal, above zero", 0.001, 3, 1, 0, 0, 0.4, L"%%p0.000"},
        {"below half of the last decimal, under zero", 0.001, 3, 1, 0, 0, -0.4, L"%%p0.000"},
        {"just over half of the last decimal", 0.001, 3, 1, 0, 0, 0.6, L"+0.001"},
        {"base point and base height", 0.001, 3, 1, 200, 0.5, 1200, L"+1.500"},
        {"metres without sign", 1.0, 2, 0, 0, 0, 1.5, L"1.50"},
        {"metres, tiny negative without sign", 1.0, 2, 0, 0, 0, -0.004, L"0.00"},
        {"metres, negative without sign", 1.0, 2, 0, 0, 0, -2.25, L"-2.25"},
        {"no decimals", 0.001, 0, 1, 0, 0, 2400, L"+2"},
        {"four decimals", 0.001, 4, 1, 0, 0, 12.3, L"+0.0123"},
    };
    Markers host;
    CTorKacena state;
    for (const HeightCase& c : cases) {
        state.prepocet = c.conversion;
        state.desetinnaMista = c.decimals;
        state.znamenko = c.sign;
        state.zakladniBod = {0, c.baseY, 0};
        state.vyskaZakladu = c.baseHeight;
        EXPECT_EQ(WideNaUtf8(state.TextVysky(c.y)), WideNaUtf8(c.text)) << c.what;
    }
}

TEST(ElevationMarkerText, AbsoluteDescriptionHasTwoDecimals) {
    Markers host;
    CTorKacena state;
    state.prepocet = 0.001;
    state.desetinnaMista = 3;
    state.nulaAbsolutni = 256.25;
    state.vyskaZakladu = 0.5;
    state.zakladniBod = {0, 100, 0};
    EXPECT_EQ(WideNaUtf8(state.AbsolutniPopis(1100)), "257.75");
    state.desetinnaMista = 0;
    EXPECT_EQ(WideNaUtf8(state.AbsolutniPopis(100)), "256.75");
}

// ------------------------------------------------------------------ drawing values

struct DefaultsCase {
    db::Units units;
    int sign;
    int decimals;
    double conversion;
};

TEST(ElevationMarkerSettings, DefaultsFollowTheDrawingUnits) {
    const DefaultsCase cases[] = {
        {db::Units::Millimeters, 1, 3, 0.001},
        {db::Units::Meters, 0, 2, 1.0},
        {db::Units::Centimeters, 0, 3, 0.01},
    };
    for (const DefaultsCase& c : cases) {
        Markers host(c.units);
        CTorKacena state;
        EXPECT_EQ(state.znamenko, c.sign) << static_cast<int>(c.units);
        EXPECT_EQ(state.desetinnaMista, c.decimals) << static_cast<int>(c.units);
        EXPECT_NEAR(state.prepocet, c.conversion, 1e-12) << static_cast<int>(c.units);
        EXPECT_EQ(WideNaUtf8(state.nazevUcs), "WCS");
    }
}

TEST(ElevationMarkerSettings, StoredOnEveryWayOutWithTheBaseHeightInDrawingUnits) {
    Markers host;
    {
        CTorKacena state;
        state.vyskaZakladu = 1.25;  // metres
        state.zakladniBod = {10, 20, 0};
        state.vychoziPopis = L"1.NP";
    }
    EXPECT_DOUBLE_EQ(host.stored(L"WCSVYSKA"), 1250.0);
    db::Point3d base;
    EXPECT_TRUE(CTorXRecord(host.db()).CtiPoint(kSkupinaKaceny, L"WCSZBOD", base));
    EXPECT_EQ(base, (db::Point3d{10, 20, 0}));
    CTorKacena again;
    EXPECT_DOUBLE_EQ(again.vyskaZakladu, 1.25);
    EXPECT_EQ(WideNaUtf8(again.vychoziPopis), "1.NP");
    long sign = -1;
    EXPECT_TRUE(CTorXRecord(host.db()).CtiInt(kSkupinaKaceny, L"ZNAMENKO", sign));
    EXPECT_EQ(sign, 1);
}

// Each named UCS keeps its base; the world system uses "WCS", an unnamed rotated one the plain keys.
TEST(ElevationMarkerSettings, NamedUcsKeepTheirOwnBases) {
    Markers host;
    host.run("UCS", {"O", "0,1000"});
    host.run("UCS", {"S", "A"});
    // Base height 2 m at the origin of A.
    host.run("kac", {"N", "set 104 2", "ok", "0,500", "^C"});
    host.run("UCS", {"W"});
    host.run("UCS", {"O", "0,-1000"});
    host.run("UCS", {"S", "B"});
    host.run("kac", {"0,500", "^C"});
    host.run("UCS", {"R", "A"});
    host.run("kac", {"0,0", "^C"});
    host.run("UCS", {"W"});
    host.run("UCS", {"Z", "90"});
    host.run("kac", {"N", "set 104 7", "ok", "^C"});

    const std::vector<ObjectId> placed = host.markers();
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(host.attribute(placed[0], "VYSKA"), "+2.500");
    EXPECT_EQ(host.attribute(placed[1], "VYSKA"), "+0.500");
    EXPECT_EQ(host.attribute(placed[2], "VYSKA"), "+2.000");
    EXPECT_DOUBLE_EQ(host.stored(L"AVYSKA"), 2000.0);
    EXPECT_DOUBLE_EQ(host.stored(L"BVYSKA"), 0.0);
    EXPECT_DOUBLE_EQ(host.stored(L"VYSKA"), 7000.0);
    EXPECT_TRUE(host.hasRecord(L"AZBOD"));
    EXPECT_TRUE(host.hasRecord(L"ZBOD"));
    EXPECT_FALSE(host.hasRecord(L"WCSVYSKA"));
}

TEST(ElevationMarkerSettings, RefusedInAThreeDimensionalUcs) {
    Markers host;
    host.run("UCS", {"3", "0,0,0", "1,0,1", ""});
    const std::string transcript = host.run("kac", {"0,0"});
    EXPECT_NE(transcript.find("nelze spustit funkci kačena"), std::string::npos) << transcript;
    EXPECT_TRUE(host.markers().empty());
}

// ------------------------------------------------------------------ prompt and keywords

TEST(ElevationMarkerPrompt, PromptAndKeywordsFollowThePlacement) {
    Markers host;
    CTorKacena state;
    state.SestavVyzvu();
    EXPECT_EQ(WideNaUtf8(state.vyzva),
              "\nZadej umístění kačeny [Nastavení, Spodní, Levá, Odkaz] 'Horní, Pravá, Bez odkazu' <Nastavení>: ");
    EXPECT_EQ(WideNaUtf8(state.klicovaSlova), "N S L O");

    state.vertikalni = 2;
    state.horizontalni = 2;
    state.odkaz = true;
    state.lzeVratit = true;
    state.odkazVlevo = true;
    state.SestavVyzvu();
    EXPECT_EQ(WideNaUtf8(state.vyzva),
              "\nZadej umístění kačeny [Nastavení, Horní, Pravá, Bez odkazu] Zpět, 'Spodní, Levá, Odkaz' <Nastavení>: ");
    EXPECT_EQ(WideNaUtf8(state.klicovaSlova), "N H P B Z");
    EXPECT_FALSE(state.odkazVlevo);
}

TEST(ElevationMarkerPrompt, KeywordsActByTheirFirstLetter) {
    Markers host;
    CTorKacena state;
    state.KlicoveSlovo(L"Spodní");
    state.KlicoveSlovo(L"l");
    state.KlicoveSlovo(L"O");
    EXPECT_EQ(state.vertikalni, 2);
    EXPECT_EQ(state.horizontalni, 2);
    EXPECT_TRUE(state.odkaz);
    state.KlicoveSlovo(L"Horní");
    state.KlicoveSlovo(L"Pravá");
    state.KlicoveSlovo(L"Bez");
    EXPECT_EQ(state.vertikalni, 1);
    EXPECT_EQ(state.horizontalni, 1);
    EXPECT_FALSE(state.odkaz);
}

// ------------------------------------------------------------------ kac

TEST(ElevationMarkerKac, PlacesTheAnnotativeBlockOnTheStandardLayer) {
    Markers host;
    host.run("kac", {"0,1500", "0,0", "0,-1500", "^C"});
    const std::vector<ObjectId> placed = host.markers();
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(host.attribute(placed[0], "VYSKA"), "+1.500");
    EXPECT_EQ(host.attribute(placed[1], "VYSKA"), "%%p0.000");
    EXPECT_EQ(host.attribute(placed[2], "VYSKA"), "-1.500");
    EXPECT_EQ(host.attribute(placed[0], "POPIS"), "");
    EXPECT_EQ(host.layer(placed[0]), "TU_kóty_výškové");
    EXPECT_EQ(host.property(placed[0], "ODKAZ"), db::PropertyValue(std::string("Bez odkazu")));
    EXPECT_EQ(host.property(placed[0], "DL_ODKAZU"), db::PropertyValue(0.0));

    const ObjectId block = host.db().recordId(db::TableKind::Block, "tr_kacena");
    ObjectPtr<db::BlockTableRecord> definition;
    ASSERT_EQ(openObject(definition, block, OpenMode::ForRead), Status::Ok);
    EXPECT_TRUE(db::isAnnotative(*definition));
    ObjectPtr<db::Entity> reference;
    ASSERT_EQ(openObject(reference, placed[0], OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(db::scalesOfEntity(*reference).size(), 1u);
}

TEST(ElevationMarkerKac, DescriptionAskedOrAbsolute) {
    Markers host;
    host.run("kac", {"N", "set 316 1.NP", "check 303", "ok", "0,3000", "2.NP", "0,0", "", "^C"});
    host.run("kac", {"N", "check 148", "set 149 256.25", "ok", "0,1000", "^C"});
    const std::vector<ObjectId> placed = host.markers();
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(host.attribute(placed[0], "POPIS"), "2.NP");
    EXPECT_EQ(host.attribute(placed[1], "POPIS"), "1.NP");
    EXPECT_EQ(host.attribute(placed[2], "POPIS"), "257.25");
}

TEST(ElevationMarkerKac, MultiLineDescriptionIsAnEmbeddedText) {
    Markers host;
    // A lower marker to the left: the embedded text follows its attribute, turned over.
    host.run("kac", {"N", "check 315", "set 316 podlaha", "ok", "S", "L", "0,0", "^C"});
    const ObjectId marker = host.only();
    EXPECT_EQ(host.attribute(marker, "POPIS"), "podlaha");
    const std::string failure = toru_test::checkWithEzdxf(
        host.db(), toru_test::processTempFolder("kac-mtext"),
        "insert = doc.modelspace().query('INSERT').first\n"
        "popis = insert.get_attrib('POPIS')\n"
        "assert popis.has_embedded_mtext_entity\n"
        "assert popis.plain_mtext() == 'podlaha', popis.plain_mtext()\n"
        "mtext = popis.virtual_mtext_entity()\n"
        "assert mtext.dxf.insert.isclose(popis.dxf.align_point), (mtext.dxf.insert, popis.dxf.align_point)\n"
        "assert mtext.dxf.attachment_point == 3, mtext.dxf.attachment_point\n"
        "assert mtext.dxf.insert.x < 0 and mtext.dxf.insert.y < -2.5, mtext.dxf.insert\n");
    EXPECT_EQ(failure, "");
}

struct LeaderCase {
    const char* what;
    std::initializer_list<std::string_view> answers;
    double length;
    int flipLeader;
    int flip;
};

TEST(ElevationMarkerKac, LeaderLengthAndFlips) {
    const LeaderCase cases[] = {
        {"dragged right", {"O", "0,0", "30,0", "^C"}, 30.0, 0, 0},
        {"dragged left", {"O", "0,0", "-30,0", "^C"}, 30.0, 1, 1},
        {"left marker dragged left", {"L", "O", "0,0", "-30,0", "^C"}, 30.0, 1, 0},
        {"left marker dragged right", {"L", "O", "0,0", "30,0", "^C"}, 30.0, 0, 1},
        {"accepted with Enter", {"O", "0,0", "", "^C"}, 5.0, 0, 0},
        {"dragged too short", {"O", "0,0", "-3,0", "^C"}, 5.0, 1, 1},
    };
    for (const LeaderCase& c : cases) {
        Markers host;
        host.feed(c.answers);
        host.execute("kac");
        const ObjectId marker = host.only();
        EXPECT_EQ(host.property(marker, "ODKAZ"), db::PropertyValue(std::string("S odkazem"))) << c.what;
        EXPECT_EQ(host.property(marker, "DL_ODKAZU"), db::PropertyValue(c.length)) << c.what;
        EXPECT_EQ(host.property(marker, "ZRC_HORIZ_ODKAZU"), flip(c.flipLeader)) << c.what;
        EXPECT_EQ(host.property(marker, "ZRC_HORIZ"), flip(c.flip)) << c.what;
    }
}

TEST(ElevationMarkerKac, CancelledLeaderDragLeavesNothing) {
    Markers host;
    const std::string transcript = host.run("kac", {"O", "0,0", "^C", "^C"});
    EXPECT_TRUE(host.markers().empty());
    // The prompt after the cancelled drag offers no undo.
    EXPECT_EQ(transcript.find("Zpět"), std::string::npos) << transcript;
}

TEST(ElevationMarkerKac, UndoRemovesTheNewestUntilNothingIsLeft) {
    Markers host;
    const std::string transcript = host.run("kac", {"0,100", "0,200", "Z", "0,300", "Z", "Z", "^C"});
    EXPECT_TRUE(host.markers().empty());
    // With the list empty the option and its keyword are gone: "Z" is no answer any more.
    const std::size_t last = transcript.rfind("Zadej umístění kačeny");
    EXPECT_EQ(transcript.find("Zpět", last), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("Point or option keyword required"), std::string::npos) << transcript;
    host.feed({"Z", "^C"});
    EXPECT_NE(host.execute("kac").find("Point or option keyword required"), std::string::npos);

    CTorKacena state;
    const std::size_t from = host.transcript().size();
    state.Zpet();
    EXPECT_NE(host.transcript().find("Již není co brát zpět", from), std::string::npos);
}

TEST(ElevationMarkerKac, LowerMarkerWithLeaderLeftIsDrawnFlipped) {
    Markers host;
    host.run("kac", {"S", "O", "0,-1500", "-30,-1500", "^C"});
    const ObjectId marker = host.only();
    EXPECT_EQ(host.attribute(marker, "VYSKA"), "-1.500");
    EXPECT_EQ(host.property(marker, "ZRC_VERT"), flip(1));
    EXPECT_EQ(host.property(marker, "ZRC_TEXTU"), flip(1));
    // The evaluated block: the leader runs left from the point to the triangle's apex,
    // the triangle points up from its base under the level, and the line and the
    // height above it keep the side chosen ("Pravá": right of the triangle).
    const std::string failure = toru_test::checkWithEzdxf(
        host.db(), toru_test::processTempFolder("kac-flipped"),
        "insert = doc.modelspace().query('INSERT').first\n"
        "assert insert.dxf.name.startswith('*U'), insert.dxf.name\n"
        "parts = list(insert.virtual_entities())\n"
        "lines = [(e.dxf.start, e.dxf.end) for e in parts if e.dxftype() == 'LINE']\n"
        "leader = [l for l in lines if abs(l[0].y + 1500) < 1e-6 and abs(l[1].y + 1500) < 1e-6]\n"
        "assert len(leader) == 1, lines\n"
        "xs = sorted([leader[0][0].x, leader[0][1].x])\n"
        "assert abs(xs[0] + 30) < 1e-6 and abs(xs[1]) < 1e-6, xs\n"
        "tri = [e for e in parts if e.dxftype() == 'LWPOLYLINE'][0]\n"
        "pts = [insert.ocs().to_wcs((x, y, 0)) for x, y in tri.get_points('xy')]\n"
        "apex = max(pts, key=lambda p: p[1])\n"
        "assert abs(apex[0] + 30) < 1e-6 and abs(apex[1] + 1500) < 1e-6, pts\n"
        "assert min(p[1] for p in pts) < -1500, pts\n"
        "line = [l for l in lines if l not in leader][0]\n"
        "assert min(line[0].x, line[1].x) < -31 and max(line[0].x, line[1].x) > -20, line\n"
        "assert abs(line[0].y - line[1].y) < 1e-9 and line[0].y < -1500, line\n"
        "vyska = insert.get_attrib('VYSKA')\n"
        "assert vyska.dxf.text == '-1.500'\n"
        "base_y = line[0].y\n"
        "assert vyska.dxf.align_point.y > base_y and vyska.dxf.align_point.x > -30, vyska.dxf.align_point\n"
        "popis = insert.get_attrib('POPIS')\n"
        "assert popis.dxf.align_point.y < base_y, popis.dxf.align_point\n");
    EXPECT_EQ(failure, "");
}

TEST(ElevationMarkerKac, ABlockThatIsNotDynamicIsABrokenInstallation) {
    Markers host;
    ObjectId block;
    ASSERT_EQ(db::addBlockDefinition(host.db(), "tr_kacena", 0, {}, block), Status::Ok);
    const std::string transcript = host.run("kac", {"0,0", "^C"});
    EXPECT_NE(transcript.find("nebo není dynamický blok - porušená instalace utilit"), std::string::npos) << transcript;
    EXPECT_TRUE(host.markers().empty());
    // The settings were written on the way out.
    EXPECT_TRUE(host.hasRecord(L"ZNAMENKO"));
}

// ------------------------------------------------------------------ kace

TEST(ElevationMarkerKace, UpdatesMarkersMovedWithMove) {
    Markers host;
    host.run("kac", {"0,1500", "^C"});
    host.run("MOVE", {"L", "", "0,0", "0,500"});
    host.run("kace", {"ALL", ""});
    EXPECT_EQ(host.attribute(host.only(), "VYSKA"), "+2.000");
}

TEST(ElevationMarkerKace, KeepsAskingUntilAMarkerIsSelected) {
    Markers host;
    // An ordinary block reference.
    ObjectId block;
    ASSERT_EQ(db::addBlockDefinition(host.db(), "OBYCEJNY", 0, {}, block), Status::Ok);
    auto reference = db::createNew<db::BlockReference>("INSERT");
    reference->setBlockTableRecord(block);
    ObjectPtr<db::BlockTableRecord> model;
    ASSERT_EQ(openObject(model, host.db().modelSpaceId(), OpenMode::ForWrite), Status::Ok);
    ASSERT_EQ(model->appendEntity(std::move(reference)), Status::Ok);
    model.close();
    const std::string transcript = host.run("kace", {"ALL", "", "^C"});
    EXPECT_NE(transcript.find("Je nutné vybrat kačenu (blok tr_kacena)"), std::string::npos) << transcript;
}

TEST(ElevationMarkerKace, EnterOpensTheSettings) {
    Markers host;
    host.run("kac", {"0,1000", "^C"});
    host.run("kace", {"", "set 104 1", "ok", "ALL", ""});
    EXPECT_EQ(host.attribute(host.only(), "VYSKA"), "+2.000");
}

// ------------------------------------------------------------------ dialog 300

struct DialogRun {
    Markers host;
    CTrDlgNastaveniKaceny dialog;
    int result = 0;

    DialogRun(std::initializer_list<std::string_view> lines, double conversion = 0.001, int decimals = 3, int sign = 1) {
        dialog.prepocet = conversion;
        dialog.desetinnaMista = decimals;
        dialog.znamenko = sign;
        dialog.bodX = 1;
        dialog.bodY = 2;
        dialog.vyskaZakladu = 0.25;
        host.feed(lines);
        result = cad::editor::host().ui().runModal(dialog);
    }
    bool visible(int id) const { return dialog.control(id).isVisible(); }
    bool enabled(int id) const { return dialog.control(id).isEnabled(); }
    int checked(int id) const { return dialog.check(id); }
};

struct OpeningCase {
    double conversion;
    int decimals;
    int sign;
    int quickOption;  // 0 none
    int units;
};

TEST(ElevationMarkerDialog, OpensWithTheQuickOptionOfItsValues) {
    using D = CTrDlgNastaveniKaceny;
    const OpeningCase cases[] = {
        {0.001, 3, 1, D::kIdRelativni, D::kIdMilimetry},
        {1.0, 2, 0, D::kIdAbsolutni, D::kIdMetry},
        {0.01, 3, 0, 0, D::kIdJine},
        {0.001, 2, 1, 0, D::kIdMilimetry},
    };
    for (const OpeningCase& c : cases) {
        DialogRun run({"ok"}, c.conversion, c.decimals, c.sign);
        EXPECT_EQ(run.checked(D::kIdRelativni), c.quickOption == D::kIdRelativni ? 1 : 0) << c.conversion;
        EXPECT_EQ(run.checked(D::kIdAbsolutni), c.quickOption == D::kIdAbsolutni ? 1 : 0) << c.conversion;
        EXPECT_EQ(run.checked(c.units), 1) << c.conversion;
        EXPECT_EQ(run.dialog.text(D::kIdPrepocet), c.conversion == 1.0 ? "1.000" : (c.conversion == 0.01 ? "0.010" : "0.001"));
    }
}

TEST(ElevationMarkerDialog, QuickOptionsSetTheirCombination) {
  {
    DialogRun absolute({"click 313", "ok"});
    ASSERT_EQ(absolute.result, cad::ui::kIdOk);
    EXPECT_DOUBLE_EQ(absolute.dialog.prepocet, 1.0);
    EXPECT_EQ(absolute.dialog.znamenko, 0);
    EXPECT_EQ(absolute.dialog.desetinnaMista, 2);
    EXPECT_EQ(absolute.checked(CTrDlgNastaveniKaceny::kIdMetry), 1);
    EXPECT_EQ(absolute.checked(CTrDlgNastaveniKaceny::kIdAbsolutni), 1);
    EXPECT_FALSE(absolute.enabled(CTrDlgNastaveniKaceny::kIdPridatAbsolutni));
  }
    DialogRun relative({"click 313", "click 311", "ok"}, 1.0, 2, 0);
    EXPECT_DOUBLE_EQ(relative.dialog.prepocet, 0.001);
    EXPECT_EQ(relative.dialog.znamenko, 1);
    EXPECT_EQ(relative.dialog.desetinnaMista, 3);
    EXPECT_EQ(relative.checked(CTrDlgNastaveniKaceny::kIdMilimetry), 1);
    EXPECT_EQ(relative.checked(CTrDlgNastaveniKaceny::kIdRelativni), 1);
    EXPECT_TRUE(relative.enabled(CTrDlgNastaveniKaceny::kIdPridatAbsolutni));
}

struct UnitsCase {
    const char* typed;
    int radio;
};

TEST(ElevationMarkerDialog, TypedConversionChoosesTheUnitsRadio) {
    const UnitsCase cases[] = {
        {"1", CTrDlgNastaveniKaceny::kIdMetry},
        {"0.001", CTrDlgNastaveniKaceny::kIdMilimetry},
        {"0.0010001", CTrDlgNastaveniKaceny::kIdMilimetry},
        {"0.01", CTrDlgNastaveniKaceny::kIdJine},
    };
    for (const UnitsCase& c : cases) {
        const std::string line = std::string("set 314 ") + c.typed;
        DialogRun run({line, "ok"}, 0.001, 2, 0);
        EXPECT_EQ(run.checked(c.radio), 1) << c.typed;
    }
}

TEST(ElevationMarkerDialog, TypingMetresWithTwoDecimalsAndNoSignIsAbsolute) {
    DialogRun run({"check 148", "uncheck 301", "select 302 2", "set 314 1", "ok"});
    EXPECT_EQ(run.checked(CTrDlgNastaveniKaceny::kIdAbsolutni), 1);
    EXPECT_FALSE(run.visible(CTrDlgNastaveniKaceny::kIdNulaAbsolutni));
    EXPECT_FALSE(run.visible(CTrDlgNastaveniKaceny::kIdMnm));
    EXPECT_TRUE(run.enabled(CTrDlgNastaveniKaceny::kIdZadavat));
    EXPECT_TRUE(run.enabled(CTrDlgNastaveniKaceny::kIdPopis));
}

TEST(ElevationMarkerDialog, AbsoluteHeightShownWithRelativeSettings) {
    DialogRun run({"check 148", "set 149 300.5", "ok"});
    EXPECT_TRUE(run.visible(CTrDlgNastaveniKaceny::kIdNulaAbsolutni));
    EXPECT_TRUE(run.visible(CTrDlgNastaveniKaceny::kIdMnm));
    EXPECT_FALSE(run.enabled(CTrDlgNastaveniKaceny::kIdZadavat));
    EXPECT_FALSE(run.enabled(CTrDlgNastaveniKaceny::kIdPopis));
    EXPECT_EQ(run.dialog.pridatAbsolutni, 1);
    EXPECT_DOUBLE_EQ(run.dialog.nulaAbsolutni, 300.5);
}

TEST(ElevationMarkerDialog, AskingHidesTheDescription) {
    DialogRun run({"check 303", "ok"});
    EXPECT_FALSE(run.visible(CTrDlgNastaveniKaceny::kIdPopis));
    EXPECT_EQ(run.dialog.zadavatPopis, 1);
}

TEST(ElevationMarkerDialog, InvalidNumberKeepsTheDialogOpen) {
    DialogRun run({"type 104 1.", "ok", "set 104 3", "ok"});
    EXPECT_EQ(run.result, cad::ui::kIdOk);
    EXPECT_DOUBLE_EQ(run.dialog.vyskaZakladu, 3.0);
    EXPECT_NE(run.host.transcript().find("Musíte zadat desetinné číslo!!"), std::string::npos) << run.host.transcript();
}

TEST(ElevationMarkerDialog, BasePointPickAndItsCancel) {
  {
    DialogRun picked({"click 310", "12.5,1500", "type 104 1.2", "ok"});
    ASSERT_EQ(picked.result, cad::ui::kIdOk);
    EXPECT_DOUBLE_EQ(picked.dialog.bodX, 12.5);
    EXPECT_DOUBLE_EQ(picked.dialog.bodY, 1500.0);
    // The focus went to the height with its text selected: typing replaced it.
    EXPECT_DOUBLE_EQ(picked.dialog.vyskaZakladu, 1.2);
    EXPECT_EQ(picked.dialog.text(CTrDlgNastaveniKaceny::kIdBodY), "1500.000000");
  }

    DialogRun cancelled({"click 310", "^C"});
    EXPECT_EQ(cancelled.result, cad::ui::kIdCancel);
    EXPECT_DOUBLE_EQ(cancelled.dialog.bodY, 2.0);
}

TEST(ElevationMarkerDialog, CancelLeavesTheCommandStateAsItWas) {
    Markers host;
    host.run("kac", {"N", "set 104 5", "cancel", "0,0", "^C"});
    EXPECT_EQ(host.attribute(host.only(), "VYSKA"), "%%p0.000");
}

}  // namespace
