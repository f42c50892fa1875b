// Text, dimension and multileader styles, arrow blocks, annotation scales and
// the annotative flag; ezdxf checks what the writer makes of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "cad/db/annotation.h"
#include "cad/db/arrows.h"
#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/factory.h"
#include "cad/db/styles.h"
#include "cad/db/transaction.h"
#include "cad/dxf/dxf_file.h"

using namespace cad::db;
using cad::dxf::Tag;
using cad::dxf::Tags;

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Builds a per-test file path in the test temporary directory. The process id goes into the name,
// so test binaries running at the same time do not overwrite each other's drawings, scripts or
// output files.
std::filesystem::path tempFile(const std::string& name) {
    return std::filesystem::path(testing::TempDir()) / ("styles_" + std::to_string(::getpid()) + "_" + name);
}

// Holds what a shell command produced: its exit status and its combined stdout and stderr text.
struct CommandResult {
    // Stays at -1 when the child did not exit normally, for example when it was killed by a
    // signal, so it can never be mistaken for a clean exit code of 0.
    int exitCode = -1;
    std::string output;
};

// Runs a command with its output captured.
CommandResult runCommand(const std::string& command) {
    // Every call writes to the same "command.out" path, so each run overwrites the previous
    // output. Read the result before starting another command.
    const std::filesystem::path out = tempFile("command.out");
    // Sends stderr into the same file as stdout ("2>&1"), so a Python traceback ends up in output
    // and shows in the assertion message. std::system returns a raw wait status, not the exit
    // code.
    const int status = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
    std::ifstream stream(out);
    std::stringstream text;
    text << stream.rdbuf();
    // WIFEXITED and WEXITSTATUS take the wait status apart: a normal exit gives its code, and any
    // other ending gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// Runs a Python script with ezdxf on a drawing written by our writer.
CommandResult ezdxf(const Database& db, const std::string& name, const std::string& script) {
    // The drawing and the script take their file names from name. Tests that share a name within
    // one process overwrite each other's files.
    const std::filesystem::path drawing = tempFile(name + ".dxf");
    const std::filesystem::path program = tempFile(name + ".py");
    cad::dxf::writeDxf(db, drawing);
    // The written prelude loads the drawing path from argv[1] into doc. The test's script is
    // appended after it and can use doc directly.
    std::ofstream(program) << "import sys\nimport ezdxf\ndoc = ezdxf.readfile(sys.argv[1])\n" << script;
    // The script and drawing paths are single-quoted for the shell. The writer has already put the
    // drawing on disk before Python starts.
    return runCommand("/usr/bin/python3 '" + program.string() + "' '" + drawing.string() + "'");
}

// Writes the drawing under a separate "_audit" name, so it does not collide with the file written
// by ezdxf() for the same test name. The external audit script signals a clean drawing with exit
// code 0.
CommandResult audit(const Database& db, const std::string& name) {
    const std::filesystem::path drawing = tempFile(name + "_audit.dxf");
    cad::dxf::writeDxf(db, drawing);
    // TORU_TEST_E2E is joined to the neighbouring literals at compile time, so it must expand to a
    // string literal naming the directory of ezdxf_audit.py.
    return runCommand("/usr/bin/python3 " TORU_TEST_E2E "/ezdxf_audit.py '" + drawing.string() + "'");
}

// Writes the database to DXF text in memory and parses it back, giving a fresh database. Tests use
// it to check what survives the writer and reader without touching the disk.
std::unique_ptr<Database> roundTrip(const Database& db) { return cad::dxf::readDxfText(cad::dxf::writeDxfText(db)); }

// Adds a named record to the table of the given kind and returns its id. It also checks that
// SymbolTableRecord::create builds an instance of T for that kind. Failures are reported with
// EXPECT, so the test carries on.
template <class T>
ObjectId addRecord(Database& db, TableKind kind, std::string_view name) {
    // The table stays open for write only while this ObjectPtr is in scope, which is until the
    // function returns.
    ObjectPtr<SymbolTable> table;
    EXPECT_EQ(openObject(table, db.tableId(kind), OpenMode::ForWrite), Status::Ok);
    auto record = SymbolTableRecord::create(kind);
    // The record is made by the table kind, not by T, so this check catches a kind that maps to a
    // different record class.
    EXPECT_TRUE(dynamic_cast<T*>(record.get())) << "the type table gives " << tableName(kind) << " its class";
    record->setName(name);
    ObjectId id;
    EXPECT_EQ(table->add(std::move(record), &id), Status::Ok);
    return id;
}

// An entity of a type with the tags given, in model space.
ObjectId addEntity(Database& db, std::string_view type, Tags tags) {
    // The entity is built from its type name alone, and its whole tag list is then replaced. The
    // caller's tags must therefore include the subclass markers (100) that the typed getters use
    // to locate values.
    auto entity = createNew<Entity>(type);
    *entity->mutableTags() = std::move(tags);
    ObjectPtr<BlockTableRecord> model;
    // Model space is opened for write only for the append. It is released on return, so callers
    // may open the new entity straight away.
    EXPECT_EQ(openObject(model, db.modelSpaceId(), OpenMode::ForWrite), Status::Ok);
    ObjectId id;
    EXPECT_EQ(model->appendEntity(std::move(entity), &id), Status::Ok);
    return id;
}

ObjectId addMText(Database& db) {
    // A minimal MTEXT with text style Standard, placed in model space. The annotation tests use it
    // as their annotative entity.
    return addEntity(db, "MTEXT",
                     {Tag(100, "AcDbEntity"), Tag(8, "0"), Tag(100, "AcDbMText"), Tag(10, 1.0), Tag(20, 2.0),
                      Tag(30, 0.0), Tag(40, 2.5), Tag(41, 0.0), Tag(71, 1), Tag(72, 5), Tag(1, "Popis"),
                      Tag(7, "Standard")});
}

ObjectId addLine(Database& db) {
    // A LINE is used as the entity kind that cannot be made annotative.
    return addEntity(db, "LINE",
                     {Tag(100, "AcDbEntity"), Tag(8, "0"), Tag(100, "AcDbLine"), Tag(10, 0.0), Tag(20, 0.0),
                      Tag(30, 0.0), Tag(11, 1.0), Tag(21, 1.0), Tag(31, 0.0)});
}

// Maps scale object ids to their names, read from group 300 of each object's AcDbScale subclass.
// The order of ids is kept, so tests can compare ordered lists.
std::vector<std::string> scaleNames(const Database& db, const std::vector<ObjectId>& scales) {
    std::vector<std::string> names;
    for (const ObjectId& id : scales) names.push_back(db.objectAt(id)->getString({"AcDbScale", 300}));
    return names;
}

// ------------------------------------------------------------ dimension styles

// A value that differs from the variable's default, of the variable's kind.
DimValue testValue(const DimVarInfo& info) {
    // Gives each variable kind a value that differs from its default. Pointer kinds name records
    // that the fixture or the arrow code can supply: "Kota" is added in SetUp, and "Continuous"
    // and the arrow names must resolve on set.
    switch (info.kind) {
        case DimKind::Text: return std::string("<> ") + std::string(info.name);
        // Adding code/1000 makes the reals differ from each other as well as from the default, so
        // a value written under the wrong group code shows. For example, a default of 0 with code
        // 40 gives 1.29.
        case DimKind::Real: return info.defaultNumber + 1.25 + info.code / 1000.0;
        // Integer variables get their default plus one, which keeps the value in the integer kind.
        case DimKind::Int: return static_cast<std::int64_t>(info.defaultNumber) + 1;
        case DimKind::TextStyle: return std::string("Kota");
        case DimKind::Linetype: return std::string("Continuous");
        case DimKind::Block: break;
    }
    // Each block variable gets a different arrow, so swapping DIMBLK, DIMBLK1 and DIMBLK2 on write
    // or read would fail the comparison. Any other block variable falls through to "_OPEN30".
    if (info.var == DimVar::DIMBLK) return std::string("_DOT");
    if (info.var == DimVar::DIMBLK1) return std::string("_OBLIQUE");
    if (info.var == DimVar::DIMBLK2) return std::string("_ARCHTICK");
    return std::string("_OPEN30");
}

// What a style gives back for a test value: pointer variables by record name.
std::string expectedText(const DimVarInfo& info, const DimValue& value) {
    // Strings come back unchanged. Reals go through the writer's own formatReal, so the comparison
    // does not depend on how many digits are printed. Integers use plain decimal text.
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* d = std::get_if<double>(&value)) return cad::dxf::formatReal(*d);
    return std::to_string(std::get<std::int64_t>(value));
}

