// Standard layers: catalogue lookup, prefixed names, creation with the catalogue's
// properties, unlocking, layers of scripts, the old-name question and conversion.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorSet.h"
#include "_Spolecny/CTorXRecord.h"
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

const std::string kOldNameQuestion = "Nalezena hladina se starým názvem, převést?";

// A host with the module, global and drawing prefix AB.
struct Drawing : toru_test::ModuleHost {
    Drawing() { usePrefix(L"AB"); }

    void usePrefix(const std::wstring& prefix) {
        NastaveniPredpony& store = Nastaveni()->Predpony();
        store.globalni = prefix;
        CTorXRecord(db()).ZapisString(L"VORKASTEL", L"PREDPONA", prefix);
        Nastaveni()->ZapomenVykres();
    }

    ObjectId addLayer(std::string_view name, bool locked = false, int colour = 7) {
        ObjectPtr<db::SymbolTable> table;
        EXPECT_EQ(openObject(table, db().layerTableId(), OpenMode::ForWrite), Status::Ok);
        auto layer = db::createNew<db::LayerTableRecord>("LAYER");
        layer->setName(name);
        layer->setColor(db::Color::fromIndex(colour));
        layer->setIsLocked(locked);
        ObjectId id;
        EXPECT_EQ(table->add(std::move(layer), &id), Status::Ok);
        return id;
    }

    ObjectId addLine(std::string_view layer, ObjectId block = {}) {
        auto line = db::createNew<db::Entity>("LINE");
        line->setLayer(layer);
        ObjectPtr<db::BlockTableRecord> record;
        EXPECT_EQ(openObject(record, block.isNull() ? db().modelSpaceId() : block, OpenMode::ForWrite), Status::Ok);
        ObjectId id;
        EXPECT_EQ(record->appendEntity(std::move(line), &id), Status::Ok);
        return id;
    }

    ObjectId addBlock(std::string_view name) {
        ObjectPtr<db::SymbolTable> table;
        EXPECT_EQ(openObject(table, db().blockTableId(), OpenMode::ForWrite), Status::Ok);
        auto record = db::SymbolTableRecord::create(db::TableKind::Block);
        record->setName(name);
        ObjectId id;
        EXPECT_EQ(table->add(std::move(record), &id), Status::Ok);
        return id;
    }

    ObjectId layer(std::string_view name) { return db().recordId(db::TableKind::Layer, name); }
    size_t layerCount() {
        ObjectPtr<db::SymbolTable> table;
        EXPECT_EQ(openObject(table, db().layerTableId(), OpenMode::ForRead), Status::Ok);
        return table->records().size();
    }
    std::string layerName(ObjectId id) {
        ObjectPtr<db::LayerTableRecord> record;
        EXPECT_EQ(openObject(record, id, OpenMode::ForRead), Status::Ok);
        return record->name();
    }
    std::string entityLayer(ObjectId id) {
        ObjectPtr<db::Entity> entity;
        EXPECT_EQ(openObject(entity, id, OpenMode::ForRead), Status::Ok);
        return entity->layer();
    }
    bool isLocked(ObjectId id) {
        ObjectPtr<db::LayerTableRecord> record;
        EXPECT_EQ(openObject(record, id, OpenMode::ForRead), Status::Ok);
        return record->isLocked();
    }
    // Runs f and returns what the command line and boxes showed meanwhile.
    template <class F>
    std::string shown(F&& f) {
        const size_t from = out.str().size();
        f();
        return out.str().substr(from);
    }
};

struct LayerProps {
    int colour;
    std::string linetype;
    int lineweight;
    bool plotted;
    std::string description;
};

LayerProps propsOf(ObjectId id) {
    ObjectPtr<db::LayerTableRecord> layer;
    EXPECT_EQ(openObject(layer, id, OpenMode::ForRead), Status::Ok);
    if (!layer) return {};
    return {layer->color().index, layer->linetype(), layer->lineweight(), layer->isPlottable(), layer->description()};
}

