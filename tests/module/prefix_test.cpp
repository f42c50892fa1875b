// Layer prefixes: the prefix in force, the prefix dialog (3000) driven by action
// lines, the search for other prefixes, their exchange with merging.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorPredpony.h"
#include "_Spolecny/CTorSet.h"
#include "_Spolecny/CTorXRecord.h"
#include "_Spolecny/Dialogs/CTrDlgPredpony.h"
#include "cad/db/block.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "module_fixture.h"

using namespace cad;
using db::ObjectId;
using db::ObjectPtr;
using db::OpenMode;
using db::Status;

namespace {

// A host with the module; the global prefix and the current drawing's stored prefix as given.
struct Prefixes : toru_test::ModuleHost {
    Prefixes(const std::wstring& global = L"AB", const std::wstring& drawing = L"CD") {
        Nastaveni()->Predpony() = NastaveniPredpony{};
        Nastaveni()->Predpony().globalni = global;
        store(drawing);
    }
    static NastaveniPredpony& settings() { return Nastaveni()->Predpony(); }

    void store(const std::wstring& drawing) {
        CTorXRecord(db()).ZapisString(L"VORKASTEL", L"PREDPONA", drawing);
        Nastaveni()->ZapomenVykres();
    }
    std::wstring stored() {
        std::wstring value;
        CTorXRecord(db()).CtiString(L"VORKASTEL", L"PREDPONA", value);
        return value;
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
    ObjectId addLine(std::string_view layer) {
        auto line = db::createNew<db::Entity>("LINE");
        line->setLayer(layer);
        ObjectPtr<db::BlockTableRecord> model;
        EXPECT_EQ(openObject(model, db().modelSpaceId(), OpenMode::ForWrite), Status::Ok);
        ObjectId id;
        EXPECT_EQ(model->appendEntity(std::move(line), &id), Status::Ok);
        return id;
    }
    ObjectId layer(std::string_view name) { return db().recordId(db::TableKind::Layer, name); }
    std::string layerName(ObjectId id) {
        ObjectPtr<db::LayerTableRecord> record;
        EXPECT_EQ(openObject(record, id, OpenMode::ForRead), Status::Ok);
        return record ? record->name() : std::string();
    }
    std::string entityLayer(ObjectId id) {
        ObjectPtr<db::Entity> entity;
        EXPECT_EQ(openObject(entity, id, OpenMode::ForRead), Status::Ok);
        return entity->layer();
    }
    // The standard layer of that name, with what the command line showed meanwhile.
    std::string request(const wchar_t* standard, std::wstring* full = nullptr) {
        const size_t from = out.str().size();
        std::wstring name = standard;
        NastavStdHladinu(name, false);
        if (full) *full = name;
        return out.str().substr(from);
    }
};

// What `show` prints first; a dialog's opening line.
const std::string kShown = "Dialog 3000 \"Nastavení předpon hladin\" heading";
const std::string kOpened = "Dialog 3000 \"Nastavení předpon hladin\" opened";

// The line of one control (with its item lines) in the last `show` of a transcript.
std::string controlLine(const std::string& transcript, int id) {
    const size_t show = transcript.rfind(kShown);
    if (show == std::string::npos) return {};
    const std::string key = "\n  " + std::to_string(id) + " ";
    const size_t at = transcript.find(key, show);
    if (at == std::string::npos) return {};
    size_t end = transcript.find('\n', at + 1);
    while (end != std::string::npos && transcript.compare(end, 7, "\n      ") == 0) end = transcript.find('\n', end + 1);
    return transcript.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

bool contains(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

}  // namespace

// ---- the prefix in force ---------------------------------------------------

TEST(PrefixInForce, DrawingWithoutStoredPrefixTakesTheGlobalOneSilently) {
    Prefixes p(L"AB");
    CTorXRecord(p.db()).OdstranNastaveniZDwg();
    Nastaveni()->ZapomenVykres();
    std::wstring full;
    const std::string shown = p.request(L"kóty", &full);
    EXPECT_FALSE(contains(shown, kOpened)) << shown;
    EXPECT_EQ(full, L"AB_kóty");
    EXPECT_EQ(p.stored(), L"AB");
}

TEST(PrefixInForce, SamePrefixesNeverAsk) {
    Prefixes p(L"AB", L"AB");
    EXPECT_EQ(PredponaPlatna(), L"AB");
    EXPECT_FALSE(contains(p.transcript(), kOpened));
}

TEST(PrefixInForce, DifferenceAsksOnceAndOkWithDefaultsRenamesNothing) {
    Prefixes p(L"AB", L"CD");
    const ObjectId own = p.addLayer("CD_kóty");
    p.feed({"show", "ok"});
    std::wstring full;
    const std::string shown = p.request(L"kóty", &full);
    ASSERT_TRUE(contains(shown, kOpened)) << shown;
    EXPECT_TRUE(contains(controlLine(shown, 1001), "Ve výkresu je jiná předpona, než je nastavená"));
    EXPECT_TRUE(contains(controlLine(shown, 1003), "= \"CD\"")) << controlLine(shown, 1003);
    EXPECT_TRUE(contains(controlLine(shown, 1004), "= \"AB\"")) << controlLine(shown, 1004);
    EXPECT_TRUE(contains(controlLine(shown, 1006), "= checked")) << controlLine(shown, 1006);
    EXPECT_TRUE(contains(controlLine(shown, 1007), "= checked"));
    EXPECT_TRUE(contains(controlLine(shown, 1009), "= unchecked"));
    EXPECT_TRUE(contains(controlLine(shown, 1011), "visible"));
    EXPECT_EQ(full, L"AB_kóty");
    EXPECT_FALSE(p.layer("AB_kóty").isNull());
    EXPECT_EQ(p.layerName(own), "CD_kóty");
    EXPECT_EQ(Prefixes::settings().vykresu, L"AB");
    // Later requests in the drawing no longer ask.
    const std::string later = p.request(L"netisk", &full);
    EXPECT_FALSE(contains(later, kOpened)) << later;
    EXPECT_EQ(full, L"AB_netisk");
}

TEST(PrefixInForce, DrawingPrefixChosenKeepsTheDrawingsOwn) {
    Prefixes p(L"AB", L"CD");
    p.feed({"check 1005", "ok"});
    std::wstring full;
    p.request(L"kóty", &full);
    EXPECT_EQ(full, L"CD_kóty");
    EXPECT_FALSE(Prefixes::settings().pouzitGlobalni);
    EXPECT_EQ(Prefixes::settings().globalni, L"AB");
}

TEST(PrefixInForce, UnifyingExchangesDrawingAndFoundPrefixesWithMerging) {
    Prefixes p(L"AB", L"CD");
    const ObjectId target = p.addLayer("AB_kóty");
    p.addLayer("CD_kóty");
    const ObjectId line = p.addLine("CD_kóty");
    const ObjectId netisk = p.addLayer("CD_netisk");
    const ObjectId found = p.addLayer("XY_ZT-ostatní");
    const ObjectId other = p.addLayer("EF_moje");  // no standard name: EF is no found prefix
    p.feed({"check 1009", "ok"});
    std::wstring full;
    const std::string shown = p.request(L"kóty", &full);
    EXPECT_EQ(full, L"AB_kóty");
    EXPECT_TRUE(p.layer("CD_kóty").isNull());
    EXPECT_EQ(p.entityLayer(line), "AB_kóty");
    EXPECT_EQ(p.layer("AB_kóty"), target);
    EXPECT_EQ(p.layerName(netisk), "AB_netisk");
    EXPECT_EQ(p.layerName(found), "AB_ZT-ostatní");
    EXPECT_EQ(p.layerName(other), "EF_moje");
    EXPECT_TRUE(contains(shown, "\nBylo převedeno 1 hladin, bude sloučeno 1 hladin")) << shown;
    EXPECT_TRUE(contains(shown, "\nPřevedeno 1 entit")) << shown;
    EXPECT_EQ(Prefixes::settings().nalezene, std::set<std::wstring>{L"XY"});
}

TEST(PrefixInForce, DontAskAgainSettlesTheNextDifferenceSilently) {
    Prefixes p(L"AB", L"CD");
    p.feed({"check 1011", "ok"});
    p.request(L"kóty");
    ASSERT_TRUE(Prefixes::settings().neptat);
    p.store(L"EF");
    std::wstring full;
    const std::string shown = p.request(L"netisk", &full);
    EXPECT_FALSE(contains(shown, kOpened)) << shown;
    EXPECT_EQ(full, L"AB_netisk");
    EXPECT_EQ(Prefixes::settings().vykresu, L"AB");
}

TEST(PrefixInForce, CancelFromALayerRequestStillAppliesTheStoredChoices) {
    Prefixes p(L"AB", L"CD");
    p.feed({"cancel"});
    std::wstring full;
    p.request(L"kóty", &full);
    EXPECT_EQ(full, L"AB_kóty");
    EXPECT_EQ(Prefixes::settings().vykresu, L"AB");
    EXPECT_EQ(p.stored(), L"CD") << "the stored value follows only the settings dialog";
}

// ---- the dialog from the settings dialog -----------------------------------

TEST(PrefixDialog, NewGlobalPrefixChangesHeadingHidesDontAskAndIsReturned) {
    Prefixes p(L"AB", L"CD");
    Prefixes::settings().neptat = true;
    p.feed({"show", "ok"});
    const auto result = DialogPredpony(L"GH");
    const std::string shown = p.transcript();
    EXPECT_TRUE(contains(controlLine(shown, 1001), "Nastavte co s předponami v aktuálním výkrese:"));
    EXPECT_TRUE(contains(controlLine(shown, 1004), "= \"GH\""));
    EXPECT_TRUE(contains(controlLine(shown, 1011), "hidden")) << controlLine(shown, 1011);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, L"GH");
    EXPECT_EQ(Prefixes::settings().globalni, L"GH");
    EXPECT_FALSE(Prefixes::settings().neptat);
}

TEST(PrefixDialog, CancelFromTheSettingsDialogChangesNothing) {
    Prefixes p(L"AB", L"CD");
    const ObjectId own = p.addLayer("CD_kóty");
    Prefixes::settings().sjednotit = 1;
    p.feed({"cancel"});
    EXPECT_FALSE(DialogPredpony(L"GH"));
    EXPECT_EQ(Prefixes::settings().globalni, L"AB");
    EXPECT_EQ(Prefixes::settings().vykresu, L"CD");
    EXPECT_EQ(p.layerName(own), "CD_kóty");
}

TEST(PrefixDialog, EditsFollowThePrefixRuleAndOkWaitsForValidText) {
    Prefixes p(L"AB", L"CD");
    p.feed({"set 1003 čd", "type 1004 x-", "show", "set 1004 A", "ok", "show", "set 1004 xyz", "uncheck 1007", "ok"});
    const auto result = DialogPredpony(L"AB");
    const std::string shown = p.transcript();
    // Lower case turns to upper case (Czech rules) as typed; "-" is refused with the balloon.
    EXPECT_TRUE(contains(shown, "Chybný vstup")) << shown;
    const std::string afterTyping = shown.substr(0, shown.find("set 1004 A"));
    EXPECT_TRUE(contains(controlLine(afterTyping, 1003), "= \"ČD\"")) << controlLine(afterTyping, 1003);
    EXPECT_TRUE(contains(controlLine(afterTyping, 1004), "= \"X\"")) << controlLine(afterTyping, 1004);
    EXPECT_TRUE(contains(controlLine(shown, 1004), "invalid")) << "OK was refused while A was there";
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, L"XYZ");
    EXPECT_EQ(Prefixes::settings().vykresu, L"ČD");
    EXPECT_EQ(p.stored(), L"ČD");
}

TEST(PrefixDialog, ThreeStateBoxFollowsTheFoundPrefixes) {
    Prefixes p(L"AB", L"CD");
    p.addLayer("XY_kóty");
    p.addLayer("X_netisk");
    p.feed({"check 1010 XY", "show", "check 1010 X", "show", "uncheck 1010 XY", "show", "uncheck 1010 X", "show",
            "check 1009", "show", "uncheck 1009", "show", "cancel"});
    DialogPredpony(L"AB");
    const std::string shown = p.transcript();
    std::vector<std::string> states;
    std::vector<std::string> rows;
    for (size_t at = shown.find(kShown); at != std::string::npos; at = shown.find(kShown, at + 1)) {
        const std::string upTo = shown.substr(0, shown.find("\n  1011 ", at));
        const std::string box = controlLine(upTo, 1009);
        states.push_back(contains(box, "indeterminate") ? "some" : contains(box, "= checked") ? "all" : "none");
        rows.push_back(controlLine(upTo, 1010));
    }
    EXPECT_EQ(states, (std::vector<std::string>{"some", "all", "some", "none", "all", "none"}));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_TRUE(contains(rows[4], "[x] \"X\"") && contains(rows[4], "[x] \"XY\"")) << rows[4];
    EXPECT_FALSE(contains(rows[5], "[x]")) << rows[5];
}

// ---- found prefixes and their exchange -------------------------------------

TEST(PrefixSearch, CandidatesBeforeStandardNamesExceptTheDialogsOwn) {
    Prefixes p;
    for (const char* name : {"ZT-voda_SV", "_ZT-voda_TUV", "X_ZT-voda_CIRK", "XY_kóty_výškové", "AB_netisk",
                             "CD_osy", "EFG_moje", "ABC-terén"}) {
        p.addLayer(name);
    }
    EXPECT_EQ(NajdiPredponyVeVykresu(L"AB", L"CD"), (std::set<std::wstring>{L"ABC", L"X", L"XY"}));
}

TEST(PrefixExchange, RenamesNamesBeginningWithTheOldPrefix) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"ABC_x", "XYC_x"}, {"AB_ZT-AB", "XY_ZT-XY"}, {"XAB_y", "XAB_y"}, {"ab_z", "ab_z"}, {"0", "0"},
    };
    Prefixes p;
    std::vector<ObjectId> ids;
    for (const Case& c : cases) ids.push_back(c.before == std::string("0") ? p.layer("0") : p.addLayer(c.before));
    EXPECT_EQ(VymenPredponu(L"AB", L"XY"), 2);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(p.layerName(ids[i]), cases[i].after) << cases[i].before;
    EXPECT_TRUE(contains(p.transcript(), "\nBylo převedeno 2 hladin, bude sloučeno 0 hladin"));
}

