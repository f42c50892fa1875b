/*
 * Implements the command-line Editor on top of the session's console, system variables and current
 * document. Input requests first take the flags and keywords left by initGet, then read one
 * console line per attempt. commonAnswer settles cancel, Enter and keywords, and each request then
 * parses its own value and asks again with a message when it cannot. Selection parses the mode
 * string. It then either gathers ids directly (pick-first, whole drawing, all, last, previous,
 * window, one point) or runs interactiveSelect, which passes each reply through applyReply and
 * acceptEntity into a local SelectionSet. The pick-first set, the previous selection and LASTPOINT
 * live in the current document's state, and LASTPOINT is kept in world coordinates and converted
 * through the current UCS on every read and write.
 */
#include "cad/editor/editor.h"

#include <cmath>

#include "cad/db/block.h"
#include "cad/db/entity_geometry.h"
#include "cad/db/layer.h"
#include "cad/db/symbol_table.h"
#include "cad/dxf/tag.h"
#include "cad/editor/selection_filter.h"
#include "cad/editor/session.h"
#include "cad/editor/system_variables.h"
#include "cad/editor/text_format.h"

namespace cad::editor {

// What a selection mode string asks for.
struct Editor::SelectionMode {
    std::string main;           // "", "I", "X", "A", "W", "C", "L", "P"
    bool single = false;        // :S
    bool nested = false;        // :N
    bool customPrompts = false; // :$
    bool everything = false;    // :E
    bool rejectLocked = false;  // :L
    // Cleared by an unknown main letter or an unknown letter after a colon; select answers Error
    // for such a mode before reading anything.
    bool valid = true;
};

// Only the first character after each colon counts, so ":SX" sets single and a trailing colon is
// ignored. Example: "_w:s:l" becomes "_W:S:L"; i skips to 1, colon is 2, main is "W", then k=2
// reads 'S' and k=4 reads 'L'.
Editor::SelectionMode Editor::parseMode(std::string_view text) {
    Editor::SelectionMode mode;
    std::string upper = upperAscii(trim(text));
    std::size_t i = 0;
    while (i < upper.size() && upper[i] == '_') ++i;
    // The search starts after the underscores, so main is the text between them and the first
    // colon, or the whole rest when there is none.
    const std::size_t colon = upper.find(':', i);
    mode.main = upper.substr(i, colon == std::string::npos ? std::string::npos : colon - i);
    static constexpr std::string_view kMains[] = {"", "I", "X", "A", "W", "C", "L", "P"};
    bool knownMain = false;
    for (const std::string_view main : kMains) knownMain = knownMain || mode.main == main;
    if (!knownMain) mode.valid = false;
    // The loop stops when no colon is left or a colon is the last character, so upper[k + 1] is
    // always inside the string.
    for (std::size_t k = colon; k != std::string::npos && k + 1 < upper.size(); k = upper.find(':', k + 1)) {
        switch (upper[k + 1]) {
            case 'S': mode.single = true; break;
            case 'N': mode.nested = true; break;
            case '$': mode.customPrompts = true; break;
            case 'E': mode.everything = true; break;
            case 'L': mode.rejectLocked = true; break;
            case 'K': case 'U': case 'V': case 'D': case 'C': case '?': break;  // accepted, nothing to do here
            default: mode.valid = false; break;
        }
    }
    return mode;
}

namespace {

// Null when the object found for the id is not a db::Entity, so callers can test one pointer for
// both a wrong kind and a missing object.
const db::Entity* entityOf(const db::Database& db, db::ObjectId id) {
    return dynamic_cast<const db::Entity*>(db.objectAt(id));
}

// False when the entity has no database or its layer id does not resolve to a layer record, so
// such entities are never left out by ":L".
bool onLockedLayer(const db::Entity& entity) {
    const db::Database* db = entity.database();
    const auto* layer = db ? dynamic_cast<const db::LayerTableRecord*>(db->objectAt(entity.layerId())) : nullptr;
    return layer && layer->isLocked();
}

// The total is shown while removing, or when not every member was found by this reply. Example:
// found 2 with total 5 gives "\n2 found, 5 total"; found 3 with total 3 gives "\n3 found";
// removing 1 with 4 left gives "\n1 removed, 4 total".
std::string countText(int found, std::size_t total, bool removing) {
    std::string text = "\n" + std::to_string(found) + (removing ? " removed" : " found");
    if (removing || static_cast<std::size_t>(found) != total) text += ", " + std::to_string(total) + " total";
    return text;
}

}  // namespace

Editor::Editor(Session& session) : session_(session) {}

// Asked of the session on every call, so the requests follow a change of drawing; the requests
// that use it test for null and answer Error.
db::Database* Editor::database() const { return session_.workingDatabase(); }

db::ObjectId Editor::space() const { return session_.currentSpaceId(); }

// --------------------------------------------------------------- printing

void Editor::print(std::string_view utf8) { session_.console().write(utf8); }

// The argument list is started and ended around a single forwarding call, so vprintf must not keep
// args beyond its return.
void Editor::printf(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void Editor::vprintf(const wchar_t* format, va_list args) { print(formatPrintfV(format, args)); }

// ------------------------------------------------------------ line reading

void Editor::initGet(int flags, std::string_view keywords) { pending_ = {flags, KeywordList(keywords)}; }

// Moving pending_ out and resetting it makes initGet's flags and keywords apply to one request
// only; the explicit reset is needed because a moved-from string or list is left in an unspecified
// state.
Editor::Request Editor::takeRequest() {
    Request request = std::move(pending_);
    pending_ = {};
    return request;
}

// A missing console line (end of input) and a trimmed "^C" both mean Cancel, and a blank or
// whitespace-only line is Empty; Text and Empty keep the untrimmed line, which getString with
// allowSpaces returns as it is.
Editor::Line Editor::readLine(std::string_view prompt) {
    const auto line = session_.console().readLine(prompt);
    if (!line) return {LineKind::Cancel, {}};
    const std::string_view text = trim(*line);
    if (text == "^C") return {LineKind::Cancel, {}};
    if (text.empty()) return {LineKind::Empty, *line};
    return {LineKind::Text, *line};
}

// Every cancel path goes through here, so the transcript shows the same marker for "^C" and for
// the end of input.
InputStatus Editor::cancelled() {
    print("*Cancel*");
    return InputStatus::Cancel;
}

// Order matters: cancel first, then Enter, then keywords, so a keyword that would also parse as a
// number or point is answered as Keyword. On a refused Enter (kNoNull) it prints the reason, sets
// retry and returns nullopt; a plain nullopt tells the caller to parse the line itself.
std::optional<InputStatus> Editor::commonAnswer(const Request& request, const Line& line, bool& retry) {
    retry = false;
    if (line.kind == LineKind::Cancel) return cancelled();
    if (line.kind == LineKind::Empty) {
        if ((request.flags & kNoNull) == 0) return InputStatus::None;
        print("\nA value is required.");
        retry = true;
        return std::nullopt;
    }
    if (const auto keyword = request.keywords.match(line.text)) {
        lastInput_ = *keyword;
        return InputStatus::Keyword;
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ points

InputStatus Editor::pointRequest(std::string_view prompt, const db::Point3d* base, db::Point3d& out) {
    (void)base;  // a typed point is taken as it is; the base only draws the rubber band
    const Request request = takeRequest();
    while (true) {
        const Line line = readLine(prompt);
        bool retry = false;
        if (const auto answer = commonAnswer(request, line, retry)) return *answer;
        if (retry) continue;
        // The current LASTPOINT (in UCS) is handed to parsePoint as its reference, and an accepted
        // point becomes the new LASTPOINT.
        if (const auto point = parsePoint(line.text, lastPoint())) {
            out = *point;
            setLastPoint(*point);
            return InputStatus::Normal;
        }
        // Reached only for text that is neither a keyword nor a point: with kArbitraryInput the
        // trimmed text is stored in lastInput_ and answered as Keyword instead of asking again.
        if (request.flags & kArbitraryInput) {
            lastInput_ = std::string(trim(line.text));
            return InputStatus::Keyword;
        }
        print(request.keywords.empty() ? "\nInvalid point." : "\nPoint or option keyword required.");
    }
}

InputStatus Editor::getPoint(std::string_view prompt, db::Point3d& out) { return pointRequest(prompt, nullptr, out); }

InputStatus Editor::getPoint(std::string_view prompt, const db::Point3d& base, db::Point3d& out) {
    return pointRequest(prompt, &base, out);
}

// The base is passed on but does not constrain the answer: a corner is read exactly like a point.
InputStatus Editor::getCorner(std::string_view prompt, const db::Point3d& base, db::Point3d& out) {
    return pointRequest(prompt, &base, out);
}

// ----------------------------------------------------------------- numbers

bool Editor::checkNumber(const Request& request, double value) {
    // Exact comparison, so -0.0 is refused as zero too, while kNoNegative lets zero through; the
    // caller asks again after the printed message.
    if ((request.flags & kNoZero) && value == 0.0) {
        print("\nValue must be nonzero.");
        return false;
    }
    if ((request.flags & kNoNegative) && value < 0.0) {
        print("\nValue must be positive.");
        return false;
    }
    return true;
}

InputStatus Editor::getReal(std::string_view prompt, double& out) {
    const Request request = takeRequest();
    while (true) {
        const Line line = readLine(prompt);
        bool retry = false;
        if (const auto answer = commonAnswer(request, line, retry)) return *answer;
        if (retry) continue;
        // A number refused by checkNumber asks again and is never passed on as arbitrary text.
        if (const auto value = parseReal(line.text)) {
            if (!checkNumber(request, *value)) continue;
            out = *value;
            return InputStatus::Normal;
        }
        if (request.flags & kArbitraryInput) {
            lastInput_ = std::string(trim(line.text));
            return InputStatus::Keyword;
        }
        print(request.keywords.empty() ? "\nRequires numeric value." : "\nRequires numeric value or option keyword.");
    }
}

InputStatus Editor::getInteger(std::string_view prompt, int& out) {
    const Request request = takeRequest();
    while (true) {
        const Line line = readLine(prompt);
        bool retry = false;
        if (const auto answer = commonAnswer(request, line, retry)) return *answer;
        if (retry) continue;
        if (const auto value = parseInteger(line.text)) {
            // The wider parsed value is checked before the cast to int. Example: "40000" prints
            // the range message and asks again, and "-32768" is accepted.
            if (*value < -32768 || *value > 32767) {
                print("\nValue must be between -32768 and 32767.");
                continue;
            }
            if (!checkNumber(request, static_cast<double>(*value))) continue;
            out = static_cast<int>(*value);
            return InputStatus::Normal;
        }
        if (request.flags & kArbitraryInput) {
            lastInput_ = std::string(trim(line.text));
            return InputStatus::Keyword;
        }
        print(request.keywords.empty() ? "\nRequires an integer value."
                                       : "\nRequires an integer value or option keyword.");
    }
}

// A typed number is the answer. A point is measured from base, or from a second point asked for
// when there is no base. Example: base (0,0,0) and typed 3,4 give d = (3,4,0) and a length of 5.
InputStatus Editor::getDistance(std::string_view prompt, double& out, const db::Point3d* base) {
    const Request request = takeRequest();
    while (true) {
        const Line line = readLine(prompt);
        bool retry = false;
        if (const auto answer = commonAnswer(request, line, retry)) return *answer;
        if (retry) continue;
        if (const auto value = parseReal(line.text)) {
            if (!checkNumber(request, *value)) continue;
            out = *value;
            return InputStatus::Normal;
        }
        // Numbers are tried first, so text that parses as both a number and a point is read as a
        // number.
        if (const auto point = parsePoint(line.text, lastPoint())) {
            setLastPoint(*point);
            db::Point3d from;
            if (base) {
                from = *base;
            } else {
                // The nested request finds pending_ already empty, so this request's kNoNull and
                // keywords do not apply to the second point, and its Cancel, None or Keyword
                // status is returned as it is; it also moves LASTPOINT to the second point.
                const InputStatus second = pointRequest("\nSpecify second point: ", &*point, from);
                if (second != InputStatus::Normal) return second;
            }
            db::Vector3d d = *point - from;
            // Example: points (0,0,0) and (3,4,12) give 13 normally and 5 with kIgnoreZ, because z
            // is dropped before the length is taken. A zero length with kNoZero asks again from
            // the first point.
            if (request.flags & kIgnoreZ) d.z = 0;
            if (!checkNumber(request, d.length())) continue;
            out = d.length();
            return InputStatus::Normal;
        }
        if (request.flags & kArbitraryInput) {
            lastInput_ = std::string(trim(line.text));
            return InputStatus::Keyword;
        }
        print("\nRequires numeric distance or two points.");
    }
}

// Typed numbers are degrees, converted to radians and normalized. checkNumber sees the degrees, so
// kNoNegative refuses "-90" even though it normalizes to a valid angle; angles from points are not
// checked.
InputStatus Editor::getAngle(std::string_view prompt, double& out, const db::Point3d* base) {
    const Request request = takeRequest();
    while (true) {
        const Line line = readLine(prompt);
        bool retry = false;
        if (const auto answer = commonAnswer(request, line, retry)) return *answer;
        if (retry) continue;
        if (const auto degrees = parseReal(line.text)) {
            if (!checkNumber(request, *degrees)) continue;
            out = db::normalizeAngle(db::toRadians(*degrees));
            return InputStatus::Normal;
        }
        if (const auto point = parsePoint(line.text, lastPoint())) {
            setLastPoint(*point);
            // Both ends start at the typed point: with a base it becomes the far end, otherwise it
            // is the near end and the second point asked for becomes the far end.
            db::Point3d from = *point;
            db::Point3d to = *point;
            if (base) {
                from = *base;
            } else {
                const InputStatus second = pointRequest("\nSpecify second point: ", &from, to);
                if (second != InputStatus::Normal) return second;
            }
            // Only x and y are used. Example: from (0,0) to (0,1) gives atan2(1, 0) = pi/2.
            out = db::normalizeAngle(std::atan2(to.y - from.y, to.x - from.x));
            return InputStatus::Normal;
        }
        if (request.flags & kArbitraryInput) {
            lastInput_ = std::string(trim(line.text));
            return InputStatus::Keyword;
        }
        print("\nRequires valid numeric angle or second point.");
    }
}

// ------------------------------------------------------------------- texts

InputStatus Editor::getString(std::string_view prompt, std::string& out, bool allowSpaces) {
    // Whatever initGet set is discarded here, so it cannot reach the next request. Enter is not
    // refused: with allowSpaces the raw line (possibly whitespace) comes back, and otherwise "".
    takeRequest();  // keywords do not apply to texts
    const Line line = readLine(prompt);
    if (line.kind == LineKind::Cancel) return cancelled();
    if (allowSpaces) {
        out = line.text;
        return InputStatus::Normal;
    }
    const std::string_view text = trim(line.text);
    // The text is trimmed, then cut at the first space or tab; with none, find_first_of gives npos
    // and the whole text is kept. Example: "  ab cd " gives "ab".
    out = std::string(text.substr(0, text.find_first_of(" \t")));
    return InputStatus::Normal;
}

InputStatus Editor::getKeyword(std::string_view prompt, std::string& out) {
    const Request request = takeRequest();
    while (true) {
        const Line line = readLine(prompt);
        bool retry = false;
        // A matched keyword is turned from Keyword into Normal with the keyword in out; Enter
        // still gives None unless kNoNull refuses it.
        if (const auto answer = commonAnswer(request, line, retry)) {
            if (*answer == InputStatus::Keyword) {
                out = lastInput_;
                return InputStatus::Normal;
            }
            return *answer;
        }
        if (retry) continue;
        // Any other text is accepted as Normal under kArbitraryInput and copied to both out and
        // lastInput_, so input() reports it too.
        if (request.flags & kArbitraryInput) {
            out = lastInput_ = std::string(trim(line.text));
            return InputStatus::Normal;
        }
        print("\nInvalid option keyword.");
    }
}

// ------------------------------------------------------------ entity picks

InputStatus Editor::entitySelect(std::string_view prompt, db::ObjectId& entity, db::Point3d& pickPoint) {
    const Request request = takeRequest();
    db::Database* db = database();
    // Without a database nothing is read from the console.
    if (!db) return InputStatus::Error;
    const std::string_view shown = prompt.empty() ? std::string_view("\nSelect object: ") : prompt;
    while (true) {
        const Line line = readLine(shown);
        bool retry = false;
        if (const auto answer = commonAnswer(request, line, retry)) return *answer;
        if (retry) continue;
        const std::string upper = upperAscii(trim(line.text));
        // Keywords were matched first, so an initGet keyword "L" wins over this shortcut;
        // LASTPOINT is reported as the pick point.
        if (upper == "L" || upper == "LAST") {
            entity = lastEntity(*db, space());
            pickPoint = lastPoint();
            return entity.isNull() ? InputStatus::Error : InputStatus::Normal;
        }
        const auto point = parsePoint(line.text, lastPoint());
        if (!point) {
            print("\n*Invalid selection*\nExpects a point or Last");
            continue;
        }
        // The pick is made in world coordinates within the view's aperture, while pickPoint stays
        // in UCS. An empty spot answers Error without asking again, and LASTPOINT is not updated.
        entity = pickTopmost(*db, space(), ucsToWorld(*point), aperture());
        pickPoint = *point;
        return entity.isNull() ? InputStatus::Error : InputStatus::Normal;
    }
}

InputStatus Editor::nestedEntitySelect(std::string_view prompt, NestedPick& out) {
    const Request request = takeRequest();
    db::Database* db = database();
    if (!db) return InputStatus::Error;
    const std::string_view shown = prompt.empty() ? std::string_view("\nSelect object: ") : prompt;
    while (true) {
        const Line line = readLine(shown);
        bool retry = false;
        if (const auto answer = commonAnswer(request, line, retry)) return *answer;
        if (retry) continue;
        const auto point = parsePoint(line.text, lastPoint());
        if (!point) {
            print("\n*Invalid selection*\nExpects a point");
            continue;
        }
        // Unlike entitySelect there is no "Last" shortcut; any parsed point goes straight to the
        // pick.
        return nestedEntityAt(*point, out);
    }
}

// Reads no line and takes no request, so an initGet made before this call still applies to the
// next request. out is left as it was on Error.
InputStatus Editor::nestedEntityAt(const db::Point3d& point, NestedPick& out) {
    db::Database* db = database();
    if (!db) return InputStatus::Error;
    const auto pick = nestedPickAt(*db, space(), ucsToWorld(point), aperture());
    if (!pick) return InputStatus::Error;
    out = *pick;
    return InputStatus::Normal;
}

// --------------------------------------------------------------- selection

bool Editor::acceptEntity(db::ObjectId id, const SelectionMode& mode, const ValueList& filter) const {
    const db::Database* db = database();
    const db::Entity* entity = db ? entityOf(*db, id) : nullptr;
    if (!entity || entity->isErased()) return false;
    if (mode.rejectLocked && onLockedLayer(*entity)) return false;
    return matchesFilter(*entity, filter);
}

int Editor::applyReply(SelectionSet& set, const SelectionReply& reply, bool removing, const SelectionMode& mode,
                       const ValueList& filter) {
    // Dereferenced without a test: select and pickFirstReply check for a database before calling.
    db::Database& db = *database();
    using Kind = SelectionReply::Kind;
    std::vector<db::ObjectId> candidates;
    switch (reply.kind) {
        case Kind::Point: {
            const db::Point3d wcs = ucsToWorld(reply.first);
            // Nested picks apply only while adding. The last container, or the entity itself when
            // there are none, is what is tested and added, with the pick's details stored
            // alongside; removing with ":N" takes the plain pick below.
            if (mode.nested && !removing) {
                const auto pick = nestedPickAt(db, space(), wcs, aperture());
                if (!pick) return 0;
                const db::ObjectId top = pick->containers.empty() ? pick->entity : pick->containers.back();
                if (!acceptEntity(top, mode, filter)) return 0;
                return set.add(top, *pick) ? 1 : 0;
            }
            // ":E" takes every entity under the aperture; otherwise only the topmost one, or
            // nothing when the spot is empty.
            if (mode.everything) {
                candidates = entitiesUnder(db, space(), wcs, aperture());
            } else if (const db::ObjectId top = pickTopmost(db, space(), wcs, aperture()); !top.isNull()) {
                candidates.push_back(top);
            }
            break;
        }
        case Kind::All: candidates = selectableEntities(db, space()); break;
        case Kind::Last:
            if (const db::ObjectId last = lastEntity(db, space()); !last.isNull()) candidates.push_back(last);
            break;
        // The stored previous ids are filtered again like every candidate, so members erased since
        // then drop out.
        case Kind::Previous: candidates = session_.currentDocument()->state().previous; break;
        case Kind::Window:
        case Kind::Crossing:
            candidates = entitiesInWindow(db, space(), ucsToWorld(reply.first), ucsToWorld(reply.second),
                                          reply.kind == Kind::Crossing);
            break;
        case Kind::Handles:
            // Each handle is resolved on its own: one that is not an entity of the current space,
            // or is erased, prints a message and is skipped while the rest continue.
            for (const std::uint64_t handle : reply.handles) {
                const db::ObjectId id = db.idFromHandle(handle);
                const db::Entity* entity = entityOf(db, id);
                if (!entity || entity->isErased() || entity->ownerId() != space()) {
                    print("\nNo object with handle " + dxf::formatHandle(handle) + " in this space.");
                    continue;
                }
                candidates.push_back(id);
            }
            break;
        // Reply kinds without candidates here, such as Add or Remove, change nothing.
        default: return 0;
    }
    int count = 0;
    for (const db::ObjectId& id : candidates) {
        if (!acceptEntity(id, mode, filter)) continue;
        if (removing ? set.remove(id) : set.add(id)) ++count;
    }
    return count;
}

// The set is built locally and moved to out only on Normal, so Cancel, Keyword, None and Error
// leave out untouched. Enter always ends the loop, because kNoNull is not consulted here.
InputStatus Editor::interactiveSelect(SelectionSet& out, const SelectionMode& mode, const ValueList& filter,
                                      const SelectionPrompts& prompts, const Request& request) {
    SelectionSet set;
    bool removing = false;
    bool missed = false;
    while (true) {
        std::string prompt = removing ? "\nRemove objects: " : "\nSelect objects: ";
        if (mode.customPrompts) prompt = removing ? prompts.remove : prompts.add;
        const Line line = readLine(prompt);
        if (line.kind == LineKind::Cancel) return cancelled();
        if (line.kind == LineKind::Empty) break;
        // Keywords are matched before the reply is parsed, so a keyword spelled like a reply
        // letter takes precedence over it.
        if (const auto keyword = request.keywords.match(line.text)) {
            lastInput_ = *keyword;
            return InputStatus::Keyword;
        }
        SelectionReply reply = parseSelectionReply(line.text, lastPoint());
        using Kind = SelectionReply::Kind;
        if (reply.kind == Kind::Invalid) {
            print("\n*Invalid selection*\nExpects a point or Window/Last/Crossing/ALL/Previous/Add/Remove/H handles");
            continue;
        }
        if (reply.kind == Kind::Remove || reply.kind == Kind::Add) {
            removing = reply.kind == Kind::Remove;
            continue;
        }
        // A window or crossing typed without corners asks for two corners: Cancel ends the
        // selection, and any other non-Normal status goes back to the selection prompt.
        if ((reply.kind == Kind::Window || reply.kind == Kind::Crossing) && !reply.hasCorners) {
            InputStatus status = pointRequest("\nSpecify first corner: ", nullptr, reply.first);
            if (status == InputStatus::Normal) status = pointRequest("\nSpecify opposite corner: ", &reply.first, reply.second);
            if (status == InputStatus::Cancel) return status;
            if (status != InputStatus::Normal) continue;
        }
        // Only point replies move LASTPOINT here; corners asked for above already moved it through
        // pointRequest.
        if (reply.kind == Kind::Point) setLastPoint(reply.first);
        const int count = applyReply(set, reply, removing, mode, filter);
        print(countText(count, set.length(), removing));
        // ":S" stops after the first handled reply; missed records an empty set so that a single
        // pick finding nothing answers Error rather than None.
        if (mode.single) {
            missed = set.empty();
            break;
        }
    }
    if (set.empty()) return missed ? InputStatus::Error : InputStatus::None;
    out = std::move(set);
    return InputStatus::Normal;
}

// The request is taken at the start so initGet's keywords reach interactiveSelect and are cleared
// even when a direct mode is used.
InputStatus Editor::select(SelectionSet& out, std::string_view modeText, std::span<const db::Point3d> points,
                           const ValueList& filter, const SelectionPrompts& prompts) {
    const Request request = takeRequest();
    db::Database* db = database();
    const SelectionMode mode = parseMode(modeText);
    if (!db || !mode.valid || !isValidFilter(filter)) return InputStatus::Error;

    SelectionSet set;
    InputStatus status = InputStatus::Normal;
    // addAll filters each id with acceptEntity and ignores what set.add reports, so duplicates are
    // not counted.
    const auto addAll = [&](const std::vector<db::ObjectId>& ids) {
        for (const db::ObjectId& id : ids) {
            if (acceptEntity(id, mode, filter)) set.add(id);
        }
    };
    if (mode.main == "I") {
        addAll(pickFirst());
    } else if (mode.main == "X") {
        // The whole drawing: model space and every layout, hidden layers too.
        for (const db::ObjectId& blockId : static_cast<const db::SymbolTable*>(db->objectAt(db->blockTableId()))->records()) {
            const auto* block = dynamic_cast<const db::BlockTableRecord*>(db->objectAt(blockId));
            if (block && (blockId == db->modelSpaceId() || block->isLayout())) addAll(block->entityIds());
        }
    } else if (mode.main == "A") {
        addAll(selectableEntities(*db, space()));
    } else if (mode.main == "L") {
        addAll({lastEntity(*db, space())});
    } else if (mode.main == "P") {
        addAll(session_.currentDocument()->state().previous);
    } else if (mode.main == "W" || mode.main == "C") {
        // Window and crossing modes need both points given; with fewer the answer is Error before
        // anything is added.
        if (points.size() < 2) return InputStatus::Error;
        addAll(entitiesInWindow(*db, space(), ucsToWorld(points[0]), ucsToWorld(points[1]), mode.main == "C"));
    } else if (!points.empty()) {
        SelectionReply reply;
        reply.kind = SelectionReply::Kind::Point;
        reply.first = points.front();
        applyReply(set, reply, false, mode, filter);
    } else {
        // Only a mode with no main letter and no points prompts. Its Normal result is already
        // non-empty, while None, Keyword, Cancel and Error return here unchanged.
        status = interactiveSelect(set, mode, filter, prompts, request);
        if (status != InputStatus::Normal) return status;
    }
    // An empty result from a direct mode is Error; on success the ids become the document's
    // previous set for later "P" selections.
    if (set.empty()) return InputStatus::Error;
    session_.currentDocument()->state().previous = set.ids();
    out = std::move(set);
    return InputStatus::Normal;
}

InputStatus Editor::drag(const SelectionSet& set, std::string_view prompt, const DragCallback& preview,
                         db::Point3d& out) {
    (void)set;
    const Request request = takeRequest();
    while (true) {
        const Line line = readLine(prompt);
        bool retry = false;
        if (const auto answer = commonAnswer(request, line, retry)) return *answer;
        if (retry) continue;
        const auto point = parsePoint(line.text, lastPoint());
        if (!point) {
            print("\nInvalid point.");
            continue;
        }
        // The callback sees each accepted point once; the transform it fills and its return value
        // are not used further here, and the point is answered as typed.
        if (preview) {
            db::Matrix3d transform;
            preview(*point, transform);
            print(" (preview)");
        }
        out = *point;
        setLastPoint(*point);
        return InputStatus::Normal;
    }
}

// Starts from the current pick-first set and adds one reply's entities with a default mode (no
// ":N", ":E" or ":L") and no filter. The result is written back and the number newly added is
// returned.
int Editor::pickFirstReply(std::string_view text) {
    if (!database()) return 0;
    const SelectionReply reply = parseSelectionReply(text, lastPoint());
    SelectionSet set;
    for (const db::ObjectId& id : pickFirst()) set.add(id);
    const SelectionMode mode;
    using Kind = SelectionReply::Kind;
    // Replies that need more input or carry no selection (Invalid, Empty, Add, Remove, window or
    // crossing without corners) print a message and return 0, leaving pick-first unchanged.
    if (reply.kind == Kind::Invalid || reply.kind == Kind::Empty || reply.kind == Kind::Remove ||
        reply.kind == Kind::Add || ((reply.kind == Kind::Window || reply.kind == Kind::Crossing) && !reply.hasCorners)) {
        print("\n*Invalid selection*");
        return 0;
    }
    const int found = applyReply(set, reply, false, mode, {});
    setPickFirst(set.ids());
    return found;
}

// -------------------------------------------------------------- pick-first

std::vector<db::ObjectId> Editor::pickFirst() const {
    const Document* document = session_.currentDocument();
    if (!document) return {};
    std::vector<db::ObjectId> result;
    for (const db::ObjectId& id : const_cast<Document*>(document)->state().pickFirst) {
        if (!id.isNull() && !id.isErased()) result.push_back(id);
    }
    return result;
}

void Editor::setPickFirst(std::vector<db::ObjectId> ids) {
    // Without a current document the ids are dropped.
    if (Document* document = session_.currentDocument()) document->state().pickFirst = std::move(ids);
}

// ------------------------------------------------------- system variables

InputStatus Editor::getVar(std::string_view name, Value& out) { return session_.variables().get(name, out); }

InputStatus Editor::setVar(std::string_view name, const Value& value) { return session_.variables().set(name, value); }

std::optional<std::int64_t> Editor::intVar(std::string_view name) {
    Value value;
    // Only short and long values count, so a real-valued variable gives nullopt instead of a
    // truncated number.
    if (getVar(name, value) != InputStatus::Normal || (value.type != kShort && value.type != kLong)) return std::nullopt;
    return value.integer();
}

std::optional<double> Editor::realVar(std::string_view name) {
    Value value;
    if (getVar(name, value) != InputStatus::Normal || value.type != kReal) return std::nullopt;
    return value.realValue();
}

std::optional<std::string> Editor::stringVar(std::string_view name) {
    Value value;
    if (getVar(name, value) != InputStatus::Normal || !value.isString()) return std::nullopt;
    return value.text();
}

std::optional<db::Point3d> Editor::pointVar(std::string_view name) {
    Value value;
    // The point is recognised by the held alternative of the value's variant rather than by its
    // type code.
    if (getVar(name, value) != InputStatus::Normal || !std::holds_alternative<db::Point3d>(value.data)) {
        return std::nullopt;
    }
    return value.pointValue();
}

// ------------------------------------------------------------- coordinates

Ucs Editor::ucs() const {
    const db::Database* db = database();
    // The session's paper-space flag decides which UCS is read; without a database a default Ucs
    // is returned.
    return db ? readUcs(*db, session_.inPaperSpace()) : Ucs{};
}

void Editor::setUcs(const Ucs& ucs, std::string_view name) {
    if (db::Database* db = database()) writeUcs(*db, session_.inPaperSpace(), ucs, name);
}

// Codes outside kWorld..kPaperDisplay give false and leave out unchanged. Only the UCS code
// converts: display and paper display are taken as world. Displacements go through the vector
// conversions, points through the point conversions.
bool Editor::trans(const db::Point3d& in, int from, int to, bool displacement, db::Point3d& out) const {
    if (from < kWorld || from > kPaperDisplay || to < kWorld || to > kPaperDisplay) return false;
    const Ucs current = ucs();
    db::Point3d world = in;
    if (from == kUser) {
        const db::Vector3d v = current.vectorToWorld(in.asVector());
        world = displacement ? db::Point3d{v.x, v.y, v.z} : current.pointToWorld(in);
    }
    // Display coordinates of the fixed plan view are world coordinates.
    out = world;
    if (to == kUser) {
        const db::Vector3d v = current.vectorFromWorld(world.asVector());
        out = displacement ? db::Point3d{v.x, v.y, v.z} : current.pointFromWorld(world);
    }
    return true;
}

FixedView Editor::view() const {
    const db::Database* db = database();
    // Without a database a view over fixed extents is returned, so the pixel conversions and the
    // aperture still have a view to use.
    if (!db) return FixedView::ofExtents({}, {0, 0, 0}, {420, 297, 0});
    return FixedView::ofSpace(*db, space());
}

db::Point3d Editor::pixelToWorld(int x, int y) const { return view().pixelToWorld({x, y}); }

Pixel Editor::worldToPixel(const db::Point3d& world) const { return view().worldToPixel(world); }

// Kept in world coordinates, so a UCS change alters the reported coordinates but not the location;
// with no document the origin is returned.
db::Point3d Editor::lastPoint() const {
    const Document* document = session_.currentDocument();
    if (!document) return {};
    return worldToUcs(const_cast<Document*>(document)->state().lastPoint);
}

void Editor::setLastPoint(const db::Point3d& ucsPoint) {
    // The point is taken in the current UCS and stored in world coordinates; without a document it
    // is dropped.
    if (Document* document = session_.currentDocument()) document->state().lastPoint = ucsToWorld(ucsPoint);
}

}  // namespace cad::editor
