// Drawing frames: the parameter record, the outline with its folding marks and the
// description, the paper formats and rolls, scripted sessions of the frame dialog
// (200), the command "ram" (new frames, names, layers, scale, edits) and the
// double-click on a frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "_Dialogs/CTrDlgRamecek.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorSet.h"
#include "_Spolecny/CTorXRecord.h"
#include "_Utility/Ramecek.h"
#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/side_database.h"
#include "cad/editor/session.h"
#include "cad/registry/typed_values.h"
#include "module_fixture.h"

using namespace cad;
using db::ObjectId;
using db::ObjectPtr;
using db::OpenMode;
using db::Point3d;
using db::Status;

namespace {

using D = CTrDlgRamecek;

struct Frames : toru_test::ModuleHost {
    using ModuleHost::ModuleHost;

    std::string run(std::string_view command, std::initializer_list<std::string_view> answers) {
        feed(answers);
        return execute(command);
    }
    // The frame references of model space, in drawing order.
    std::vector<ObjectId> frames() {
        std::vector<ObjectId> found;
        const auto* model = dynamic_cast<const db::BlockTableRecord*>(db().objectAt(db().modelSpaceId()));
        for (const ObjectId& id : model->entityIds()) {
            if (JeRamecek(id)) found.push_back(id);
        }
        return found;
    }
    const db::BlockReference& reference(ObjectId id) {
        return *dynamic_cast<const db::BlockReference*>(db().objectAt(id));
    }
    const db::BlockTableRecord* block(std::string_view name) {
        return dynamic_cast<const db::BlockTableRecord*>(db().objectAt(db().recordId(db::TableKind::Block, name)));
    }
    std::vector<const db::Polyline*> outlines(std::string_view name) {
        std::vector<const db::Polyline*> found;
        for (const ObjectId& id : block(name)->entityIds()) {
            if (const auto* p = dynamic_cast<const db::Polyline*>(db().objectAt(id))) found.push_back(p);
        }
        return found;
    }
    const db::AttributeDefinition* attdef(std::string_view name, std::string_view tag) {
        for (const ObjectId& id : block(name)->entityIds()) {
            const auto* a = dynamic_cast<const db::AttributeDefinition*>(db().objectAt(id));
            if (a && a->tag() == tag) return a;
        }
        return nullptr;
    }
    // Another reference of an existing block in model space.
    ObjectId insert(std::string_view name, const Point3d& at) {
        auto reference = db::createNew<db::BlockReference>("INSERT");
        reference->setBlockTableRecord(db().recordId(db::TableKind::Block, name));
        reference->setPosition(at);
        ObjectPtr<db::BlockTableRecord> model;
        EXPECT_EQ(openObject(model, db().modelSpaceId(), OpenMode::ForWrite), Status::Ok);
        ObjectId id;
        EXPECT_EQ(model->appendEntity(std::move(reference), &id), Status::Ok);
        return id;
    }
    // Replaces the parameter record text of a frame block.
    void setRecord(std::string_view name, std::string_view text) {
        const db::AttributeDefinition* found = attdef(name, "PARAM_RAM");
        ASSERT_NE(found, nullptr);
        ObjectPtr<db::AttributeDefinition> open;
        ASSERT_EQ(openObject(open, found->id(), OpenMode::ForWrite), Status::Ok);
        open->setDefaultValue(text);
    }
};

std::wstring LayerOf(std::wstring_view standard) { return NazevSPredponou(standard); }

// ------------------------------------------------------------------ the parameter record

TEST(FrameRecord, FourBase32GroupsThenTheTwoFlags) {
    // 420 = 13 * 32 + 4, 297 = 9 * 32 + 9.
    EXPECT_EQ(ZakodujParametry({420, 297, 12, 6, true, false}), L"00D40099000C000610");
    EXPECT_EQ(ZakodujParametry({1048575, 0, 31, 32, false, true}), L"VVVV0000000V001001");

    const CTorParametryRamecku cases[] = {
        {210, 297, 0, 3, false, false}, {4200, 914, 25, 20, true, true}, {841, 594, 12, 6, false, true},
        {1048575, 1048575, 1048575, 1048575, true, false},
    };
    for (const CTorParametryRamecku& c : cases) {
        const std::optional<CTorParametryRamecku> back = DekodujParametry(ZakodujParametry(c));
        ASSERT_TRUE(back) << WideNaUtf8(ZakodujParametry(c));
        EXPECT_EQ(back->horizontalni, c.horizontalni);
        EXPECT_EQ(back->vertikalni, c.vertikalni);
        EXPECT_EQ(back->presah, c.presah);
        EXPECT_EQ(back->roztec, c.roztec);
        EXPECT_EQ(back->popis, c.popis);
        EXPECT_EQ(back->dvojity, c.dvojity);
    }
}

TEST(FrameRecord, LettersInEitherCaseAndOnlyWholeRecords) {
    const std::optional<CTorParametryRamecku> lower = DekodujParametry(L"00d40099000c000601");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->horizontalni, 420);
    EXPECT_EQ(lower->presah, 12);
    EXPECT_TRUE(lower->dvojity);