void expectProps(ObjectId id, const LayerProps& expected) {
    const LayerProps actual = propsOf(id);
    EXPECT_EQ(actual.colour, expected.colour);
    EXPECT_EQ(actual.linetype, expected.linetype);
    EXPECT_EQ(actual.lineweight, expected.lineweight);
    EXPECT_EQ(actual.plotted, expected.plotted);
    EXPECT_EQ(actual.description, expected.description);
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++count;
    return count;
}

}  // namespace

// ---- catalogue and names ---------------------------------------------------

TEST(StdLayersNames, LookupIgnoresCaseAndDiacritics) {
    for (const wchar_t* name : {L"zt-voda_poz", L"ZT-VODA_POŽ", L"ZT-voda_POŽ", L"zT-VoDa_pOž"}) {
        const CTorStdHladina* record = NajdiStdHladinu(name);
        ASSERT_NE(record, nullptr) << WideNaUtf8(name);
        EXPECT_EQ(record->nazev, L"ZT-voda_POŽ");
    }
    EXPECT_EQ(NajdiStdHladinu(L"zařizovací_předměty")->nazev, L"zařizovací_předměty");
    EXPECT_EQ(NajdiStdHladinu(L"ZARIZOVACI_PREDMETY")->nazev, L"zařizovací_předměty");
    EXPECT_EQ(NajdiStdHladinu(L"neznámá"), nullptr);
    EXPECT_EQ(NajdiStdHladinu(L""), nullptr);
}

TEST(StdLayersNames, PrefixRemovalTakesAtMostThreeCharacters) {
    struct Case {
        const wchar_t* in;
        bool removed;
        const wchar_t* out;
    };
    for (const Case& c : {Case{L"AB_x", true, L"x"}, Case{L"ABC_x", true, L"x"}, Case{L"ABCD_x", false, L"ABCD_x"},
                          Case{L"_x", true, L"x"}, Case{L"ab", false, L"ab"}, Case{L"", false, L""},
                          Case{L"A_B_C", true, L"B_C"}, Case{L"AB_", true, L""}}) {
        std::wstring name = c.in;
        EXPECT_EQ(OdeberPredponu(name), c.removed) << WideNaUtf8(c.in);
        EXPECT_EQ(name, c.out) << WideNaUtf8(c.in);
    }
}

TEST(StdLayersNames, ListsByGroupMask) {
    std::set<std::wstring> pipes;
    EXPECT_EQ(SeznamStdHladin(SkupinaTrubky, pipes), 15);
    EXPECT_TRUE(pipes.contains(L"UT-vratná"));
    EXPECT_FALSE(pipes.contains(L"kóty"));
    std::set<std::wstring> all;
    EXPECT_EQ(SeznamStdHladin(kVsechnySkupiny, all), 35);
    std::set<std::wstring> own{L"moje"};
    EXPECT_EQ(SeznamStdHladin(SkupinaUzivatel, own), 1);
    EXPECT_EQ(SeznamStdHladin(SkupinaOstatni, own), 21);  // the set keeps what it held
}

// ---- obtaining standard layers ---------------------------------------------

TEST(StdLayers, CreatesUnderThePrefixInCatalogueFormAndFindsItAgain) {
    Drawing d;
    std::wstring name = L"zt-voda_poz";
    const ObjectId id = NastavStdHladinu(name, false);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(name, L"AB_ZT-voda_POŽ");
    EXPECT_EQ(d.layerName(id), "AB_ZT-voda_POŽ");
    const size_t count = d.layerCount();
    std::wstring again = L"ZT-VODA_POŽ";
    EXPECT_EQ(NastavStdHladinu(again, false), id);
    EXPECT_EQ(again, L"AB_ZT-voda_POŽ");
    EXPECT_EQ(d.layerCount(), count);
}

