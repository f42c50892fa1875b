// User input at the command line: points, numbers, keywords, texts, entity
// picks and selection sets, drags, system variables, coordinate transforms
// and the command line's printing. Every request reads the next line of the
// console; what it means depends on the request, as the script language of
// the conventions says.
//
// Results (values.h): Normal (5100) a value, None (5000) Enter, Keyword
// (-5005) a keyword (its text from input()), Cancel (-5002) "^C" or the end of
// the input, Error (-5001) and Rejected (-5003) where noted. Invalid input
// at a prompt prints why and asks again.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/db/database.h"
#include "cad/db/geometry.h"
#include "cad/editor/input_text.h"
#include "cad/editor/selection.h"
#include "cad/editor/values.h"
#include "cad/editor/view.h"

namespace cad::editor {

class Session;
class SystemVariables;

// Flags of initGet, numbered as CAD programs number them.
enum InputFlags : int {
    kNoNull = 1,         // Enter is refused
    kNoZero = 2,         // a number may not be zero
    kNoNegative = 4,     // a number may not be negative
    kNoLimits = 8,       // (points are never checked against limits here)
    kDashedLines = 32,   // (a rubber band's look)
    kIgnoreZ = 64,       // distances in the XY plane
    kArbitraryInput = 128,  // any text is answered as a keyword
};

// Prompts of a ":$" selection: while adding and while removing.
struct SelectionPrompts {
    std::string add;
    std::string remove;
};

// The drag's preview: given the cursor (UCS), fills the transform that would
// move the dragged entities there; false when the preview does not change.
using DragCallback = std::function<bool(const db::Point3d& cursor, db::Matrix3d& transform)>;

class Editor {
public:
    explicit Editor(Session& session);

    // ---- the command line
    void print(std::string_view utf8);
    // printf formats of the module ("%ls" a wide string, "%s" UTF-8, "%i", "%.2f", ...).
    void printf(const wchar_t* format, ...);
    void vprintf(const wchar_t* format, va_list args);

    // ---- input requests; initGet applies to the next request only
    void initGet(int flags, std::string_view keywords = {});
    // A point in the current UCS. With a base point the rubber band starts there
    // (a typed point is taken as it is). Updates LASTPOINT.
    InputStatus getPoint(std::string_view prompt, db::Point3d& out);
    InputStatus getPoint(std::string_view prompt, const db::Point3d& base, db::Point3d& out);
    // The opposite corner of a rectangle from base.
    InputStatus getCorner(std::string_view prompt, const db::Point3d& base, db::Point3d& out);
    InputStatus getReal(std::string_view prompt, double& out);
    // An integer from -32768 to 32767.
    InputStatus getInteger(std::string_view prompt, int& out);
    // A number, or a point whose distance from the base point (or from a
    // second point asked for) is the answer.
    InputStatus getDistance(std::string_view prompt, double& out, const db::Point3d* base = nullptr);
    // An angle typed in degrees (or the direction from the base point to a
    // point), answered in radians.
    InputStatus getAngle(std::string_view prompt, double& out, const db::Point3d* base = nullptr);
    // A text: Enter gives "" as Normal. Without allowSpaces the text ends at
    // its first space.
    InputStatus getString(std::string_view prompt, std::string& out, bool allowSpaces = false);
    // One of initGet's keywords (its global form); Enter gives None.
    InputStatus getKeyword(std::string_view prompt, std::string& out);
    // The keyword (or the arbitrary text) of the last Keyword result.
    const std::string& input() const { return lastInput_; }

    // An entity picked at a point with the pick box: Error when nothing lies there.
    InputStatus entitySelect(std::string_view prompt, db::ObjectId& entity, db::Point3d& pickPoint);
    // The same followed into block references: the innermost entity, the pick
    // point, its transform and the containing references.
    InputStatus nestedEntitySelect(std::string_view prompt, NestedPick& out);
    // The same at a point given (UCS), without asking.
    InputStatus nestedEntityAt(const db::Point3d& point, NestedPick& out);

