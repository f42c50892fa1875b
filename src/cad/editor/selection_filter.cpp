/*
 * Matches entities against selection filters and matches names against CAD wildcard patterns.
 * wildcardMatch folds the case of both sides with db::foldName and splits the pattern on commas
 * outside brackets. It tries each alternative with the recursive matchFrom, which hands "[...]" to
 * matchClass. An Evaluator walks a ValueList with one index that operand and group share. It reads
 * each entity value through textValue or numberValue and tests it in matchesItem, keeping only the
 * first error. isValidFilter runs the same walk against a blank LINE entity, and matchesFilter
 * counts a result only while that walk stayed valid.
 */
#include "cad/editor/selection_filter.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/names.h"
#include "cad/editor/input_text.h"
#include "cad/editor/text_format.h"

namespace cad::editor {

namespace {

// ------------------------------------------------------------------ wildcards

bool isAlnum(wchar_t c) {
    // Every code unit at or above 0x80 counts as alphanumeric, so "." never matches a non-ASCII
    // character while "@" matches any of them.
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c >= 0x80;
}
bool isLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c >= 0x80; }

// One character class "[...]" starting after "["; i ends after "]".
bool matchClass(std::wstring_view pattern, std::size_t& i, wchar_t c) {
    bool negate = false;
    // A "~" right after "[" negates the class, so "[~0-9]" matches any character that is not a
    // digit.
    if (i < pattern.size() && pattern[i] == L'~') {
        negate = true;
        ++i;
    }
    bool found = false;
    bool first = true;
    // first lets a "]" directly after "[" or "[~" be a member instead of the close, so "[]]"
    // matches "]".
    while (i < pattern.size() && (pattern[i] != L']' || first)) {
        first = false;
        wchar_t low = pattern[i];
        // A backquote makes the next character a plain member, so "`-" adds "-" instead of
        // starting a range.
        if (low == L'`' && i + 1 < pattern.size()) low = pattern[++i];
        ++i;
        wchar_t high = low;
        // A "-" makes a range only when something other than "]" follows it, so "[a-]" holds the
        // two members "a" and "-".
        if (i + 1 < pattern.size() && pattern[i] == L'-' && pattern[i + 1] != L']') {
            high = pattern[i + 1];
            i += 2;
        }
        if (c >= low && c <= high) found = true;
    }
    // A class that is never closed uses up the rest of the pattern.
    if (i < pattern.size()) ++i;  // the closing "]"
    return found != negate;
}

bool matchFrom(std::wstring_view text, std::size_t t, std::wstring_view pattern, std::size_t p) {
    while (p < pattern.size()) {
        const wchar_t pc = pattern[p];
        // A star tries every split from t to the end of the text, the empty run included, and
        // matches the rest of the pattern against each remainder.
        if (pc == L'*') {
            for (std::size_t k = t; k <= text.size(); ++k) {
                if (matchFrom(text, k, pattern, p + 1)) return true;
            }
            return false;
        }
        // Every pattern character other than "*" needs one text character, so running out of text
        // fails the match.
        if (t >= text.size()) return false;
        const wchar_t c = text[t];
        switch (pc) {
            case L'?': break;
            case L'#': if (!(c >= L'0' && c <= L'9')) return false; break;
            case L'@': if (!isLetter(c)) return false; break;
            case L'.': if (isAlnum(c)) return false; break;
            case L'[': {
                std::size_t q = p + 1;
                if (!matchClass(pattern, q, c)) return false;
                // matchClass has already moved q past the "]", so p jumps there and skips the ++p
                // below.
                p = q;
                ++t;
                continue;
            }
            case L'`':
                // A trailing backquote has nothing to escape, so it is compared as itself.
                if (p + 1 < pattern.size()) ++p;
                if (pattern[p] != c) return false;
                break;
            default:
                if (pc != c) return false;
                break;
        }
        ++p;
        ++t;
    }
    // The match holds only when the pattern and the text are used up together.
    return t == text.size();
}

// Escaped pairs are copied whole, so "`," stays in one alternative and matchFrom still sees the
// escape. Brackets do not nest, so "A*,B[1,2]" splits into "A*" and "B[1,2]".
std::vector<std::wstring> alternatives(std::wstring_view pattern) {
    std::vector<std::wstring> result(1);
    bool inClass = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (c == L'`' && i + 1 < pattern.size()) {
            result.back() += c;
            result.back() += pattern[++i];
            continue;
        }
        if (c == L'[') inClass = true;
        if (c == L']') inClass = false;
        if (c == L',' && !inClass) {
            result.emplace_back();
            continue;
        }
        result.back() += c;
    }
    return result;
}

// --------------------------------------------------------------- entity values

const dxf::Tag* firstTag(const db::Entity& entity, int code) {
    // Only the first tag with the code counts; later tags with the same code are ignored.
    for (const dxf::Tag& tag : entity.tags()) {
        if (tag.code == code) return &tag;
    }
    return nullptr;
}

