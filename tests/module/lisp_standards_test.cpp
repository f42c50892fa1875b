// The AutoLISP functions of the drawing standards, called as a script calls them.
#include <gtest/gtest.h>

#include "cad/db/block.h"
#include "cad/db/factory.h"
#include "cad/db/entities.h"
#include "cad/db/layer.h"
#include "cad/db/styles.h"
#include "module_fixture.h"

namespace {

using toru_test::ModuleHost;
namespace db = cad::db;

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

db::ObjectId appendLine(db::Database& drawing, int colour) {
    auto line = db::createNew<db::Line>("LINE");
    line->setStartPoint({0, 0, 0});
    line->setEndPoint({10, 0, 0});
    line->setColorIndex(colour);
    db::ObjectPtr<db::BlockTableRecord> model;
    EXPECT_EQ(db::openObject(model, drawing.modelSpaceId(), db::OpenMode::ForWrite), db::Status::Ok);
    db::ObjectId id;
    EXPECT_EQ(model->appendEntity(std::move(line), &id), db::Status::Ok);
    return id;
}

TEST(LispStandards, PathFunctionAnswersThroughTheHost) {
    ModuleHost host;
    EXPECT_TRUE(contains(host.execute("(toru_nacti_cestu \"a.lin\" \"LIN\" 4)"), "/common/LIN/a.lin\""))
        << host.transcript();
}

TEST(LispStandards, StandardLayerWithThePrefixInForce) {
    ModuleHost host;
    EXPECT_TRUE(contains(host.execute("(toru_nastav_hladinu \"zt-voda_poz\")"), "\"TU_ZT-voda_POŽ\""))
        << host.transcript();
    db::ObjectPtr<db::LayerTableRecord> layer;
    ASSERT_EQ(db::openObject(layer, host.db().recordId(db::TableKind::Layer, "TU_ZT-voda_POŽ"), db::OpenMode::ForRead),
              db::Status::Ok);
    EXPECT_EQ(layer->color().index, 150);
    EXPECT_EQ(layer->lineweight(), 53);
    EXPECT_EQ(layer->linetype(), "Continuous");
    EXPECT_EQ(layer->description(), "TORU_1_ZT-voda_POŽ");
}

TEST(LispStandards, WrongArgumentsPrintThePrototypeAndGiveNil) {
    struct Case {
        const char* call;
        const char* message;
    };
    const Case cases[] = {
        {"(toru_nastav_hladinu 5)", "!!!Špatný typ nebo počet argumentů, prototyp funkce je (toru_nastav_hladinu string)"},
        {"(toru_nastav_textstyl)", "!!!Špatný typ nebo počet argumentů, prototyp funkce je (toru_nastav_textstyl string)"},
        {"(toru_nastav_mleaderstyl 1.5)",
         "!!!Špatný typ nebo počet argumentů, prototyp funkce je (toru_nastav_mleaderstyl string)"},
        {"(toru_nastav_dimstyl)", "!!!Špatný typ nebo počet argumentů, prototyp funkce je (toru_nastav_dimstyl string)"},
        {"(toru_zmen_hladinu_entity '(1 2))",
         "!!!špatný typ nebo počet argumentů, syntaxe '(toru_zmen_hladinu_entity <string Nazev_hladiny>)'"},
        {"(toru_nastav_textstyl \"NEZNAMY\")", "Styl NEZNAMY nelze vytvořit !!!"},
        {"(toru_nastav_mleaderstyl \"NEZNAMY\")", "MLeader styl NEZNAMY nelze vytvořit !!!"},
        {"(toru_nastav_dimstyl \"NEZNAMY\")", "Dimension Styl NEZNAMY nelze vytvořit !!!"},
        {"(toru_nastav_hladinu \"neznámá\")", "Hladinu TU_neznámá nelze vytvořit !!!"},
        {"(toru_zmen_hladinu_entity \"neznámá\")", "Nepodařilo se vytvořit / najít hladinu TU_neznámá"},
    };
    ModuleHost host;
    for (const Case& c : cases) {
        const std::string shown = host.execute(c.call);
        EXPECT_TRUE(contains(shown, std::string("\n") + c.message)) << c.call << "\n" << shown;
        EXPECT_TRUE(contains(shown, "nil")) << c.call << "\n" << shown;
    }
    EXPECT_TRUE(host.db().recordId(db::TableKind::Layer, "TU_neznámá").isNull());
}

TEST(LispStandards, StylesAreCreatedInTheCatalogueForm) {
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"(toru_nastav_textstyl \"tr_txt_maly\")", "\"TR_TXT_MALY\""},
        {"(toru_nastav_mleaderstyl \"tr_tecka\")", "\"TR_TECKA\""},
        {"(toru_nastav_dimstyl \"Tr_Voda1\")", "\"TR_VODA1\""},
        {"(toru_nastav_textstyl \"TR_TXT_MALY\")", "\"TR_TXT_MALY\""},  // found, not created again
    };
    ModuleHost host;
    for (const Case& c : cases) EXPECT_TRUE(contains(host.execute(c.call), c.result)) << c.call << host.transcript();
    EXPECT_FALSE(host.db().recordId(db::TableKind::TextStyle, "TR_TXT_MALY").isNull());
    EXPECT_FALSE(host.db().recordId(db::TableKind::DimStyle, "TR_VODA1").isNull());
}