    for (const wchar_t* bad : {L"00D40099000C00061", L"00D40099000C0006111", L"00D40099000W000611", L"00D4 099000C000611",
                               L"-0D40099000C000611", L""}) {
        EXPECT_FALSE(DekodujParametry(bad)) << WideNaUtf8(bad);
    }
}

// ------------------------------------------------------------------ outline and description

TEST(FrameOutline, A3MarksOnBothEdgesAndCorners) {
    const std::vector<Point3d> expected = {
        {0, 0, 0},
        {-210, 0, 0}, {-210, 12, 0}, {-210, 0, 0},        // bottom
        {-420, 0, 0},                                     // left: none, 297 is not below 297
        {-420, 297, 0},
        {-420, 297, 0}, {-420, 285, 0}, {-420, 297, 0},   // top, from the corner on
        {-210, 297, 0}, {-210, 285, 0}, {-210, 297, 0},
        {0, 297, 0},
        {0, 297, 0}, {-12, 297, 0}, {0, 297, 0},          // right, on the corner
    };
    EXPECT_EQ(VnejsiObrys(420, 297, 210.0, 12), expected);
}

TEST(FrameOutline, MarksFollowTheStepOfTheWidth) {
    struct Case {
        int w, h;
        std::vector<double> bottom, left, top, right;
    };
    const Case cases[] = {
        {210, 297, {}, {}, {-210}, {297}},
        {841, 594, {-210.25, -420.5, -630.75}, {297}, {-841, -630.75, -420.5, -210.25}, {594, 297}},
        {594, 420, {-210, -420}, {297}, {-420, -210}, {297}},
    };
    for (const Case& c : cases) {
        const double step = KrokZnacek(c.w);
        const std::vector<Point3d> points = VnejsiObrys(c.w, c.h, step, 6);
        std::vector<double> bottom, left, top, right;
        // A mark is a point off the outline between two equal points.
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            const Point3d& p = points[i];
            if (!(points[i - 1] == points[i + 1])) continue;
            if (p.y == 6) bottom.push_back(p.x);
            if (p.x == -c.w + 6) left.push_back(p.y);
            if (p.y == c.h - 6) top.push_back(p.x);
            if (p.x == -6) right.push_back(p.y);
        }
        EXPECT_EQ(bottom, c.bottom) << c.w << " x " << c.h;
        EXPECT_EQ(left, c.left) << c.w << " x " << c.h;
        EXPECT_EQ(top, c.top) << c.w << " x " << c.h;
        EXPECT_EQ(right, c.right) << c.w << " x " << c.h;
        EXPECT_EQ(points.front(), (Point3d{0, 0, 0}));
    }
}

TEST(FrameOutline, DescriptionCountsA4SheetsWithTheStep) {
    EXPECT_EQ(KrokZnacek(840), 210.0);
    EXPECT_EQ(KrokZnacek(841), 210.25);
    const std::pair<std::pair<int, int>, const wchar_t*> cases[] = {
        {{420, 297}, L"420 x 297 - 2 A4"},  {{841, 594}, L"841 x 594 - 8 A4"},   {{210, 297}, L"210 x 297 - 1 A4"},
        {{1000, 500}, L"1000 x 500 - 10 A4"}, {{1188, 841}, L"1188 x 841 - 18 A4"}, {{211, 298}, L"211 x 298 - 4 A4"},
    };
    for (const auto& [size, text] : cases) {
        EXPECT_EQ(PopisRamecku(size.first, size.second, KrokZnacek(size.first)), text);
    }
}

// ------------------------------------------------------------------ paper formats and rolls