std::string layoutNameOf(const db::Entity& entity) {
    const db::Database* db = entity.database();
    // An entity with no database, or one owned by model space, is reported as being in "Model".
    if (!db) return "Model";
    if (entity.ownerId() == db->modelSpaceId()) return "Model";
    const auto* block = dynamic_cast<const db::BlockTableRecord*>(db->objectAt(entity.ownerId()));
    // An owner that is not a block table record gives an empty layout name.
    if (!block) return {};
    const db::DbObject* layout = db->objectAt(block->layoutId());
    return layout ? layout->getString({"AcDbLayout", 1}) : std::string();
}

std::string textValue(const db::Entity& entity, int code) {
    // These codes come from the entity's accessors; any other code falls through to its first raw
    // tag.
    switch (code) {
        case 0: return entity.dxfType();
        case 8: return entity.layer();
        case 6: return entity.linetype();
        case 410: return layoutNameOf(entity);
        // Code 2 is read from the AcDbBlockReference data only for INSERT; other types break out
        // to their first code-2 tag.
        case 2:
            if (entity.dxfType() == "INSERT") return entity.getString({"AcDbBlockReference", 2});
            break;
        case 7:
            if (const dxf::Tag* tag = firstTag(entity, 7)) return tag->text();
            // With no code-7 tag, the style is taken to be "Standard".
            return "Standard";
        default: break;
    }
    const dxf::Tag* tag = firstTag(entity, code);
    // A missing tag or a non-text tag gives an empty string, which "*" still matches.
    return tag && tag->isText() ? tag->text() : std::string();
}

std::optional<double> numberValue(const db::Entity& entity, int code) {
    switch (code) {
        case 62: {
            const db::Color color = entity.color();
            return static_cast<double>(color.index);
        }
        case 67: {
            const db::Database* db = entity.database();
            // The result is 1 for any entity whose owner is not model space, and 0 when there is
            // no database.
            return db && entity.ownerId() != db->modelSpaceId() ? 1.0 : 0.0;
        }
        case 370: return static_cast<double>(entity.lineweight());
        case 48: return entity.linetypeScale();
        // The visibility flag is reported inverted: 0 means visible and 1 means invisible.
        case 60: return entity.isVisible() ? 0.0 : 1.0;
        default: break;
    }
    const dxf::Tag* tag = firstTag(entity, code);
    if (!tag) return std::nullopt;
    if (tag->isReal()) return tag->real();
    if (tag->isInteger()) return static_cast<double>(tag->integer());
    // A text tag has no numeric value, so a numeric test on it fails.
    return std::nullopt;
}

bool compareNumbers(double actual, double wanted, std::string_view op) {
    constexpr double kEqual = 1e-10;
    if (op == "*") return true;
    // Equality uses an absolute tolerance of 1e-10, with an empty operator meaning "=".
    if (op.empty() || op == "=") return std::fabs(actual - wanted) <= kEqual;
    if (op == "!=" || op == "/=" || op == "<>") return std::fabs(actual - wanted) > kEqual;
    if (op == "<") return actual < wanted;
    if (op == "<=") return actual <= wanted;
    if (op == ">") return actual > wanted;
    if (op == ">=") return actual >= wanted;
    // "&" truncates both values and passes when they share any bit. "&=" needs every bit of
    // wanted: with wanted 5, actual 7 passes (7&5=5) but actual 4 fails (4&5=4).
    if (op == "&") return (static_cast<std::int64_t>(actual) & static_cast<std::int64_t>(wanted)) != 0;
    if (op == "&=") {
        const auto bits = static_cast<std::int64_t>(wanted);
        return (static_cast<std::int64_t>(actual) & bits) == bits;
    }
    return false;
}

bool isRelationalOperator(std::string_view op) {
    static constexpr std::string_view kOperators[] = {"*", "=", "!=", "/=", "<>", "<", "<=", ">", ">=", "&", "&="};
    for (const std::string_view known : kOperators) {
        if (op == known) return true;
    }
    return false;
}

bool matchesItem(const db::Entity& entity, const Value& item, std::string_view op) {
    const int code = item.type;
    // Code -3 tests the application names in 1001 tags. A non-string item becomes "*", so any
    // entity with extended data passes.
    if (code == -3) {
        const std::string pattern = item.isString() ? item.text() : std::string("*");
        for (const dxf::Tag& tag : entity.allXData()) {
            if (tag.code == 1001 && wildcardMatch(tag.text(), pattern)) return true;
        }
        return false;
    }
    if (std::holds_alternative<db::Point3d>(item.data)) {
        const dxf::Tag* x = firstTag(entity, code);
        if (!x) return false;
        const db::Point3d p = entity.getPoint({"", code});
        const db::Point3d& wanted = item.pointValue();
        if (op == "*") return true;
        // Each coordinate is tested with the same operator and all three must pass, so ">" against
        // (0,0,0) needs x, y and z all positive.
        return compareNumbers(p.x, wanted.x, op) && compareNumbers(p.y, wanted.y, op) &&
               compareNumbers(p.z, wanted.z, op);
    }
    if (item.isString()) {
        const std::string actual = textValue(entity, code);
        const bool matched = wildcardMatch(actual, item.text());
        // For text, only the inequality operators change the result; any other operator, "<"
        // included, acts as a plain wildcard match.
        return (op == "!=" || op == "/=" || op == "<>") ? !matched : matched;
    }
    const auto actual = numberValue(entity, code);
    // A missing numeric value fails whatever the operator, even "*".
    if (!actual) return false;
    return compareNumbers(*actual, item.realValue(), op);
}

