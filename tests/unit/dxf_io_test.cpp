// The DXF tag stream and file paths behind reading and writing: number texts,
// tokenising, streaming output, and whole drawings through a read-write-read.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/dxf/dxf_file.h"
#include "cad/dxf/tag_stream.h"

#ifdef TORU_DRAWING_GENERATOR
#include "drawing_generator.h"
#endif

using cad::dxf::DxfError;
using cad::dxf::Tag;
using cad::dxf::TagReader;
using cad::dxf::TagWriter;

namespace {

// What the writer must print for a real: to_chars' shortest text, with ".0" on integral values.
std::string referenceReal(double value) {
    // Negative zero compares equal to zero, so both print "0.0" without a sign, as the formatReal
    // cases expect for -0.0.
    if (value == 0.0) return "0.0";
    char buffer[64];
    // With no precision given, to_chars writes the shortest text that parses back to the same
    // double. For example, 0.1 + 0.2 gives "0.30000000000000004" and 100000.0 gives "1e+05". 64
    // bytes hold any such text.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    // A text with no point, exponent or 'n' (as in inf or nan) is integral. So 123456.0, printed
    // "123456", becomes "123456.0", while "1e+05" already has an exponent and is kept.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Values as drawings hold them: typed decimals, computed full-precision values, and odd ones.
std::vector<double> sampleReals() {
    // The fixed values sit around 1e15, one past 2^53 (which a double cannot hold), at the
    // smallest subnormal and normal doubles and the largest magnitudes, and include decimals such
    // as 1.005 and 4.35 that have no exact binary form.
    std::vector<double> values{1.0,     0.1,   0.1 + 0.2, 1e15,  1e15 - 1, 1e15 + 2, 100000.0, 123456.0, 0.001,
                               0.0001,  1e-5,  5e-324,    1e308, 1e22,     1e23,     1.005,    4.35,     19.05,
                               12345.678, 123456789012345.6, 9007199254740993.0, 2.2250738585072014e-308, 0.5};
    // The fixed seed makes every run produce the same random values, so a failing value can be
    // reproduced.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        // unit is below 1, so the truncated product is 0..23 and magnitude runs from 1e-8 to 1e15.
        const double magnitude = std::pow(10.0, static_cast<int>(unit(random) * 24) - 8);
        const double decimals = std::pow(10.0, static_cast<int>(unit(random) * 12));
        const double raw = unit(random) * magnitude;
        // Odd i keep the full-precision value. Even i round it to a number of decimal places, like
        // typed input: a raw 3.14159 with decimals 100 becomes 3.14.
        values.push_back(i % 2 ? raw : std::round(raw * decimals) / decimals);
    }
    // The size is taken before the loop because the loop grows the vector. Every value then gets a
    // negated copy, so both signs are tested.
    const std::size_t count = values.size();
    for (std::size_t i = 0; i < count; ++i) values.push_back(-values[i]);
    return values;
}

// A DxfError from bad input is not caught here; it reaches the caller, and NamesTheLineOfBadInput
// relies on that.
std::vector<Tag> readAll(std::string_view text) {
    TagReader reader(text);
    std::vector<Tag> tags;
    Tag tag;
    while (reader.next(tag)) tags.push_back(tag);
    return tags;
}

// Binary mode keeps the line ends as written, so the file can be compared byte for byte with
// writeDxfText.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each instance owns one directory under the system temp path, removed with all its content on
// destruction, even after a failed expectation.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        // The process id in the name keeps test processes that run at the same time apart.
        path_ = std::filesystem::temp_directory_path() / ("toru_dxf_io_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryDirectory() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

TEST(DxfNumbers, RealsPrintAsTheShortestTextThatReadsBack) {
    // -0.0 prints with no sign. 100000.0 and 0.0001 take exponent form while 123456.0 and 0.001 do
    // not, following to_chars' choice of the shorter text.
    const struct {
        double value;
        const char* text;
    } cases[] = {{1.0, "1.0"},       {-0.0, "0.0"},        {0.1 + 0.2, "0.30000000000000004"}, {100000.0, "1e+05"},
                 {123456.0, "123456.0"}, {0.001, "0.001"}, {0.0001, "1e-04"},  {-12.375, "-12.375"},
                 {1e22, "1e+22"},    {19.05, "19.05"}};
    for (const auto& c : cases) EXPECT_EQ(cad::dxf::formatReal(c.value), c.text) << c.value;
    for (const double value : sampleReals()) {
        // ASSERT stops at the first of the 400000-odd mismatches rather than reporting each, and
        // hexfloat shows the exact bits of values that print alike in decimal.
        ASSERT_EQ(cad::dxf::formatReal(value), referenceReal(value)) << std::hexfloat << value;
    }
}

TEST(DxfNumbers, RealsParseAsFromCharsDoes) {
    for (const double value : sampleReals()) {
        const std::string text = referenceReal(value);
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        Tag tag;
        // Group code 10 makes parseTagValue read the text as a real.
        ASSERT_TRUE(cad::dxf::parseTagValue(10, text, tag)) << text;
        // Bits are compared, so a -0.0 against 0.0 difference fails here where == would pass it.
        ASSERT_EQ(std::memcmp(&std::get<double>(tag.value), &expected, sizeof expected), 0) << text;
    }
    // Spaces around the number, leading zeros, a missing integer or fraction part and excess
    // digits are accepted; "9007199254740993" rounds to 2^53. Empty text, a lone sign or point,
    // two points, trailing letters, nan and inf are refused.
    const struct {
        const char* text;
        bool valid;
        double value;
    } cases[] = {{"5.", true, 5.0},   {".5", true, 0.5},    {"-0", true, -0.0},     {" +3.25 ", true, 3.25},
                 {"00012.50", true, 12.5}, {"1e5", true, 1e5}, {"9007199254740993", true, 9007199254740992.0},
                 {"1.000000000000000000001", true, 1.0}, {"", false, 0}, {"-", false, 0}, {".", false, 0},
                 {"1.2.3", false, 0}, {"12a", false, 0}, {"nan", false, 0}, {"inf", false, 0}};
    for (const auto& c : cases) {
        Tag tag;
        EXPECT_EQ(cad::dxf::parseTagValue(40, c.text, tag), c.valid) << '"' << c.text << '"';
        if (!c.valid) continue;
        EXPECT_EQ(tag.real(), c.value) << c.text;
        // == treats -0.0 and 0.0 as equal, so the sign bit is compared on its own; "-0" must give
        // negative zero.
        EXPECT_EQ(std::signbit(tag.real()), std::signbit(c.value)) << c.text;
    }
}

TEST(DxfTagReader, PushBackReadsTheSameTagAgain) {
    TagReader reader("  0\nLINE\n  8\nWalls\n 10\n1.5\n  0\nEOF\n");
    Tag tag;
    ASSERT_TRUE(reader.next(tag));
    ASSERT_TRUE(reader.next(tag));
    ASSERT_TRUE(reader.next(tag));
    EXPECT_EQ(reader.line(), 5u);
    reader.pushBack();
    // Only the last tag read can be pushed back, so the next read gives the code 10 tag and not
    // the layer tag before it.
    reader.pushBack();  // twice is the same as once
    Tag again;
    ASSERT_TRUE(reader.next(again));
    EXPECT_EQ(again, Tag(10, 1.5));
    EXPECT_EQ(reader.line(), 5u);
    ASSERT_TRUE(reader.next(tag));
    EXPECT_EQ(tag, Tag(0, "EOF"));
    EXPECT_EQ(reader.line(), 7u);
    // At the end of input next returns false rather than throwing.
    EXPECT_FALSE(reader.next(tag));
}

TEST(DxfTagReader, AcceptsLineEndsByteOrderMarkAndCodeLayouts) {
    // Code 5 values parse as hexadecimal integers in either case. A code 12 value written "3"
    // still reads as the real 3.0, and "012" is group code 12.
    const std::vector<Tag> expected{Tag(0, "SECTION"), Tag(2, "HEADER"), Tag(10, 2.0), Tag(1001, "ACAD"),
                                    Tag(12, 3.0),      Tag(5, std::int64_t{0x1F}), Tag(0, "EOF")};
    // The byte order mark, CRLF line ends, tabs and spaces around a group code and a blank line
    // after EOF must all be accepted.
    EXPECT_EQ(readAll("\xEF\xBB\xBF  0\r\nSECTION\r\n2\r\nHEADER\r\n\t10 \r\n2.0\r\n1001\r\nACAD\r\n012\r\n3\r\n"
                      "  5\r\n1f\r\n  0\r\nEOF\r\n  \r\n"),
              expected);
    // Here only LF ends the lines and the text stops right after EOF, with no final newline.
    EXPECT_EQ(readAll("  0\nSECTION\n  2\nHEADER\n 10\n2\n1001\nACAD\n 12\n3.0\n  5\n1F\n  0\nEOF"), expected);
    // Lines passed twice through a line-end conversion.
    EXPECT_EQ(readAll("  0\r\r\nSECTION\r\r\n  2\r\nHEADER\r\r\r\n 10\n2\n1001\nACAD\r\r\n 12\n3.0\n  5\n1F\n  0\nEOF"),
              expected);
}

TEST(DxfTagReader, NamesTheLineOfBadInput) {
    const struct {
        const char* text;
        std::size_t line;
        const char* message;
    } cases[] = {
        {"  0\nLINE\nabc\n1\n", 3, "expected a group code, found \"abc\""},
        {"  0\nLINE\n1072\nx\n", 3, "expected a group code"},
        {"  0\nLINE\n -5\nx\n", 3, "expected a group code"},
        {"  0\nLINE\n  8\n0\n 10\n", 5, "the file ends after group code 10"},
        {"  0\nLINE\n 10\n1.2.3\n", 4, "bad value \"1.2.3\" for group code 10"},
        {"  0\nLINE\n 70\n1.5\n", 4, "for group code 70"},
        {"  0\nLINE\n 70\n1e20\n", 4, "for group code 70"},
        {"  0\nLINE\n\n  8\n0\n", 3, "expected a group code, found \"\""},
    };
    for (const auto& c : cases) {
        try {
            readAll(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const DxfError& error) {
            EXPECT_EQ(error.line(), c.line) << c.text;
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(DxfReader, RefusesADamagedStructure) {
    // Shared start and end of the texts in the cases below. Each text tokenises cleanly, so only
    // the structure checks of readDxfText can reject it.
    const std::string objects = "  0\nSECTION\n  2\nOBJECTS\n";
    const std::string end = "  0\nENDSEC\n  0\nEOF\n";
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"a dictionary among the entities (a section cut short)",
         "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n  0\nDICTIONARY\n  5\n1F\n100\nAcDbDictionary\n" + end,
         "DICTIONARY is not an entity"},
        {"a table among the entities (its section's start lost)",
         "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n9\n"
         "100\nAcDbSymbolTable\n  0\nENDTAB\n" + end,
         "TABLE is not an entity"},
        {"a table that owns itself",
         "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n  5\n2\n330\n2\n100\nAcDbSymbolTable\n 70\n0\n"
         "  0\nENDTAB\n" + end,
         "TABLE names itself as its owner"},
        {"an entity among the objects",
         objects + "  0\nDICTIONARY\n  5\nC\n100\nAcDbDictionary\n  0\nATTRIB\n  5\nD\n330\nC\n" + end,
         "ATTRIB is an entity; it cannot lie among the objects"},
        {"a dictionary under another subclass",
         objects + "  0\nDICTIONARY\n  5\nC\n100\nAcDbDictionarX\n  3\nACAD_GROUP\n350\nD\n" + end,
         "without its one AcDbDictionary subclass marker"},
        {"a dictionary with its subclass twice (a second half spliced in)",
         objects + "  0\nDICTIONARY\n  5\nC\n100\nAcDbDictionary\n  3\nA\n350\nD\n100\nAcDbDictionary\n  3\nB\n350\nE\n" + end,
         "without its one AcDbDictionary subclass marker"},
        {"a root entry that must be a dictionary naming a record",
         objects + "  0\nDICTIONARY\n  5\nC\n100\nAcDbDictionary\n  3\nACAD_LAYOUT\n350\nD\n"
                   "  0\nXRECORD\n  5\nD\n330\nC\n100\nAcDbXrecord\n" + end,
         "the ACAD_LAYOUT entry of the root dictionary is a XRECORD"},
    };
    for (const auto& c : cases) {
        try {
            cad::dxf::readDxfText(c.text);
            ADD_FAILURE() << "read: " << c.what;
        } catch (const DxfError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }
}

TEST(DxfReader, CompletingADrawingReusesAKeyThatNamesNoObject) {
    // The multileader style dictionary's "Standard" names a handle no object has.
    const std::string text =
        "  0\nSECTION\n  2\nOBJECTS\n"
        "  0\nDICTIONARY\n  5\nC\n100\nAcDbDictionary\n  3\nACAD_MLEADERSTYLE\n350\nD\n"
        "  0\nDICTIONARY\n  5\nD\n330\nC\n100\nAcDbDictionary\n  3\nStandard\n350\nFFF\n"
        "  0\nENDSEC\n  0\nEOF\n";
    // The first read completes the drawing and the result is written. Reading and writing that
    // text once more must give the same text, so the completion settles after one round.
    const std::string once = cad::dxf::writeDxfText(*cad::dxf::readDxfText(text));
    const auto reread = cad::dxf::readDxfText(once);
    EXPECT_EQ(cad::dxf::writeDxfText(*reread), once);
    // Handles survive the round, so D still names the multileader style dictionary. Its Standard
    // key must appear once in its tags and lead to an MLEADERSTYLE object rather than the missing
    // handle FFF.
    const auto* styles = dynamic_cast<const cad::db::Dictionary*>(reread->objectAt(reread->idFromHandle(0xD)));
    ASSERT_NE(styles, nullptr);
    const auto& tags = styles->tags();
    EXPECT_EQ(std::count(tags.begin(), tags.end(), Tag(3, "Standard")), 1) << "the key is not repeated";
    cad::db::ObjectId standard;
    ASSERT_EQ(styles->lookup("Standard", standard), cad::db::Status::Ok);
    EXPECT_EQ(reread->objectAt(standard)->dxfType(), "MLEADERSTYLE");
}

TEST(DxfTagReader, DecodesOnlyTextThatNeedsIt) {
    TagReader reader("  1\nplain\n  1\ncaf\xE9\n  1\n\\U+0161\n 40\n2.5\n  3\nnext\n");
    std::vector<std::string> decoded;
    // The decoder records the raw bytes it gets and returns a fixed text, so the tags show which
    // values passed through it. Plain ASCII text and the real are left alone; the byte above 0x7F
    // and the \U+ escape are decoded.
    reader.setDecoder([&decoded](std::string_view bytes) {
        decoded.emplace_back(bytes);
        return std::string("decoded");
    });
    Tag tag;
    std::vector<Tag> tags;
    while (reader.next(tag)) tags.push_back(tag);
    EXPECT_EQ(decoded, (std::vector<std::string>{"caf\xE9", "\\U+0161"}));
    EXPECT_EQ(tags, (std::vector<Tag>{Tag(1, "plain"), Tag(1, "decoded"), Tag(1, "decoded"), Tag(40, 2.5),
                                      Tag(3, "next")}));
}

TEST(DxfTagWriter, StreamsTheSameTextAsItAppends) {
    const std::vector<Tag> tags{Tag(0, "LINE"),      Tag(5, std::int64_t{0xABCDEF}), Tag(8, std::string(300, 'x')),
                                Tag(10, 1.5),        Tag(20, -0.0),                  Tag(70, 42),
                                Tag(330, "text handle"), Tag(1001, "ACAD"),          Tag(1071, std::int64_t{-7}),
                                Tag(40, std::int64_t{3}), Tag(62, 2.5),              Tag(1, "")};
    std::string appended;
    // Built on a string, the writer appends its text there directly.
    TagWriter direct(appended);
    direct.writeAll(tags);
    direct.writeHandle(360, 0x2F);
    // Group codes are right-aligned to width 3, and 1001 and up are unpadded. Integer handles
    // print as uppercase hex, so 0xABCDEF gives "ABCDEF". -0.0 prints "0.0", and the integer 3
    // under the real code 40 prints "3.0". A real 2.5 under code 62 prints as given, and an empty
    // string gives an empty line.
    EXPECT_EQ(appended.substr(0, 23), "  0\nLINE\n  5\nABCDEF\n  8");
    EXPECT_NE(appended.find("\n 10\n1.5\n 20\n0.0\n 70\n42\n330\ntext handle\n1001\nACAD\n1071\n-7\n 40\n3.0\n"
                            " 62\n2.5\n  1\n\n360\n2F\n"),
              std::string::npos);
    // The chunk sizes run from one byte up to 262144 bytes, which exceeds this whole output. The
    // streamed bytes must equal the appended text every time.
    for (const std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(64), std::size_t(1) << 18}) {
        std::string streamed;
        std::size_t pieces = 0;
        TagWriter writer([&](std::string_view piece) {
            streamed += piece;
            ++pieces;
        }, chunk);
        writer.writeAll(tags);
        writer.writeHandle(360, 0x2F);
        writer.flush();
        writer.flush();  // nothing left to pass on
        EXPECT_EQ(streamed, appended) << "chunk " << chunk;
        // A one-byte chunk must yield at least one piece per tag plus one for the handle, 13 in
        // all. With the largest chunk, everything is still held after the writes, so flush must
        // pass it on.
        EXPECT_GE(pieces, chunk == 1 ? tags.size() + 1 : 1u) << "chunk " << chunk;
    }
}

#ifdef TORU_DRAWING_GENERATOR
TEST(DxfFile, GeneratedDrawingReadsWritesAndReadsToTheSameText) {
    const auto drawing = toru::bench::generateDrawing({.entities = 3000});
    const auto db = cad::dxf::readDxfText(drawing.dxf);
    const auto* model = dynamic_cast<cad::db::BlockTableRecord*>(db->objectAt(db->modelSpaceId()));
    const auto* paper = dynamic_cast<cad::db::BlockTableRecord*>(db->objectAt(db->paperSpaceId()));
    ASSERT_TRUE(model && paper);
    // The generator puts one entity in 50 in paper space, which is 60 of 3000, and the rest in
    // model space.
    EXPECT_EQ(model->entityIds().size() + paper->entityIds().size(), drawing.entities);
    EXPECT_EQ(paper->entityIds().size(), 3000u / 50);
    const std::string first = cad::dxf::writeDxfText(*db);
    const std::string second = cad::dxf::writeDxfText(*cad::dxf::readDxfText(first));
    EXPECT_EQ(first, second);
}
#endif

TEST(DxfFile, WriteDxfStreamsWhatWriteDxfTextGivesAndEzdxfAcceptsIt) {
    TemporaryDirectory directory;
    auto db = cad::db::Database::createNew();
    const std::filesystem::path path = directory.path() / "new.dxf";
    cad::dxf::writeDxf(*db, path);
    EXPECT_EQ(readFile(path), cad::dxf::writeDxfText(*db));
    // The text goes first to the path with ".toru-tmp" appended and is then renamed; after success
    // that file must be gone.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".toru-tmp"));
    // TORU_TEST_E2E is a string literal joined at compile time. The single quotes keep a path with
    // spaces as one argument, and the script's exit status alone decides the result, with its
    // output discarded.
    const std::string audit = "/usr/bin/python3 " TORU_TEST_E2E "/ezdxf_audit.py '" + path.string() + "' >/dev/null";
    EXPECT_EQ(std::system(audit.c_str()), 0) << audit;
}

TEST(DxfFile, WriteDxfReportsFailuresAndLeavesNoTemporaryFile) {
    TemporaryDirectory directory;
    auto db = cad::db::Database::createNew();
    // The parent folder does not exist, so writing fails before any rename.
    const std::filesystem::path missing = directory.path() / "no such folder" / "a.dxf";
    // A folder in the way makes the final rename fail after the text was written.
    const std::filesystem::path folder = directory.path() / "taken.dxf";
    std::filesystem::create_directories(folder / "inside");
    for (const auto& path : {missing, folder}) {
        try {
            cad::dxf::writeDxf(*db, path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("cannot write " + path.string() + ": "), std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".toru-tmp")) << path;
    }
    // The failed rename must leave the directory that stood in the way, and its content, in place.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
}
