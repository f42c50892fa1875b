// Standard text, multileader and dimension styles: found by name, created from
// their catalogues when missing, annotative; ezdxf checks what the writer makes of them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "_Spolecny/CTorAnno.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorStyly.h"
#include "cad/db/annotation.h"
#include "cad/db/arrows.h"
#include "cad/db/block.h"
#include "cad/db/entity.h"
#include "cad/db/factory.h"
#include "cad/db/styles.h"
#include "cad/dxf/dxf_file.h"
#include "module_fixture.h"

namespace fs = std::filesystem;
using namespace cad;
using db::DimVar;

namespace {

struct StdStyles : testing::Test {
    toru_test::ModuleHost host;
    fs::path folder = toru_test::processTempFolder("std-styles");

    void TearDown() override { fs::remove_all(folder); }

    template <class T>
    db::ObjectPtr<T> open(db::ObjectId id) {
        db::ObjectPtr<T> object;
        EXPECT_EQ(openObject(object, id, db::OpenMode::ForRead), db::Status::Ok);
        return object;
    }
    std::string headerDimblk() {
        editor::Value value;
        EXPECT_EQ(host.session.editor().getVar("DIMBLK", value), editor::InputStatus::Normal);
        return value.text();
    }

    std::string ezdxf(const std::string& script) { return toru_test::checkWithEzdxf(host.db(), folder, script); }
};

// ------------------------------------------------------------ text styles

TEST_F(StdStyles, TextStyleByLowerCaseNameIsCreatedUnderTheCatalogueName) {
    const db::ObjectId id = NastavTextStyl(L"tr_txt_maly");
    ASSERT_FALSE(id.isNull());
    auto style = open<db::TextStyleTableRecord>(id);
    EXPECT_EQ(style->name(), "TR_TXT_MALY");
    EXPECT_EQ(style->fileName(), "ArialN.ttf");
    const db::FontDescriptor font = style->font();
    EXPECT_EQ(font.typeface, "Arial Narrow");
    EXPECT_FALSE(font.bold);
    EXPECT_FALSE(font.italic);
    EXPECT_EQ(font.charset, 1);
    EXPECT_FALSE(style->isShapeFile());
    EXPECT_DOUBLE_EQ(style->textSize(), 0.0);
    EXPECT_DOUBLE_EQ(style->xScale(), 1.0);
    EXPECT_DOUBLE_EQ(style->priorSize(), 2.0);
    EXPECT_DOUBLE_EQ(style->obliquingAngle(), 0.0);
    EXPECT_TRUE(db::isAnnotative(*style));
    style.close();
    // Found, not created again.
    EXPECT_EQ(NastavTextStyl(L"TR_TXT_MALY"), id);
}

TEST_F(StdStyles, NameInNeitherDrawingNorCatalogueGivesTheNullId) {
    EXPECT_TRUE(NastavTextStyl(L"TR_NEZNAMY").isNull());
    EXPECT_TRUE(NastavMLStyl(L"TR_NEZNAMY").isNull());
    EXPECT_TRUE(NastavKotStyl(L"TR_NEZNAMY").isNull());
    EXPECT_TRUE(NastavTextStyl(L"").isNull());
    EXPECT_TRUE(host.db().recordId(db::TableKind::TextStyle, "TR_NEZNAMY").isNull());
}

TEST_F(StdStyles, ExistingStylesKeepTheirSettings) {
    db::ObjectId arrow;
    ASSERT_EQ(db::addMLeaderStyle(host.db(), "TR_SIPKA", &arrow), db::Status::Ok);
    {
        db::ObjectPtr<db::MLeaderStyle> style;
        ASSERT_EQ(openObject(style, arrow, db::OpenMode::ForWrite), db::Status::Ok);
        ASSERT_EQ(style->setTextHeight(7.0), db::Status::Ok);
    }
    db::ObjectId dim;
    {
        auto record = db::createNew<db::DimStyleTableRecord>("DIMSTYLE");
        record->setName("TR_VODA1");
        record->setDimReal(DimVar::DIMLFAC, 2.0);
        db::ObjectPtr<db::SymbolTable> table;
        ASSERT_EQ(openObject(table, host.db().dimStyleTableId(), db::OpenMode::ForWrite), db::Status::Ok);
        ASSERT_EQ(table->add(std::move(record), &dim), db::Status::Ok);
    }
    EXPECT_EQ(NastavMLStyl(L"tr_sipka"), arrow);
    EXPECT_DOUBLE_EQ(open<db::MLeaderStyle>(arrow)->textHeight(), 7.0);
    EXPECT_FALSE(db::isAnnotative(*open<db::MLeaderStyle>(arrow)));
    EXPECT_EQ(NastavKotStyl(L"TR_VODA1"), dim);
    EXPECT_DOUBLE_EQ(open<db::DimStyleTableRecord>(dim)->dimReal(DimVar::DIMLFAC), 2.0);
}

// ----------------------------------------------------- multileader styles

TEST_F(StdStyles, MultileaderStylesFromTheCatalogue) {
    struct Case {
        std::wstring name;
        std::string textStyle;
        double textHeight, arrowSize, landingGap;
        bool dot;
    };
    const Case cases[] = {
        {L"TR_SIPKA", "TR_TXT_MALY", 2.0, 1.5, 1.0, false},
        {L"TR_POZICE", "TR_TXT_VELKY", 3.5, 1.5, 1.75, false},
        {L"TR_TECKA", "TR_TXT_MALY", 2.0, 0.6, 1.0, true},
        {L"TR_VYTYCENI", "TR_TXT_MALY", 2.0, 0.6, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        const db::ObjectId id = NastavMLStyl(c.name);
        ASSERT_FALSE(id.isNull());
        auto style = open<db::MLeaderStyle>(id);
        EXPECT_EQ(style->name(), std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(style->textStyleId(), host.db().recordId(db::TableKind::TextStyle, c.textStyle));
        EXPECT_DOUBLE_EQ(style->textHeight(), c.textHeight);
        EXPECT_DOUBLE_EQ(style->arrowSize(), c.arrowSize);
        EXPECT_DOUBLE_EQ(style->landingGap(), c.landingGap);
        EXPECT_EQ(style->leaderLineType(), db::LeaderLineType::Straight);
        EXPECT_EQ(style->contentType(), db::MLeaderContentType::MText);
        EXPECT_EQ(style->textAttachmentType(db::LeaderDirection::Left), db::TextAttachment::MiddleOfText);
        EXPECT_EQ(style->textAttachmentType(db::LeaderDirection::Right), db::TextAttachment::MiddleOfText);
        EXPECT_DOUBLE_EQ(style->doglegLength(), 1.0);
        EXPECT_TRUE(style->enableDogleg());
        EXPECT_FALSE(style->textAlignAlwaysLeft());
        EXPECT_DOUBLE_EQ(style->alignSpace(), 4.0);
        EXPECT_EQ(style->arrowSymbolId(), c.dot ? host.db().recordId(db::TableKind::Block, "_DOT") : db::ObjectId());
        EXPECT_TRUE(db::isAnnotative(*style));
    }
}

TEST_F(StdStyles, DotStyleDefinesTheDotBlockThroughDimblk) {
    ASSERT_TRUE(host.db().recordId(db::TableKind::Block, "_DOT").isNull());
    ASSERT_EQ(headerDimblk(), "");
    const db::ObjectId id = NastavMLStyl(L"TR_TECKA");
    const db::ObjectId dot = host.db().recordId(db::TableKind::Block, "_DOT");
    ASSERT_FALSE(dot.isNull());
    EXPECT_FALSE(open<db::BlockTableRecord>(dot)->entityIds().empty());
    EXPECT_EQ(headerDimblk(), "_DOT");
    EXPECT_EQ(open<db::MLeaderStyle>(id)->arrowSymbolId(), dot);
    EXPECT_EQ(ezdxf("s = doc.mleader_styles.get('TR_TECKA')\n"
                    "assert doc.entitydb[s.dxf.arrow_head_handle].dxf.name == '_DOT'\n"
                    "assert s.dxf.is_annotative == 1 and s.dxf.char_height == 2.0 and s.dxf.landing_gap_size == 1.0\n"
                                        "assert doc.header['$DIMBLK'] == '_DOT', doc.header['$DIMBLK']\n"
                    "assert doc.entitydb[s.dxf.text_style_handle].dxf.name == 'TR_TXT_MALY'\n"),
              "");
}

TEST_F(StdStyles, DotBlockTheDrawingHasIsUsedAndDimblkStays) {
    const db::ObjectId dot = db::ensureArrowBlock(host.db(), "_DOT");
    ASSERT_FALSE(dot.isNull());
    const db::ObjectId id = NastavMLStyl(L"TR_VYTYCENI");
    EXPECT_EQ(open<db::MLeaderStyle>(id)->arrowSymbolId(), dot);
    EXPECT_EQ(headerDimblk(), "");
}

// ------------------------------------------------------- dimension styles

TEST_F(StdStyles, DimensionStylesFromTheCatalogue) {
    struct Case {
        std::wstring name;
        int fit, move, just, zeros, decimals;
        double factor, rounding;
        bool extOff, line1Off, line2Off, userText;
    };
    const Case cases[] = {
        {L"TR_VNEJSI", 2, 2, 0, 8, 0, 1.0, 5.0, false, false, false, false},
        {L"TR_VNEJSI_M", 2, 2, 0, 0, 2, 1.0, 0.0, false, false, false, false},
        {L"TR_VNITRNI", 2, 2, 0, 8, 0, 1.0, 5.0, true, false, false, false},
        {L"TR_VNITRNI_M", 2, 2, 0, 0, 2, 1.0, 0.0, true, false, false, false},
        {L"TR_VODA1", 2, 0, 1, 0, 3, 0.001, 0.0, true, false, true, false},
        {L"TR_VODA2", 2, 0, 2, 0, 3, 0.001, 0.0, true, false, false, false},
        {L"TR_KANREZ", 3, 0, 0, 0, 3, 0.001, 0.0, true, true, true, true},
        {L"TR_KANSTAN", 3, 0, 0, 0, 3, 0.001, 0.0, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        const db::ObjectId id = NastavKotStyl(c.name);
        ASSERT_FALSE(id.isNull());
        auto style = open<db::DimStyleTableRecord>(id);
        EXPECT_EQ(style->name(), std::string(c.name.begin(), c.name.end()));
        // The record's values.
        EXPECT_EQ(style->dimInt(DimVar::DIMATFIT), c.fit);
        EXPECT_EQ(style->dimInt(DimVar::DIMTMOVE), c.move);
        EXPECT_EQ(style->dimInt(DimVar::DIMJUST), c.just);
        EXPECT_EQ(style->dimInt(DimVar::DIMZIN), c.zeros);
        EXPECT_EQ(style->dimInt(DimVar::DIMDEC), c.decimals);
        EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMLFAC), c.factor);
        EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMRND), c.rounding);
        EXPECT_EQ(style->dimInt(DimVar::DIMSE1), c.extOff ? 1 : 0);
        EXPECT_EQ(style->dimInt(DimVar::DIMSE2), c.extOff ? 1 : 0);
        EXPECT_EQ(style->dimInt(DimVar::DIMSD1), c.line1Off ? 1 : 0);
        EXPECT_EQ(style->dimInt(DimVar::DIMSD2), c.line2Off ? 1 : 0);
        EXPECT_EQ(style->dimInt(DimVar::DIMUPT), c.userText ? 1 : 0);
        EXPECT_EQ(style->dimInt(DimVar::DIMTAD), 1);
        EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMTVP), 0.5);
        EXPECT_EQ(style->dimString(DimVar::DIMPOST), "");
        EXPECT_EQ(style->dimString(DimVar::DIMTXSTY), "TR_TXT_MALY");
        EXPECT_EQ(style->dimString(DimVar::DIMBLK), "_OBLIQUE");
        // Fixed for all of them.
        EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMASZ), 2.5);
        EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMDLE), 1.25);
        EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMEXO), 2.5);
        EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMEXE), 1.25);
        EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMGAP), 0.63);
        EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMTXT), 2.0);
        EXPECT_EQ(style->dimInt(DimVar::DIMDSEP), '.');
        EXPECT_EQ(style->dimInt(DimVar::DIMLUNIT), 2);
        EXPECT_EQ(style->dimInt(DimVar::DIMTOFL), 1);
        for (const DimVar off : {DimVar::DIMCLRT, DimVar::DIMCLRD, DimVar::DIMCLRE, DimVar::DIMFXLON, DimVar::DIMSAH,
                                 DimVar::DIMSOXD, DimVar::DIMTIH, DimVar::DIMTOH}) {
            EXPECT_TRUE(style->holdsDimValue(off)) << db::dimVariable(off).name;
            EXPECT_EQ(style->dimInt(off), 0) << db::dimVariable(off).name;
        }
        EXPECT_TRUE(db::isAnnotative(*style));
    }
}