TEST(StdLayers, NewLayerGetsExactlyTheCatalogueProperties) {
    struct Case {
        const wchar_t* name;
        const char* layer;
        LayerProps props;
    };
    const Case cases[] = {
        {L"ZT-voda_POŽ", "AB_ZT-voda_POŽ", {150, "Continuous", 53, true, "TORU_1_ZT-voda_POŽ"}},
        {L"netisk", "AB_netisk", {85, "Continuous", -3, false, "TORU_2_netisk"}},
        {L"popisy_050", "AB_popisy_050", {90, "Continuous", 53, true, "TORU_2_popisy_050"}},
        {L"kóty", "AB_kóty", {4, "Continuous", -3, true, "TORU_2_kóty"}},
        {L"ZT-kanalizace", "AB_ZT-kanalizace", {43, "Continuous", 60, true, "TORU_1_ZT-kanalizace"}},
    };
    Drawing d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        std::wstring name = c.name;
        const ObjectId id = NastavStdHladinu(name, false);
        ASSERT_EQ(id, d.layer(c.layer));
        expectProps(id, c.props);
    }
}

TEST(StdLayers, ExistingLayerKeepsItsProperties) {
    Drawing d;
    const ObjectId existing = d.addLayer("AB_ZT-voda_POŽ", false, 1);
    std::wstring name = L"ZT-voda_POŽ";
    EXPECT_EQ(NastavStdHladinu(name, false), existing);
    EXPECT_EQ(propsOf(existing).colour, 1);
    EXPECT_EQ(propsOf(existing).description, "");
}

TEST(StdLayers, FullNameKeepsItsOwnPrefix) {
    Drawing d;
    d.usePrefix(L"XY");
    std::wstring name = L"AB_zt-voda_poz";
    const ObjectId id = NastavStdHladinu(name, true);
    EXPECT_EQ(name, L"AB_ZT-voda_POŽ");
    EXPECT_EQ(id, d.layer("AB_ZT-voda_POŽ"));
    EXPECT_TRUE(d.layer("XY_ZT-voda_POŽ").isNull());
    // A full name without a prefix is a standard name as it stands.
    std::wstring bare = L"kóty";
    const ObjectId standard = NastavStdHladinu(bare, true);
    EXPECT_EQ(standard, d.layer("kóty"));
    EXPECT_EQ(bare, L"kóty");
}

TEST(StdLayers, UnknownNameGetsThePrefixAndIsNotCreated) {
    Drawing d;
    const size_t count = d.layerCount();
    std::wstring name = L"neznámá";
    EXPECT_TRUE(NastavStdHladinu(name, false).isNull());
    EXPECT_EQ(name, L"AB_neznámá");
    EXPECT_EQ(d.layerCount(), count);
    const ObjectId own = d.addLayer("AB_neznámá");
    std::wstring again = L"neznámá";
    EXPECT_EQ(NastavStdHladinu(again, false), own);
}

TEST(StdLayers, LockedLayerYesUnlocksNoKeepsLocked) {
    Drawing d;
    const ObjectId locked = d.addLayer("AB_kóty", true);
    std::wstring name = L"kóty";
    d.feed({"Ne"});
    try {
        NastavStdHladinu(name, false);
        ADD_FAILURE() << "no exception";
    } catch (const CTorEasyExcept& e) {
        EXPECT_EQ(e.Text(), L"Hladina je zamčená");
    }
    EXPECT_TRUE(d.isLocked(locked));
    EXPECT_NE(d.transcript().find("Hladina AB_kóty je zamčená, ODEMKNOUT?"), std::string::npos);
    EXPECT_NE(d.transcript().find("Do zamčených hladin nelze vykreslovat entity řezu a řez samotný"),
              std::string::npos);
    d.feed({"Ano"});
    EXPECT_EQ(NastavStdHladinu(name, false), locked);
    EXPECT_FALSE(d.isLocked(locked));
}

TEST(StdLayers, AnswerYesToAllUnlocksLaterLayersWithoutAsking) {
    Drawing d;
    const ObjectId first = d.addLayer("AB_kóty", true);
    const ObjectId second = d.addLayer("AB_netisk", true);
    std::wstring name = L"kóty";
    d.feed({"Ano všem"});
    EXPECT_EQ(NastavStdHladinu(name, false), first);
    EXPECT_FALSE(d.isLocked(first));
    std::wstring other = L"netisk";
    const std::string shown = d.shown([&] { EXPECT_EQ(NastavStdHladinu(other, false), second); });
    EXPECT_EQ(shown.find("ODEMKNOUT"), std::string::npos) << shown;
    EXPECT_FALSE(d.isLocked(second));
}