TEST(PaperFormats, StandardFormatsAndRolls) {
    const std::tuple<int, int, int> formats[] = {
        {210, 297, 0}, {420, 297, 1}, {594, 420, 2}, {841, 594, 3}, {1188, 841, 4},
        {594, 297, 5}, {841, 297, 6}, {841, 420, 7}, {297, 210, -1}, {420, 594, -1},
    };
    for (const auto& [w, h, index] : formats) EXPECT_EQ(IndexFormatu(w, h), index) << w << " x " << h;

    struct Case {
        int w, h;
        CTorRoleTisku texts;
    };
    const Case cases[] = {
        {210, 297, {L"A4: 1.0", L"A4: 1.0", L"", L"", L"NA TISKÁRNU", L""}},
        {594, 420, {L"A4: 1.4", L"A4: 2.8", L"Na výšku: ROLE 420 cm", L"nevyužito: 0 cm2", L"Na šířku: ROLE 594 cm",
                    L"nevyužito: 0 cm2"}},
        {1000, 500, {L"A4: 1.7", L"A4: 4.8", L"Na výšku: ROLE 594 cm", L"nevyužito: 940 cm2", L"Na šířku: NELZE", L""}},
        {1200, 914, {L"A4: 3.1", L"A4: 5.7", L"Na výšku: ROLE 914 cm", L"nevyužito: 0 cm2", L"Na šířku: NELZE", L""}},
        {600, 1000, {L"A4: 3.4", L"A4: 2.9", L"Na výšku: NELZE", L"", L"Na šířku: ROLE 841 cm", L"nevyužito: 2410 cm2"}},
        {297, 420, {L"A4: 1.4", L"A4: 1.4", L"", L"", L"NA TISKÁRNU", L""}},
    };
    for (const Case& c : cases) {
        const CTorRoleTisku got = RoleTisku(c.w, c.h);
        const auto same = [](const std::wstring& a, const std::wstring& b) { return a == b; };
        EXPECT_TRUE(same(got.a4Vyska, c.texts.a4Vyska) && same(got.a4Sirka, c.texts.a4Sirka) &&
                    same(got.naVysku, c.texts.naVysku) && same(got.nevyuzitoVyska, c.texts.nevyuzitoVyska) &&
                    same(got.naSirku, c.texts.naSirku) && same(got.nevyuzitoSirka, c.texts.nevyuzitoSirka))
            << c.w << " x " << c.h << ": " << WideNaUtf8(got.a4Vyska) << " | " << WideNaUtf8(got.a4Sirka) << " | "
            << WideNaUtf8(got.naVysku) << " | " << WideNaUtf8(got.nevyuzitoVyska) << " | " << WideNaUtf8(got.naSirku)
            << " | " << WideNaUtf8(got.nevyuzitoSirka);
    }
}

// ------------------------------------------------------------------ dialog 200

struct DialogRun {
    Frames host;
    D dialog;
    int result = 0;

    explicit DialogRun(std::initializer_list<std::string_view> lines, bool stored = true) {
        host.feed(lines);
        result = stored ? dialog.ZobrazSUlozenym() : dialog.Zobraz();
    }
    std::string text(int id) const { return dialog.text(id); }
    int checked(int id) const { return dialog.check(id); }
};

TEST(FrameDialog, OpensWithTheDefaultsAndStoresOnOk) {
    DialogRun run({"ok"});
    ASSERT_EQ(run.result, ui::kIdOk);
    EXPECT_EQ(run.text(D::kIdHorizontalni), "420");
    EXPECT_EQ(run.text(D::kIdVertikalni), "297");
    EXPECT_EQ(run.checked(D::kIdFormatA4 + 1), 1);
    EXPECT_EQ(run.text(D::kIdRoleNaSirku), "NA TISKÁRNU");
    EXPECT_EQ(run.text(D::kIdA4Sirka), "A4: 2.0");
    EXPECT_TRUE(run.dialog.control(D::kIdNahledNaSirku).isVisible());
    EXPECT_FALSE(run.dialog.control(D::kIdNahledNaVysku).isVisible());
    EXPECT_TRUE(run.dialog.control(D::kIdNetisk).isEnabled());
    EXPECT_FALSE(run.dialog.control(D::kIdOknoTisku).isEnabled());

    const std::pair<const wchar_t*, long> stored[] = {{L"Presah", 12}, {L"RoztecRamecku", 6}, {L"Horiz", 420},
                                                      {L"Vert", 297},  {L"Netisk", 0},        {L"Dvojity", 1},
                                                      {L"Popis", 1}};
    for (const auto& [key, value] : stored) {
        long inDrawing = -1;
        EXPECT_TRUE(CTorXRecord(run.host.db()).CtiInt(D::kSkupina, key, inDrawing)) << WideNaUtf8(key);
        EXPECT_EQ(inDrawing, value) << WideNaUtf8(key);
        const auto inRegistry = registry::readInt32(run.host.session.registry(), registry::Hive::User,
                                                    "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\DlgRamecek",
                                                    WideNaUtf8(key));
        EXPECT_EQ(inRegistry, std::optional<std::int32_t>(value)) << WideNaUtf8(key);
    }
}

