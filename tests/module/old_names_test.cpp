// Conversion of the older tools' style and linetype names: the conversion file,
// renaming old styles to the standard ones or merging them into standard styles
// the drawing has, old linetypes, and the refresh of standard linetypes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorPrevod.h"
#include "cad/db/block.h"
#include "cad/db/entity.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "cad/db/linetype.h"
#include "cad/db/styles.h"
#include "module_fixture.h"

namespace fs = std::filesystem;
using namespace cad::db;
using cad::dxf::Tag;
using cad::dxf::Tags;

namespace {

struct OldNames : testing::Test {
    toru_test::ModuleHost host;
    Database& db = host.db();

    ObjectId record(TableKind kind, std::string_view name) {
        ObjectPtr<SymbolTable> table;
        EXPECT_EQ(openObject(table, db.tableId(kind), OpenMode::ForWrite), Status::Ok);
        auto added = SymbolTableRecord::create(kind);
        added->setName(name);
        ObjectId id;
        EXPECT_EQ(table->add(std::move(added), &id), Status::Ok) << name;
        return id;
    }
    ObjectId entity(std::unique_ptr<Entity> added) {
        ObjectPtr<BlockTableRecord> model;
        EXPECT_EQ(openObject(model, db.modelSpaceId(), OpenMode::ForWrite), Status::Ok);
        ObjectId id;
        EXPECT_EQ(model->appendEntity(std::move(added), &id), Status::Ok);
        return id;
    }
    ObjectId entity(std::string_view type, Tags tags) {
        auto added = createNew<Entity>(type);
        *added->mutableTags() = std::move(tags);
        return entity(std::move(added));
    }
    ObjectId text(std::string_view style) {
        return entity("TEXT", {Tag(100, "AcDbEntity"), Tag(8, "0"), Tag(100, "AcDbText"), Tag(10, 0.0), Tag(20, 0.0),
                               Tag(30, 0.0), Tag(40, 2.5), Tag(1, "x"), Tag(7, std::string(style))});
    }
    std::string field(ObjectId id, Field f) { return db.objectAt(id)->getString(f); }
    ObjectId idField(ObjectId id, Field f) { return db.objectAt(id)->getId(f); }
    std::string name(ObjectId id) { return dynamic_cast<const SymbolTableRecord*>(db.objectAt(id))->name(); }
    ObjectId find(TableKind kind, std::string_view name) { return db.recordId(kind, name); }
};

fs::path writeConversionFile(std::string_view bytes) {
    const fs::path path = toru_test::processTempFolder("prevod") / "TR_prevodLT.tru";
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST_F(OldNames, ConversionFileFieldsLaterLinesAndFirstNewNameWins) {
    // "TEČKOVANÁ" in Windows-1250; a later "SV" line replaces the earlier one;
    // B stands under SV and ZZ: the first new name in code-unit order wins.
    const fs::path file = writeConversionFile(
        "KAN-PODL; KANAL ;;KAN_OLD\r\n"
        "  \r\n"
        "SV\r\n"
        "SV; A\r\n"
        "ZZ; B\r\n"
        "SV; B ; C;\r\n"
        "TE\xC8KOVAN\xC1;\tBODY\r\n"
        "; a comment of one field\r\n");
    std::map<std::wstring, std::vector<std::wstring>> prevod;
    NactiPrevodLT(prevod, file.wstring());
    const std::map<std::wstring, std::vector<std::wstring>> expected = {
        {L"KAN-PODL", {L"KANAL", L"KAN_OLD"}}, {L"SV", {L"B", L"C"}}, {L"ZZ", {L"B"}}, {L"TEČKOVANÁ", {L"BODY"}}};
    EXPECT_EQ(prevod, expected);
    const std::map<std::wstring, std::wstring> old = {
        {L"KANAL", L"KAN-PODL"}, {L"KAN_OLD", L"KAN-PODL"}, {L"B", L"SV"}, {L"C", L"SV"}, {L"BODY", L"TEČKOVANÁ"}};
    EXPECT_EQ(StareTypyCar(prevod), old);
    fs::remove_all(file.parent_path());
}

TEST_F(OldNames, AMissingConversionFileIsReportedAndStopsTheCommand) {
    const fs::path empty = toru_test::processTempFolder("no-install");
    fs::create_directories(empty);
    cad::registry::writeString(host.session.registry(), cad::registry::Hive::Machine,
                               "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\", "InstallPath", empty.string() + "/");
    const ObjectId old = record(TableKind::TextStyle, "TEXT-MH");
    const std::string out = host.execute("preved");
    EXPECT_NE(out.find("Nepodařilo se otevřít soubor <" + empty.string() + "/TR_prevodLT.tru> pro čtení"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Nelze otevřít soubor s definicí převodní tabulky, opravte instalaci"), std::string::npos) << out;
    EXPECT_EQ(name(old), "TEXT-MH");  // styles come after the file
    fs::remove_all(empty);
}

TEST_F(OldNames, AnOldTextStyleTakesTheStandardNameAndProperties) {
    const ObjectId old = record(TableKind::TextStyle, "TEXT-MH");
    {
        ObjectPtr<TextStyleTableRecord> open;
        ASSERT_EQ(openObject(open, old, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(open->setFileName("romans.shx"), Status::Ok);
        ASSERT_EQ(open->setXScale(0.8), Status::Ok);
    }
    const ObjectId t = text("TEXT-MH");
    const std::string out = host.execute("preved");
    EXPECT_EQ(find(TableKind::TextStyle, "TR_TXT_MALY"), old);
    EXPECT_EQ(name(old), "TR_TXT_MALY");
    EXPECT_EQ(field(t, {"AcDbText", 7}), "TR_TXT_MALY");
    const auto* style = dynamic_cast<const TextStyleTableRecord*>(db.objectAt(old));
    const CTorStdTextStyl& standard = KatalogTextStylu().at(L"TR_TXT_MALY");
    EXPECT_EQ(style->fileName(), WideNaUtf8(standard.soubor));
    EXPECT_DOUBLE_EQ(style->xScale(), standard.sirka);
    EXPECT_NE(out.find("Nalezeno: 1 a přejmenováno 1 starých textových stylů. 0 bude sloučeno"), std::string::npos)
        << out;
}

TEST_F(OldNames, AnOldTextStyleIsMergedEverywhereIntoTheStandardOneAndErased) {
    const ObjectId old = record(TableKind::TextStyle, "TEXT-020");
    const ObjectId standard = record(TableKind::TextStyle, "TR_TXT_MALY");
    db.setHeaderString("$TEXTSTYLE", "TEXT-020", 7);
    const ObjectId t = text("TEXT-020");
    const ObjectId m = entity("MTEXT", {Tag(100, "AcDbEntity"), Tag(8, "0"), Tag(100, "AcDbMText"), Tag(10, 0.0),
                                        Tag(20, 0.0), Tag(30, 0.0), Tag(40, 2.5), Tag(1, "y"), Tag(7, "TEXT-020")});
    const ObjectId dimStyle = record(TableKind::DimStyle, "VLASTNI");
    {
        ObjectPtr<DimStyleTableRecord> open;
        ASSERT_EQ(openObject(open, dimStyle, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(open->setDimId(DimVar::DIMTXSTY, old), Status::Ok);
    }
    ObjectId mlStyle;
    ASSERT_EQ(addMLeaderStyle(db, "VLASTNI", &mlStyle), Status::Ok);
    {
        ObjectPtr<MLeaderStyle> open;
        ASSERT_EQ(openObject(open, mlStyle, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(open->setTextStyleId(old), Status::Ok);
    }
    auto leader = createNew<Entity>("MULTILEADER");
    ASSERT_EQ(leader->setId({"AcDbMLeader", 343}, old), Status::Ok);
    const ObjectId ml = entity(std::move(leader));

    const std::string out = host.execute("preved");
    EXPECT_TRUE(old.isErased());
    EXPECT_EQ(field(t, {"AcDbText", 7}), "TR_TXT_MALY");
    EXPECT_EQ(field(m, {"AcDbMText", 7}), "TR_TXT_MALY");
    EXPECT_EQ(idField(ml, {"AcDbMLeader", 343}), standard);
    EXPECT_EQ(dynamic_cast<const DimStyleTableRecord*>(db.objectAt(dimStyle))->dimId(DimVar::DIMTXSTY), standard);
    EXPECT_EQ(dynamic_cast<const MLeaderStyle*>(db.objectAt(mlStyle))->textStyleId(), standard);
    EXPECT_EQ(db.headerString("$TEXTSTYLE"), "TR_TXT_MALY");
    EXPECT_NE(out.find("Nalezeno: 1 a přejmenováno 0 starých textových stylů. 1 bude sloučeno"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Bylo převedeno 1 textových stylů v kótovacích stylech"), std::string::npos) << out;
    EXPECT_NE(out.find("Bylo převedeno 1 textových stylů v M-Leader stylech"), std::string::npos) << out;
    EXPECT_EQ(out.find("Nepodařilo se smazat"), std::string::npos) << out;
}

TEST(OldNamesOfStyles, TwoOldNamesOfOneStandardStyle) {
    const struct {
        TableKind kind;
        std::vector<const char*> old;  // in the drawing, in key order
        const char* standard;
    } cases[] = {
        // The first in key order takes the name; the later one merges into it in the same run.
        {TableKind::TextStyle, {"TEXT-MH", "TEXT-MH-P"}, "TR_TXT_MALY"},
        // "P_VODA1" is "TR_VODA2", not "TR_VODA1".
        {TableKind::DimStyle, {"P_VODA1"}, "TR_VODA2"},
        {TableKind::DimStyle, {"KANALIZACE", "KANALIZACE+"}, "TR_KANREZ"},
    };
    for (const auto& c : cases) {
        toru_test::ModuleHost fresh;
        Database& d = fresh.db();
        std::vector<ObjectId> ids;
        for (const char* old : c.old) {
            ObjectPtr<SymbolTable> table;
            ASSERT_EQ(openObject(table, d.tableId(c.kind), OpenMode::ForWrite), Status::Ok);
            auto added = SymbolTableRecord::create(c.kind);
            added->setName(old);
            ids.emplace_back();
            ASSERT_EQ(table->add(std::move(added), &ids.back()), Status::Ok);
        }
        fresh.execute("preved");
        EXPECT_EQ(d.recordId(c.kind, c.standard), ids.front()) << c.standard;
        for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_TRUE(ids[i].isErased()) << c.old[i];
    }
}

TEST_F(OldNames, OldLinetypesTakeTheStandardNameOrMergeAndStandardOnesAreRefreshed) {
    PrevodniTabulky tabulky;
    tabulky.stdTypyCar = {{L"SV", L"SV"}, {L"KAN-PODL", L"KAN-PODL"}, {L"TUV", L"TUV"}};
    std::map<std::wstring, std::vector<std::wstring>> prevod = {{L"KAN-PODL", {L"KANAL", L"KAN_OLD"}}};
    tabulky.stareTypyCar = StareTypyCar(prevod);
    const ObjectId kanal = record(TableKind::Linetype, "_KANAL-");  // matches KANAL without its edges
    const ObjectId kanOld = record(TableKind::Linetype, "KAN_OLD");
    const ObjectId sv = record(TableKind::Linetype, "sv");  // a standard name in another case
    const ObjectId layer = record(TableKind::Layer, "Potrubi");
    {
        ObjectPtr<LayerTableRecord> open;
        ASSERT_EQ(openObject(open, layer, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(open->setLinetype("KAN_OLD"), Status::Ok);
    }
    const ObjectId t = text("Standard");
    {
        ObjectPtr<Entity> open;
        ASSERT_EQ(openObject(open, t, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(open->setLinetype("_KANAL-"), Status::Ok);
    }

    ParyId pary;
    PrevedTypyCar(tabulky, pary, db);
    EXPECT_EQ(name(kanal), "KAN-PODL");
    EXPECT_EQ(field(t, {"AcDbEntity", 6}), "KAN-PODL");
    EXPECT_EQ(name(sv), "SV");
    const auto dashes = dynamic_cast<const LinetypeTableRecord*>(db.objectAt(sv))->dashes();
    EXPECT_GE(dashes.size(), 2u);  // the delivered dash-dot pattern, no longer empty
    EXPECT_TRUE(find(TableKind::Linetype, "TUV").isNull());  // only what the drawing has is refreshed
    ASSERT_EQ(pary.size(), 1u);
    EXPECT_EQ(pary.front(), std::make_pair(kanOld, kanal));

    EXPECT_EQ(PrevedTypyCarVHladinach(pary), 1);
    EXPECT_EQ(dynamic_cast<const LayerTableRecord*>(db.objectAt(layer))->linetype(), "KAN-PODL");
    EXPECT_EQ(SmazStareStyly(pary, ObjectId()), 0);
    EXPECT_TRUE(kanOld.isErased());
}

TEST_F(OldNames, FlagsZeroReadTheTablesWalkTheDrawingAndChangeNothing) {
    const ObjectId style = record(TableKind::TextStyle, "TEXT-MH");
    const ObjectId linetype = record(TableKind::Linetype, "ZTI-SV");
    text("TEXT-MH");
    PrevedStareNazvy(0);
    const std::string printed = host.transcript();
    EXPECT_NE(printed.find("Změněno 0 entit, nešlo změnit 0 entit (celkem otevřeno 1 entit)"), std::string::npos)
        << printed;
    EXPECT_EQ(name(style), "TEXT-MH");
    EXPECT_EQ(name(linetype), "ZTI-SV");
}

}  // namespace
