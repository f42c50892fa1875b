// Text styles, dimension styles, multileader styles and table styles.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "cad/db/database.h"
#include "cad/db/symbol_table.h"

namespace cad::db {

// ---------------------------------------------------------------- text styles

// The TrueType font of a text style, as CAD programs keep it in the style's
// "ACAD" XDATA (1000 typeface, 1071 packed flags).
struct FontDescriptor {
    std::string typeface;
    bool bold = false;
    bool italic = false;
    int charset = 0;          // Windows character set (0 ANSI, 1 default, 2 symbol, 238 east European, ...)
    int pitchAndFamily = 0;   // Windows pitch (bits 0-1) and family (bits 4-7)
    bool operator==(const FontDescriptor&) const = default;
};

// The 1071 value: pitch and family in bits 0-7, the character set in bits
// 8-15, italic bit 24, bold bit 25.
std::int64_t packFontFlags(const FontDescriptor& font);
FontDescriptor unpackFontFlags(std::string_view typeface, std::int64_t flags);

class TextStyleTableRecord : public SymbolTableRecord {
public:
    TextStyleTableRecord() : SymbolTableRecord("STYLE", "AcDbTextStyleTableRecord") {}

    // The font file (3): an SHX name or a TrueType file name.
    std::string fileName() const { return getString(field(3)); }
    Status setFileName(std::string_view name) { return setString(field(3), name); }
    std::string bigFontFileName() const { return getString(field(4)); }
    Status setBigFontFileName(std::string_view name) { return setString(field(4), name); }

    // The TrueType font; an empty typeface when the style uses an SHX font.
    FontDescriptor font() const;
    // Writes the "ACAD" XDATA; an empty typeface removes it.
    Status setFont(const FontDescriptor& font);

    bool isShapeFile() const { return (flags() & 1) != 0; }
    Status setIsShapeFile(bool on) { return setFlag(1, on); }
    bool isVertical() const { return (flags() & 4) != 0; }
    Status setIsVertical(bool on) { return setFlag(4, on); }

