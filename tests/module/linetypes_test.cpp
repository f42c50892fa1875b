// Standard linetypes: loading from the system's linetype files, the styles
// complex linetypes need, the names a file defines, and updating linetypes a
// drawing has while keeping their ids. The linetype directory is pointed at
// small files of the test's own; ezdxf checks what the writer makes of updates.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorTypyCar.h"
#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/entity.h"
#include "cad/db/factory.h"
#include "cad/db/lin_file.h"
#include "cad/db/linetype.h"
#include "cad/db/styles.h"
#include "cad/dxf/dxf_file.h"
#include "module_fixture.h"

namespace fs = std::filesystem;
using namespace cad;

namespace {

constexpr std::string_view kBasic =
    ";; basic linetypes of the test\n"
    "*SV,studená voda __ __ __\n"
    "A,10,-2.5\n"
    "*TEXTOVA,text --V--\n"
    "A,5,-2,[\"V\",TR_TXT_MALY,S=2,R=0.0,X=-1,Y=-1],-3\n";

constexpr std::string_view kEngineering =
    "*_CARA,engineering plain\n"
    "A,4,-2\n"
    "*_ZK,engineering shape\n"
    "A,5,-2,[ZK,TR_IS.shx,S=1],-3\n";

void writeFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The module with CommonDataPath pointing at a folder of the test whose LIN/ holds the fixture files.
struct Linetypes : testing::Test {
    toru_test::ModuleHost host;
    fs::path common = toru_test::processTempFolder("lin-common");
    fs::path lin = common / "LIN";

    void SetUp() override {
        fs::remove_all(common);
        writeFile(lin / "TR_zakladni_cary.lin", kBasic);
        writeFile(lin / "TR_IS.lin", kEngineering);
        registry::writeString(host.session.registry(), registry::Hive::Machine, "Software\\Vorkasteln\\",
                              "CommonDataPath", common.generic_string() + "/");
    }
    void TearDown() override { fs::remove_all(common); }

    db::ObjectId linetype(std::string_view name) { return host.db().recordId(db::TableKind::Linetype, name); }
    std::vector<db::LinetypeDash> dashesOf(db::ObjectId id) {
        db::ObjectPtr<db::LinetypeTableRecord> record;
        EXPECT_EQ(openObject(record, id, db::OpenMode::ForRead), db::Status::Ok);
        return record ? record->dashes() : std::vector<db::LinetypeDash>{};
    }
    std::string nameOf(db::ObjectId id) {
        db::ObjectPtr<db::SymbolTableRecord> record;
        EXPECT_EQ(openObject(record, id, db::OpenMode::ForRead), db::Status::Ok);
        return record ? record->name() : std::string();
    }