// ---- layers of scripts -----------------------------------------------------

TEST(StdLayers, ScriptLayerIsPrefixedInGroupFourAndKeptWhenPresent) {
    Drawing d;
    std::wstring name = L"moje";
    const ObjectId id = NastavUzivHladinu(name, 3, L"*CONT*", 35, 0);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(name, L"AB_moje");
    expectProps(id, {3, "Continuous", 35, false, "TORU_4_moje"});
    std::wstring again = L"moje";
    EXPECT_EQ(NastavUzivHladinu(again, 5), id);
    EXPECT_EQ(propsOf(id).colour, 3);
}

TEST(StdLayers, MissingLinetypeRaisesAndCreatesNothing) {
    Drawing d;
    const size_t count = d.layerCount();
    std::wstring name = L"moje";
    try {
        NastavUzivHladinu(name, 3, L"NENI_TAKOVY_TYP");
        ADD_FAILURE() << "no exception";
    } catch (const CTorException& e) {
        EXPECT_NE(std::string(e.what()).find("Nelze načíst standardní typy čar"), std::string::npos) << e.what();
    }
    EXPECT_EQ(d.layerCount(), count);
}

TEST(StdLayers, MissingStandardLinetypeIsLoadedFirst) {
    Drawing d;
    ASSERT_TRUE(d.db().recordId(db::TableKind::Linetype, "SV").isNull());
    std::wstring name = L"ZT-voda_SV";
    const ObjectId id = NastavStdHladinu(name, false);
    ASSERT_FALSE(id.isNull());
    EXPECT_FALSE(d.db().recordId(db::TableKind::Linetype, "SV").isNull());
    expectProps(id, {150, "SV", 53, true, "TORU_1_ZT-voda_SV"});
}

// ---- the old-name question -------------------------------------------------

TEST(StdLayersOldNames, NoCreatesBesideAndAsksAgainCancelStopsAsking) {
    Drawing d;
    const ObjectId old = d.addLayer("zti-VODA-POZ");
    d.addLayer("zti-OSTATNI");
    d.addLayer("zti-KOTY");
    std::wstring name = L"ZT-voda_POŽ";
    d.feed({"No"});
    ObjectId created;
    std::string shown = d.shown([&] { created = NastavStdHladinu(name, false); });
    EXPECT_EQ(created, d.layer("AB_ZT-voda_POŽ"));
    EXPECT_FALSE(created.isNull());
    EXPECT_EQ(occurrences(shown, kOldNameQuestion), 1u) << shown;
    EXPECT_EQ(d.layerName(old), "zti-VODA-POZ");

    std::wstring other = L"ZT-ostatní";
    d.feed({"Cancel"});
    shown = d.shown([&] { EXPECT_FALSE(NastavStdHladinu(other, false).isNull()); });
    EXPECT_EQ(occurrences(shown, kOldNameQuestion), 1u) << shown;
    EXPECT_FALSE(d.layer("AB_ZT-ostatní").isNull());
    long stored = 0;
    EXPECT_TRUE(CTorXRecord(d.db()).CtiInt(L"Hladiny", L"NeptatSeNaStareHladiny", stored));
    EXPECT_EQ(stored, 1);

    std::wstring third = L"kóty";
    shown = d.shown([&] { EXPECT_FALSE(NastavStdHladinu(third, false).isNull()); });
    EXPECT_EQ(occurrences(shown, kOldNameQuestion), 0u) << shown;
}

TEST(StdLayersOldNames, StoredSwitchOfAnyValueSilencesTheQuestion) {
    Drawing d;
    d.addLayer("zti-KOTY");
    CTorXRecord(d.db()).ZapisInt(L"Hladiny", L"NeptatSeNaStareHladiny", 0);
    std::wstring name = L"kóty";
    const std::string shown = d.shown([&] { EXPECT_FALSE(NastavStdHladinu(name, false).isNull()); });
    EXPECT_EQ(shown.find(kOldNameQuestion), std::string::npos) << shown;
}

