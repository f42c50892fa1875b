// The module's frame against a real host session fed by a script console.
#include <gtest/gtest.h>

#include <sstream>

#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorCmd.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorXRecord.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "cad/editor/session.h"
#include "cad/registry/typed_values.h"

using namespace cad;

namespace {

// A host session with one new current drawing; lines answer what it asks.
struct Host {
    std::ostringstream out;
    editor::ScriptConsole console{out};
    editor::Session session{console};
    editor::Document& document = session.newDocument();
    Host() { session.makeCurrent(document); }
    db::Database& db() { return document.database(); }
};

db::ObjectId appendLine(db::Database& db, db::ObjectId block, std::string_view layer = "0") {
    auto line = db::createNew<db::Entity>("LINE");
    line->setLayer(layer);
    db::ObjectPtr<db::BlockTableRecord> record;
    EXPECT_EQ(openObject(record, block, db::OpenMode::ForWrite), db::Status::Ok);
    db::ObjectId id;
    EXPECT_EQ(record->appendEntity(std::move(line), &id), db::Status::Ok);
    return id;
}

// Counts the entities it is given and changes none.
struct Pocitadlo : CTorCmd::ProjdiDwgFce {
    using ProjdiDwgFce::ProjdiDwgFce;
    int Proved(db::ObjectId id) override {
        db::Entity* entity = nullptr;
        return Transakce()->getObject(entity, id, db::OpenMode::ForWrite) == db::Status::Ok ? 1 : -1;
    }
};

}  // namespace

TEST(CTorException, TextNamesMessageCodeLineAndModule) {
    EXPECT_STREQ(CTorException(L"Transkace není zahájena", 50, "CTorCmd").what(),
                 "Transkace není zahájena, Line 50,\nCTorCmd");
    EXPECT_STREQ(CTorException(L"Nelze", 95, 7, "CTorDwg").what(), "Nelze - 95, Line 7,\nCTorDwg");
}

TEST(QuestionBox, AllButtonWithTickedBoxGives194) {
    Host host;
    host.console.addLine("Ano všem [x]");
    EXPECT_EQ(DotazTorMsgBox(L"Otázka", L"", kTlAno | kTlNe | kTlAnoVsem, true), 194);
    host.console.addLine("ne");
    EXPECT_EQ(DotazTorMsgBox(L"Otázka", L"", kTlAno | kTlNe, false), kTlNe);
    host.console.addLine("Ne všem");
    EXPECT_EQ(DotazTorMsgBox(L"Otázka", L"", kTlAno | kTlNe | kTlNeVsem, true), kOdpovedNeVsem);
    // Escape answers "Zrušit" where it is offered, otherwise "Ne".
    host.console.addLine("^C");
    EXPECT_EQ(DotazTorMsgBox(L"Otázka", L"", kTlAno | kTlZrusit | kTlAnoVsem, false), kTlZrusit);
    host.console.addLine("^C");
    EXPECT_EQ(DotazTorMsgBox(L"Otázka", L"", kTlAno | kTlNe, false), kTlNe);
}

TEST(DrawingStore, TypedValuesAndTheirMismatch) {
    Host host;
    CTorXRecord store(host.db());
    long number = 0;
    EXPECT_FALSE(store.CtiInt(L"DlgKacena", L"DESMIST", number));
    ASSERT_TRUE(store.ZapisInt(L"DlgKacena", L"DESMIST", 2));
    ASSERT_TRUE(store.ZapisInt(L"DlgKacena", L"DESMIST", 3));
    EXPECT_TRUE(store.CtiInt(L"DlgKacena", L"DESMIST", number));
    EXPECT_EQ(number, 3);
    ASSERT_TRUE(store.ZapisString(L"DlgKacena", L"POPISPOD", L"Úroveň"));
    std::wstring text;
    EXPECT_TRUE(store.CtiString(L"", L"DlgKacena_POPISPOD", text));
    EXPECT_EQ(text, L"Úroveň");
    EXPECT_THROW(store.CtiInt(L"DlgKacena", L"POPISPOD", number), CTorException);

    EXPECT_TRUE(store.OdstranNastaveniZDwg());
    EXPECT_TRUE(host.db().namedObject("TORUTILS").isNull());
    EXPECT_FALSE(store.CtiString(L"DlgKacena", L"POPISPOD", text));
    EXPECT_TRUE(store.OdstranNastaveniZDwg());  // nothing to remove: no message, success
    EXPECT_EQ(host.out.str().find("výjimku"), std::string::npos);
}

