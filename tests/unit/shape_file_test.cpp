// The shape compiler: ".shp" source to ".shx" shape file, read back by the
// host's shape lookup, by the linetype loader and independently by ezdxf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cad/db/database.h"
#include "cad/db/lin_file.h"
#include "cad/db/linetype.h"
#include "cad/db/shape_file.h"

using namespace cad::db;
namespace fs = std::filesystem;

namespace {

struct ShapeDir {
    fs::path path = fs::temp_directory_path() / ("toru-shapes-" + std::to_string(::getpid()));
    ShapeDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ShapeDir() { fs::remove_all(path); }
};

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int run(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every special code with operands of each stored form: negative displacements
// (two's complement), clockwise octant arcs (sign bit), repeated groups ending
// in (0,0), hexadecimal numbers; out of number order.
constexpr const char* kSource = R"(; test shapes
*140,11,ZIGZAG
1,8,(1,2),8,(2,-4),8,(1,2),0

*0A0,11,BOX   ; a hexadecimal shape number
2,02C,1,040,044,048,04C,2,024,040,0
*131,16,ARCS
1,10,(2,-043),2,8,(4,0),1,11,(0,128,0,3,012),0
*132,19,POLY
1,9,(2,3),(-2,-128),(127,0),(0,0),
5,6,3,2,4,4,7,140,0
*133,16,BULGES
1,12,(4,0,-127),13,(2,2,64),(-2,-2,-64),(0,0),2,0
)";

TEST(ShapeCompiler, CompiledShapesAreFoundByTheHostAndLoadedIntoLinetypes) {
    ShapeDir dir;
    writeFile(dir.path / "test.shp", kSource);
    std::string why;
    ASSERT_EQ(compileShapeFile(dir.path / "test.shp", dir.path / "test.shx", &why), Status::Ok) << why;

    const struct {
        const char* name;
        int number;
    } shapes[] = {{"ZIGZAG", 140}, {"box", 0xA0}, {"ARCS", 131}, {"POLY", 132}, {"BULGES", 133}};
    for (const auto& shape : shapes) {
        int number = 0;
        EXPECT_EQ(findShapeNumber(dir.path / "test.shx", shape.name, number), Status::Ok) << shape.name;
        EXPECT_EQ(number, shape.number) << shape.name;
    }
    int number = 0;
    EXPECT_EQ(findShapeNumber(dir.path / "test.shx", "MISSING", number), Status::KeyNotFound);

    // A linetype of a ".lin" file beside it takes the shape's number.
    writeFile(dir.path / "test.lin", "*ZIG,Zig zag\nA,.0001,[ZIGZAG,test.shx,S=1],-4\n");
    auto db = Database::createNew(Units::Millimeters);
    ASSERT_EQ(loadLinetype(*db, dir.path / "test.lin", "ZIG", &why), Status::Ok) << why;
    const auto* zig = dynamic_cast<const LinetypeTableRecord*>(db->objectAt(db->recordId(TableKind::Linetype, "ZIG")));
    ASSERT_NE(zig, nullptr);
    ASSERT_EQ(zig->dashes().size(), 2u);
    EXPECT_EQ(zig->dashes()[0].shapeNumber, 140);
    EXPECT_TRUE(zig->dashes()[0].isShape());
}

TEST(ShapeCompiler, EzdxfReadsTheSameCodesFromTheShapeFileAsFromItsSource) {
    ShapeDir dir;
    writeFile(dir.path / "test.shp", kSource);
    std::string why;
    ASSERT_EQ(compileShapeFile(dir.path / "test.shp", dir.path / "test.shx", &why), Status::Ok) << why;
    // ezdxf parses both files on its own; the index, the operands' stored forms
    // and the trailing marker must agree with the source for every shape.
    writeFile(dir.path / "compare.py", R"(import sys
from ezdxf import shapefile
shx = shapefile.readfile(sys.argv[1])
shp = shapefile.readfile(sys.argv[2])
assert sorted(shx.shapes) == sorted(shp.shapes), (sorted(shx.shapes), sorted(shp.shapes))
for n, s in shp.shapes.items():
    x = shx.shapes[n]
    assert bytes(x.name) == bytes(s.name).strip(), (n, x.name, s.name)
    assert tuple(x.data) == tuple(s.data), (n, x.data, s.data)
    shx.render_shape(n)
print("same", len(shp.shapes))
)");
    std::string output;
    ASSERT_EQ(run("/usr/bin/python3 " + (dir.path / "compare.py").string() + " " + (dir.path / "test.shx").string() +
                      " " + (dir.path / "test.shp").string(),
                  output),
              0)
        << output;
    EXPECT_EQ(output, "same 5\n");
}

TEST(ShapeCompiler, StoresEachOperandInItsOwnForm) {
    const ShapeSource source = parseShapeSource("*1,14,A\n8,(-1,255),10,(1,-043),10,(1,043),12,(0,0,-127),0\n");
    ASSERT_TRUE(source.errors.empty()) << source.errors.front().message;
    ASSERT_EQ(source.shapes.size(), 1u);
    const std::vector<std::uint8_t> expected = {8, 0xFF, 0xFF, 10, 1, 0xC3, 10, 1, 0x43, 12, 0, 0, 0x81, 0};
    EXPECT_EQ(source.shapes.front().bytes, expected);
}

TEST(ShapeCompiler, ReportsTheLineOfEachErrorAndDropsOnlyThatShape) {
    const struct {
        const char* text;
        const char* message;  // the expected error, its line included
    } cases[] = {
        {"*1,3,A\n1,2,1,0\n", "line 1: the shape A has 4 bytes, its header says 3"},
        {"*1,3,A\n1,2,3\n", "line 2: the shape does not end with 0"},
        {"*1,3,A\n1,0,2\n", "line 2: bytes after the closing 0 of the shape"},
        {"*1,4,A\n8,(-129,0),0\n", "line 2: \"-129\" is out of range (-128 to 127)"},
        {"*1,4,A\n10,(1,-200),0\n", "line 2: \"-200\" is out of range (-127 to 127)"},
        {"*1,4,A\n\n9,(1,1),\n0\n", "line 4: the shape does not end with 0"},
        {"*1,2,A\n1,0XZ\n", "line 2: \"0XZ\" is not a number"},
        {"1,2,0\n", "line 1: definition bytes without a \"*number,defbytes,name\" header"},
        {"*1,2,\n1,0\n", "line 1: the shape has no name"},
        {"*1,2\n1,0\n", "line 1: a shape header is \"*number,defbytes,name\""},
        {"*1,0,A\n0\n", "line 1: the byte count must be 1 to 2000"},
        {"*1,2,A\n1,0\n*1,2,B\n2,0\n", "line 3: the shape number 1 is used twice"},
    };
    for (const auto& c : cases) {
        const ShapeSource source = parseShapeSource(std::string(c.text) + "*200,2,GOOD\n1,0\n");
        ASSERT_EQ(source.errors.size(), 1u) << c.text;
        EXPECT_EQ(source.errors.front().message, c.message) << c.text;
        ASSERT_FALSE(source.shapes.empty()) << c.text;
        EXPECT_EQ(source.shapes.back().name, "GOOD") << c.text;
    }
}

TEST(ShapeCompiler, ASourceWithErrorsWritesNoShapeFile) {
    ShapeDir dir;
    writeFile(dir.path / "bad.shp", "*1,3,A\n1,0\n*2,2,B\n1,2,0\n");
    std::string why;
    EXPECT_EQ(compileShapeFile(dir.path / "bad.shp", dir.path / "bad.shx", &why), Status::InvalidInput);
    EXPECT_NE(why.find("line 1: the shape A has 2 bytes, its header says 3"), std::string::npos) << why;
    EXPECT_NE(why.find("line 3: the shape B has 3 bytes, its header says 2"), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(dir.path / "bad.shx"));
    EXPECT_EQ(compileShapeFile(dir.path / "none.shp", dir.path / "none.shx", &why), Status::FileNotFound);
}

// The delivered linetype files: every catalogue linetype is defined, every
// definition parses, and every shape they draw is in the compiled shape file.
TEST(ShapeCompiler, DeliveredLinetypesAndShapesFitTogether) {
    const fs::path lin = fs::path(TORU_TEST_FIXTURES).parent_path().parent_path() / "data" / "LIN";
    const ShapeSource shapes = parseShapeSource(readFile(lin / "TR_IS.shp"));
    ASSERT_TRUE(shapes.errors.empty()) << shapes.errors.front().message;
    const LinFile engineering = parseLinFile(readFile(lin / "TR_IS.lin"));
    const LinFile basic = parseLinFile(readFile(lin / "TR_zakladni_cary.lin"));
    ASSERT_TRUE(engineering.errors.empty()) << engineering.errors.front().message;
    ASSERT_TRUE(basic.errors.empty()) << basic.errors.front().message;

    for (const char* name : {"SV", "TUV", "CIRKULACE", "UZITKOVA", "KAN-PODL", "DESTAK_PODL", "DESTAK_STROP",
                             "CERPANA_PODL", "CERPANA_STROP", "TEČKOVANÁ", "PLYN", "IZOLACE"}) {
        EXPECT_NE(basic.find(name), nullptr) << name;
    }
    bool usesShapes = false;
    for (const LinDefinition& definition : engineering.definitions) {
        EXPECT_EQ(definition.name.front(), '_') << definition.name;
        for (const LinDash& dash : definition.dashes) {
            if (dash.kind != LinDash::Kind::Shape) continue;
            usesShapes = true;
            EXPECT_EQ(dash.styleName, "TR_IS.shx") << definition.name;
            const bool known = std::any_of(shapes.shapes.begin(), shapes.shapes.end(),
                                           [&](const ShapeDefinition& s) { return s.name == dash.text; });
            EXPECT_TRUE(known) << definition.name << " draws " << dash.text;
        }
    }
    EXPECT_TRUE(usesShapes);
    for (const LinDefinition& definition : basic.definitions) {
        for (const LinDash& dash : definition.dashes) {
            if (dash.kind == LinDash::Kind::Text) {
                EXPECT_EQ(dash.styleName, "TR_TXT_MALY") << definition.name;
            }
            EXPECT_NE(dash.kind, LinDash::Kind::Shape) << definition.name;
        }
    }
}

}  // namespace