TEST_F(StdStyles, WaterAndOuterStylesAsEzdxfReadsThem) {
    ASSERT_FALSE(NastavKotStyl(L"TR_VODA1").isNull());
    ASSERT_FALSE(NastavKotStyl(L"TR_VNEJSI").isNull());
    ASSERT_FALSE(NastavTextStyl(L"TR_TXT_VELKY").isNull());
    EXPECT_EQ(ezdxf("def annotative(e):\n"
                    "    x = e.get_xdata('AcadAnnotative') if e.has_xdata('AcadAnnotative') else []\n"
                    "    return [t.value for t in x if t.code == 1070][-1:] == [1]\n"
                    "v = doc.dimstyles.get('TR_VODA1')\n"
                    "assert v.dxf.dimlfac == 0.001 and v.dxf.dimdec == 3 and v.dxf.dimsd2 == 1 and v.dxf.dimsd1 == 0\n"
                    "assert v.dxf.dimjust == 1 and v.dxf.dimse1 == 1 and v.dxf.dimse2 == 1\n"
                    "assert v.dxf.dimblk == '_OBLIQUE', v.dxf.dimblk\n"
                    "assert v.dxf.dimtxsty == 'TR_TXT_MALY', v.dxf.dimtxsty\n"
                    "assert annotative(v)\n"
                    "o = doc.dimstyles.get('TR_VNEJSI')\n"
                    "assert o.dxf.dimrnd == 5.0 and o.dxf.dimzin == 8 and o.dxf.dimtad == 1 and o.dxf.dimtvp == 0.5\n"
                    "assert o.dxf.dimgap == 0.63 and o.dxf.dimasz == 2.5 and o.dxf.dimtofl == 1\n"
                    "t = doc.styles.get('TR_TXT_VELKY')\n"
                    "assert t.dxf.font == 'ArialN.ttf' and t.dxf.height == 0 and t.dxf.width == 1\n"
                    "assert t.get_extended_font_data() == ('Arial Narrow', False, False), t.get_extended_font_data()\n"
                    "assert annotative(t)\n"
                    "assert doc.blocks.get('_OBLIQUE') is not None\n"),
              "");
}