// Evaluates the filter from `i` up to a closing group (or the end); the items
// of a sequence must all pass.
struct Evaluator {
    Evaluator(const db::Entity& e, const ValueList& f) : entity(e), filter(f) {}

    const db::Entity& entity;
    const ValueList& filter;
    // i is the cursor that operand, group and run all advance.
    std::size_t i = 0;
    bool valid = true;
    std::string error;

    // Operators are trimmed and upper-cased, so "<or" opens a group named "OR" that "or>" closes.
    static std::string opText(const Value& v) { return v.isString() ? upperAscii(trim(v.text())) : std::string(); }

    // One operand: an item (with its relational prefix) or a group.
    bool operand(bool& result) {
        if (i >= filter.size()) return false;
        const Value& value = filter[i];
        if (value.type != -4) {
            // A plain item carries no operator and is tested for equality, or matched as a
            // wildcard when it is text.
            result = matchesItem(entity, value, {});
            ++i;
            return true;
        }
        const std::string op = opText(value);
        // Only "<" followed by a letter opens a group, so "<" and "<=" stay relational tests.
        if (op.size() > 1 && op.front() == '<' && std::isalpha(static_cast<unsigned char>(op[1]))) {
            ++i;
            return group(op.substr(1), result);
        }
        if (isRelationalOperator(op)) {
            ++i;
            // A relational test must be followed by a value that is not itself a -4 item.
            if (i >= filter.size() || filter[i].type == -4) return fail("a relational test needs a value after it");
            result = matchesItem(entity, filter[i], op);
            ++i;
            return true;
        }
        return false;  // a closing group: the caller handles it
    }

    bool group(const std::string& kind, bool& result) {
        std::vector<bool> values;
        while (true) {
            if (i >= filter.size()) return fail("the group <" + kind + " is not closed");
            const Value& value = filter[i];
            // Only the closing with this group's own name ends it; any other closing makes operand
            // return false and is reported as unexpected.
            if (value.type == -4 && opText(value) == kind + ">") {
                ++i;
                break;
            }
            bool one = false;
            if (!operand(one)) return fail("unexpected " + opText(value) + " in <" + kind);
            values.push_back(one);
        }
        if (kind == "AND") {
            // An empty AND is false, and an empty OR also ends up false.
            result = !values.empty();
            for (const bool v : values) result = result && v;
        } else if (kind == "OR") {
            result = false;
            for (const bool v : values) result = result || v;
        } else if (kind == "NOT") {
            if (values.size() != 1) return fail("<not takes one operand");
            result = !values.front();
        } else if (kind == "XOR") {
            if (values.size() != 2) return fail("<xor takes two operands");
            result = values[0] != values[1];
        } else {
            // An unknown group kind is reported only after its closing has been read.
            return fail("unknown group <" + kind);
        }
        return true;
    }

    bool fail(std::string message) {
        // Only the first error message is kept, because the callers return false up the chain.
        if (valid) error = std::move(message);
        valid = false;
        return false;
    }

    bool run() {
        bool all = true;
        while (i < filter.size()) {
            bool one = false;
            if (!operand(one)) {
                // A stray closing at the top level gets this message; other failures already hold
                // their own.
                if (valid) fail("unexpected " + opText(filter[i]));
                return false;
            }
            // Top-level items form an implicit AND with no early exit, so every operand is visited
            // and structural errors surface whatever the values are.
            all = all && one;
        }
        return all;
    }
};

}  // namespace

bool wildcardMatch(std::string_view text, std::string_view pattern) {
    // Both sides are case-folded and widened, so classes and ranges compare whole wide characters.
    const std::wstring folded = utf8ToWide(db::foldName(text));
    for (const std::wstring& alternative : alternatives(utf8ToWide(db::foldName(pattern)))) {
        std::wstring_view p = alternative;
        const bool negate = !p.empty() && p.front() == L'~';
        if (negate) p.remove_prefix(1);
        // A leading "~" negates only its own alternative, and any one passing alternative is
        // enough: "~A*" matches "B".
        if (matchFrom(folded, 0, p, 0) != negate) return true;
    }
    return false;
}

bool isValidFilter(const ValueList& filter, std::string* error) {
    // Structure does not depend on the entity: evaluate against a blank one.
    const db::Entity blank("LINE");
    Evaluator evaluator{blank, filter};
    evaluator.run();
    // The message is copied only when the caller passed a place for it.
    if (!evaluator.valid && error) *error = evaluator.error;
    return evaluator.valid;
}

bool matchesFilter(const db::Entity& entity, const ValueList& filter) {
    if (filter.empty()) return true;
    Evaluator evaluator{entity, filter};
    const bool result = evaluator.run();
    // A malformed filter rejects every entity, even when the walk produced true.
    return evaluator.valid && result;
}

}  // namespace cad::editor
