// The settings dialog (350) driven by dialog action lines: what it shows, the
// prefix edit, OK and Cancel with the registry, the drawing and the global
// toggles, each of its buttons, the About box, and the first-run question.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "_Dialogs/CTrDlgNastaveni.h"
#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorXRecord.h"
#include "_Spolecny/_Materialy/CTorSezMaterialuDwg.h"
#include "cad/db/annotation.h"
#include "cad/db/dictionary.h"
#include "cad/db/layer.h"
#include "cad/db/styles.h"
#include "cad/db/symbol_table.h"
#include "cad/registry/typed_values.h"
#include "module_fixture.h"

using namespace cad;
using D = CTrDlgNastaveni;

namespace {

constexpr std::string_view kNastaveni = "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni";
constexpr std::string_view kNastaveniDlg = "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni_dlg";
constexpr std::string_view kCommon = "Software\\Vorkasteln\\Common";

struct Settings : toru_test::ModuleHost {
    using ModuleHost::ModuleHost;

    registry::Registry& reg() { return session.registry(); }
    std::optional<std::int32_t> choice(std::string_view name) {
        return registry::readInt32(reg(), registry::Hive::User, kNastaveniDlg, name);
    }
    std::optional<std::string> globalPrefix() { return registry::readString(reg(), registry::Hive::User, kCommon, "PREDPONA"); }
    std::wstring drawingPrefix() {
        std::wstring prefix;
        CTorXRecord(db()).CtiString(L"VORKASTEL", L"PREDPONA", prefix);
        return prefix;
    }
    bool hasDictionary(std::string_view name) {
        const auto* named = dynamic_cast<const db::Dictionary*>(db().objectAt(db().namedObjectsDictionaryId()));
        return named && named->has(name);
    }
    db::ObjectId addRecord(db::TableKind kind, std::string_view name) {
        db::ObjectPtr<db::SymbolTable> table;
        EXPECT_EQ(openObject(table, db().tableId(kind), db::OpenMode::ForWrite), db::Status::Ok);
        auto added = db::SymbolTableRecord::create(kind);
        added->setName(name);
        db::ObjectId id;
        EXPECT_EQ(table->add(std::move(added), &id), db::Status::Ok) << name;
        return id;
    }
    std::string recordName(db::ObjectId id) {
        return dynamic_cast<const db::SymbolTableRecord*>(db().objectAt(id))->name();
    }
    bool saw(std::string_view text) const { return transcript().find(text) != std::string::npos; }
};

// The dialog run directly over the settings object, for what its controls show.
struct DialogRun {
    Settings host;
    std::optional<D> dialog;
    int result = 0;