TEST(LispStandards, UserLayerTakesTheGivenPropertiesAndStopsAtAMistypedArgument) {
    ModuleHost host;
    EXPECT_TRUE(contains(host.execute("(toru_nastav_uziv_hladinu \"moje\" 3 \"*CONT*\" 25 0)"), "\"TU_moje\""));
    db::ObjectPtr<db::LayerTableRecord> layer;
    ASSERT_EQ(db::openObject(layer, host.db().recordId(db::TableKind::Layer, "TU_moje"), db::OpenMode::ForRead),
              db::Status::Ok);
    EXPECT_EQ(layer->color().index, 3);
    EXPECT_EQ(layer->lineweight(), 25);
    EXPECT_FALSE(layer->isPlottable());
    EXPECT_EQ(layer->description(), "TORU_4_moje");
    layer.close();

    // The lineweight given as a real ends the reading: the defaults hold from there on.
    EXPECT_TRUE(contains(host.execute("(toru_nastav_uziv_hladinu \"druha\" 5 \"*CONT*\" 0.25 0)"), "\"TU_druha\""));
    ASSERT_EQ(db::openObject(layer, host.db().recordId(db::TableKind::Layer, "TU_druha"), db::OpenMode::ForRead),
              db::Status::Ok);
    EXPECT_EQ(layer->lineweight(), db::kLnWtByLwDefault);
    EXPECT_TRUE(layer->isPlottable());
    layer.close();

    EXPECT_TRUE(contains(host.execute("(toru_nastav_uziv_hladinu \"bez_barvy\")"), "nil"));
    EXPECT_TRUE(host.db().recordId(db::TableKind::Layer, "TU_bez_barvy").isNull());
    // A first argument that is no string is a failure shown by the reporter.
    EXPECT_TRUE(contains(host.execute("(toru_nastav_uziv_hladinu 1 2)"), "Program vyvolal výjimku"));
}

TEST(LispStandards, LockedLayerLeftLockedIsALineAndNil) {
    ModuleHost host;
    host.execute("(toru_nastav_hladinu \"kóty\")");
    host.feed({"LOck", "TU_kóty", ""});
    host.execute("-LAYER");
    host.feed({"Ne"});
    const std::string shown = host.execute("(toru_nastav_hladinu \"kóty\")");
    EXPECT_TRUE(contains(shown, "je zamčená, ODEMKNOUT?")) << shown;
    EXPECT_TRUE(contains(shown, "\nHladina je zamčená")) << shown;
    EXPECT_TRUE(contains(shown, "nil")) << shown;
    EXPECT_FALSE(contains(shown, "Program vyvolal výjimku")) << shown;
}

TEST(LispStandards, MovesThePickFirstSetWithoutAskingAndSetsColourByLayer) {
    ModuleHost host;
    const db::ObjectId line = appendLine(host.db(), 1);
    host.session.editor().setPickFirst({line});
    const std::string shown = host.execute("(toru_zmen_hladinu_entity \"kóty\")");
    EXPECT_TRUE(contains(shown, "\nVybráno 1 entit, změněno 1 entit, 0 entit nebylo možné otevřít.")) << shown;
    EXPECT_TRUE(contains(shown, "\"TU_kóty\"")) << shown;
    EXPECT_FALSE(contains(shown, "Vyberte")) << shown;
    EXPECT_TRUE(host.session.editor().pickFirst().empty());
    db::ObjectPtr<db::Entity> entity;
    ASSERT_EQ(db::openObject(entity, line, db::OpenMode::ForRead), db::Status::Ok);
    EXPECT_EQ(entity->layer(), "TU_kóty");
    EXPECT_EQ(entity->color().method, db::Color::Method::ByLayer);  // default toggles: colour BYLAYER
}

TEST(LispStandards, SelectsOneEntityOrReportsNothingSelected) {
    ModuleHost host;
    appendLine(host.db(), 1);
    host.feed({"L"});
    EXPECT_TRUE(contains(host.execute("(toru_zmen_hladinu_entity \"osy\")"), "změněno 1 entit"));
    host.feed({""});
    const std::string shown = host.execute("(toru_zmen_hladinu_entity \"osy\")");
    EXPECT_TRUE(contains(shown, "\nNic nebylo vybráno.....")) << shown;
    EXPECT_TRUE(contains(shown, "nil")) << shown;
}

}  // namespace