// The setters on a style the drawing has already (the old-name conversion's use).
TEST_F(StdStyles, SettersApplyARecordToAnExistingStyle) {
    db::ObjectId id;
    {
        auto record = db::createNew<db::DimStyleTableRecord>("DIMSTYLE");
        record->setName("P_VODA2");
        db::ObjectPtr<db::SymbolTable> table;
        ASSERT_EQ(openObject(table, host.db().dimStyleTableId(), db::OpenMode::ForWrite), db::Status::Ok);
        ASSERT_EQ(table->add(std::move(record), &id), db::Status::Ok);
    }
    db::ObjectPtr<db::DimStyleTableRecord> style;
    ASSERT_EQ(openObject(style, id, db::OpenMode::ForWrite), db::Status::Ok);
    EXPECT_EQ(NastavVlastnostiKotStylu(KatalogKotStylu().at(L"TR_VODA1"), *style), 0);
    EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMLFAC), 0.001);
    EXPECT_EQ(style->dimString(DimVar::DIMBLK), "_OBLIQUE");
    EXPECT_EQ(style->dimString(DimVar::DIMTXSTY), "TR_TXT_MALY");
}

// ------------------------------------------------------------- annotative

TEST_F(StdStyles, AnnotativeFlagNeedsAWritableObjectThatCanCarryIt) {
    const auto textOf = [](auto&& call) {
        try {
            call();
        } catch (const CTorException& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(textOf([] { NastavAnotativni(nullptr); }).rfind("Objekt je null", 0), 0u);
    const db::ObjectId id = NastavTextStyl(L"TR_TXT_MALY");
    {
        auto style = open<db::TextStyleTableRecord>(id);
        EXPECT_EQ(textOf([&] { NastavAnotativni(style.get()); }).rfind("Objekt není otevřen pro zápis!!", 0), 0u);
    }
    db::ObjectPtr<db::DbObject> layer;
    ASSERT_EQ(openObject(layer, host.db().recordId(db::TableKind::Layer, "0"), db::OpenMode::ForWrite), db::Status::Ok);
    EXPECT_EQ(textOf([&] { NastavAnotativni(layer.get()); }).rfind("Nepodařilo se otevřít AcDbAnnotativeObjectPE", 0),
              0u);
    layer.close();
    db::ObjectPtr<db::DbObject> style;
    ASSERT_EQ(openObject(style, id, db::OpenMode::ForWrite), db::Status::Ok);
    EXPECT_TRUE(NastavAnotativni(style.get()));  // already annotative: success
}

// ------------------------------------------------------------ failures

TEST_F(StdStyles, ARecordThatCannotBeAppliedLeavesNoStyle) {
    const auto textOf = [](auto&& call) {
        try {
            call();
        } catch (const CTorException& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    CTorStdTextStyl text = KatalogTextStylu().at(L"TR_TXT_MALY");
    text.nazev = L"TR_SPATNY";
    text.sirka = 0.0;  // no width factor
    EXPECT_EQ(textOf([&] { VytvorTextStyl(text); }).rfind("Přiřazení hodnot do TextStyleRecord neproběhlo v pořádku", 0),
              0u);
    EXPECT_TRUE(host.db().recordId(db::TableKind::TextStyle, "TR_SPATNY").isNull());

    CTorStdMLStyl leader = KatalogMLStylu().at(L"TR_SIPKA");
    leader.nazev = L"TR_SPATNY";
    leader.vyskaTextu = 0.0;  // no text height
    EXPECT_EQ(textOf([&] { VytvorMLStyl(leader); }).rfind("Nepodařilo se nastavit některou z hodnot pro AcDbMLeaderStyle", 0),
              0u);
    EXPECT_TRUE(db::mleaderStyleId(host.db(), "TR_SPATNY").isNull());

    CTorStdKotStyl dim = KatalogKotStylu().at(L"TR_VODA1");
    dim.nazev = L"TR_SPATNY";
    dim.sipka = L"NENI_TAKOVA_SIPKA";  // neither a standard arrow nor a block of the drawing
    EXPECT_EQ(textOf([&] { VytvorKotStyl(dim); }).rfind("Přiřazení hodnot do DimStyleRecord neproběhlo v pořádku", 0), 0u);
    EXPECT_TRUE(host.db().recordId(db::TableKind::DimStyle, "TR_SPATNY").isNull());

    // A name the table has already.
    const db::ObjectId existing = NastavKotStyl(L"TR_VODA2");
    EXPECT_EQ(textOf([&] { VytvorKotStyl(KatalogKotStylu().at(L"TR_VODA2")); }).rfind("Nelze přidat DimStyleRecord do databáze", 0),
              0u);
    EXPECT_EQ(host.db().recordId(db::TableKind::DimStyle, "TR_VODA2"), existing);
}

}  // namespace
