// Linetype records, ".lin" parsing and loading linetypes into a drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <unistd.h>

#include "cad/db/database.h"
#include "cad/db/lin_file.h"
#include "cad/db/linetype.h"
#include "cad/db/symbol_table.h"
#include "cad/dxf/dxf_file.h"

using namespace cad::db;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = std::numbers::pi;

// A scratch directory named from the test name and the process id, so separate test processes get
// separate paths. It is emptied on creation, in case an earlier run left files there, and removed
// again on destruction.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& name)
        : path(fs::temp_directory_path() / ("toru-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// The stream is opened in binary mode, so embedded NUL bytes and CR LF pairs reach the disk
// exactly as given. The file is flushed and closed when the stream goes out of scope at the end of
// the call.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Runs a command; its exit code and what it printed.
int run(const std::string& command, std::string& output) {
    // The output is cleared first, so a second call does not keep text from an earlier command.
    output.clear();
    // The shell redirect sends stderr into the same pipe, so a failing script's messages appear in
    // the assertion output.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    // A command ended by a signal reports -1, the same as a failed popen, instead of a status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A compiled shape file as CAD programs write it: header, index, then each shape named first.
std::string shapeFile(const std::vector<std::pair<int, std::string>>& shapes) {
    // The header text is followed by three little-endian 16-bit values: the first shape number,
    // the last shape number and the count. front and back are read, so shapes must be nonempty and
    // listed in ascending number order.
    std::string out = "AutoCAD-86 shapes 1.0\r\n\x1A";
    // Writes the low byte first, then the high byte, straight onto out.
    const auto u16 = [&](int v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    u16(shapes.front().first);
    u16(shapes.back().first);
    u16(static_cast<int>(shapes.size()));
    // Every index entry (number, body size) comes before all the bodies, so the bodies are
    // gathered here and appended after the whole index.
    std::string bodies;
    for (const auto& [number, name] : shapes) {
        // Each body is the name followed by four fixed bytes, and the index records the full size.
        // For example "BAT" gives 3 + 4 = 7 and "TRACK1" gives 10.
        const std::string body = name + std::string("\0\x01\x14\x00", 4);
        u16(number);
        u16(static_cast<int>(body.size()));
        bodies += body;
    }
    return out + bodies;
}

// Only the length is set; every other field keeps its default, so the result is a dash with no
// text or shape.
LinetypeDash plainDash(double length) {
    LinetypeDash dash;
    dash.length = length;
    return dash;
}

const fs::path kLinFixture = fs::path(TORU_TEST_FIXTURES) / "linetypes" / "toru.lin";

}  // namespace

// ---------------------------------------------------------------- parsing

struct LinCase {
    const char* title;
    const char* text;
    std::size_t errorLine;     // 0: no error expected
    // A substring the first error message must contain; it is not used when errorLine is 0.
    const char* errorContains;
    // Optional further checks on the parsed file, run whether or not an error was expected.
    std::function<void(const LinFile&)> check;
};

class LinParse : public ::testing::TestWithParam<LinCase> {};

TEST_P(LinParse, Case) {
    const LinCase& c = GetParam();
    const LinFile file = parseLinFile(c.text);
    if (c.errorLine == 0) {
        // The streamed message is evaluated only when the expectation fails, that is when errors
        // is nonempty, so front() is valid there.
        EXPECT_TRUE(file.errors.empty()) << file.errors.front().message;
    } else {
        // ASSERT ends the test here when there are no errors, before front() could be called on an
        // empty list.
        ASSERT_FALSE(file.errors.empty());
        EXPECT_EQ(file.errors.front().line, c.errorLine) << file.errors.front().message;
        EXPECT_NE(file.errors.front().message.find(c.errorContains), std::string::npos) << file.errors.front().message;
        EXPECT_EQ(file.errors.front().message.rfind("line " + std::to_string(c.errorLine) + ":", 0), 0u);
    }
    if (c.check) c.check(file);
}

// Only the first error of each case is checked, so each failing case is built around one fault.
INSTANTIATE_TEST_SUITE_P(
    Lin, LinParse,
    ::testing::Values(
        LinCase{"simple", ";; comment\r\n\r\n*DASHDOT,Dash dot __ . __\r\nA,.5,-.25,0,-.25\r\n", 0, "",
                [](const LinFile& f) {
                    ASSERT_EQ(f.definitions.size(), 1u);
                    const LinDefinition& d = f.definitions[0];
                    EXPECT_EQ(d.name, "DASHDOT");
                    EXPECT_EQ(d.description, "Dash dot __ . __");
                    EXPECT_EQ(d.alignment, 'A');
                    // Line numbers count from 1 and include comment and blank lines, so a header
                    // on the third line of text reports 3.
                    EXPECT_EQ(d.line, 3u);
                    ASSERT_EQ(d.dashes.size(), 4u);
                    EXPECT_DOUBLE_EQ(d.dashes[0].length, 0.5);
                    EXPECT_DOUBLE_EQ(d.dashes[1].length, -0.25);
                    // A zero length is kept as a dash of its own.
                    EXPECT_DOUBLE_EQ(d.dashes[2].length, 0.0);
                    EXPECT_EQ(d.dashes[3].kind, LinDash::Kind::Plain);
                    // find matches names ignoring case.
                    EXPECT_NE(f.find("dashdot"), nullptr);
                }},
        LinCase{"text element", "*HW,Hot water\nA,.5,-.2,[\"HW\",STANDARD,S=.1,R=0.0,X=-0.1,Y=-.05],-.2\n", 0, "",
                [](const LinFile& f) {
                    ASSERT_EQ(f.definitions.size(), 1u);
                    const auto& dashes = f.definitions[0].dashes;
                    ASSERT_EQ(dashes.size(), 3u);
                    const LinDash& t = dashes[1];  // the element belongs to the dash before it
                    // The bracketed element adds no dash of its own: the four comma fields around
                    // it give three dashes, and the element's data is stored on the -0.2 gap.
                    EXPECT_DOUBLE_EQ(t.length, -0.2);
                    EXPECT_EQ(t.kind, LinDash::Kind::Text);
                    EXPECT_EQ(t.text, "HW");
                    EXPECT_EQ(t.styleName, "STANDARD");
                    EXPECT_DOUBLE_EQ(t.scale, 0.1);
                    // With no A= or U= key the kind is Relative; R=0.0 sets only the angle.
                    EXPECT_EQ(t.rotationKind, LinRotation::Relative);
                    EXPECT_DOUBLE_EQ(t.rotation, 0.0);
                    EXPECT_DOUBLE_EQ(t.xOffset, -0.1);
                    EXPECT_DOUBLE_EQ(t.yOffset, -0.05);
                    EXPECT_EQ(dashes[2].kind, LinDash::Kind::Plain);
                }},
        LinCase{"shape element, lower-case keys",
                "*BATTING,Batting\nA,.0001,-.1,[BAT,ltypeshp.shx,x=-.1,s=.1],-.2,[BAT,ltypeshp.shx,r=180,x=.1,s=.1],-.1\n",
                0, "",
                [](const LinFile& f) {
                    ASSERT_EQ(f.definitions.size(), 1u);
                    const auto& dashes = f.definitions[0].dashes;
                    ASSERT_EQ(dashes.size(), 4u);
                    // An unquoted first field makes a Shape element, while a quoted one makes
                    // Text, and the keys are matched regardless of case.
                    EXPECT_EQ(dashes[1].kind, LinDash::Kind::Shape);
                    EXPECT_EQ(dashes[1].text, "BAT");
                    EXPECT_EQ(dashes[1].styleName, "ltypeshp.shx");
                    EXPECT_DOUBLE_EQ(dashes[1].xOffset, -0.1);
                    // r=180 without a unit suffix is read as degrees and stored in radians: 180
                    // becomes pi.
                    EXPECT_NEAR(dashes[2].rotation, kPi, 1e-12);
                    EXPECT_DOUBLE_EQ(dashes[2].scale, 0.1);
                }},
        LinCase{"absolute, upright and rotation units",
                "*ROT,Rotations\nA,.5,[\"N\",STANDARD,A=90],.5,[\"U\",STANDARD,U=0.0],.5,[\"R\",STANDARD,R=1.5r],"
                ".5,[\"G\",STANDARD,R=100g]\n",
                0, "",
                [](const LinFile& f) {
                    ASSERT_EQ(f.definitions.size(), 1u);
                    const auto& d = f.definitions[0].dashes;
                    ASSERT_EQ(d.size(), 4u);
                    // A= gives Absolute and U= gives Upright. The suffix r keeps the radian value
                    // as it is, and g means grads, so 100g is a quarter turn, pi/2, just like
                    // A=90.
                    EXPECT_EQ(d[0].rotationKind, LinRotation::Absolute);
                    EXPECT_NEAR(d[0].rotation, kPi / 2, 1e-12);
                    EXPECT_EQ(d[1].rotationKind, LinRotation::Upright);
                    EXPECT_NEAR(d[2].rotation, 1.5, 1e-12);
                    EXPECT_NEAR(d[3].rotation, kPi / 2, 1e-12);
                }},
        LinCase{"a bad definition does not hide the good ones",
                "*BROKEN,Broken\nA,.5,-.2,[\"X\",STANDARD,Q=1],-.2\n*DASHED,Dashed\nA,.5,-.25\n", 2,
                "unknown element parameter",
                [](const LinFile& f) {
                    // The broken definition is dropped, but its error stays findable by name
                    // ignoring case, while find does not return the definition.
                    ASSERT_EQ(f.definitions.size(), 1u);
                    EXPECT_EQ(f.definitions[0].name, "DASHED");
                    ASSERT_NE(f.errorFor("broken"), nullptr);
                    EXPECT_EQ(f.find("BROKEN"), nullptr);
                }},
        LinCase{"not a number", "*X,x\nA,.5,abc\n", 2, "\"abc\" is not a dash length", nullptr},
        LinCase{"pattern without header", ";; c\nA,.5,-.25\n", 2, "without a \"*NAME\" header", nullptr},
        LinCase{"header without pattern", "*ONE,one\n*TWO,two\nA,.5\n", 1, "ONE has no pattern line",
                [](const LinFile& f) { EXPECT_NE(f.find("TWO"), nullptr); }},
        LinCase{"header at the end", "*TWO,two\nA,.5\n\n*LAST,last\n", 4, "LAST has no pattern line", nullptr},
        LinCase{"unclosed bracket", "*X,x\nA,.5,[\"X\",STANDARD,S=.1\n", 2, "closing \"]\"", nullptr},
        LinCase{"unclosed quote", "*X,x\nA,.5,[\"X,STANDARD,S=.1]\n", 2, "closing", nullptr},
        LinCase{"element before any dash", "*X,x\nA,[\"X\",STANDARD],.5\n", 2, "does not follow a dash", nullptr},
        LinCase{"two elements on one dash", "*X,x\nA,.5,[\"X\",STANDARD],[\"Y\",STANDARD]\n", 2,
                "does not follow a dash", nullptr},
        LinCase{"text without style", "*X,x\nA,.5,[\"X\"],-.2\n", 2, "names no text style", nullptr},
        LinCase{"bad parameter value", "*X,x\nA,.5,[\"X\",STANDARD,S=big],-.2\n", 2, "\"big\" is not a number",
                nullptr},
        LinCase{"alignment other than A", "*X,x\nB,.5,-.2\n", 2, "alignment must be A", nullptr},
        LinCase{"no dashes", "*X,x\nA\n", 2, "has no dashes", nullptr}),
    [](const ::testing::TestParamInfo<LinCase>& info) {
        // Test names may contain only letters, digits and underscores, so every other character
        // becomes '_'. For example, "shape element, lower-case keys" becomes
        // "shape_element__lower_case_keys".
        std::string name = info.param.title;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(LinDecode, Windows1250AndByteOrderMark) {
    // "Čára" in Windows-1250, then in UTF-8 with a byte order mark.
    EXPECT_EQ(decodeTextFile("*C,\xC8\xE1ra\n"), "*C,\xC4\x8C\xC3\xA1ra\n");
    // The mark itself is stripped, and valid UTF-8 after it is kept unchanged.
    EXPECT_EQ(decodeTextFile("\xEF\xBB\xBF*C,\xC4\x8C\xC3\xA1ra\n"), "*C,\xC4\x8C\xC3\xA1ra\n");
    // A byte order mark with text that is not UTF-8 after it.
    EXPECT_EQ(decodeTextFile("\xEF\xBB\xBF\xC8"), "\xC4\x8C");
}

// Shapes are found by name ignoring case. The status tells apart a missing name, a missing file
// and a file that is not a shape file.
TEST(LinShapeFile, FindsShapesByName) {
    TempDir dir("shx");
    const fs::path shx = dir.path / "ltypeshp.shx";
    writeFile(shx, shapeFile({{130, "TRACK1"}, {132, "BAT"}, {135, "ZIG"}}));
    int number = 0;
    EXPECT_EQ(findShapeNumber(shx, "bat", number), Status::Ok);
    EXPECT_EQ(number, 132);
    EXPECT_EQ(findShapeNumber(shx, "ZIG", number), Status::Ok);
    EXPECT_EQ(number, 135);
    EXPECT_EQ(findShapeNumber(shx, "BOX", number), Status::KeyNotFound);
    EXPECT_EQ(findShapeNumber(dir.path / "none.shx", "BAT", number), Status::FileNotFound);
    writeFile(dir.path / "text.shx", "not a shape file");
    EXPECT_EQ(findShapeNumber(dir.path / "text.shx", "BAT", number), Status::InvalidInput);
    // An index that promises more bytes than the file has.
    std::string cut = shapeFile({{130, "TRACK1"}});
    // Cutting three bytes leaves the only body, which the index says is 10 bytes long, with just
    // 7.
    cut.resize(cut.size() - 3);
    writeFile(dir.path / "cut.shx", cut);
    EXPECT_EQ(findShapeNumber(dir.path / "cut.shx", "TRACK1", number), Status::InvalidInput);
}

// ---------------------------------------------------------------- the record

TEST(LinetypeRecord, DashesShareOneTableOfCodesBothWays) {
    // create returns the record for the table kind through a base pointer, and the cast confirms
    // that Linetype yields a LinetypeTableRecord.
    auto made = SymbolTableRecord::create(TableKind::Linetype);
    auto* record = dynamic_cast<LinetypeTableRecord*>(made.get());
    ASSERT_NE(record, nullptr);
    LinetypeDash text;
    text.length = -0.2;
    text.flags = kDashText | kDashAbsoluteRotation;
    text.text = "HW";
    text.scale = 0.1;
    // Stored in radians; the tags below must show 90 degrees.
    text.rotation = kPi / 2;
    text.xOffset = -0.1;
    text.yOffset = -0.05;
    LinetypeDash shape;
    shape.length = -0.1;
    shape.flags = kDashShape;
    shape.shapeNumber = 132;
    const std::vector<LinetypeDash> dashes{plainDash(0.5), text, shape};
    ASSERT_EQ(record->setDashes(dashes), Status::Ok);
    EXPECT_EQ(record->numDashes(), 3);
    // dashes() is rebuilt from the tags and must equal the input exactly, and a text or shape flag
    // makes the record complex.
    EXPECT_EQ(record->dashes(), dashes);
    EXPECT_TRUE(record->isComplex());

    // The codes after the count and length, in the order CAD programs write them; degrees in the file.
    std::vector<int> codes;
    std::vector<double> rotations;
    // Tags up to the pattern-length code 40 belong to the header, so collecting starts with the
    // tag after it.
    bool after = false;
    for (const auto& tag : record->tags()) {
        if (after) codes.push_back(tag.code);
        if (tag.code == 40) after = true;
        if (tag.code == 50) rotations.push_back(tag.real());
    }
    // The text rotation pi/2 is written as 90, and the shape's default rotation of 0 still gets
    // its own 50 tag.
    EXPECT_EQ(rotations, (std::vector<double>{90.0, 0.0}));
    // A plain dash writes 49 (length) and 74 (flags). The text dash adds 75, 340 (the style
    // reference), 46 (scale), 50, 44 and 45 (offsets), then 9 (the text). The shape dash has the
    // same codes without 9.
    const std::vector<int> expected{49, 74, 49, 74, 75, 340, 46, 50, 44, 45, 9, 49, 74, 75, 340, 46, 50, 44, 45};
    EXPECT_EQ(codes, expected);

    // Setting fewer dashes leaves no codes of the old ones behind.
    ASSERT_EQ(record->setDashes({plainDash(1.0)}), Status::Ok);
    EXPECT_EQ(record->dashes().size(), 1u);
    EXPECT_FALSE(record->isComplex());
    EXPECT_EQ(record->numDashes(), 1);
}

// ---------------------------------------------------------------- loading

class LinetypeLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test works on its own copy of the fixture, with an upper-case shape file name
        // beside it.
        fs::copy_file(kLinFixture, dir.path / "toru.lin");
        writeFile(dir.path / "LTYPESHP.SHX", shapeFile({{130, "TRACK1"}, {132, "BAT"}}));
        lin = dir.path / "toru.lin";
    }
    LinetypeTableRecord* linetype(const char* name) {
        // Finds the linetype record by name through its id in the Linetype table.
        return dynamic_cast<LinetypeTableRecord*>(db->objectAt(db->recordId(TableKind::Linetype, name)));
    }

    // Member initialisers run before SetUp, so this directory already exists when SetUp copies
    // into it. Naming it after the current test keeps each test's files apart.
    TempDir dir{"lin-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    fs::path lin;
    // A fresh drawing for each test, so loads in one test never meet records from another.
    std::unique_ptr<Database> db = Database::createNew();
};

TEST_F(LinetypeLoad, ComplexLinetypesAreWrittenAsEzdxfReadsThem) {
    for (const char* name : {"DASHED", "HW", "GAS", "NORTH", "BATTING", "TRACKS"}) {
        std::string why;
        EXPECT_EQ(loadLinetype(*db, lin, name, &why), Status::Ok) << name << ": " << why;
    }
    const LinetypeTableRecord* hw = linetype("HW");
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(hw->description(), "Hot water ---- HW ---- HW ---- HW");
    // The pattern length is the sum of absolute dash lengths: 0.5 + 0.2 + 0.2 = 0.9.
    EXPECT_DOUBLE_EQ(hw->patternLength(), 0.9);
    const auto hwDashes = hw->dashes();
    ASSERT_EQ(hwDashes.size(), 3u);
    // STANDARD in the file resolves to the drawing's existing Standard text style.
    EXPECT_EQ(hwDashes[1].styleId, db->recordId(TableKind::TextStyle, "Standard"));
    EXPECT_TRUE(linetype("GAS")->dashes()[1].isUpright());
    EXPECT_TRUE(linetype("NORTH")->dashes()[1].hasAbsoluteRotation());
    const auto batting = linetype("BATTING")->dashes();
    ASSERT_EQ(batting.size(), 4u);
    EXPECT_EQ(batting[1].shapeNumber, 132);  // from the shape file beside the .lin file, found ignoring case
    EXPECT_EQ(batting[1].styleId, batting[2].styleId);  // one shape-file style for both elements
    EXPECT_EQ(linetype("TRACKS")->dashes()[0].shapeNumber, 130);
    // TRACKS reuses the shape style made for BATTING rather than adding another.
    EXPECT_EQ(linetype("TRACKS")->dashes()[0].styleId, batting[1].styleId);

    const fs::path out = dir.path / "linetypes.dxf";
    cad::dxf::writeDxf(*db, out);
    std::string output;
    // The script is asked about DASHED, HW and BATTING only, and its printed tag lists are matched
    // as substrings.
    const std::string check = std::string("/usr/bin/python3 ") + TORU_TEST_FIXTURES + "/linetypes/check_linetypes.py " +
                              out.string() + " DASHED HW BATTING";
    ASSERT_EQ(run(check, output), 0) << output;
    // A plain linetype writes 72 as 65 ('A'), 73 as the dash count and 40 as the total length.
    // Then comes a 49/74 pair for each dash, with flags 0.
    EXPECT_NE(output.find("DASHED complex=0 length=0.75 tags=[(72, 65), (73, 2), (40, 0.75), (49, 0.5), (74, 0), "
                          "(49, -0.25), (74, 0)]"),
              std::string::npos)
        << output;
    // The text dash has flags 2 and a 75 of 0. The 340 handle value can vary, so the match stops
    // just before it.
    EXPECT_NE(output.find("HW complex=1 length=0.9 tags=[(72, 65), (73, 3), (40, 0.9), (49, 0.5), (74, 0), (49, -0.2), "
                          "(74, 2), (75, 0), (340, "),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("(46, 0.1), (50, 0.0), (44, -0.1), (45, -0.05), (9, 'HW'), (49, -0.2), (74, 0)]"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("style 'Standard' flags=0"), std::string::npos) << output;
    EXPECT_NE(output.find("(74, 4), (75, 132)"), std::string::npos) << output;
    // BATTING's r=180 comes back out in degrees.
    EXPECT_NE(output.find("(50, 180.0)"), std::string::npos) << output;
    // The shape style is nameless, has flags 1 and uses the shape file as its font, unlike
    // Standard with flags 0.
    EXPECT_NE(output.find("style '' flags=1 font=ltypeshp.shx"), std::string::npos) << output;
    // A second script audits the whole file, and any nonzero exit fails the test.
    ASSERT_EQ(run(std::string("/usr/bin/python3 ") + TORU_TEST_E2E + "/ezdxf_audit.py " + out.string(), output), 0)
        << output;

    // Our own reader gets the same dashes back.
    auto again = cad::dxf::readDxf(out);
    const auto* read = dynamic_cast<const LinetypeTableRecord*>(
        again->objectAt(again->recordId(TableKind::Linetype, "BATTING")));
    ASSERT_NE(read, nullptr);
    const auto readDashes = read->dashes();
    ASSERT_EQ(readDashes.size(), batting.size());
    EXPECT_EQ(readDashes[2].shapeNumber, 132);
    EXPECT_NEAR(readDashes[2].rotation, kPi, 1e-12);
    // Reading back converts 50 from degrees to radians and points 340 at the same style handle.
    EXPECT_EQ(readDashes[2].styleId.handle(), batting[2].styleId.handle());
}

TEST_F(LinetypeLoad, SecondLoadReportsTheDuplicate) {
    ASSERT_EQ(loadLinetype(*db, lin, "DASHED"), Status::Ok);
    const ObjectId first = db->recordId(TableKind::Linetype, "DASHED");
    // Names match ignoring case, so "dashed" collides with DASHED.
    EXPECT_EQ(loadLinetype(*db, lin, "dashed"), Status::DuplicateRecordName);
    // The numeric value itself is pinned, not just the enumerator.
    EXPECT_EQ(static_cast<int>(Status::DuplicateRecordName), 95);
    // The failed second load leaves the first record and its id in place.
    EXPECT_EQ(db->recordId(TableKind::Linetype, "DASHED"), first);
}

TEST_F(LinetypeLoad, FailuresSayWhyAndChangeNothing) {
    struct Failure {
        fs::path file;
        const char* name;
        Status status;
        const char* why;
    };
    // Removed first, so BATTING cannot find its shapes.
    fs::remove(dir.path / "LTYPESHP.SHX");
    const Failure failures[] = {
        {dir.path / "none.lin", "DASHED", Status::FileNotFound, "cannot read"},
        {lin, "NOSUCH", Status::FileNotFound, "NOSUCH is not in"},
        {lin, "NOSTYLE", Status::KeyNotFound, "text style NOSUCHSTYLE"},
        {lin, "BROKEN", Status::InvalidInput, "line 23: unknown element parameter"},
        {lin, "BATTING", Status::KeyNotFound, "shape BAT"},  // no shape file beside the .lin file
    };
    // A text snapshot of the whole drawing; comparing it at the end shows whether any failed load
    // left something behind.
    const auto before = cad::dxf::writeDxfText(*db);
    for (const Failure& f : failures) {
        std::string why;
        EXPECT_EQ(loadLinetype(*db, f.file, f.name, &why), f.status) << f.name;
        EXPECT_NE(why.find(f.why), std::string::npos) << f.name << ": " << why;
    }
    // A shape file now exists but holds only TRACK1, so NOSHAPE fails on a missing shape rather
    // than a missing file.
    writeFile(dir.path / "ltypeshp.shx", shapeFile({{130, "TRACK1"}}));
    EXPECT_EQ(loadLinetype(*db, lin, "NOSHAPE"), Status::KeyNotFound);
    EXPECT_EQ(cad::dxf::writeDxfText(*db), before);  // neither a linetype nor a shape style was left behind
}

// Reloading replaces the dashes and the description in place. The description is decoded from
// Windows-1250, and the length becomes 1.0 + 0.5 + 0.5 = 2.0.
TEST_F(LinetypeLoad, ReloadReplacesTheDefinitionAndKeepsTheId) {
    ASSERT_EQ(loadLinetype(*db, lin, "DASHED"), Status::Ok);
    const ObjectId id = db->recordId(TableKind::Linetype, "DASHED");
    const fs::path changed = dir.path / "changed.lin";
    writeFile(changed, "*DASHED,Dashed \xE8\xE1rkovan\xE1\n"  // Windows-1250 "čárkovaná"
                       "A,1.0,-.5,[\"HW\",STANDARD,S=.2],-.5\n");
    std::string why;
    ASSERT_EQ(reloadLinetype(*db, changed, "DASHED", &why), Status::Ok) << why;
    EXPECT_EQ(db->recordId(TableKind::Linetype, "DASHED"), id);
    const auto* record = linetype("DASHED");
    EXPECT_EQ(record->description(), "Dashed \xC4\x8D\xC3\xA1rkovan\xC3\xA1");
    EXPECT_DOUBLE_EQ(record->patternLength(), 2.0);
    const auto dashes = record->dashes();
    ASSERT_EQ(dashes.size(), 3u);
    EXPECT_TRUE(dashes[1].isText());
    EXPECT_EQ(dashes[1].text, "HW");

    // Reloading one the drawing lacks loads it.
    EXPECT_EQ(reloadLinetype(*db, lin, "DASHDOT"), Status::Ok);
    // DASHDOT comes from the fixture with its four dashes.
    EXPECT_EQ(linetype("DASHDOT")->dashes().size(), 4u);
}