    std::string ezdxf(const std::string& script) { return toru_test::checkWithEzdxf(host.db(), common, script); }
};

std::vector<double> lengthsOf(const std::vector<db::LinetypeDash>& dashes) {
    std::vector<double> lengths;
    for (const db::LinetypeDash& dash : dashes) lengths.push_back(dash.length);
    return lengths;
}

TEST_F(Linetypes, DirectoryIsCommonDataPathWithLin) {
    EXPECT_EQ(AdresarTypuCar(), Utf8NaWide(common.generic_string() + "/LIN/"));
}

TEST_F(Linetypes, BasicNameLoadsFromTheBasicFileAndAgainIsNoError) {
    NactiTypCary(L"SV", host.db());
    const db::ObjectId sv = linetype("SV");
    ASSERT_FALSE(sv.isNull());
    EXPECT_EQ(lengthsOf(dashesOf(sv)), (std::vector<double>{10.0, -2.5}));
    // The drawing has it already: the host's "exists" status counts as loaded.
    EXPECT_NO_THROW(NactiTypCary(L"SV", host.db()));
    EXPECT_EQ(linetype("SV"), sv);
}

TEST_F(Linetypes, TextLinetypeGetsTheSmallTextStyleThenLoads) {
    ASSERT_TRUE(host.db().recordId(db::TableKind::TextStyle, "TR_TXT_MALY").isNull());
    NactiTypCary(L"TEXTOVA", host.db());
    const db::ObjectId style = host.db().recordId(db::TableKind::TextStyle, "TR_TXT_MALY");
    ASSERT_FALSE(style.isNull());
    const std::vector<db::LinetypeDash> dashes = dashesOf(linetype("TEXTOVA"));
    ASSERT_EQ(dashes.size(), 3u);
    EXPECT_TRUE(dashes[1].isText());
    EXPECT_EQ(dashes[1].text, "V");
    EXPECT_EQ(dashes[1].styleId, style);
}

TEST_F(Linetypes, EngineeringNameLoadsFromTheEngineeringFileOnly) {
    NactiTypCary(L"_CARA", host.db());
    EXPECT_FALSE(linetype("_CARA").isNull());
    // "SV" is only in the basic file, so "_SV" is not found.
    EXPECT_THROW(NactiTypCary(L"_SV", host.db()), CTorException);
}

TEST_F(Linetypes, MissingShapeAddsAShapeStyleTriesAgainAndFails) {
    try {
        NactiTypCary(L"_ZK", host.db());
        FAIL() << "loaded without its shape file";
    } catch (const CTorException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Nelze načíst standardní typy čar ze souboru, možná jen není nastavena "
                                              "správná vyhlednávací cesta nebo je otevřene LineTypeTable",
                                              0),
                  0u)
            << e.what();
    }
    EXPECT_TRUE(linetype("_ZK").isNull());
    // The style the second attempt had: nameless, a shape file, the full path.
    const db::ObjectId shapeStyle = ZajistiStylTvaru(host.db());
    db::ObjectPtr<db::TextStyleTableRecord> record;
    ASSERT_EQ(openObject(record, shapeStyle, db::OpenMode::ForRead), db::Status::Ok);
    EXPECT_EQ(record->name(), "");
    EXPECT_TRUE(record->isShapeFile());
    EXPECT_EQ(record->fileName(), (lin / "TR_IS.shx").generic_string());
}

TEST_F(Linetypes, ShapeStyleWithTheBareFileNameIsFoundInAnyCase) {
    db::ObjectId existing;
    {
        auto style = db::createNew<db::TextStyleTableRecord>("STYLE");
        style->setName("TVARY");
        style->setFileName("tr_is.SHX");
        style->setIsShapeFile(true);
        db::ObjectPtr<db::SymbolTable> table;
        ASSERT_EQ(openObject(table, host.db().textStyleTableId(), db::OpenMode::ForWrite), db::Status::Ok);
        ASSERT_EQ(table->add(std::move(style), &existing), db::Status::Ok);
    }
    EXPECT_EQ(ZajistiStylTvaru(host.db()), existing);
}

TEST_F(Linetypes, MissingLinetypeFileFails) {
    fs::remove(lin / "TR_zakladni_cary.lin");
    EXPECT_THROW(NactiTypCary(L"SV", host.db()), CTorException);
    EXPECT_TRUE(linetype("SV").isNull());
}

// ---------------------------------------------------------- names in a file

TEST_F(Linetypes, NamesOfAFile) {
    struct Case {
        std::string_view line;
        std::wstring name;  // empty: the line defines none
    };
    const Case cases[] = {
        {"  *SV , studená voda", L"SV"},
        {"\t*Teplá voda\t,x", L"Teplá voda"},
        {"*,x", L""},
        {"*SV bez čárky", L""},
        {";*SV,x", L""},
        {"A,10,-2.5", L""},
        {"*   ,x", L""},
    };
    for (const Case& c : cases) {
        const fs::path file = lin / "names.lin";
        writeFile(file, std::string(c.line) + "\r\n");
        std::map<std::wstring, std::wstring> names;
        NactiNazvyTypuCar(names, Utf8NaWide(file.generic_string()));
        SCOPED_TRACE(std::string(c.line));
        if (c.name.empty()) {
            EXPECT_TRUE(names.empty());
        } else {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names.begin()->first, NormalizujNazev(c.name));
            EXPECT_EQ(names.begin()->second, c.name);
        }
    }
}