    // The fixed text height (40); 0 when the height is asked for each text.
    double textSize() const { return getReal(field(40), 0.0); }
    Status setTextSize(double size);
    // The width factor (41).
    double xScale() const { return getReal(field(41), 1.0); }
    Status setXScale(double factor);
    // The obliquing angle in radians; DXF keeps degrees (50). CAD programs allow ±85°.
    double obliquingAngle() const;
    Status setObliquingAngle(double radians);
    // The last height used (42).
    double priorSize() const { return getReal(field(42), 2.5); }
    Status setPriorSize(double size);
    // Text generation flags (71): 2 backwards, 4 upside down.
    int flagBits() const { return static_cast<int>(getInt(field(71), 0)); }
    Status setFlagBits(int bits);

private:
    Status setFlag(int bit, bool on) { return setFlags(on ? (flags() | bit) : (flags() & ~bit)); }
};

// ---------------------------------------------------------- dimension styles

// How a dimension variable's value is typed. The pointer kinds name a record
// of another table: by handle in a DIMSTYLE record, by name in the header.
enum class DimKind { Text, Real, Int, TextStyle, Block, Linetype };

// Every dimension variable: name, DIMSTYLE group code, kind, and the value CAD
// programs use when the variable is absent (the defaults of the DXF reference's
// header section; the pointer defaults are record names, "" for a block is the
// closed filled arrow and for a linetype ByBlock).
#define TORU_DIM_VARIABLES(X)            \
    X(DIMPOST, 3, Text, 0, "")           \
    X(DIMAPOST, 4, Text, 0, "")          \
    X(DIMSCALE, 40, Real, 1.0, "")       \
    X(DIMASZ, 41, Real, 0.18, "")        \
    X(DIMEXO, 42, Real, 0.0625, "")      \
    X(DIMDLI, 43, Real, 0.38, "")        \
    X(DIMEXE, 44, Real, 0.18, "")        \
    X(DIMRND, 45, Real, 0.0, "")         \
    X(DIMDLE, 46, Real, 0.0, "")         \
    X(DIMTP, 47, Real, 0.0, "")          \
    X(DIMTM, 48, Real, 0.0, "")          \
    X(DIMFXL, 49, Real, 1.0, "")         \
    X(DIMTXT, 140, Real, 0.18, "")       \
    X(DIMCEN, 141, Real, 0.09, "")       \
    X(DIMTSZ, 142, Real, 0.0, "")        \
    X(DIMALTF, 143, Real, 25.4, "")      \
    X(DIMLFAC, 144, Real, 1.0, "")       \
    X(DIMTVP, 145, Real, 0.0, "")        \
    X(DIMTFAC, 146, Real, 1.0, "")       \
    X(DIMGAP, 147, Real, 0.09, "")       \
    X(DIMALTRND, 148, Real, 0.0, "")     \
    X(DIMTOL, 71, Int, 0, "")            \
    X(DIMLIM, 72, Int, 0, "")            \
    X(DIMTIH, 73, Int, 1, "")            \
    X(DIMTOH, 74, Int, 1, "")            \
    X(DIMSE1, 75, Int, 0, "")            \
    X(DIMSE2, 76, Int, 0, "")            \
    X(DIMTAD, 77, Int, 0, "")            \
    X(DIMZIN, 78, Int, 0, "")            \
    X(DIMAZIN, 79, Int, 0, "")           \
    X(DIMALT, 170, Int, 0, "")           \
    X(DIMALTD, 171, Int, 2, "")          \
    X(DIMTOFL, 172, Int, 0, "")          \
    X(DIMSAH, 173, Int, 0, "")           \
    X(DIMTIX, 174, Int, 0, "")           \
    X(DIMSOXD, 175, Int, 0, "")          \
    X(DIMCLRD, 176, Int, 0, "")          \
    X(DIMCLRE, 177, Int, 0, "")          \
    X(DIMCLRT, 178, Int, 0, "")          \
    X(DIMADEC, 179, Int, 0, "")          \
    X(DIMUNIT, 270, Int, 2, "")          \
    X(DIMDEC, 271, Int, 4, "")           \
    X(DIMTDEC, 272, Int, 4, "")          \
    X(DIMALTU, 273, Int, 2, "")          \
    X(DIMALTTD, 274, Int, 2, "")         \
    X(DIMAUNIT, 275, Int, 0, "")         \
    X(DIMFRAC, 276, Int, 0, "")          \
    X(DIMLUNIT, 277, Int, 2, "")         \
    X(DIMDSEP, 278, Int, 46, "")         \
    X(DIMTMOVE, 279, Int, 0, "")         \
    X(DIMJUST, 280, Int, 0, "")          \
    X(DIMSD1, 281, Int, 0, "")           \
    X(DIMSD2, 282, Int, 0, "")           \
    X(DIMTOLJ, 283, Int, 1, "")          \
    X(DIMTZIN, 284, Int, 0, "")          \
    X(DIMALTZ, 285, Int, 0, "")          \
    X(DIMALTTZ, 286, Int, 0, "")         \
    X(DIMFIT, 287, Int, 3, "")           \
    X(DIMUPT, 288, Int, 0, "")           \
    X(DIMATFIT, 289, Int, 3, "")         \
    X(DIMFXLON, 290, Int, 0, "")         \
    X(DIMTXSTY, 340, TextStyle, 0, "Standard") \
    X(DIMLDRBLK, 341, Block, 0, "")      \
    X(DIMBLK, 342, Block, 0, "")         \
    X(DIMBLK1, 343, Block, 0, "")        \
    X(DIMBLK2, 344, Block, 0, "")        \
    X(DIMLTYPE, 345, Linetype, 0, "")    \
    X(DIMLTEX1, 346, Linetype, 0, "")    \
    X(DIMLTEX2, 347, Linetype, 0, "")    \
    X(DIMLWD, 371, Int, -2, "")          \
    X(DIMLWE, 372, Int, -2, "")

enum class DimVar {
#define TORU_DIM_ENUM(name, code, kind, number, text) name,
    TORU_DIM_VARIABLES(TORU_DIM_ENUM)
#undef TORU_DIM_ENUM
};

struct DimVarInfo {
    DimVar var;
    std::string_view name;  // "DIMASZ"
    int code;               // group code in a DIMSTYLE record
    DimKind kind;
    double defaultNumber;        // Real and Int kinds
    std::string_view defaultText;  // Text and pointer kinds (a record name)