TEST(PrefixExchange, TakenNamesAreMergedAndTheirEntitiesMoved) {
    Prefixes p;
    const ObjectId old = p.addLayer("AB_q");
    const ObjectId target = p.addLayer("XY_q");
    const ObjectId line = p.addLine("AB_q");
    p.db().setHeaderString("$CLAYER", "AB_q", 8);
    EXPECT_EQ(VymenPredponu(L"AB", L"XY"), 0);
    EXPECT_TRUE(contains(p.transcript(), "\nBylo převedeno 0 hladin, bude sloučeno 1 hladin"));
    EXPECT_TRUE(contains(p.transcript(), "\nPřevedeno 1 entit"));
    EXPECT_EQ(p.entityLayer(line), "XY_q");
    EXPECT_TRUE(p.layer("AB_q").isNull());
    EXPECT_NE(old, target);
    EXPECT_EQ(p.db().headerString("$CLAYER"), "XY_q") << "the current layer hands its place to the merge target";
    EXPECT_FALSE(contains(p.transcript(), "se nepodařilo vymazat"));
}

TEST(PrefixExchange, MergeOfLockedLayerMovesItsEntities) {
    Prefixes p;
    const ObjectId old = p.addLayer("AB_q");
    p.addLayer("XY_q");
    const ObjectId line = p.addLine("AB_q");
    {
        ObjectPtr<db::LayerTableRecord> layer;
        ASSERT_EQ(openObject(layer, old, OpenMode::ForWrite), Status::Ok);
        layer->setIsLocked(true);
    }
    SlucHladiny({{old, p.layer("XY_q")}});
    EXPECT_EQ(p.entityLayer(line), "XY_q");
    EXPECT_TRUE(p.layer("AB_q").isNull());
}

TEST(PrefixRule, TwoOrThreeWordCharacters) {
    for (const wchar_t* valid : {L"AB", L"ABC", L"A1", L"_X", L"ČŘ", L"12"}) EXPECT_TRUE(JePlatnaPredpona(valid));
    for (const wchar_t* invalid : {L"", L"A", L"ABCD", L"A-", L"A B", L"A.B"}) EXPECT_FALSE(JePlatnaPredpona(invalid));
}