TEST(SettingsObject, ReadsTogglesAndAllowsOneInstance) {
    Host host;
    registry::writeToggles(host.session.registry(), registry::Hive::User,
                           "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni", "Glob_prepinace", 0x0158);
    {
        CTorBaseNastav settings;
        EXPECT_EQ(settings.Prepinace(), 344);
        EXPECT_FALSE(settings.Nastaveno());
        EXPECT_EQ(settings.Predpony().globalni, L"TU");
        EXPECT_THROW(CTorBaseNastav(), CTorException);
        settings.NastavPrepinace(345);
        settings.NastavNastaveno(true);
    }
    const auto stored = registry::readToggles(host.session.registry(), registry::Hive::User,
                                              "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni", "Glob_prepinace");
    EXPECT_EQ(stored, 345);
    CTorBaseNastav again;
    EXPECT_TRUE(again.Nastaveno());
}

TEST(SettingsObject, AnswerMemoryKeepsTheFirstAnswer) {
    Host host;
    CTorBaseNastav settings;
    EXPECT_FALSE(settings.Odpoved(3));
    settings.ZapamatujOdpoved(3, kOdpovedAnoVsem);
    settings.ZapamatujOdpoved(3, kOdpovedNeVsem);
    EXPECT_EQ(settings.Odpoved(3), kOdpovedAnoVsem);
    settings.ZapomenOdpoved(3);
    EXPECT_FALSE(settings.Odpoved(3));
}

TEST(SettingsObject, CopiesOfOneDrawingKeepTheirOwnPrefix) {
    Host host;
    CTorBaseNastav settings;
    editor::Document& copy = host.session.newDocument();
    copy.database().setHeaderVariable("$FINGERPRINTGUID", *host.db().headerVariable("$FINGERPRINTGUID"));
    CTorXRecord(host.db()).ZapisString(L"VORKASTEL", L"PREDPONA", L"AB");
    CTorXRecord(copy.database()).ZapisString(L"VORKASTEL", L"PREDPONA", L"CD");
    EXPECT_EQ(settings.PredponaVykresu(), L"AB");
    host.session.makeCurrent(copy);
    settings.ZapomenVykres();  // what the module does when another drawing becomes current
    EXPECT_EQ(settings.PredponaVykresu(), L"CD");
}

TEST(DrawingWalk, EmptyDrawingPrintsThreeZeros) {
    Host host;
    Pocitadlo counter(host.db());
    EXPECT_EQ(CTorCmd::ProjdiVykres(counter, CTorCmd::kCelyVykres), 0);
    EXPECT_NE(host.out.str().find("Změněno 0 entit, nešlo změnit 0 entit (celkem otevřeno 0 entit)"), std::string::npos);
}

TEST(DrawingWalk, LockedEntitiesCountAsFailedAndBlocksAreVisitedPerPass) {
    Host host;
    db::Database& db = host.db();
    {
        db::ObjectPtr<db::SymbolTable> layers;
        ASSERT_EQ(openObject(layers, db.layerTableId(), db::OpenMode::ForWrite), db::Status::Ok);
        auto locked = db::SymbolTableRecord::create(db::TableKind::Layer);
        locked->setName("Zamceno");
        static_cast<db::LayerTableRecord&>(*locked).setIsLocked(true);
        layers->add(std::move(locked));
        db::ObjectPtr<db::SymbolTable> blocks;
        ASSERT_EQ(openObject(blocks, db.blockTableId(), db::OpenMode::ForWrite), db::Status::Ok);
        auto block = db::SymbolTableRecord::create(db::TableKind::Block);
        block->setName("BLOK");
        blocks->add(std::move(block));
    }
    appendLine(db, db.modelSpaceId());
    appendLine(db, db.modelSpaceId(), "Zamceno");
    appendLine(db, db.recordId(db::TableKind::Block, "BLOK"));

    Pocitadlo counter(db);
    EXPECT_EQ(CTorCmd::ProjdiVykres(counter, CTorCmd::kCelyVykres, true, 2), 4);
    EXPECT_NE(host.out.str().find("Změněno 4 entit, nešlo změnit 2 entit (celkem otevřeno 6 entit)"), std::string::npos);
    EXPECT_EQ(db.transactionManager().numActiveTransactions(), 0);
}