    // The group code of the header variable ("$DIMASZ").
    int headerCode() const;
};

// Every variable, in the order of the DXF reference.
std::span<const DimVarInfo> dimVariables();
const DimVarInfo& dimVariable(DimVar var);
// By name, with or without "$", any case; null when unknown.
const DimVarInfo* findDimVariable(std::string_view name);

// A value: text for Text, a double for Real, an integer for Int, an ObjectId
// for the pointer kinds in a DIMSTYLE record, a record name in the header.
using DimValue = std::variant<std::string, double, std::int64_t, ObjectId>;

class DimStyleTableRecord : public SymbolTableRecord {
public:
    DimStyleTableRecord() : SymbolTableRecord("DIMSTYLE", "AcDbDimStyleTableRecord") {}

    // The value, or the default when the record does not hold the variable.
    DimValue dimValue(DimVar var) const;
    // Pointer variables take an ObjectId or a record name; a standard arrow
    // name ("_DOT") defines the arrow block when missing; "" or "." for a block
    // variable means the closed filled arrow. InvalidInput for a value of the
    // wrong kind, KeyNotFound for an unknown record name.
    Status setDimValue(DimVar var, const DimValue& value);
    // Removes the variable so that the default applies.
    Status resetDimValue(DimVar var);
    bool holdsDimValue(DimVar var) const;

    double dimReal(DimVar var) const;
    std::int64_t dimInt(DimVar var) const;
    // Text variables as text; pointer variables as the record's name.
    std::string dimString(DimVar var) const;
    // Pointer variables: the record (null for the closed filled arrow).
    ObjectId dimId(DimVar var) const;
    Status setDimReal(DimVar var, double value) { return setDimValue(var, value); }
    Status setDimInt(DimVar var, std::int64_t value) { return setDimValue(var, value); }
    Status setDimString(DimVar var, std::string_view value) { return setDimValue(var, std::string(value)); }
    Status setDimId(DimVar var, ObjectId value) { return setDimValue(var, value); }
};

// The drawing's current dimension settings: the header's $DIMxxx variables,
// read and written through the same table. Pointer variables are names there.
DimValue dimVariableInHeader(const Database& db, DimVar var);
std::optional<DimValue> dimVariableInHeader(const Database& db, std::string_view name);  // nullopt when unknown
Status setDimVariableInHeader(Database& db, DimVar var, const DimValue& value);
Status setDimVariableInHeader(Database& db, std::string_view name, const DimValue& value);
// Makes a dimension style current: $DIMSTYLE and every $DIMxxx from the style.
Status setCurrentDimStyle(Database& db, ObjectId dimStyle);

// ------------------------------------------------------- multileader styles

enum class LeaderLineType { Invisible = 0, Straight = 1, Spline = 2 };
enum class MLeaderContentType { None = 0, Block = 1, MText = 2, Tolerance = 3 };
// Which side of the text a leader comes from.
enum class LeaderDirection { Left, Right, Top, Bottom };
// Whether leaders attach to the text's sides (horizontal) or top and bottom (vertical).
enum class TextAttachmentDirection { Horizontal = 0, Vertical = 1 };
// How a leader attaches to the text: 0..8 for left and right, 9..10 for top and bottom.
enum class TextAttachment {
    TopOfTopLine = 0, MiddleOfTopLine = 1, MiddleOfText = 2, MiddleOfBottomLine = 3,
    BottomOfBottomLine = 4, BottomLine = 5, BottomOfTopLineUnderline = 6, TopLineUnderline = 7,
    AllUnderlined = 8, Center = 9, OverlineAndCenter = 10,
};

class MLeaderStyle : public DbObject {
public:
    static constexpr std::string_view kSubclass = "AcDbMLeaderStyle";
    MLeaderStyle() : DbObject("MLEADERSTYLE") {}