TEST(FrameDialog, StoredSettingsComeFromTheDrawingBeforeTheRegistry) {
    Frames host;
    registry::writeInt32(host.session.registry(), registry::Hive::User,
                         "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\DlgRamecek", "Horiz", 594);
    registry::writeInt32(host.session.registry(), registry::Hive::User,
                         "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\DlgRamecek", "Vert", 420);
    CTorXRecord(host.db()).ZapisInt(D::kSkupina, L"Vert", 841);
    D dialog;
    host.feed({"cancel"});
    EXPECT_EQ(dialog.ZobrazSUlozenym(), ui::kIdCancel);
    EXPECT_EQ(dialog.horizontalni, 594);
    EXPECT_EQ(dialog.vertikalni, 841);
}

TEST(FrameDialog, TooLargeOnBothSidesCutsTheHeightTo914) {
    DialogRun run({"set 259 1200", "set 111 1000", "ok"});
    ASSERT_EQ(run.result, ui::kIdOk);
    EXPECT_EQ(run.dialog.horizontalni, 1200);
    EXPECT_EQ(run.dialog.vertikalni, 914);
    EXPECT_EQ(run.text(D::kIdVertikalni), "914");
    EXPECT_EQ(run.text(D::kIdRoleNaVysku), "Na výšku: ROLE 914 cm");
    EXPECT_EQ(run.text(D::kIdNevyuzitoNaVysku), "nevyužito: 0 cm2");
    EXPECT_EQ(run.text(D::kIdRoleNaSirku), "Na šířku: NELZE");
    EXPECT_EQ(run.dialog.format, -1);
    EXPECT_NE(run.host.transcript().find("Jeden z rozměrů musí být max. 914"), std::string::npos)
        << run.host.transcript();
}

TEST(FrameDialog, SmallFormatsSwitchTheDescriptionOffAndLargeOnesRestoreTheChoice) {
    {
        DialogRun run({"check 214", "check 212", "show", "check 214", "ok"});
        ASSERT_EQ(run.result, ui::kIdOk);
        const std::string shown = run.host.transcript();
        // While A3 was chosen, the description box was clear.
        EXPECT_NE(shown.find("136 check-box \"Popis rámečku\" = unchecked"), std::string::npos) << shown;
        EXPECT_EQ(run.dialog.popis, 1);
        EXPECT_EQ(run.dialog.format, 3);
        EXPECT_EQ(run.dialog.horizontalni, 841);
        EXPECT_EQ(run.dialog.vertikalni, 594);
    }
    {
        DialogRun small({"check 214", "check 212", "ok"});
        EXPECT_EQ(small.dialog.popis, 0);
        EXPECT_EQ(small.dialog.format, 1);
    }
    // A user who switched the description off keeps it off on a large format.
    DialogRun off({"uncheck 136", "check 215", "ok"});
    EXPECT_EQ(off.dialog.popis, 0);
    EXPECT_EQ(off.dialog.horizontalni, 1188);
}

TEST(FrameDialog, SpinFromBetweenTwoStepsGoesToTheNeighbours) {
    const std::tuple<std::vector<std::string_view>, int D::*, int> cases[] = {
        {{"set 111 500", "spin 207 up"}, &D::vertikalni, 594},
        {{"set 111 500", "spin 207 down"}, &D::vertikalni, 420},
        {{"set 111 5000", "spin 207 down"}, &D::vertikalni, 914},
        {{"set 259 594", "spin 209 up", "spin 209 up"}, &D::horizontalni, 914},
        {{"set 259 1000", "spin 209 up"}, &D::horizontalni, 1051},
        {{"spin 241 up"}, &D::presah, 13},
        {{"spin 262 down"}, &D::roztec, 5},
    };
    for (const auto& [lines, member, expected] : cases) {
        Frames host;
        for (const std::string_view line : lines) host.feed({line});
        host.feed({"ok"});
        D dialog;
        ASSERT_EQ(dialog.ZobrazSUlozenym(), ui::kIdOk);
        EXPECT_EQ(dialog.*member, expected) << lines.front() << " " << lines.back();
    }
}

