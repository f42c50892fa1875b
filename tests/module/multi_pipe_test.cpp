// The multi-pipe command "mut" (legs, mitred corners, swap, too-short legs, undo,
// settings kept in the drawing) and its settings dialog 2100 driven by action lines.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "_Dialogs/CTrDlgMultiTrubky.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorSet.h"
#include "_Spolecny/CTorXRecord.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "module_fixture.h"

using namespace cad;
using db::ObjectId;
using db::ObjectPtr;
using db::OpenMode;
using db::Status;

namespace {

constexpr const char* kSV = "ZT-voda_SV";
constexpr const char* kTUV = "ZT-voda_TUV";
constexpr const char* kCIRK = "ZT-voda_CIRK";
constexpr const char* kTooShort = "Vytvářený úsek je příliš krátký";
constexpr const char* kPreviousTooShort = "Předchozí úsek je příliš krátký";

struct Seg {
    std::string layer;
    double x1, y1, x2, y2;
};

std::string describe(const std::vector<Seg>& lines) {
    std::string out;
    char text[200];
    for (const Seg& s : lines) {
        std::snprintf(text, sizeof text, "  %s (%g,%g)-(%g,%g)\n", s.layer.c_str(), s.x1, s.y1, s.x2, s.y2);
        out += text;
    }
    return out;
}

struct Pipes : toru_test::ModuleHost {
    explicit Pipes(db::Units units = db::Units::Meters) : ModuleHost(units) {}