    // The key of the style in "ACAD_MLEADERSTYLE".
    std::string name() const;
    Status setName(std::string_view name);
    std::string description() const { return getString(f(3)); }
    Status setDescription(std::string_view text) { return setString(f(3), text); }

    ObjectId textStyleId() const { return getId(f(342)); }
    Status setTextStyleId(ObjectId style);
    double textHeight() const { return getReal(f(45), 4.0); }
    Status setTextHeight(double height);
    LeaderLineType leaderLineType() const { return static_cast<LeaderLineType>(getInt(f(173), 1)); }
    Status setLeaderLineType(LeaderLineType type) { return setInt(f(173), static_cast<int>(type)); }
    MLeaderContentType contentType() const { return static_cast<MLeaderContentType>(getInt(f(170), 2)); }
    Status setContentType(MLeaderContentType type) { return setInt(f(170), static_cast<int>(type)); }

    TextAttachment textAttachmentType(LeaderDirection direction) const;
    // InvalidInput when the attachment does not fit the direction (0..8 left and right, 9..10 top and bottom).
    Status setTextAttachmentType(TextAttachment type, LeaderDirection direction);
    TextAttachmentDirection textAttachmentDirection() const {
        return static_cast<TextAttachmentDirection>(getInt(f(271), 0));
    }
    Status setTextAttachmentDirection(TextAttachmentDirection d) { return setInt(f(271), static_cast<int>(d)); }

    double arrowSize() const { return getReal(f(44), 4.0); }
    Status setArrowSize(double size);
    // The arrow block (341); null for the closed filled arrow.
    ObjectId arrowSymbolId() const { return getId(f(341)); }
    Status setArrowSymbolId(ObjectId block);
    // By block name; a standard arrow name defines the block; "" the closed filled arrow.
    Status setArrowSymbol(std::string_view name);

    double doglegLength() const { return getReal(f(43), 8.0); }
    Status setDoglegLength(double length);
    bool enableDogleg() const { return getInt(f(291), 1) != 0; }
    Status setEnableDogleg(bool on) { return setInt(f(291), on ? 1 : 0); }
    double landingGap() const { return getReal(f(42), 2.0); }
    Status setLandingGap(double gap);
    bool enableLanding() const { return getInt(f(290), 1) != 0; }
    Status setEnableLanding(bool on) { return setInt(f(290), on ? 1 : 0); }
    bool textAlignAlwaysLeft() const { return getInt(f(297), 0) != 0; }
    Status setTextAlignAlwaysLeft(bool on) { return setInt(f(297), on ? 1 : 0); }
    double alignSpace() const { return getReal(f(46), 4.0); }
    Status setAlignSpace(double space);

private:
    static Field f(int code) { return {kSubclass, code}; }
};

// A table style: its tags are kept as read; name and description are typed.
class TableStyle : public DbObject {
public:
    TableStyle() : DbObject("TABLESTYLE") {}
    // The key of the style in "ACAD_TABLESTYLE".
    std::string name() const;
    std::string description() const { return getString({"AcDbTableStyle", 3}); }
    Status setDescription(std::string_view text) { return setString({"AcDbTableStyle", 3}, text); }
};

// The multileader style of that name; the null id when missing.
ObjectId mleaderStyleId(const Database& db, std::string_view name);
// A new multileader style with the defaults of "Standard" (ByBlock leader
// linetype, the Standard text style). DuplicateRecordName when the name is taken.
Status addMLeaderStyle(Database& db, std::string_view name, ObjectId* id = nullptr);
ObjectId tableStyleId(const Database& db, std::string_view name);

}  // namespace cad::db