TEST_F(Linetypes, NamesOfTwoFilesTheLaterFormStays) {
    writeFile(lin / "a.lin", "*sv,x\nA,1,-1\n*_CARA,y\n");
    writeFile(lin / "b.lin", "*SV,x\nA,1,-1\n");
    std::map<std::wstring, std::wstring> names;
    NactiNazvyTypuCar(names, Utf8NaWide((lin / "a.lin").generic_string()));
    NactiNazvyTypuCar(names, Utf8NaWide((lin / "b.lin").generic_string()));
    EXPECT_EQ(names, (std::map<std::wstring, std::wstring>{{L"SV", L"SV"}, {L"_CARA", L"_CARA"}}));
}

TEST_F(Linetypes, NamesOfAMissingFileFail) {
    std::map<std::wstring, std::wstring> names;
    try {
        NactiNazvyTypuCar(names, Utf8NaWide((lin / "none.lin").generic_string()));
        FAIL() << "read a missing file";
    } catch (const CTorException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Nelze otevřít .lin soubor", 0), 0u) << e.what();
    }
}

// -------------------------------------------------------------- updating

struct LinetypeUpdate : Linetypes {
    // A drawing linetype of that name with an old pattern, loaded from a file of its own.
    db::ObjectId oldLinetype(std::string_view name) {
        const fs::path old = common / "old.lin";
        writeFile(old, "*" + std::string(name) + ",old\nA,1,-1,1,-1\n");
        EXPECT_EQ(db::loadLinetype(host.db(), old, name), db::Status::Ok);
        return linetype(name);
    }
    db::ObjectId lineWith(std::string_view linetypeName) {
        auto line = db::createNew<db::Entity>("LINE");
        line->setLinetype(linetypeName);
        db::ObjectPtr<db::BlockTableRecord> space;
        EXPECT_EQ(openObject(space, host.db().modelSpaceId(), db::OpenMode::ForWrite), db::Status::Ok);
        db::ObjectId id;
        EXPECT_EQ(space->appendEntity(std::move(line), &id), db::Status::Ok);
        return id;
    }
};

TEST_F(LinetypeUpdate, KeepsTheIdTakesTheNewPatternAndFreesTheTemporaryName) {
    const db::ObjectId sv = oldLinetype("SV");
    const db::ObjectId taken = oldLinetype("_TRW_SV0");
    const db::ObjectId line = lineWith("SV");

    const std::string said = [&] {
        const std::size_t from = host.transcript().size();
        AktualizujTypyCar({{L"SV", sv}}, host.db());
        return host.transcript().substr(from);
    }();

    EXPECT_EQ(linetype("SV"), sv);
    EXPECT_EQ(nameOf(sv), "SV");
    EXPECT_EQ(lengthsOf(dashesOf(sv)), (std::vector<double>{10.0, -2.5}));
    EXPECT_EQ(linetype("_TRW_SV0"), taken);
    EXPECT_TRUE(linetype("_TRW_SV1").isNull());
    EXPECT_NE(said.find("Bylo přejmenováno a zaktualizováno 1 typů čar (Linetype)"), std::string::npos) << said;
    db::ObjectPtr<db::Entity> entity;
    ASSERT_EQ(openObject(entity, line, db::OpenMode::ForRead), db::Status::Ok);
    EXPECT_EQ(entity->linetype(), "SV");
    entity.close();

    EXPECT_EQ(ezdxf("sv = doc.linetypes.get('SV')\n"
                    "assert tuple(sv.simplified_line_pattern()) == (10.0, 2.5), sv.simplified_line_pattern()\n"
                    "assert abs(sv.pattern_tags.tags.get_first_value(40) - 12.5) < 1e-9\n"
                    "assert doc.linetypes.has_entry('_TRW_SV0') and not doc.linetypes.has_entry('_TRW_SV1')\n"
                    "assert doc.modelspace().query('LINE')[0].dxf.linetype == 'SV'\n"),
              "");
}