// Each test starts from a new database holding the text style "Kota", which DIMTXSTY can point to,
// and an empty dimension style "Vykres".
class StylesDimStyle : public testing::Test {
protected:
    void SetUp() override {
        db = Database::createNew();
        addRecord<TextStyleTableRecord>(*db, TableKind::TextStyle, "Kota");
        styleId = addRecord<DimStyleTableRecord>(*db, TableKind::DimStyle, "Vykres");
    }
    std::unique_ptr<Database> db;
    ObjectId styleId;
};

// Sets every variable of a fresh style, then checks each one after a DXF round trip, both as text
// and by its group code in the record.
TEST_F(StylesDimStyle, EveryVariableRoundTripsThroughDxf) {
    {
        ObjectPtr<DimStyleTableRecord> style;
        ASSERT_EQ(openObject(style, styleId, OpenMode::ForWrite), Status::Ok);
        for (const DimVarInfo& info : dimVariables()) {
            // A new record holds none of the variables, so each one tested here was set by this
            // loop and not inherited.
            EXPECT_FALSE(style->holdsDimValue(info.var)) << info.name;
            EXPECT_EQ(style->setDimValue(info.var, testValue(info)), Status::Ok) << info.name;
        }
    }
    // The write scope above has closed, so the style is committed before roundTrip writes the
    // database.
    const auto again = roundTrip(*db);
    ObjectPtr<DimStyleTableRecord> style;
    ASSERT_EQ(openObject(style, again->recordId(TableKind::DimStyle, "Vykres"), OpenMode::ForRead), Status::Ok);
    for (const DimVarInfo& info : dimVariables()) {
        EXPECT_TRUE(style->holdsDimValue(info.var)) << info.name;
        EXPECT_EQ(style->dimString(info.var), expectedText(info, testValue(info))) << info.name;
        // The record holds the variable under its group code.
        EXPECT_TRUE(style->has({"AcDbDimStyleTableRecord", info.code})) << info.name;
    }
    // Pointer variables read back as ids of records in the re-read database. Setting DIMBLK to
    // "_DOT" must therefore have created a "_DOT" block that survived the round trip.
    EXPECT_EQ(style->dimId(DimVar::DIMBLK), again->recordId(TableKind::Block, "_DOT"));
    EXPECT_EQ(style->dimId(DimVar::DIMTXSTY), again->recordId(TableKind::TextStyle, "Kota"));
}

// Unset variables read as defaults without being stored. Resetting a variable returns it to this
// unset state.
TEST_F(StylesDimStyle, AbsentVariablesGiveTheDefaults) {
    ObjectPtr<DimStyleTableRecord> style;
    ASSERT_EQ(openObject(style, styleId, OpenMode::ForWrite), Status::Ok);
    EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMASZ), 0.18);
    EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMALTF), 25.4);
    EXPECT_EQ(style->dimInt(DimVar::DIMTOLJ), 1);
    EXPECT_EQ(style->dimInt(DimVar::DIMLWD), -2);
    // The default text style resolves to the id of the database's "Standard" record, not to a
    // stored name.
    EXPECT_EQ(style->dimId(DimVar::DIMTXSTY), db->recordId(TableKind::TextStyle, "Standard"));
    EXPECT_TRUE(style->dimId(DimVar::DIMBLK).isNull()) << "closed filled";
    // Set and reset: the default is back.
    ASSERT_EQ(style->setDimReal(DimVar::DIMASZ, 2.5), Status::Ok);
    ASSERT_EQ(style->resetDimValue(DimVar::DIMASZ), Status::Ok);
    EXPECT_DOUBLE_EQ(style->dimReal(DimVar::DIMASZ), 0.18);
}