    explicit DialogRun(const std::vector<std::string>& lines, db::Units units = db::Units::Millimeters,
                       const std::function<void(Settings&)>& prepare = {})
        : host(units) {
        if (prepare) prepare(host);
        for (const std::string& line : lines) host.console.addLine(line);
        CTorBaseNastav& settings = NastaveniModulu();
        dialog.emplace(settings.Predpony(), settings.Predpony().globalni, settings.Prepinace());
        result = editor::host().ui().runModal(*dialog);
    }
    std::string text(int id) const { return dialog->text(id); }
    bool enabled(int id) const { return dialog->control(id).isEnabled(); }
    int checked(int id) const { return dialog->check(id); }
};

struct ToggleBox {
    int id;
    unsigned short bit;
};
constexpr ToggleBox kToggleBoxes[] = {
    {D::kIdVicenasobnyVyber, 1},      {D::kIdVolbaTextJakoMText, 2},   {D::kIdPrenastavovatHladiny, 4},
    {D::kIdPrednastavovatUchopeni, 8}, {D::kIdEditovatAtributy, 16},  {D::kIdJednoradkoveAtributy, 32},
    {D::kIdByLayerBarva, 64},         {D::kIdByLayerTypCary, 128},     {D::kIdByLayerTloustka, 256},
};

// ------------------------------------------------------------------ opening

TEST(SettingsDialog, OpensWithBothPrefixesTheTogglesAndTheStoredChoices) {
    DialogRun run({"cancel"}, db::Units::Millimeters, [](Settings& host) {
        registry::writeInt32(host.reg(), registry::Hive::User, kNastaveniDlg, "PREVED_LT", 0);
        NastaveniModulu().NastavPrepinace(1 | 8 | 256);
        CTorXRecord(host.db()).ZapisString(L"VORKASTEL", L"PREDPONA", L"AB");
    });

    EXPECT_EQ(run.text(D::kIdPredpona), "TU");
    EXPECT_EQ(run.text(D::kIdPredponaVykresu), "AB");
    for (const ToggleBox& box : kToggleBoxes) {
        EXPECT_EQ(run.checked(box.id), (box.bit & (1 | 8 | 256)) ? 1 : 0) << box.id;
    }
    EXPECT_EQ(run.checked(D::kIdPrevedStyly), 1);
    EXPECT_EQ(run.checked(D::kIdPrevedHladiny), 1);
    EXPECT_EQ(run.checked(D::kIdPrevedTypyCar), 0);
    EXPECT_EQ(run.checked(D::kIdVymazatMeritka), 1);
    EXPECT_EQ(run.text(D::kIdMaterial), "PPR3, PN 16");
    EXPECT_FALSE(run.enabled(D::kIdPrenastavovatHladiny));
    EXPECT_FALSE(run.enabled(D::kIdUchopeni));
    EXPECT_FALSE(run.enabled(D::kIdFontMale));
    EXPECT_TRUE(run.host.saw("Dialog 350 \"Tarbenovy Vuvazoz pro BricsCad\" opened: Nastavení utilit."));
}

TEST(SettingsDialog, UnitsLabelAndScaleButtonsFollowTheDrawing) {
    struct Case {
        db::Units units;
        const char* label;
        bool scales;
    };
    const Case cases[] = {
        {db::Units::Millimeters, "Jednotky: milimetry", true},
        {db::Units::Meters, "Jednotky: metry", true},
        {db::Units::Inches, "Jednotky: jiné", false},
    };
    for (const Case& c : cases) {
        DialogRun run({"click 125", "cancel"}, c.units);
        EXPECT_EQ(run.text(D::kIdJednotky), c.label);
        EXPECT_EQ(run.enabled(D::kIdPridejMeritka), c.scales) << c.label;
        EXPECT_EQ(run.enabled(D::kIdVymazatMeritka), c.scales) << c.label;
        // Enabled, the button adds the list; disabled, the click is refused and nothing is added.
        EXPECT_EQ(run.host.saw("Měřítka byla úspěšně přidána"), c.scales) << c.label;
    }
}

// ------------------------------------------------------------------ the prefix edit

TEST(SettingsDialog, OneLetterPrefixDisablesOkWithItsBalloon) {
    DialogRun run({"type 110 a", "ok", "type 110 b", "ok"});
    EXPECT_TRUE(run.host.saw("Neodpovídající formát předpony"));
    EXPECT_TRUE(run.host.saw("Předpona musí mít minimálně 2 znaky, maximálně 3"));
    EXPECT_TRUE(run.host.saw("the OK button is disabled."));
    ASSERT_EQ(run.result, ui::kIdOk);
    EXPECT_EQ(run.dialog->Predpona(), L"AB");  // typed in lower case
    EXPECT_EQ(NastaveniModulu().Predpony().globalni, L"AB");
}

TEST(SettingsDialog, PrefixKeepsThreeCharacters) {
    DialogRun run({"set 110 ABCD", "ok"});
    ASSERT_EQ(run.result, ui::kIdOk);
    EXPECT_EQ(run.dialog->Predpona(), L"ABC");
}

// ------------------------------------------------------------------ muset: OK and Cancel

TEST(SettingsMuset, OkStoresPrefixesTogglesChoicesAndSettingsDone) {
    Settings host;
    NastaveniModulu().NastavNastaveno(false);
    CTorXRecord(host.db()).ZapisString(L"VORKASTEL", L"PREDPONA", L"CD");
    host.feed({"set 110 xy", "check 114", "uncheck 119", "uncheck 115", "ok"});
    host.execute("muset");

    EXPECT_EQ(host.globalPrefix(), "XY");
    EXPECT_EQ(host.drawingPrefix(), L"CD");  // the drawing keeps its own prefix
    CTorBaseNastav& settings = NastaveniModulu();
    EXPECT_TRUE(settings.Nastaveno());
    EXPECT_EQ(settings.Prepinace(), (344 | 1) & ~8);
    EXPECT_EQ(settings.Predpony().globalni, L"XY");
    EXPECT_EQ(host.choice("PREVED_STYLY"), 0);
    EXPECT_EQ(host.choice("PREVED_HLADINY"), 1);

    host.session.modules().unloadAll();
    EXPECT_EQ(registry::readToggles(host.reg(), registry::Hive::User, kNastaveni, "Glob_prepinace"), (344 | 1) & ~8);
    EXPECT_EQ(registry::readBool(host.reg(), registry::Hive::User, kNastaveni, "NASTAVENO"), true);
}

TEST(SettingsMuset, CancelChangesNothingButStoresTheChoicesItHolds) {
    Settings host;
    NastaveniModulu().NastavNastaveno(false);
    // The box cleared before "Převést" was exchanged; the one cleared after it was not.
    host.feed({"set 110 XY", "check 114", "uncheck 121", "click 131", "uncheck 132", "cancel"});
    host.execute("muset");

    EXPECT_FALSE(host.globalPrefix());
    CTorBaseNastav& settings = NastaveniModulu();
    EXPECT_FALSE(settings.Nastaveno());
    EXPECT_EQ(settings.Prepinace(), 344);
    EXPECT_EQ(settings.Predpony().globalni, L"TU");
    EXPECT_EQ(host.choice("PREVED_LT"), 0);
    EXPECT_EQ(host.choice("MAZAT_MERITKA"), 1);
    EXPECT_EQ(host.choice("PREVED_STYLY"), 1);
}

// ------------------------------------------------------------------ buttons

TEST(SettingsDialog, ConvertRunsWhatIsTickedAndAlwaysReports) {
    struct Case {
        std::vector<std::string> boxes;
        bool styles, linetypes, layers;
    };
    const Case cases[] = {
        {{"uncheck 115", "uncheck 121", "uncheck 54"}, false, false, false},
        {{"uncheck 121", "uncheck 54"}, true, false, false},
        {{"uncheck 115", "uncheck 54"}, false, true, false},
        {{"uncheck 115", "uncheck 121"}, false, false, true},
    };
    for (const Case& c : cases) {
        Settings host;
        const db::ObjectId style = host.addRecord(db::TableKind::TextStyle, "TEXT-MH");
        const db::ObjectId linetype = host.addRecord(db::TableKind::Linetype, "ZTI-SV");
        const db::ObjectId layer = host.addRecord(db::TableKind::Layer, "ut-topna");
        for (const std::string& line : c.boxes) host.console.addLine(line);
        host.feed({"click 131", "cancel"});
        host.execute("muset");
        const std::string trace = c.boxes.front() + " " + c.boxes.back();
        EXPECT_TRUE(host.saw("Vše bylo převedeno\ndoporučujeme otevřít a zavřít výkres")) << trace;
        EXPECT_EQ(host.recordName(style) != "TEXT-MH", c.styles) << trace;
        EXPECT_EQ(host.recordName(linetype) != "ZTI-SV", c.linetypes) << trace;
        EXPECT_EQ(host.recordName(layer) == "TU_UT-topná", c.layers) << trace;
    }
}

TEST(SettingsDialog, ScalesReplaceTheUnusedOldOnesWhenAsked) {
    for (const bool erase : {true, false}) {
        Settings host;
        ASSERT_EQ(db::ScaleList(host.db()).add("1:3", 1.0, 3.0), db::Status::Ok);
        // A scale of a standard name with other units is corrected, not doubled.
        db::ScaleList(host.db()).add("1:50", 1.0, 50.0);
        ASSERT_EQ(db::ScaleList(host.db()).setUnits("1:50", 1.0, 7.0), db::Status::Ok);
        host.feed({erase ? "check 132" : "uncheck 132", "click 125", "cancel"});
        host.execute("muset");
        const db::ScaleList scales(host.db());
        EXPECT_EQ(scales.find("1:3").has_value(), !erase);
        ASSERT_TRUE(scales.find("1:50"));
        EXPECT_DOUBLE_EQ(scales.find("1:50")->drawingUnits, 50.0);
        EXPECT_TRUE(scales.find("1:200"));
        EXPECT_EQ(host.choice("MAZAT_MERITKA"), erase ? 1 : 0);
    }
}

TEST(SettingsDialog, PrefixButtonOffersTheTypedPrefixAndRefreshesBoth) {
    {
        DialogRun run({"set 110 CD", "click 136", "show", "ok", "cancel"});
        EXPECT_TRUE(run.host.saw("Dialog 3000"));
        EXPECT_TRUE(run.host.saw("Nastavte co s předponami v aktuálním výkrese:"));
        EXPECT_EQ(run.text(D::kIdPredpona), "CD");
        EXPECT_EQ(run.text(D::kIdPredponaVykresu), "CD");  // "Přenastavit předponu v dwg" is on by default
    }
    DialogRun cancelled({"set 110 CD", "click 136", "cancel", "cancel"});
    EXPECT_EQ(cancelled.text(D::kIdPredpona), "CD");
    EXPECT_EQ(cancelled.text(D::kIdPredponaVykresu), "TU");
    EXPECT_EQ(NastaveniModulu().Predpony().globalni, L"TU");
}

TEST(SettingsDialog, ChosenDefaultMaterialGoesToRegistryDrawingAndEdit) {
    DialogRun run({"click 126", "select 11063 Měď", "ok", "cancel"});
    EXPECT_EQ(run.text(D::kIdMaterial), "Měď");
    const CTorMaterial* copper = ObecnySeznam().Najdi(L"Měď");
    ASSERT_TRUE(copper);
    registry::Registry& reg = run.host.reg();
    EXPECT_EQ(registry::readString(reg, registry::Hive::User, kNastaveni, "CurMat"), "Měď");
    EXPECT_EQ(registry::readDouble(reg, registry::Hive::User, kNastaveni, "CurMatDrsnost"), 0.01);
    EXPECT_EQ(registry::readInt32(reg, registry::Hive::User, kNastaveni, "CurMatPN"), copper->PN());
    EXPECT_EQ(registry::readInt32(reg, registry::Hive::User, kNastaveni, "CurMatSDR"), copper->SDR());
    EXPECT_EQ(registry::readInt32(reg, registry::Hive::User, kNastaveni, "CurMatPop"), copper->Popisovani());
    std::wstring inDrawing;
    EXPECT_TRUE(CTorXRecord(run.host.db()).CtiString(L"Koty", L"CurMat", inDrawing));
    EXPECT_EQ(inDrawing, L"Měď");
}

TEST(SettingsDialog, MaterialManagementEditsTheGeneralListAndKeepsTheCurrentMaterial) {
    DialogRun run({"click 128", "click 11066", "set 11084 Nový", "click 11082", "ok", "cancel"});
    EXPECT_TRUE(run.host.saw("Dialog 612"));
    EXPECT_TRUE(ObecnySeznam().Najdi(L"Nový"));
    EXPECT_EQ(run.text(D::kIdMaterial), "PPR3, PN 16");
}

TEST(SettingsDialog, RemoveDrawingSettingsErasesBothDictionaries) {
    Settings host;
    CTorXRecord(host.db()).ZapisInt(L"DlgKacena", L"ZNAMENKO", 1);
    host.feed({"click 144", "cancel"});
    host.execute("muset");
    EXPECT_FALSE(host.hasDictionary("TORUTILS"));
    EXPECT_FALSE(host.hasDictionary("VORKASTEL"));
    EXPECT_FALSE(host.saw("výjimku"));
}

TEST(SettingsDialog, AboutShowsVersionBuildDateAndHost) {
    Settings host;
    host.feed({"click 127", "show", "ok", "cancel"});
    host.execute("muset");
    EXPECT_TRUE(host.saw("Dialog 49 \"Tarbenovy Vuvazoz pro BricsCad\" opened: Tarbenovy utility."));
    EXPECT_TRUE(host.saw("Verze: 2026 - sestavení: 03"));
    EXPECT_TRUE(host.saw("Datum: Mar 31 2026"));
    EXPECT_TRUE(host.saw("pro: toru"));
}

// ------------------------------------------------------------------ first run

TEST(SettingsFirstRun, QuestionOpensTheDialogOnYesOnly) {
    struct Case {
        std::vector<std::string> answers;
        bool dialog;
        bool done;
    };
    const Case cases[] = {
        {{"Ano", "set 110 QX", "ok"}, true, true},
        {{"Ne"}, false, false},
    };
    for (const Case& c : cases) {
        Settings host;
        host.session.modules().unloadAll();
        host.reg().deleteValue(registry::Hive::User, kNastaveni, "NASTAVENO");
        for (const std::string& line : c.answers) host.console.addLine(line);
        std::string error;
        ASSERT_TRUE(host.session.modules().load(TORU_MODULE_FILE, error)) << error;
        EXPECT_TRUE(host.saw("První spuštění - není nastavena např. předpona pro hladiny\nSpustit dialog nastavení Utilit?"));
        EXPECT_EQ(host.saw("Dialog 350"), c.dialog) << c.answers.front();
        EXPECT_EQ(NastaveniModulu().Nastaveno(), c.done) << c.answers.front();
        EXPECT_EQ(host.globalPrefix(), c.done ? "QX" : "TU") << c.answers.front();
        // The commands work either way.
        host.feed({"cancel"});
        host.execute("muset");
        host.session.modules().unloadAll();
        EXPECT_EQ(registry::readBool(host.reg(), registry::Hive::User, kNastaveni, "NASTAVENO"), c.done);
    }
}

}  // namespace