TEST(StdLayersOldNames, YesConvertsAllOldLayersAndReturnsTheConvertedOne) {
    Drawing d;
    const ObjectId old = d.addLayer("zti-VODA-POZ", false, 1);
    const ObjectId other = d.addLayer("zti-KOTY");
    std::wstring name = L"ZT-voda_POŽ";
    d.feed({"Yes"});
    const std::string shown = d.shown([&] { EXPECT_EQ(NastavStdHladinu(name, false), old); });
    EXPECT_NE(shown.find(kOldNameQuestion), std::string::npos);
    EXPECT_NE(shown.find("Bylo převedeno 2 hladin"), std::string::npos) << shown;
    EXPECT_EQ(name, L"AB_ZT-voda_POŽ");
    EXPECT_EQ(d.layerName(old), "AB_ZT-voda_POŽ");
    EXPECT_EQ(d.layerName(other), "AB_kóty");
    EXPECT_EQ(propsOf(old).colour, 150);
}

TEST(StdLayersOldNames, LayersWithoutOldNameNeverAsk) {
    Drawing d;
    // Every old name present: only the three rows without one may not ask.
    for (const auto& [key, record] : KatalogHladin()) {
        if (!record.staryNazev.empty()) d.addLayer(WideNaUtf8(record.staryNazev));
    }
    for (const wchar_t* standard : {L"ZT-voda_UŽIT", L"UT-radiátory_popisy", L"ZT-tečkovaná"}) {
        std::wstring name = standard;
        const std::string shown = d.shown([&] {
            try {
                NastavStdHladinu(name, false);
            } catch (const CTorException&) {
                // their linetypes may not be loadable here; the question comes before that
            }
        });
        EXPECT_EQ(shown.find(kOldNameQuestion), std::string::npos) << WideNaUtf8(standard);
    }
}

// ---- conversion of old layer names -----------------------------------------

TEST(StdLayersConversion, OldNameBecomesTheFullStandardLayer) {
    struct Case {
        const char* before;
        const char* after;
        LayerProps props;
    };
    const Case cases[] = {
        {"zti-VODA-SV", "AB_ZT-voda_SV", {150, "SV", 53, true, "TORU_1_ZT-voda_SV"}},
        {"zti-voda-sv", "AB_ZT-voda_SV", {150, "SV", 53, true, "TORU_1_ZT-voda_SV"}},
        {"zti-NETISK", "AB_netisk", {85, "Continuous", -3, false, "TORU_2_netisk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Drawing d;
        const ObjectId id = d.addLayer(c.before, false, 1);
        CTorStdHladina holder;
        const std::string shown = d.shown([&] { PrevedStareHladiny(holder); });
        EXPECT_NE(shown.find("\nBylo převedeno 1 hladin"), std::string::npos) << shown;
        EXPECT_EQ(d.layerName(id), c.after);
        expectProps(id, c.props);
    }
}

TEST(StdLayersConversion, LayerTableHeldOpenRaisesAndChangesNothing) {
    Drawing d;
    const ObjectId old = d.addLayer("zti-KOTY");
    d.db().setHeaderString("$CLAYER", "zti-KOTY", 8);
    ObjectPtr<db::SymbolTable> held;
    ASSERT_EQ(openObject(held, d.db().layerTableId(), OpenMode::ForRead), Status::Ok);
    CTorStdHladina holder;
    EXPECT_THROW(PrevedStareHladiny(holder), CTorException);
    EXPECT_EQ(d.layerName(old), "zti-KOTY");
    EXPECT_EQ(d.db().headerString("$CLAYER"), "0");
    std::wstring name = L"netisk";
    try {
        NastavStdHladinu(name, false);
        ADD_FAILURE() << "no exception";
    } catch (const CTorException& e) {
        EXPECT_NE(std::string(e.what()).find("Nelze otevřít LayerTable pro zápis"), std::string::npos) << e.what();
    }
    held.close();
    EXPECT_TRUE(d.layer("AB_netisk").isNull());
}

TEST(StdLayersConversion, WhichLayersAreRenamed) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"AB_zt-voda_poz", "XY_ZT-voda_POŽ"},          // a standard name in the wrong case, other prefix
        {"CD_ZT-voda_POŽ", "CD_ZT-voda_POŽ"},          // standard already, whatever the prefix
        {"ZT-voda_POŽ", "ZT-voda_POŽ"},                // standard already, without prefix
        {"zti-ZARIZOVACI PREDMETY", "XY_zařizovací_předměty"},
        {"ut-topna", "XY_UT-topná"},
        {"0", "0"},
        {"moje", "moje"},
        {"ABCD_kóty", "ABCD_kóty"},                    // four characters are no prefix
    };
    Drawing d;
    d.usePrefix(L"XY");
    std::vector<ObjectId> ids;
    for (const Case& c : cases) ids.push_back(c.before == std::string("0") ? d.layer("0") : d.addLayer(c.before));
    CTorStdHladina holder;
    PrevedStareHladiny(holder);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(d.layerName(ids[i]), cases[i].after) << cases[i].before;
    EXPECT_NE(d.transcript().find("\nBylo převedeno 3 hladin"), std::string::npos) << d.transcript();
}