TEST(FrameDialog, OutOfRangeValuesKeepTheDialogOpen) {
    DialogRun run({"set 111 100", "ok", "set 111 297", "set 208 26", "ok", "set 208 abc", "ok", "click 255", "ok"});
    ASSERT_EQ(run.result, ui::kIdOk);
    const std::string shown = run.host.transcript();
    EXPECT_NE(shown.find("Zadejte celé číslo mezi 297 a 4200."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Zadejte celé číslo mezi 0 a 25."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Zadejte celé číslo."), std::string::npos) << shown;
    EXPECT_EQ(run.dialog.vertikalni, 297);
    EXPECT_EQ(run.dialog.presah, 12);
    EXPECT_EQ(run.dialog.roztec, 6);
}

TEST(FrameDialog, GivenValuesWithoutTheNonPlottingBox) {
    Frames host;
    D dialog;
    dialog.horizontalni = 841;
    dialog.vertikalni = 594;
    dialog.presah = 3;
    dialog.roztec = 10;
    dialog.dvojity = 0;
    dialog.popis = 0;
    dialog.netiskPovolen = false;
    host.feed({"check 227", "ok"});
    ASSERT_EQ(dialog.Zobraz(), ui::kIdOk);
    EXPECT_FALSE(dialog.control(D::kIdNetisk).isEnabled());
    EXPECT_EQ(dialog.netisk, 0);
    EXPECT_EQ(dialog.format, 3);
    EXPECT_EQ(dialog.presah, 3);
    EXPECT_EQ(dialog.roztec, 10);
    EXPECT_EQ(dialog.dvojity, 0);
}

// ------------------------------------------------------------------ the command

TEST(FrameCommand, NewFrameAtThePickedCorner) {
    Frames host;
    const std::string out = host.run("ram", {"100,50", "ok"});
    EXPECT_NE(out.find("Zadej pravý dolní roh, [Nula, nula] <0,0>: "), std::string::npos) << out;
    const std::vector<ObjectId> frames = host.frames();
    ASSERT_EQ(frames.size(), 1u) << out;
    const db::BlockReference& frame = host.reference(frames[0]);
    EXPECT_EQ(frame.blockName(), "TORU_RAMECEK_0");
    EXPECT_EQ(frame.position(), (Point3d{100, 50, 0}));
    EXPECT_EQ(frame.scaleFactors().x, 1.0);
    EXPECT_EQ(Utf8NaWide(frame.layer()), LayerOf(L"rámeček"));
    EXPECT_TRUE(frame.attributeIds().empty());

    const std::vector<const db::Polyline*> outlines = host.outlines("TORU_RAMECEK_0");
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_TRUE(outlines[0]->isClosed());
    EXPECT_EQ(outlines[0]->vertexPoints(), VnejsiObrys(420, 297, 210.0, 12));
    EXPECT_EQ(outlines[1]->vertexPoints(),
              (std::vector<Point3d>{{-6, 6, 0}, {-6, 291, 0}, {-414, 291, 0}, {-414, 6, 0}}));
    const db::AttributeDefinition* description = host.attdef("TORU_RAMECEK_0", "POP_RAM");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->defaultValue(), "420 x 297 - 2 A4");
    EXPECT_TRUE(description->isConstant());
    EXPECT_FALSE(description->isInvisible());
    EXPECT_EQ(description->textStyleName(), "TR_TXT_MALY");
    EXPECT_EQ(description->alignmentPoint(), (Point3d{-5, 1.5, 0}));
    const db::AttributeDefinition* record = host.attdef("TORU_RAMECEK_0", "PARAM_RAM");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->defaultValue(), "00D40099000C000611");
    EXPECT_TRUE(record->isInvisible());
    EXPECT_EQ(toru_test::checkWithEzdxf(host.db(), toru_test::processTempFolder("frame-new"),
                                        "b = doc.blocks.get('TORU_RAMECEK_0')\n"
                                        "a = [e for e in b if e.dxftype() == 'ATTDEF' and e.dxf.tag == 'POP_RAM'][0]\n"
                                        "assert a.dxf.text == '420 x 297 - 2 A4', a.dxf.text\n"
                                        "assert a.dxf.field_length == 25\n"),
              "");
}