    // A selection set. Modes (a leading "_" is ignored, parts combine):
    //   ""      the prompt "Select objects:" and the replies of the conventions
    //           (or, with one point given, what lies under that point)
    //   ":S"    single: ends after the first reply     ":$"  the prompts given
    //   ":N"    nested picks (nested(i) of each member)  ":E" everything under a pick
    //   ":L"    objects on locked layers are left out
    //   "I"     the pick-first set, without a prompt    "X"  the whole drawing
    //   "W"/"C" window/crossing of the two points given  "L"/"P" last/previous
    //   "A"     all of the current space
    // A filter (group codes, values.h) keeps only matching entities. Normal
    // with a set of at least one; None for an empty selection ended by Enter
    // (or "I"/"X" finding nothing: Error); Keyword for an initGet keyword.
    InputStatus select(SelectionSet& out, std::string_view mode = {}, std::span<const db::Point3d> points = {},
                       const ValueList& filter = {}, const SelectionPrompts& prompts = {});
    // Drags the set: reads the next point (the preview callback sees it, the
    // transcript notes "(preview)") and answers it.
    InputStatus drag(const SelectionSet& set, std::string_view prompt, const DragCallback& preview,
                     db::Point3d& out);

    // ---- the pick-first set of the current drawing
    std::vector<db::ObjectId> pickFirst() const;
    void setPickFirst(std::vector<db::ObjectId> ids);
    void clearPickFirst() { setPickFirst({}); }

    // ---- system variables
    InputStatus getVar(std::string_view name, Value& out);
    InputStatus setVar(std::string_view name, const Value& value);
    // Convenience forms: nullopt when the variable is missing or of another type.
    std::optional<std::int64_t> intVar(std::string_view name);
    std::optional<double> realVar(std::string_view name);
    std::optional<std::string> stringVar(std::string_view name);
    std::optional<db::Point3d> pointVar(std::string_view name);

    // ---- coordinates
    // A point (or a displacement) from one system to another: 0 WCS, 1 UCS,
    // 2 display, 3 paper display. False for an unknown code.
    bool trans(const db::Point3d& in, int from, int to, bool displacement, db::Point3d& out) const;
    // The UCS of the current space and its change.
    Ucs ucs() const;
    void setUcs(const Ucs& ucs, std::string_view name = {});
    db::Point3d ucsToWorld(const db::Point3d& p) const { return ucs().pointToWorld(p); }
    db::Point3d worldToUcs(const db::Point3d& p) const { return ucs().pointFromWorld(p); }
    // The fixed view of the current space, and pixels of it (display coordinates).
    FixedView view() const;
    db::Point3d pixelToWorld(int x, int y) const;
    Pixel worldToPixel(const db::Point3d& world) const;
    double aperture() const { return view().aperture(); }

    // LASTPOINT of the current drawing, in UCS.
    db::Point3d lastPoint() const;
    void setLastPoint(const db::Point3d& ucsPoint);

    // ---- used by the session for "pickfirst" lines: one selection reply
    // added to the pick-first set; answers how many were found.
    int pickFirstReply(std::string_view reply);

private:
    struct Request {
        int flags = 0;
        KeywordList keywords;
    };
    enum class LineKind { Text, Empty, Cancel };
    struct Line {
        LineKind kind = LineKind::Cancel;
        std::string text;
    };

    Request takeRequest();
    Line readLine(std::string_view prompt);
    // Empty and keyword lines, common to every request; nullopt to go on parsing.
    std::optional<InputStatus> commonAnswer(const Request& request, const Line& line, bool& retry);
    InputStatus cancelled();
    std::string promptWithKeywords(std::string_view prompt, const Request& request) const;

    InputStatus pointRequest(std::string_view prompt, const db::Point3d* base, db::Point3d& out);
    bool checkNumber(const Request& request, double value);

    // Selection helpers.
    struct SelectionMode;
    static SelectionMode parseMode(std::string_view text);
    InputStatus interactiveSelect(SelectionSet& out, const SelectionMode& mode, const ValueList& filter,
                                  const SelectionPrompts& prompts, const Request& request);
    int applyReply(SelectionSet& set, const SelectionReply& reply, bool removing, const SelectionMode& mode,
                   const ValueList& filter);
    bool acceptEntity(db::ObjectId id, const SelectionMode& mode, const ValueList& filter) const;
    db::Database* database() const;
    db::ObjectId space() const;

    Session& session_;
    Request pending_;
    std::string lastInput_;
};

}  // namespace cad::editor