TEST(StdLayersConversion, TakenNameMergesEverywhereAndCounts) {
    Drawing d;
    const ObjectId old = d.addLayer("zti-VODA-POZ");
    const ObjectId target = d.addLayer("AB_ZT-voda_POŽ", false, 1);
    const ObjectId block = d.addBlock("DETAIL");
    const ObjectId inModel = d.addLine("zti-VODA-POZ");
    const ObjectId inBlock = d.addLine("zti-VODA-POZ", block);
    const ObjectId inLayout = d.addLine("zti-VODA-POZ", d.db().paperSpaceId());
    const ObjectId untouched = d.addLine("0");
    CTorStdHladina holder;
    const std::string shown = d.shown([&] { PrevedStareHladiny(holder); });
    EXPECT_EQ(d.entityLayer(inModel), "AB_ZT-voda_POŽ");
    EXPECT_EQ(d.entityLayer(inBlock), "AB_ZT-voda_POŽ");
    EXPECT_EQ(d.entityLayer(inLayout), "AB_ZT-voda_POŽ");
    EXPECT_EQ(d.entityLayer(untouched), "0");
    EXPECT_TRUE(d.layer("zti-VODA-POZ").isNull()) << "the old layer is erased";
    EXPECT_EQ(d.layer("AB_ZT-voda_POŽ"), target);
    EXPECT_EQ(propsOf(target).colour, 1) << "the receiving layer keeps its properties";
    EXPECT_NE(shown.find("\nPřevedeno 3 entit"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nBylo převedeno 1 hladin"), std::string::npos) << shown;
    EXPECT_EQ(holder.slucit.size(), 1u);
    EXPECT_EQ(holder.slucit.front().first, old);
}

TEST(StdLayersConversion, CaseOnlyDifferenceUnderTheSamePrefixIsRenamedNotErased) {
    Drawing d;
    const ObjectId id = d.addLayer("AB_zt-voda_poz");
    const ObjectId line = d.addLine("AB_zt-voda_poz");
    CTorStdHladina holder;
    PrevedStareHladiny(holder);
    EXPECT_EQ(d.layerName(id), "AB_ZT-voda_POŽ");
    EXPECT_EQ(d.entityLayer(line), "AB_ZT-voda_POŽ");
    EXPECT_TRUE(holder.slucit.empty());
}

TEST(StdLayersConversion, CurrentLayerIsCurrentAgainAfterTheRun) {
    struct Case {
        const char* current;
        const char* after;
    };
    for (const Case& c : {Case{"moje", "moje"}, Case{"zti-KOTY", "AB_kóty"}, Case{"zti-NETISK", "AB_netisk"}}) {
        SCOPED_TRACE(c.current);
        Drawing d;
        d.addLayer("moje");
        d.addLayer("zti-KOTY");
        d.addLayer("zti-NETISK");
        d.addLayer("AB_netisk");  // zti-NETISK is merged into it
        d.db().setHeaderString("$CLAYER", c.current, 8);
        CTorStdHladina holder;
        PrevedStareHladiny(holder);
        EXPECT_EQ(d.db().headerString("$CLAYER"), c.after);
        EXPECT_TRUE(d.layer("zti-NETISK").isNull());
    }
}