TEST(FrameCommand, NonPlottingSingleOutlineWithoutDescriptionAtTheOrigin) {
    Frames host;
    host.run("ram", {"N", "check 227", "uncheck 226", "uncheck 136", "check 211", "ok"});
    const std::vector<ObjectId> frames = host.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(host.reference(frames[0]).position(), (Point3d{0, 0, 0}));
    EXPECT_EQ(Utf8NaWide(host.reference(frames[0]).layer()), LayerOf(L"netisk"));
    EXPECT_EQ(host.outlines("TORU_RAMECEK_0").size(), 1u);
    EXPECT_TRUE(host.attdef("TORU_RAMECEK_0", "POP_RAM")->isInvisible());
    EXPECT_EQ(host.attdef("TORU_RAMECEK_0", "POP_RAM")->defaultValue(), "210 x 297 - 1 A4");
}

TEST(FrameCommand, ScaledByTheAnnotationScaleInModelSpaceOnly) {
    Frames host;
    ASSERT_EQ(db::ScaleList(host.db()).setCurrentScale("1:50"), Status::Ok);
    host.run("ram", {"", "ok"});
    ASSERT_EQ(host.frames().size(), 1u);
    EXPECT_DOUBLE_EQ(host.reference(host.frames()[0]).scaleFactors().x, 50.0);
    EXPECT_DOUBLE_EQ(host.reference(host.frames()[0]).scaleFactors().y, 50.0);
}

TEST(FrameCommand, UnscaledInTheLayoutsPaperSpace) {
    Frames host;
    ASSERT_EQ(db::ScaleList(host.db()).setCurrentScale("1:50"), Status::Ok);
    host.run("CTAB", {"Layout1"});
    host.run("ram", {"0,0", "ok"});
    EXPECT_TRUE(host.frames().empty());
    const auto* paper = dynamic_cast<const db::BlockTableRecord*>(host.db().objectAt(host.session.currentSpaceId()));
    ASSERT_NE(paper, nullptr);
    ASSERT_NE(paper->id(), host.db().modelSpaceId());
    const std::vector<ObjectId> inPaper = paper->entityIds();
    ASSERT_FALSE(inPaper.empty());
    ASSERT_TRUE(JeRamecek(inPaper.back()));
    EXPECT_EQ(host.reference(inPaper.back()).scaleFactors().x, 1.0);
}

TEST(FrameCommand, CancelledDialogAndNonPlanUcsDrawNothing) {
    Frames host;
    host.run("ram", {"0,0", "cancel"});
    host.run("ram", {"^C"});
    EXPECT_TRUE(host.frames().empty());
    cad::editor::Ucs tilted;
    tilted.origin = {0, 0, 5};
    host.session.editor().setUcs(tilted);
    const std::string out = host.execute("ram");
    EXPECT_NE(out.find("Nastavené UCS je ve 3d prostoru (není 2d), nelze spustit funkci rámeček"), std::string::npos)
        << out;
    EXPECT_TRUE(host.frames().empty());
}

TEST(FrameCommand, EnterEditsTheOnlyFrameInPlace) {
    Frames host;
    host.run("ram", {"100,50", "ok"});
    ASSERT_EQ(host.frames().size(), 1u);
    const ObjectId oldBlock = host.reference(host.frames()[0]).blockTableRecord();
    const std::string out = host.run("ram", {"", "show", "set 259 841", "set 111 594", "ok"});
    EXPECT_NE(out.find("<Enter> vyber existující rámeček k editaci, [Nula]: "), std::string::npos) << out;
    const std::vector<ObjectId> frames = host.frames();
    ASSERT_EQ(frames.size(), 1u);
    const db::BlockReference& frame = host.reference(frames[0]);
    EXPECT_EQ(frame.position(), (Point3d{100, 50, 0}));
    EXPECT_EQ(Utf8NaWide(frame.layer()), LayerOf(L"rámeček"));
    // The replaced definition went with its only reference.
    EXPECT_TRUE(oldBlock.isErased());
    EXPECT_EQ(host.attdef(frame.blockName(), "POP_RAM")->defaultValue(), "841 x 594 - 8 A4");
    EXPECT_EQ(host.attdef(frame.blockName(), "PARAM_RAM")->defaultValue(), "00Q900II000C000611");
}