    // The lines of model space in drawing order (erased ones left out).
    std::vector<Seg> lines() {
        std::vector<Seg> out;
        ObjectPtr<db::BlockTableRecord> model;
        EXPECT_EQ(openObject(model, db().modelSpaceId(), OpenMode::ForRead), Status::Ok);
        for (const ObjectId id : model->entityIds()) {
            ObjectPtr<db::Line> line;
            if (openObject(line, id, OpenMode::ForRead) != Status::Ok) continue;
            const auto a = line->getStartPoint();
            const auto b = line->getEndPoint();
            out.push_back({line->layer(), a.x, a.y, b.x, b.y});
        }
        return out;
    }
    ObjectId addLayer(std::string_view name) {
        ObjectPtr<db::SymbolTable> table;
        EXPECT_EQ(openObject(table, db().layerTableId(), OpenMode::ForWrite), Status::Ok);
        auto layer = db::createNew<db::LayerTableRecord>("LAYER");
        layer->setName(name);
        ObjectId id;
        EXPECT_EQ(table->add(std::move(layer), &id), Status::Ok);
        return id;
    }
    void addEntity(std::unique_ptr<db::Entity> entity, std::string_view layer) {
        entity->setLayer(layer);
        ObjectPtr<db::BlockTableRecord> model;
        ASSERT_EQ(openObject(model, db().modelSpaceId(), OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(model->appendEntity(std::move(entity)), Status::Ok);
    }
    void addLine(std::string_view layer, db::Point3d a, db::Point3d b) {
        auto line = db::createNew<db::Line>("LINE");
        line->setStartPoint(a);
        line->setEndPoint(b);
        addEntity(std::move(line), layer);
    }
    std::vector<std::string> storedLayers() {
        cad::dxf::Tags tags;
        std::vector<std::string> out;
        if (!CTorXRecord(db()).Cti(L"DlgMultiTrubky_SEZNAMHLADIN", tags)) return out;
        for (const auto& tag : tags) out.push_back(tag.text());
        return out;
    }
};

bool sameLines(const std::vector<Seg>& got, const std::vector<Seg>& want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i) {
        const Seg& g = got[i];
        const Seg& w = want[i];
        const double e = 1e-9 * std::max(1.0, std::fabs(w.x2) + std::fabs(w.y2));
        if (g.layer != w.layer || std::fabs(g.x1 - w.x1) > e || std::fabs(g.y1 - w.y1) > e ||
            std::fabs(g.x2 - w.x2) > e || std::fabs(g.y2 - w.y2) > e) {
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------------ geometry

struct GeometryCase {
    const char* name;
    db::Units units;
    int leading;  // stored before the run; -1 = the default
    std::vector<std::string> script;
    std::vector<Seg> expected;
    const char* shown;  // a text the command line must show ("" none)
};

const std::vector<Seg> kFirstLeg = {
    {kSV, 0, 0, 10, 0}, {kTUV, 0, 0.1, 10, 0.1}, {kCIRK, 0, 0.2, 10, 0.2}};
// Second leg to (10,10): a left turn trims the first lines to the corners.
const std::vector<Seg> kLeftCorner = {
    {kSV, 0, 0, 10, 0},     {kTUV, 0, 0.1, 9.9, 0.1},  {kCIRK, 0, 0.2, 9.8, 0.2},
    {kSV, 10, 0, 10, 10},   {kTUV, 9.9, 0.1, 9.9, 10}, {kCIRK, 9.8, 0.2, 9.8, 10}};
// Second leg to (10,-10): a right turn extends them.
const std::vector<Seg> kRightCorner = {
    {kSV, 0, 0, 10, 0},      {kTUV, 0, 0.1, 10.1, 0.1},  {kCIRK, 0, 0.2, 10.2, 0.2},
    {kSV, 10, 0, 10, -10},   {kTUV, 10.1, 0.1, 10.1, -10}, {kCIRK, 10.2, 0.2, 10.2, -10}};

std::vector<GeometryCase> geometryCases() {
    const auto m = db::Units::Meters;
    return {
        {"StraightRunLeadingBottom", m, -1, {"0,0", "10,0", ""}, kFirstLeg, ""},
        {"StraightRunLeadingTop", m, 0, {"0,0", "10,0", ""},
         {{kSV, 0, -0.2, 10, -0.2}, {kTUV, 0, -0.1, 10, -0.1}, {kCIRK, 0, 0, 10, 0}}, ""},
        {"StraightRunLeadingMiddle", m, 1, {"0,0", "10,0", ""},
         {{kSV, 0, -0.1, 10, -0.1}, {kTUV, 0, 0, 10, 0}, {kCIRK, 0, 0.1, 10, 0.1}}, ""},
        {"SecondLegLeftClosesCorners", m, -1, {"0,0", "10,0", "10,10", ""}, kLeftCorner, ""},
        {"SecondLegRightExtendsTheFirst", m, -1, {"0,0", "10,0", "10,-10", ""}, kRightCorner, ""},
        {"CollinearLegsMeetUnchanged", m, -1, {"0,0", "5,0", "10,0", ""},
         {{kSV, 0, 0, 5, 0}, {kTUV, 0, 0.1, 5, 0.1}, {kCIRK, 0, 0.2, 5, 0.2},
          {kSV, 5, 0, 10, 0}, {kTUV, 5, 0.1, 10, 0.1}, {kCIRK, 5, 0.2, 10, 0.2}}, ""},
        {"SwapPairsEachLayerWithItself", m, -1, {"0,0", "10,0", "P", "10,10", ""},
         {{kSV, 0, 0, 9.8, 0}, {kTUV, 0, 0.1, 9.9, 0.1}, {kCIRK, 0, 0.2, 10, 0.2},
          {kCIRK, 10, 0.2, 10, 10}, {kTUV, 9.9, 0.1, 9.9, 10}, {kSV, 9.8, 0, 9.8, 10}}, ""},
        {"SwapTwiceIsNoSwap", m, -1, {"0,0", "10,0", "P", "P", "10,10", ""}, kLeftCorner, ""},
        {"UndoRestoresTheFirstLeg", m, -1, {"0,0", "10,0", "10,10", "Z", ""}, kFirstLeg, ""},
        {"UndoThenAnotherLegFromTheSameCorner", m, -1, {"0,0", "10,0", "10,10", "Z", "10,-10", ""},
         kRightCorner, ""},
        {"UndoOfASwappedLegSwapsBack", m, -1, {"0,0", "10,0", "P", "10,10", "Z", "10,10", ""}, kLeftCorner, ""},
        {"UndoWithNothingToUndo", m, -1, {"0,0", "Z", ""}, {}, "Již není co vracet"},
        {"UndoOfTheOnlyLeg", m, -1, {"0,0", "10,0", "Z", ""}, {}, ""},
        {"TooShortLegIsRefusedAndTheNextPointGoesOn", m, -1, {"0,0", "10,0", "10,0.05", "10,10", ""},
         kLeftCorner, kTooShort},
        {"TooShortLegLeavesTheDrawing", m, -1, {"0,0", "10,0", "10,0.05", ""}, kFirstLeg, kTooShort},
        {"PreviousLegTooShort", m, -1, {"0,0", "0.05,0", "0.05,10", ""},
         {{kSV, 0, 0, 0.05, 0}, {kTUV, 0, 0.1, 0.05, 0.1}, {kCIRK, 0, 0.2, 0.05, 0.2}}, kPreviousTooShort},
        {"MillimetreDrawingStillMitres", db::Units::Millimeters, -1, {"0,0", "10000,0", "10000,10000", ""},
         {{kSV, 0, 0, 10000, 0}, {kTUV, 0, 100, 9900, 100}, {kCIRK, 0, 200, 9800, 200},
          {kSV, 10000, 0, 10000, 10000}, {kTUV, 9900, 100, 9900, 10000}, {kCIRK, 9800, 200, 9800, 10000}}, ""},
        {"CancelAtTheStartDrawsNothing", m, -1, {"^C"}, {}, "Nic nebylo vybráno..."},
    };
}

class MultiPipeGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(MultiPipeGeometry, DrawsTheExpectedLines) {
    const GeometryCase& c = GetParam();
    Pipes host(c.units);
    if (c.leading >= 0) CTorXRecord(host.db()).ZapisInt(L"DlgMultiTrubky", L"TYPVEDENI", c.leading);
    for (const std::string& line : c.script) host.console.addLine(line);
    const std::string shown = host.execute("mut");
    const auto got = host.lines();
    EXPECT_TRUE(sameLines(got, c.expected)) << "got:\n" << describe(got) << "want:\n" << describe(c.expected)
                                            << shown;
    if (*c.shown) {
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    } else {
        EXPECT_EQ(shown.find(kTooShort), std::string::npos) << shown;
        EXPECT_EQ(shown.find(kPreviousTooShort), std::string::npos) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Legs, MultiPipeGeometry, ::testing::ValuesIn(geometryCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ settings

TEST(MultiPipeSettings, DefaultsAreWrittenAndTheLayersAreStandard) {
    Pipes host;
    host.feed({"0,0", "10,0", ""});
    host.execute("mut");
    double spacing = 0;
    long leading = -1;
    EXPECT_TRUE(CTorXRecord(host.db()).CtiReal(L"DlgMultiTrubky", L"ROZTEC", spacing));
    EXPECT_DOUBLE_EQ(spacing, 0.1);
    EXPECT_TRUE(CTorXRecord(host.db()).CtiInt(L"DlgMultiTrubky", L"TYPVEDENI", leading));
    EXPECT_EQ(leading, 2);
    EXPECT_EQ(host.storedLayers(), (std::vector<std::string>{kSV, kTUV, kCIRK}));
    ObjectPtr<db::LayerTableRecord> sv;
    ASSERT_EQ(openObject(sv, host.db().recordId(db::TableKind::Layer, kSV), OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(sv->linetype(), "SV");  // the catalogue's linetype
}

TEST(MultiPipeSettings, StoredSettingsDriveTheRunAndTheFinalOrderIsKept) {
    Pipes host(db::Units::Centimeters);
    host.addLayer("Voda1");
    host.addLayer("Voda2");
    CTorXRecord store(host.db());
    store.ZapisReal(L"DlgMultiTrubky", L"ROZTEC", 30.0);
    store.ZapisInt(L"DlgMultiTrubky", L"TYPVEDENI", 2);
    store.Zapis(L"DlgMultiTrubky", L"SEZNAMHLADIN", {cad::dxf::Tag(1, "Voda1"), cad::dxf::Tag(1, "Voda2")});
    host.feed({"0,0", "100,0", "P", ""});
    host.execute("mut");
    EXPECT_TRUE(sameLines(host.lines(), {{"Voda1", 0, 0, 100, 0}, {"Voda2", 0, 30, 100, 30}}))
        << describe(host.lines());
    // A pending swap at the end is part of the order stored.
    EXPECT_EQ(host.storedLayers(), (std::vector<std::string>{"Voda2", "Voda1"}));
}

TEST(MultiPipeSettings, AnUnknownLayerEndsTheCommandAndTheSettingsAreStillWritten) {
    Pipes host;
    CTorXRecord(host.db()).Zapis(L"DlgMultiTrubky", L"SEZNAMHLADIN",
                                 {cad::dxf::Tag(1, "nikde"), cad::dxf::Tag(1, "taky_nikde")});
    const std::string shown = host.execute("mut");
    EXPECT_NE(shown.find("Nelze založit standardní hladiny"), std::string::npos) << shown;
    EXPECT_TRUE(host.lines().empty());
    double spacing = 0;
    EXPECT_TRUE(CTorXRecord(host.db()).CtiReal(L"DlgMultiTrubky", L"ROZTEC", spacing));
}

// ------------------------------------------------------------------ the dialog

struct DialogRun {
    std::vector<std::wstring> names;
    std::wstring spacing;
    int leading;
    int result;
};

DialogRun runDialog(Pipes& host, std::vector<std::wstring> names, std::wstring spacing, int leading,
                    std::initializer_list<std::string_view> lines) {
    host.feed(lines);
    DialogRun run{std::move(names), std::move(spacing), leading, 0};
    run.result = DialogMultiTrubky(run.names, run.spacing, run.leading);
    return run;
}

std::vector<std::string> items(const cad::ui::ListBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i).text());
    return out;
}

TEST(MultiPipeDialog, OpensWithTheStandardPipeLayersSortedAndTheCommandsList) {
    Pipes host;
    host.feed({"cancel"});
    CTrDlgMultiTrubky dialog({L"A", L"B"}, L"100", 1);
    EXPECT_EQ(host.session.ui().runModal(dialog), cad::ui::kIdCancel);

    std::set<std::wstring> pipes;
    SeznamStdHladin(SkupinaTrubky, pipes);
    const auto source = items(dialog.listBox(CTrDlgMultiTrubky::kIdZdroj));
    ASSERT_EQ(source.size(), pipes.size());
    for (const std::wstring& name : pipes) {
        EXPECT_NE(std::find(source.begin(), source.end(), WideNaUtf8(NazevSPredponou(name))), source.end())
            << WideNaUtf8(name);
    }
    // Czech order: "ch" after "h", accented letters beside their base letters.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> czech(icu::Collator::createInstance(icu::Locale("cs", "CZ"), status));
    for (size_t i = 1; i < source.size(); ++i) {
        EXPECT_NE(czech->compareUTF8(source[i - 1], source[i], status), UCOL_GREATER) << source[i - 1] << " " << source[i];
    }
    EXPECT_EQ(items(dialog.listBox(CTrDlgMultiTrubky::kIdCil)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(dialog.check(CTrDlgMultiTrubky::kIdStandardni), 1);
    EXPECT_EQ(dialog.check(CTrDlgMultiTrubky::kIdStred), 1);
    EXPECT_EQ(dialog.spin(CTrDlgMultiTrubky::kIdSpin).position(), 10);
}

TEST(MultiPipeDialog, DrawingSourceDragAndButtonsBuildTheList) {
    Pipes host;
    host.addLayer("Voda1");
    host.addLayer("Čerpadla");
    host.addLayer("Hrubá");
    // Drawing layers in Czech order: 0, Čerpadla, Hrubá, Voda1 (and none of the pipe layers yet).
    const DialogRun run = runDialog(host, {L"X"}, L"100", 2,
                                    {"check 2104", "drag 2101 1 2103 0",  // Čerpadla before X
                                     "select 2101 2", "select 2101 3", "click 2116",  // Hrubá, Voda1 to the end
                                     "dblclick 2101 0",                     // 0 to the end
                                     "select 2103 1", "click 2106",         // X removed
                                     "select 2103 3", "click 2109",         // 0 one up
                                     "click 2110",                          // and down again
                                     "drag 2103 0 -1",                      // Čerpadla to the end
                                     "check 2113", "ok"});
    EXPECT_EQ(run.result, cad::ui::kIdOk);
    EXPECT_EQ(run.names, (std::vector<std::wstring>{L"Hrubá", L"Voda1", L"0", L"Čerpadla"}));
    EXPECT_EQ(run.leading, 0);
}

struct OrderCase {
    const char* name;
    std::vector<std::string_view> lines;
    std::vector<std::wstring> names;
    int selected;
};

TEST(MultiPipeDialog, UpDownAndReverse) {
    const std::vector<OrderCase> cases = {
        {"PR mirrors the selection", {"select 2103 1", "click 2111"}, {L"C", L"B", L"A"}, 1},
        {"PR moves the selection", {"select 2103 0", "click 2111"}, {L"C", L"B", L"A"}, 2},
        {"UP keeps the item selected", {"select 2103 2", "click 2109"}, {L"A", L"C", L"B"}, 1},
        {"UP on the first does nothing", {"select 2103 0", "click 2109"}, {L"A", L"B", L"C"}, 0},
        {"DW keeps the item selected", {"select 2103 0", "click 2110"}, {L"B", L"A", L"C"}, 1},
        {"DW on the last does nothing", {"select 2103 2", "click 2110"}, {L"A", L"B", L"C"}, 2},
        {"Vymazat vše then two layers", {"click 2112", "dblclick 2101 0", "dblclick 2101 1"}, {}, -1},
        {"Delete key removes", {"select 2103 1", "key 2103 DELETE"}, {L"A", L"C"}, 1},
    };
    for (const OrderCase& c : cases) {
        Pipes host;
        for (std::string_view line : c.lines) host.console.addLine(std::string(line));
        host.feed({"cancel"});
        CTrDlgMultiTrubky dialog({L"A", L"B", L"C"}, L"100", 2);
        host.session.ui().runModal(dialog);
        const auto& target = dialog.listBox(CTrDlgMultiTrubky::kIdCil);
        if (c.names.empty()) {
            EXPECT_EQ(target.count(), 2) << c.name;
            continue;
        }
        std::vector<std::wstring> got;
        for (const auto& text : items(target)) got.push_back(Utf8NaWide(text));
        EXPECT_EQ(got, c.names) << c.name;
        EXPECT_EQ(target.selectedIndex(), c.selected) << c.name;
    }
}

TEST(MultiPipeDialog, SpinSteps) {
    struct SpinCase {
        const char* start;
        std::vector<std::string_view> steps;
        const char* text;
        int position;
    };
    const std::vector<SpinCase> cases = {
        {"100", {}, "100", 10},
        {"100", {"spin 2117 up"}, "110", 11},
        {"125", {}, "125", 12},
        {"125", {"spin 2117 up"}, "130", 13},
        {"125", {"spin 2117 up", "spin 2117 up"}, "140", 14},
        {"125", {"spin 2117 down"}, "120", 12},
        {"100", {"set 2108 57", "spin 2117 down"}, "50", 5},
        {"30", {"spin 2117 down", "spin 2117 down"}, "30", 3},  // the range ends at 3
    };
    for (const SpinCase& c : cases) {
        Pipes host;
        for (std::string_view line : c.steps) host.console.addLine(std::string(line));
        host.feed({"ok"});
        DialogRun run{{L"A", L"B"}, Utf8NaWide(c.start), 2, 0};
        CTrDlgMultiTrubky dialog(run.names, run.spacing, run.leading);
        host.session.ui().runModal(dialog);
        EXPECT_EQ(WideNaUtf8(dialog.Roztec()), c.text) << c.start << " " << c.steps.size();
        EXPECT_EQ(dialog.spin(CTrDlgMultiTrubky::kIdSpin).position(), c.position) << c.start;
    }
}

TEST(MultiPipeDialog, TwoPipesAtLeast) {
    Pipes host;
    const DialogRun run = runDialog(host, {L"A", L"B"}, L"100", 2, {"select 2103 0", "click 2106", "ok", "cancel"});
    EXPECT_NE(host.transcript().find("Je nutné vybrat minimálně dvě trubky"), std::string::npos) << host.transcript();
    EXPECT_EQ(run.result, cad::ui::kIdCancel);
    EXPECT_EQ(run.names, (std::vector<std::wstring>{L"A", L"B"}));  // Cancel changes nothing
}

TEST(MultiPipeDialog, PickFromTheDrawingFillsTheListInSelectionOrder) {
    Pipes host;
    host.addLayer("Voda1");
    host.addLayer("Jiny");
    host.addLine("Voda1", {0, 0, 0}, {5, 0, 0});
    host.addLine("Voda1", {0, 1, 0}, {5, 1, 0});
    auto circle = db::createNew<db::Circle>("CIRCLE");
    circle->setCenter({2, 2, 0});
    circle->setRadius(0.5);
    host.addEntity(std::move(circle), "Jiny");
    const DialogRun run = runDialog(host, {L"A", L"B", L"C"}, L"100", 2,
                                    {"click 2107", "W -10,-10 10,10", "", "ok"});
    EXPECT_EQ(run.result, cad::ui::kIdOk);
    EXPECT_EQ(run.names, (std::vector<std::wstring>{L"Voda1", L"Voda1"}));
    EXPECT_NE(host.transcript().find("Vyber úsečky, polyline, nebo bloky: "), std::string::npos);

    // Nothing picked: the list stays.
    const DialogRun kept = runDialog(host, {L"A", L"B"}, L"100", 2, {"click 2107", "", "ok"});
    EXPECT_EQ(kept.names, (std::vector<std::wstring>{L"A", L"B"}));
}

// The dialog inside the command: the list shows the top pipe first, and any
// number of visits keeps the order; spacing and position come back from it.
TEST(MultiPipeDialog, SettingsFromTheCommand) {
    Pipes host;
    host.feed({"N", "select 2103 0", "click 2106", "ok",       // the top pipe (CIRK) removed
               "", "ok",                                        // Enter opens it again: same order
               "N", "set 2108 200", "check 2114", "ok",         // spacing 200 mm, centred
               "0,0", "10,0", ""});
    const std::string shown = host.execute("mut");
    EXPECT_TRUE(sameLines(host.lines(), {{kSV, 0, -0.1, 10, -0.1}, {kTUV, 0, 0.1, 10, 0.1}}))
        << describe(host.lines()) << shown;
    EXPECT_EQ(host.storedLayers(), (std::vector<std::string>{kSV, kTUV}));
    long leading = -1;
    double spacing = 0;
    CTorXRecord(host.db()).CtiInt(L"DlgMultiTrubky", L"TYPVEDENI", leading);
    CTorXRecord(host.db()).CtiReal(L"DlgMultiTrubky", L"ROZTEC", spacing);
    EXPECT_EQ(leading, 1);
    EXPECT_DOUBLE_EQ(spacing, 0.2);
}

// A cancelled visit changes nothing, however often the dialog is opened.
TEST(MultiPipeDialog, CancelledVisitsKeepTheOrder) {
    Pipes host;
    host.feed({"N", "cancel", "N", "cancel", "N", "cancel", "0,0", "10,0", ""});
    host.execute("mut");
    EXPECT_TRUE(sameLines(host.lines(), kFirstLeg)) << describe(host.lines());
}

}  // namespace
