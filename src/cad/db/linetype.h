// Linetype table records: description, alignment, pattern length and the dashes,
// with the text and shape elements of complex linetypes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cad/db/symbol_table.h"

namespace cad::db {

// Bits of a dash's element type (group code 74).
enum LinetypeDashFlags : int {
    kDashAbsoluteRotation = 1,  // the rotation is measured from the X axis, not from the line
    kDashText = 2,
    kDashShape = 4,
    kDashUpright = 8,  // text turned so that it reads from left to right or bottom up (".lin" U=)
};

// One element of a linetype pattern: a dash (> 0), gap (< 0) or dot (0), with
// the text or shape a complex linetype draws at its end.
struct LinetypeDash {
    double length = 0.0;
    int flags = 0;
    int shapeNumber = 0;  // of a shape element
    std::string text;     // of a text element
    ObjectId styleId;     // the text style, or the shape-file style of a shape element
    double scale = 1.0;
    double rotation = 0.0;  // radians
    double xOffset = 0.0;
    double yOffset = 0.0;

    bool isText() const { return (flags & kDashText) != 0; }
    bool isShape() const { return (flags & kDashShape) != 0; }
    bool isComplex() const { return (flags & (kDashText | kDashShape)) != 0; }
    bool hasAbsoluteRotation() const { return (flags & kDashAbsoluteRotation) != 0; }
    bool isUpright() const { return (flags & kDashUpright) != 0; }
    bool operator==(const LinetypeDash&) const = default;
};

class LinetypeTableRecord : public SymbolTableRecord {
public:
    LinetypeTableRecord() : SymbolTableRecord("LTYPE", "AcDbLinetypeTableRecord") {}

    std::string description() const { return getString(field(3)); }
    Status setDescription(std::string_view text) { return setString(field(3), text); }
    // The alignment letter as its character code; 'A' (65) is the one CAD programs use.
    int alignment() const { return static_cast<int>(getInt(field(72), 'A')); }
    Status setAlignment(int code) { return setInt(field(72), code); }
    double patternLength() const { return getReal(field(40)); }
    Status setPatternLength(double length) { return setReal(field(40), length); }
    int numDashes() const { return static_cast<int>(getInt(field(73))); }

    std::vector<LinetypeDash> dashes() const;
    // Replaces the dashes and their count; the pattern length is left as it is.
    Status setDashes(const std::vector<LinetypeDash>& dashes);
    // The sum of the absolute dash lengths: the pattern length CAD programs compute.
    static double patternLengthOf(const std::vector<LinetypeDash>& dashes);
    bool isComplex() const;
};

}  // namespace cad::db