TEST(FrameCommand, EditOfOneOfTwoFramesKeepsASharedDefinition) {
    Frames host;
    host.run("ram", {"0,0", "ok"});
    host.run("ram", {"1000,0", "ok"});
    ASSERT_EQ(host.frames().size(), 2u);
    EXPECT_EQ(host.reference(host.frames()[1]).blockName(), "TORU_RAMECEK_1");
    host.insert("TORU_RAMECEK_0", {0, 1000, 0});

    // Enter with several frames asks for one; another block is not a frame.
    ObjectId other;
    ASSERT_EQ(db::addBlockDefinition(host.db(), "OBDELNIK", 0, {}, other), Status::Ok);
    {
        ObjectPtr<db::BlockTableRecord> block;
        ASSERT_EQ(openObject(block, other, OpenMode::ForWrite), Status::Ok);
        auto line = db::createNew<db::Line>("LINE");
        line->setEndPoint({0, -100, 0});
        ASSERT_EQ(block->appendEntity(std::move(line)), Status::Ok);
    }
    host.insert("OBDELNIK", {-50, -500, 0});
    const std::string out = host.run("ram", {"", "-50,-550", "-100,0", "set 259 594", "ok"});
    EXPECT_NE(out.find("Nebyl vybrán rámeček, vyber znova nebo <Enter> pro nový: "), std::string::npos) << out;
    std::vector<std::string> names;
    for (const ObjectId& id : host.frames()) names.push_back(host.reference(id).blockName());
    EXPECT_EQ(names, (std::vector<std::string>{"TORU_RAMECEK_1", "TORU_RAMECEK_0", "TORU_RAMECEK_2"}));
    EXPECT_NE(host.block("TORU_RAMECEK_0"), nullptr);
    EXPECT_EQ(host.attdef("TORU_RAMECEK_2", "POP_RAM")->defaultValue(), "594 x 297 - 3 A4");
}

TEST(FrameCommand, InconsistentRecordFallsBackToTheStoredSettings) {
    const char* const records[] = {"00D40099000C00061", "00D40099000X000611"};
    for (const char* bad : records) {
        Frames host;
        host.run("ram", {"0,0", "set 259 594", "ok"});
        host.setRecord("TORU_RAMECEK_0", bad);
        const std::string out = host.run("ram", {"", "show", "cancel"});
        EXPECT_NE(out.find("Nekonzistentní definice rámečku, nastavuji defaultní hodnoty"), std::string::npos) << out;
        // The stored width of the first run, and the non-plotting box enabled.
        EXPECT_NE(out.find("594"), std::string::npos) << out;
        EXPECT_EQ(host.frames().size(), 1u);
    }
}

// ------------------------------------------------------------------ double-click

TEST(FrameDoubleClick, CancelConsumesTheClickAndOtherBlocksPassIt) {
    Frames host;
    host.run("ram", {"0,0", "ok"});
    host.feed({"cancel"});
    EXPECT_TRUE(host.session.doubleClick({-100, 0, 0}));
    ASSERT_EQ(host.frames().size(), 1u);
    EXPECT_EQ(host.reference(host.frames()[0]).blockName(), "TORU_RAMECEK_0");
    EXPECT_FALSE(host.session.doubleClick({-200, 150, 0}));  // empty space inside the frame
}

TEST(FrameDoubleClick, OkRebuildsTheFrameOnItsLayerAndPlace) {
    Frames host;
    host.run("ram", {"300,200", "check 227", "ok"});
    host.feed({"set 259 594", "ok"});
    EXPECT_TRUE(host.session.doubleClick({200, 200, 0}));
    ASSERT_EQ(host.frames().size(), 1u);
    const db::BlockReference& frame = host.reference(host.frames()[0]);
    EXPECT_EQ(frame.position(), (Point3d{300, 200, 0}));
    EXPECT_EQ(Utf8NaWide(frame.layer()), LayerOf(L"netisk"));
    EXPECT_EQ(host.attdef(frame.blockName(), "POP_RAM")->defaultValue(), "594 x 297 - 3 A4");
}

}  // namespace