TEST_F(StylesDimStyle, RefusesValuesOfTheWrongKindOrRecord) {
    ObjectPtr<DimStyleTableRecord> style;
    ASSERT_EQ(openObject(style, styleId, OpenMode::ForWrite), Status::Ok);
    // Each case pairs a variable and value with the status that setDimValue must return. The set
    // call is checked one case at a time, so a wrong status names its variable.
    const struct {
        DimVar var;
        DimValue value;
        Status expected;
    } cases[] = {
        {DimVar::DIMASZ, std::string("2.5"), Status::InvalidInput},
        {DimVar::DIMPOST, 2.5, Status::InvalidInput},
        {DimVar::DIMTAD, 1.5, Status::InvalidInput},
        {DimVar::DIMTAD, 1.0, Status::Ok},  // an integral real is an integer
        {DimVar::DIMTXSTY, std::string("NoSuchStyle"), Status::KeyNotFound},
        {DimVar::DIMBLK, std::string("NoSuchBlock"), Status::KeyNotFound},
        {DimVar::DIMBLK, db->recordId(TableKind::Layer, "0"), Status::WrongObjectType},
        {DimVar::DIMTXSTY, db->modelSpaceId(), Status::WrongObjectType},
        {DimVar::DIMLTYPE, std::int64_t{3}, Status::InvalidInput},
    };
    // The refused cases must leave no value behind. Only the DIMTAD 1.0 case is expected to store
    // anything.
    for (const auto& c : cases) {
        EXPECT_EQ(style->setDimValue(c.var, c.value), c.expected) << dimVariable(c.var).name;
    }
    // "." and "" return to the closed filled arrow.
    ASSERT_EQ(style->setDimString(DimVar::DIMBLK, "_DOT"), Status::Ok);
    // Setting "." clears the stored DIMBLK entirely rather than storing a name, so holdsDimValue
    // reports false and the id is null.
    ASSERT_EQ(style->setDimString(DimVar::DIMBLK, "."), Status::Ok);
    EXPECT_TRUE(style->dimId(DimVar::DIMBLK).isNull());
    EXPECT_FALSE(style->holdsDimValue(DimVar::DIMBLK));
}