TEST_F(LinetypeUpdate, ALinetypeListedUnderANewNameTakesThatName) {
    const db::ObjectId old = oldLinetype("STARA_VODA");
    AktualizujTypyCar({{L"SV", old}}, host.db());
    EXPECT_EQ(linetype("SV"), old);
    EXPECT_TRUE(linetype("STARA_VODA").isNull());
    EXPECT_EQ(lengthsOf(dashesOf(old)), (std::vector<double>{10.0, -2.5}));
}

TEST_F(LinetypeUpdate, AnIdThatIsNoLinetypeIsReportedAndNotCounted) {
    const db::ObjectId notALinetype = host.db().recordId(db::TableKind::Layer, "0");
    const std::size_t from = host.transcript().size();
    AktualizujTypyCar({{L"SV", notALinetype}}, host.db());
    const std::string said = host.transcript().substr(from);
    EXPECT_NE(said.find("Nelze aktualizovat typ čáry SV"), std::string::npos) << said;
    EXPECT_NE(said.find("Bylo přejmenováno a zaktualizováno 0 typů čar"), std::string::npos) << said;
    // The pattern copy is gone either way.
    EXPECT_TRUE(linetype("SV").isNull());
}

// ------------------------------------------------- the delivered files

// The module as installed: CommonDataPath/LIN holds the delivered linetype files and the compiled shapes.
struct DeliveredLinetypes : testing::Test {
    toru_test::ModuleHost host;
    db::ObjectId linetype(std::string_view name) { return host.db().recordId(db::TableKind::Linetype, name); }
};

TEST_F(DeliveredLinetypes, SvLoadsFromTheBasicFile) {
    NactiTypCary(L"SV", host.db());
    db::ObjectPtr<db::LinetypeTableRecord> sv;
    ASSERT_EQ(openObject(sv, linetype("SV"), db::OpenMode::ForRead), db::Status::Ok);
    EXPECT_EQ(lengthsOf(sv->dashes()), (std::vector<double>{15.0, -2.0, 0.0, -2.0}));
}

TEST_F(DeliveredLinetypes, EveryLinetypeOfTheFilesAndOfTheLayerCatalogueLoads) {
    std::map<std::wstring, std::wstring> names;
    NactiNazvyTypuCar(names, AdresarTypuCar() + std::wstring(kSouborTechnickychCar));
    NactiNazvyTypuCar(names, AdresarTypuCar() + std::wstring(kSouborZakladnichCar));
    for (const auto& [key, layer] : KatalogHladin()) {
        if (layer.typCary != kTypCaryPlna) {
            EXPECT_TRUE(names.count(NormalizujNazev(layer.typCary))) << WideNaUtf8(layer.typCary);
        }
    }
    for (const auto& [key, name] : names) {
        EXPECT_NO_THROW(NactiTypCary(name, host.db())) << WideNaUtf8(name);
        EXPECT_FALSE(linetype(WideNaUtf8(name)).isNull()) << WideNaUtf8(name);
    }
    const fs::path drawing = toru_test::processTempFolder("delivered-linetypes.dxf");
    dxf::writeDxf(host.db(), drawing);
    const std::string command = "/usr/bin/python3 -c \"import sys, ezdxf; a = ezdxf.readfile(sys.argv[1]).audit(); "
                                "sys.exit(1 if a.has_errors else 0)\" '" + drawing.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    fs::remove(drawing);
}

}  // namespace