// A style opened only for read must refuse every setter with NotOpenForWrite.
TEST_F(StylesDimStyle, ReadOnlyStyleRefusesChanges) {
    ObjectPtr<DimStyleTableRecord> style;
    ASSERT_EQ(openObject(style, styleId, OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(style->setDimReal(DimVar::DIMASZ, 3.0), Status::NotOpenForWrite);
    EXPECT_EQ(style->setDimString(DimVar::DIMBLK, "_DOT"), Status::NotOpenForWrite);
    // The open-mode check must come before the arrow block is created. Otherwise a refused set
    // would still add "_DOT" to the block table.
    EXPECT_TRUE(db->recordId(TableKind::Block, "_DOT").isNull()) << "no arrow block for a refused change";
}

TEST_F(StylesDimStyle, EzdxfReadsTheStyle) {
    {
        ObjectPtr<DimStyleTableRecord> style;
        ASSERT_EQ(openObject(style, styleId, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(style->setDimReal(DimVar::DIMASZ, 3.5), Status::Ok);
        ASSERT_EQ(style->setDimReal(DimVar::DIMLFAC, 0.5), Status::Ok);
        ASSERT_EQ(style->setDimString(DimVar::DIMBLK, "_DOT"), Status::Ok);
        ASSERT_EQ(style->setDimString(DimVar::DIMTXSTY, "Kota"), Status::Ok);
    }
    // ezdxf prints the four values and then the number of audit errors, so the expected text
    // checks both the values and a clean audit.
    const CommandResult result = ezdxf(*db, "dimstyle",
                             "s = doc.dimstyles.get('Vykres')\n"
                             "print(s.dxf.dimasz, s.dxf.dimlfac, s.dxf.dimblk, s.dxf.dimtxsty)\n"
                             "print(len(doc.audit().errors))\n");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "3.5 0.5 _DOT Kota\n0\n");
    const CommandResult checked = audit(*db, "dimstyle");
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

TEST_F(StylesDimStyle, HeaderKeepsTheCurrentSettingsByName) {
    // Header names are accepted with or without the "$" and in any case: "DIMBLK" here, "$dimasz"
    // below.
    ASSERT_EQ(setDimVariableInHeader(*db, "DIMBLK", "_DOT"), Status::Ok);
    const ObjectId dot = db->recordId(TableKind::Block, "_DOT");
    ASSERT_FALSE(dot.isNull()) << "setting DIMBLK defines the arrow block";
    const Tags* dimblk = db->headerVariable("$DIMBLK");
    ASSERT_NE(dimblk, nullptr);
    // The arrow goes into the header by name under group 1, not as a handle.
    EXPECT_EQ(*dimblk, (Tags{Tag(1, "_DOT")}));

    ASSERT_EQ(setDimVariableInHeader(*db, "$dimasz", 2.5), Status::Ok);
    // The real is stored under group 40 and the integer under group 70. The text style, given as
    // an id, is stored by its record name under group 7.
    EXPECT_EQ(*db->headerVariable("$DIMASZ"), (Tags{Tag(40, 2.5)}));
    ASSERT_EQ(setDimVariableInHeader(*db, DimVar::DIMTAD, std::int64_t{1}), Status::Ok);
    EXPECT_EQ(*db->headerVariable("$DIMTAD"), (Tags{Tag(70, 1)}));
    ASSERT_EQ(setDimVariableInHeader(*db, DimVar::DIMTXSTY, db->recordId(TableKind::TextStyle, "Kota")), Status::Ok);
    EXPECT_EQ(*db->headerVariable("$DIMTXSTY"), (Tags{Tag(7, "Kota")}));

    // An unknown variable name gives InvalidInput on set and nullopt on read. A value of the wrong
    // kind ("big" for a real) gives InvalidInput, and an unknown style name gives KeyNotFound.
    EXPECT_EQ(setDimVariableInHeader(*db, "DIMNOTHING", 1.0), Status::InvalidInput);
    EXPECT_EQ(setDimVariableInHeader(*db, "DIMASZ", "big"), Status::InvalidInput);
    EXPECT_EQ(setDimVariableInHeader(*db, "DIMTXSTY", "NoSuchStyle"), Status::KeyNotFound);
    EXPECT_FALSE(dimVariableInHeader(*db, "DIMNOTHING").has_value());

    const auto again = roundTrip(*db);
    // After the round trip, values come back in their own variant kind: the string, double and
    // int64 alternatives.
    EXPECT_EQ(std::get<std::string>(*dimVariableInHeader(*again, "DIMBLK")), "_DOT");
    EXPECT_DOUBLE_EQ(std::get<double>(dimVariableInHeader(*again, DimVar::DIMASZ)), 2.5);
    EXPECT_EQ(std::get<std::int64_t>(dimVariableInHeader(*again, DimVar::DIMTAD)), 1);
    // Absent: the default.
    EXPECT_DOUBLE_EQ(std::get<double>(dimVariableInHeader(*again, DimVar::DIMEXO)), 0.0625);
}

// Making a style current writes its name to $DIMSTYLE and copies its values into the header
// variables.
TEST_F(StylesDimStyle, CurrentStyleCopiesIntoTheHeader) {
    {
        ObjectPtr<DimStyleTableRecord> style;
        ASSERT_EQ(openObject(style, styleId, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(style->setDimReal(DimVar::DIMTXT, 3.5), Status::Ok);
        ASSERT_EQ(style->setDimString(DimVar::DIMBLK, "_OBLIQUE"), Status::Ok);
    }
    ASSERT_EQ(setCurrentDimStyle(*db, styleId), Status::Ok);
    EXPECT_EQ(db->headerString("$DIMSTYLE"), "Vykres");
    EXPECT_DOUBLE_EQ(db->headerReal("$DIMTXT"), 3.5);
    EXPECT_EQ(db->headerString("$DIMBLK"), "_OBLIQUE");
    // Variables the style leaves unset are copied as their defaults: an empty name for DIMBLK1 and
    // "Standard" for DIMTXSTY. The fixture's "Kota" style is not used because this style never set
    // DIMTXSTY.
    EXPECT_EQ(db->headerString("$DIMBLK1"), "");
    EXPECT_EQ(db->headerString("$DIMTXSTY"), "Standard");
    const CommandResult checked = audit(*db, "current_dimstyle");
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

// ------------------------------------------------------------------ text styles

TEST(StylesTextStyle, FontFlagsFollowTheFileLayout) {
    // Values CAD programs write for Arial (variable pitch, Swiss family: 34).
    EXPECT_EQ(packFontFlags({"Arial", false, false, 0, 34}), 34);
    // The second flag adds 16777216, which is bit 24: 34 + 16777216 = 16777250. The first flag
    // adds bit 25: 34 + 33554432 = 33554466.
    EXPECT_EQ(packFontFlags({"Arial", false, true, 0, 34}), 16777250);
    EXPECT_EQ(packFontFlags({"Arial", true, false, 0, 34}), 33554466);
    // With both flags the value is 34 + 50331648 = 50331682. The character set value goes in at
    // bits 8 to 15, so 238 adds 238 << 8 = 60928.
    EXPECT_EQ(packFontFlags({"Arial", true, true, 238, 34}), 50331682 + (238 << 8));
    const FontDescriptor font{"Arial Narrow", true, false, 238, 34};
    // Unpacking the packed value together with the typeface gives back an equal descriptor.
    EXPECT_EQ(unpackFontFlags(font.typeface, packFontFlags(font)), font);
}

TEST(StylesTextStyle, PropertiesSurviveAndEzdxfReadsThem) {
    auto db = Database::createNew();
    const ObjectId id = addRecord<TextStyleTableRecord>(*db, TableKind::TextStyle, "Nadpis");
    // Both flags and a non-zero character set are set, so every field of the packed value is
    // exercised.
    const FontDescriptor font{"Arial", true, true, 238, 34};
    {
        ObjectPtr<TextStyleTableRecord> style;
        ASSERT_EQ(openObject(style, id, OpenMode::ForWrite), Status::Ok);
        EXPECT_EQ(style->setFileName("arial.ttf"), Status::Ok);
        EXPECT_EQ(style->setFont(font), Status::Ok);
        EXPECT_EQ(style->setTextSize(3.5), Status::Ok);
        EXPECT_EQ(style->setXScale(0.8), Status::Ok);
        EXPECT_EQ(style->setObliquingAngle(-15 * kDegree), Status::Ok);
        EXPECT_EQ(style->setPriorSize(5.0), Status::Ok);
        EXPECT_EQ(style->setFlagBits(2), Status::Ok);
        EXPECT_EQ(style->setIsVertical(true), Status::Ok);
        // Refused values leave the style as it was.
        EXPECT_EQ(style->setXScale(0.0), Status::InvalidInput);
        EXPECT_EQ(style->setTextSize(-1.0), Status::InvalidInput);
        // -15 degrees is accepted while 86 degrees is refused. A character set of 256 does not fit
        // the 8 bits it is packed into and is refused.
        EXPECT_EQ(style->setObliquingAngle(86 * kDegree), Status::InvalidInput);
        EXPECT_EQ(style->setFlagBits(1), Status::InvalidInput);
        EXPECT_EQ(style->setFont({"Arial", false, false, 256, 34}), Status::InvalidInput);
    }
    const auto again = roundTrip(*db);
    ObjectPtr<TextStyleTableRecord> style;
    ASSERT_EQ(openObject(style, again->recordId(TableKind::TextStyle, "Nadpis"), OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(style->font(), font);
    EXPECT_EQ(style->fileName(), "arial.ttf");
    EXPECT_DOUBLE_EQ(style->textSize(), 3.5);
    EXPECT_DOUBLE_EQ(style->xScale(), 0.8);
    EXPECT_NEAR(style->obliquingAngle(), -15 * kDegree, 1e-12);
    EXPECT_DOUBLE_EQ(style->priorSize(), 5.0);
    EXPECT_EQ(style->flagBits(), 2);
    EXPECT_TRUE(style->isVertical());
    EXPECT_FALSE(style->isShapeFile());

    // ezdxf sees the font file and the typeface with the packed flags in the ACAD XDATA.
    const CommandResult result = ezdxf(*db, "textstyle",
                             "s = doc.styles.get('Nadpis')\n"
                             "print(s.dxf.font, s.dxf.width, round(s.dxf.oblique, 9))\n"
                             "print([(t.code, t.value) for t in s.get_xdata('ACAD')])\n");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // ezdxf reports the obliquing angle in degrees within 0 to 360, so -15 degrees reads back as
    // 345.0. The typeface (1000) and packed flags (1071) are the two ACAD XDATA items.
    EXPECT_EQ(result.output, "arial.ttf 0.8 345.0\n[(1000, 'Arial'), (1071, " +
                                 std::to_string(packFontFlags(font)) + ")]\n");
}

// Setting an empty descriptor after a real font must remove the whole ACAD XDATA, not leave an
// empty typeface behind. font() then gives back a default descriptor.
TEST(StylesTextStyle, EmptyTypefaceRemovesTheFontData) {
    auto db = Database::createNew();
    ObjectPtr<TextStyleTableRecord> style;
    ASSERT_EQ(openObject(style, db->recordId(TableKind::TextStyle, "Standard"), OpenMode::ForWrite), Status::Ok);
    ASSERT_EQ(style->setFont({"Arial", false, false, 0, 34}), Status::Ok);
    ASSERT_EQ(style->setFont({}), Status::Ok);
    EXPECT_TRUE(style->xdata("ACAD").empty());
    EXPECT_EQ(style->font(), FontDescriptor{});
}

// ------------------------------------------------------------------ arrow blocks

TEST(StylesArrows, BlocksAreDefinedOnceWithTheirGeometry) {
    // ensureArrowBlock returns the existing block id when one already exists. It returns a null id
    // for names outside the standard list, including a name missing its underscore.
    auto db = Database::createNew();
    const ObjectId dot = ensureArrowBlock(*db, "_DOT");
    ASSERT_FALSE(dot.isNull());
    EXPECT_EQ(ensureArrowBlock(*db, "_DOT"), dot);
    EXPECT_EQ(ensureArrowBlock(*db, "_dot"), dot) << "names ignore case";
    const ObjectId oblique = ensureArrowBlock(*db, "_OBLIQUE");
    EXPECT_EQ(ensureArrowBlock(*db, "_OBLIQUE"), oblique);
    EXPECT_TRUE(ensureArrowBlock(*db, "_NOSUCHARROW").isNull());
    EXPECT_TRUE(ensureArrowBlock(*db, "DOT").isNull()) << "standard names have their underscore";

    const auto again = roundTrip(*db);
    ObjectPtr<BlockTableRecord> block;
    ASSERT_EQ(openObject(block, again->recordId(TableKind::Block, "_DOT"), OpenMode::ForRead), Status::Ok);
    const std::vector<ObjectId> dotEntities = block->entityIds();
    // The "_DOT" block holds two entities. The loop picks out the LWPOLYLINE by type, so the order
    // of the two does not matter.
    ASSERT_EQ(dotEntities.size(), 2u);
    const DbObject* polyline = nullptr;
    for (const ObjectId& id : dotEntities) {
        if (id.objectType() == "LWPOLYLINE") polyline = again->objectAt(id);
    }
    ASSERT_NE(polyline, nullptr);
    // A filled donut of outer diameter 1: two half circles of diameter 0.5 drawn 0.5 wide.
    const Tags expected{Tag(100, "AcDbPolyline"), Tag(90, 2),    Tag(70, 1),   Tag(43, 0.5), Tag(10, -0.25),
                        Tag(20, 0.0),             Tag(42, 1.0), Tag(10, 0.25), Tag(20, 0.0), Tag(42, 1.0)};
    // The section range starts after the subclass marker. The start is moved back by one so the
    // compared slice begins with Tag(100, "AcDbPolyline"), as the expected list does.
    const auto [first, last] = polyline->sectionRange("AcDbPolyline");
    EXPECT_EQ(Tags(polyline->tags().begin() + static_cast<std::ptrdiff_t>(first) - 1,
                   polyline->tags().begin() + static_cast<std::ptrdiff_t>(last)),
              expected);
    // The default of 256 is used only when group 62 is absent, so reading 0 shows that the color
    // was written.
    EXPECT_EQ(polyline->getInt({"AcDbEntity", 62}, 256), 0) << "drawn ByBlock";

    ASSERT_EQ(openObject(block, again->recordId(TableKind::Block, "_OBLIQUE"), OpenMode::ForRead), Status::Ok);
    ASSERT_EQ(block->entityIds().size(), 1u);
    const DbObject* line = again->objectAt(block->entityIds().front());
    EXPECT_EQ(line->dxfType(), "LINE");
    // The "_OBLIQUE" tick is a single line from (-0.5, -0.5) to (0.5, 0.5), which is unit length
    // along each axis.
    EXPECT_EQ(line->getPoint({"AcDbLine", 10}), (Point3d{-0.5, -0.5, 0}));
    EXPECT_EQ(line->getPoint({"AcDbLine", 11}), (Point3d{0.5, 0.5, 0}));
}

TEST(StylesArrows, EveryStandardArrowIsAValidBlock) {
    auto db = Database::createNew();
    // Every standard name must produce a block named exactly as listed. Only "_NONE" has no
    // entities.
    for (const std::string_view name : standardArrowNames()) {
        const ObjectId id = ensureArrowBlock(*db, name);
        ASSERT_FALSE(id.isNull()) << name;
        ObjectPtr<BlockTableRecord> block;
        ASSERT_EQ(openObject(block, id, OpenMode::ForRead), Status::Ok);
        EXPECT_EQ(block->name(), name);
        EXPECT_EQ(block->entityIds().empty(), name == "_NONE") << name;
    }
    const CommandResult checked = audit(*db, "arrows");
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

// Names match without regard to case. A user block "_Dot" therefore satisfies "_DOT" and is
// returned as it is, with no geometry added.
TEST(StylesArrows, AnExistingBlockIsKept) {
    auto db = Database::createNew();
    const ObjectId own = addRecord<BlockTableRecord>(*db, TableKind::Block, "_Dot");
    EXPECT_EQ(ensureArrowBlock(*db, "_DOT"), own);
    EXPECT_TRUE(static_cast<BlockTableRecord*>(db->objectAt(own))->entityIds().empty());
}

// ------------------------------------------------------------ multileader styles

TEST(StylesMLeader, TypedPropertiesReachTheTagsEzdxfReads) {
    // A new database already has a "Standard" multileader style and a "Standard" table style.
    auto db = Database::createNew();
    ASSERT_FALSE(mleaderStyleId(*db, "Standard").isNull());
    ASSERT_FALSE(tableStyleId(*db, "Standard").isNull());
    ObjectId id;
    ASSERT_EQ(addMLeaderStyle(*db, "Popisky", &id), Status::Ok);
    // Multileader style names ignore case, for duplicate checks and for lookup alike.
    EXPECT_EQ(addMLeaderStyle(*db, "popisky"), Status::DuplicateRecordName);
    EXPECT_EQ(mleaderStyleId(*db, "POPISKY"), id);
    const ObjectId kota = addRecord<TextStyleTableRecord>(*db, TableKind::TextStyle, "Kota");
    {
        ObjectPtr<MLeaderStyle> style;
        ASSERT_EQ(openObject(style, id, OpenMode::ForWrite), Status::Ok);
        EXPECT_EQ(style->setTextStyleId(kota), Status::Ok);
        EXPECT_EQ(style->setTextHeight(2.5), Status::Ok);
        EXPECT_EQ(style->setLeaderLineType(LeaderLineType::Spline), Status::Ok);
        // Each leader direction accepts only some attachments. Left takes MiddleOfText but not
        // Center, and Bottom refuses BottomLine, so Bottom keeps the Center it reads back after
        // the round trip.
        EXPECT_EQ(style->setTextAttachmentType(TextAttachment::MiddleOfText, LeaderDirection::Left), Status::Ok);
        EXPECT_EQ(style->setTextAttachmentType(TextAttachment::AllUnderlined, LeaderDirection::Right), Status::Ok);
        EXPECT_EQ(style->setTextAttachmentType(TextAttachment::OverlineAndCenter, LeaderDirection::Top), Status::Ok);
        EXPECT_EQ(style->setTextAttachmentType(TextAttachment::Center, LeaderDirection::Left), Status::InvalidInput);
        EXPECT_EQ(style->setTextAttachmentType(TextAttachment::BottomLine, LeaderDirection::Bottom),
                  Status::InvalidInput);
        EXPECT_EQ(style->setTextAttachmentDirection(TextAttachmentDirection::Vertical), Status::Ok);
        EXPECT_EQ(style->setArrowSize(1.5), Status::Ok);
        EXPECT_EQ(style->setArrowSymbol("_DOT"), Status::Ok);
        EXPECT_EQ(style->setContentType(MLeaderContentType::Block), Status::Ok);
        EXPECT_EQ(style->setDoglegLength(3.0), Status::Ok);
        EXPECT_EQ(style->setLandingGap(0.5), Status::Ok);
        EXPECT_EQ(style->setTextAlignAlwaysLeft(true), Status::Ok);
        EXPECT_EQ(style->setAlignSpace(1.0), Status::Ok);
        EXPECT_EQ(style->setEnableDogleg(false), Status::Ok);
        EXPECT_EQ(style->setDescription("Popisky potrubí"), Status::Ok);
        // Refused setters come after the valid ones and must leave the earlier values. A text
        // height of 0, an unknown arrow block and a text style id that is not a text style are
        // each refused.
        EXPECT_EQ(style->setTextHeight(0.0), Status::InvalidInput);
        EXPECT_EQ(style->setArrowSymbol("NoSuchBlock"), Status::KeyNotFound);
        EXPECT_EQ(style->setTextStyleId(db->modelSpaceId()), Status::WrongObjectType);
        // Renaming checks the new name against the other multileader styles. A successful rename
        // frees the old name, as the null lookup of "Popisky" afterwards shows.
        EXPECT_EQ(style->setName("Standard"), Status::DuplicateRecordName);
        EXPECT_EQ(style->setName("Potrubi"), Status::Ok);
        EXPECT_EQ(style->name(), "Potrubi");
    }
    EXPECT_TRUE(mleaderStyleId(*db, "Popisky").isNull());
    EXPECT_EQ(mleaderStyleId(*db, "Potrubi"), id);

    const auto again = roundTrip(*db);
    ObjectPtr<MLeaderStyle> style;
    ASSERT_EQ(openObject(style, mleaderStyleId(*again, "Potrubi"), OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(style->textStyleId(), again->recordId(TableKind::TextStyle, "Kota"));
    EXPECT_EQ(style->arrowSymbolId(), again->recordId(TableKind::Block, "_DOT"));
    EXPECT_EQ(style->textAttachmentType(LeaderDirection::Right), TextAttachment::AllUnderlined);
    EXPECT_EQ(style->textAttachmentType(LeaderDirection::Top), TextAttachment::OverlineAndCenter);
    EXPECT_EQ(style->textAttachmentType(LeaderDirection::Bottom), TextAttachment::Center);
    EXPECT_EQ(style->leaderLineType(), LeaderLineType::Spline);
    EXPECT_FALSE(style->enableDogleg());
    EXPECT_EQ(style->description(), "Popisky potrubí");

    // The printed numbers are the raw codes that ezdxf reads from the DXF tags.
    const CommandResult result =
        ezdxf(*db, "mleaderstyle",
              "s = doc.mleader_styles.get('Potrubi')\n"
              "d = s.dxf\n"
              "print(d.char_height, d.leader_type, d.text_left_attachment_type, d.text_right_attachment_type,"
              " d.text_top_attachment_type, d.text_attachment_direction, d.arrow_head_size, d.content_type,"
              " d.dogleg_length, d.landing_gap_size, d.text_align_always_left, d.align_space, d.has_dogleg)\n"
              "print(doc.entitydb[d.arrow_head_handle].dxf.name, doc.entitydb[d.text_style_handle].dxf.name)\n");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Reading the expected line against the setters: Spline gives leader type 2, and MiddleOfText,
    // AllUnderlined and OverlineAndCenter give 2, 8 and 10. Vertical direction is 1, Block content
    // is 1, and enableDogleg(false) prints 0.
    EXPECT_EQ(result.output, "2.5 2 2 8 10 1 1.5 1 3.0 0.5 1 1.0 0\n_DOT Kota\n");
}

// ------------------------------------------------ annotation scales and flag

class StylesAnnotation : public testing::Test {
protected:
    // Each test gets a new database whose model space holds one MTEXT that is not annotative.
    void SetUp() override {
        db = Database::createNew();
        mtext = addMText(*db);
    }
    std::unique_ptr<Database> db;
    ObjectId mtext;
};

TEST_F(StylesAnnotation, ScaleListRefusesRemovingTheCurrentAndUsedScales) {
    // The list starts with "1:50" among its scales and "1:1" as current. An empty name or a zero
    // value is refused, and adding a name twice gives DuplicateRecordName.
    ScaleList list(*db);
    ASSERT_TRUE(list.find("1:50").has_value());
    EXPECT_EQ(list.currentScale(), "1:1");
    EXPECT_EQ(list.add("1:25", 1.0, 25.0), Status::Ok);
    EXPECT_EQ(list.add("1:25", 1.0, 25.0), Status::DuplicateRecordName);
    EXPECT_EQ(list.add("", 1.0, 25.0), Status::InvalidInput);
    EXPECT_EQ(list.add("0:1", 0.0, 1.0), Status::InvalidInput);
    {
        ObjectPtr<Entity> entity;
        ASSERT_EQ(openObject(entity, mtext, OpenMode::ForWrite), Status::Ok);
        // This links the text to "1:25", so removing "1:25" is refused while the link lasts.
        ASSERT_EQ(addScaleToEntity(*entity, "1:25"), Status::Ok);
    }
    EXPECT_EQ(list.remove("1:1"), Status::CannotBeErasedByCaller) << "current";
    EXPECT_EQ(list.remove("1:25"), Status::CannotBeErasedByCaller) << "used by the text";
    EXPECT_EQ(list.remove("1:50"), Status::Ok);
    EXPECT_FALSE(list.find("1:50").has_value());
    EXPECT_EQ(list.remove("1:50"), Status::KeyNotFound);

    // Changing the current scale writes its name to $CANNOSCALE, and "1:1" can then be removed.
    EXPECT_EQ(list.setCurrentScale("1:25"), Status::Ok);
    EXPECT_EQ(db->headerString("$CANNOSCALE"), "1:25");
    EXPECT_EQ(list.setCurrentScale("1:3"), Status::KeyNotFound);
    EXPECT_EQ(list.remove("1:1"), Status::Ok) << "no longer current";

    // An erased entity no longer holds its scale.
    ASSERT_EQ(list.setCurrentScale("1:10"), Status::Ok);
    {
        ObjectPtr<Entity> entity;
        ASSERT_EQ(openObject(entity, mtext, OpenMode::ForWrite), Status::Ok);
        // Once the text is erased, nothing uses "1:25" any more, so the remove below succeeds.
        ASSERT_EQ(entity->erase(), Status::Ok);
    }
    EXPECT_EQ(list.remove("1:25"), Status::Ok);

    const auto again = roundTrip(*db);
    const ScaleList read(*again);
    EXPECT_FALSE(read.find("1:25").has_value());
    EXPECT_FALSE(read.find("1:1").has_value());
    // The current scale survives the round trip through the header, and the removed scales stay
    // removed.
    EXPECT_EQ(read.currentScale(), "1:10");
    const CommandResult checked = audit(*db, "scale_list");
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

TEST_F(StylesAnnotation, EntityScalesAreKeptAsCadProgramsKeepThem) {
    {
        ObjectPtr<Entity> entity;
        ASSERT_EQ(openObject(entity, mtext, OpenMode::ForWrite), Status::Ok);
        // Turning the flag on attaches the current scale "1:1" first. "1:50" then follows, giving
        // the order checked below.
        ASSERT_EQ(setAnnotative(*entity, true), Status::Ok);
        EXPECT_EQ(addScaleToEntity(*entity, "1:50"), Status::Ok);
        // Adding a scale the entity already holds still returns Ok but adds nothing. A name
        // missing from the list gives KeyNotFound.
        EXPECT_EQ(addScaleToEntity(*entity, "1:50"), Status::Ok) << "once";
        EXPECT_EQ(addScaleToEntity(*entity, "1:3"), Status::KeyNotFound);
        EXPECT_EQ(scaleNames(*db, scalesOfEntity(*entity)), (std::vector<std::string>{"1:1", "1:50"}));
    }
    const auto again = roundTrip(*db);
    ObjectPtr<Entity> entity;
    // The entity is found by handle, since ids from the first database are not valid in the
    // re-read one.
    ASSERT_EQ(openObject(entity, again->idFromHandle(mtext.handle()), OpenMode::ForWrite), Status::Ok);
    EXPECT_EQ(scaleNames(*again, scalesOfEntity(*entity)), (std::vector<std::string>{"1:1", "1:50"}));
    // The chain: extension dictionary, context data manager, annotation scales, context data.
    const auto* ext = dynamic_cast<const Dictionary*>(again->objectAt(entity->extensionDictionary()));
    ASSERT_NE(ext, nullptr);
    ObjectId manager, scales, first;
    ASSERT_EQ(ext->lookup("AcDbContextDataManager", manager), Status::Ok);
    ASSERT_EQ(static_cast<const Dictionary*>(again->objectAt(manager))->lookup("ACDB_ANNOTATIONSCALES", scales),
              Status::Ok);
    ASSERT_EQ(static_cast<const Dictionary*>(again->objectAt(scales))->lookup("*A1", first), Status::Ok);
    const DbObject* context = again->objectAt(first);
    EXPECT_EQ(context->dxfType(), "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS");
    EXPECT_EQ(context->getInt({"AcDbObjectContextData", 290}), 1) << "the first scale is the default";

    // The default moves on when its scale goes; the last scale of an annotative entity stays.
    EXPECT_EQ(removeScaleFromEntity(*entity, "1:1"), Status::Ok);
    EXPECT_EQ(removeScaleFromEntity(*entity, "1:1"), Status::KeyNotFound);
    const std::vector<ObjectId> left = scalesOfEntity(*entity);
    ASSERT_EQ(scaleNames(*again, left), (std::vector<std::string>{"1:50"}));
    // "1:50" is now the only scale, and an annotative entity must keep at least one, so the remove
    // is refused.
    EXPECT_EQ(removeScaleFromEntity(*entity, "1:50"), Status::CannotBeErasedByCaller);
    ObjectId remaining;
    ASSERT_EQ(static_cast<const Dictionary*>(again->objectAt(scales))->lookup("*A2", remaining), Status::Ok);
    EXPECT_EQ(again->objectAt(remaining)->getInt({"AcDbObjectContextData", 290}), 1);
    // The entity is closed so that the ezdxf helper writes the database with the removal applied.
    entity.close();

    const CommandResult result = ezdxf(*again, "entity_scales",
                             "e = doc.modelspace().query('MTEXT')[0]\n"
                             "x = e.get_extension_dict()\n"
                             "scales = x['AcDbContextDataManager']['ACDB_ANNOTATIONSCALES']\n"
                             "for key, data in scales.items():\n"
                             "    h = [t.value for t in data.xtags.get_subclass('AcDbAnnotScaleObjectContextData') if t.code == 340][0]\n"
                             "    scale = doc.entitydb[h].xtags.get_subclass('AcDbScale')\n"
                             "    print(key, data.dxftype(), [t.value for t in scale if t.code == 300][0])\n");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // ezdxf follows handle 340 from the context data to the scale object. It sees only "*A2" and
    // its scale name "1:50".
    EXPECT_EQ(result.output, "*A2 ACDB_MTEXTOBJECTCONTEXTDATA_CLASS 1:50\n");
    const CommandResult checked = audit(*again, "entity_scales");
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

TEST_F(StylesAnnotation, FlagIsIdempotentAndAuditClean) {
    const ObjectId textStyle = db->recordId(TableKind::TextStyle, "Standard");
    const ObjectId dimStyle = db->recordId(TableKind::DimStyle, "Standard");
    const ObjectId mleaderStyle = mleaderStyleId(*db, "Standard");
    // The XDATA expected after the flag is set, both once and twice: one AcadAnnotative group with
    // a braced list of two 1070 values.
    const Tags expected{Tag(1001, "AcadAnnotative"), Tag(1000, "AnnotativeData"), Tag(1002, "{"),
                        Tag(1070, 1),                Tag(1070, 1),                 Tag(1002, "}")};
    // The same calls are applied to a text style, a dimension style, a multileader style and an
    // entity, since setAnnotative works on any DbObject that supports the flag.
    for (const ObjectId& id : {textStyle, dimStyle, mleaderStyle, mtext}) {
        ObjectPtr<DbObject> object;
        ASSERT_EQ(openObject(object, id, OpenMode::ForWrite), Status::Ok);
        const std::string type = object->dxfType();
        EXPECT_FALSE(isAnnotative(*object)) << type;
        ASSERT_EQ(setAnnotative(*object, true), Status::Ok) << type;
        // Setting the flag a second time must change nothing, so comparing allXData below also
        // checks that no duplicate group was added.
        ASSERT_EQ(setAnnotative(*object, true), Status::Ok) << type;
        EXPECT_TRUE(isAnnotative(*object)) << type;
        EXPECT_EQ(object->allXData(), expected) << type;
    }
    // Setting the flag registers the "AcadAnnotative" application name. The multileader style also
    // records the flag in its own group 296.
    EXPECT_FALSE(db->recordId(TableKind::AppId, "AcadAnnotative").isNull());
    EXPECT_EQ(db->objectAt(mleaderStyle)->getInt({"AcDbMLeaderStyle", 296}), 1);
    EXPECT_EQ(scalesOfEntity(*db->objectAt(mtext)).size(), 1u) << "the current scale, once";

    const CommandResult checked = audit(*db, "annotative");
    EXPECT_EQ(checked.exitCode, 0) << checked.output;

    // Off: the flag reads 0 and the entity drops its scales.
    ObjectPtr<DbObject> object;
    ASSERT_EQ(openObject(object, mtext, OpenMode::ForWrite), Status::Ok);
    // Turning the flag off removes every scale the MTEXT held, not just the current one.
    ASSERT_EQ(setAnnotative(*object, false), Status::Ok);
    EXPECT_FALSE(isAnnotative(*object));
    EXPECT_TRUE(scalesOfEntity(*object).empty());
    object.close();
    ASSERT_EQ(openObject(object, addLine(*db), OpenMode::ForWrite), Status::Ok);
    // A LINE does not support the flag, so the call returns NotApplicable and writes no XDATA.
    EXPECT_EQ(setAnnotative(*object, true), Status::NotApplicable);
    EXPECT_TRUE(object->allXData().empty());
    object.close();
    ASSERT_EQ(openObject(object, mleaderStyle, OpenMode::ForRead), Status::Ok);
    // An object open only for read refuses the flag change, even when turning it off.
    EXPECT_EQ(setAnnotative(*object, false), Status::NotOpenForWrite);
}

TEST_F(StylesAnnotation, TransactionAbortUndoesAnnotativeChanges) {
    {
        // The transaction is never committed, so leaving the scope aborts it.
        Transaction tr(*db);
        Entity* entity = nullptr;
        ASSERT_EQ(tr.getObject(entity, mtext, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(setAnnotative(*entity, true), Status::Ok);
        ASSERT_EQ(scalesOfEntity(*entity).size(), 1u);
    }  // aborted
    // The abort must undo everything setAnnotative did: the XDATA flag, the entity's scale link,
    // the use of "1:1" and the "AcadAnnotative" application record it created.
    const DbObject* entity = db->objectAt(mtext);
    EXPECT_FALSE(isAnnotative(*entity));
    EXPECT_TRUE(scalesOfEntity(*entity).empty());
    const ScaleList list(*db);
    EXPECT_FALSE(list.isInUse(list.find("1:1")->id));
    EXPECT_TRUE(db->recordId(TableKind::AppId, "AcadAnnotative").isNull());
    const CommandResult checked = audit(*db, "aborted");
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

}  // namespace
