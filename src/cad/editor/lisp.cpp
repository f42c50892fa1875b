/*
 * Turns one typed call into a function name and literal argument values, and turns values and
 * result lists back into AutoLISP-style text. parseLispCall strips the outer parentheses and reads
 * the first atom as the name. It then reads arguments one at a time, choosing by the first
 * character: strings go through readString, quoted point lists through readQuotedPoint, and other
 * atoms become nil, T or a number through numberValue. Output works the other way:
 * formatLispResult walks a flat value list whose begin, end and dotted-pair markers give the
 * nesting, and formatLispValue prints each leaf with formatLispReal and appendEscaped.
 */
#include "cad/editor/lisp.h"

#include <cmath>
#include <cstdio>

#include "cad/dxf/tag.h"
#include "cad/editor/input_text.h"

namespace cad::editor {

namespace {

// Only space and tab separate tokens. A newline inside a line is not skipped.
bool isSpace(char c) { return c == ' ' || c == '\t'; }

void skipSpaces(std::string_view text, std::size_t& i) {
    while (i < text.size() && isSpace(text[i])) ++i;
}

// A bare token ends at a space or a parenthesis.
std::string_view readAtom(std::string_view text, std::size_t& i) {
    // Also stops at a double quote. An atom is empty when i already sits on a delimiter, and
    // callers treat that as a bad token.
    const std::size_t start = i;
    while (i < text.size() && !isSpace(text[i]) && text[i] != '(' && text[i] != ')' && text[i] != '"') ++i;
    return text.substr(start, i - start);
}

bool readString(std::string_view text, std::size_t& i, std::string& out) {
    ++i;  // the opening quote
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '"') return true;
        if (c != '\\' || i >= text.size()) {
            out += c;
            continue;
        }
        const char e = text[i++];
        switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'e': out += '\x1b'; break;
            default: out += e; break;
        }
    }
    // No closing quote before the end of the text.
    return false;
}

bool looksReal(std::string_view atom) {
    // The type is chosen only by the presence of '.', 'e' or 'E'. "12" goes to parseInteger and
    // "1e3" to parseReal. A word such as "hello" also goes to parseReal, which rejects it.
    return atom.find_first_of(".eE") != std::string_view::npos;
}

// A number atom: integers typed by range, reals by their decimal point.
bool numberValue(std::string_view atom, Value& out) {
    if (!looksReal(atom)) {
        const auto integer = parseInteger(atom);
        if (!integer) return false;
        // The same split as the header states: 5 becomes shortInt and 40000 becomes longInt.
        out = (*integer >= -32768 && *integer <= 32767) ? Value::shortInt(static_cast<int>(*integer))
                                                        : Value::longInt(*integer);
        return true;
    }
    const auto real = parseReal(atom);
    if (!real) return false;
    out = Value::real(*real);
    return true;
}

// Precondition: i is on the quote. Integer coordinates are widened through realValue, so '(1 2)
// gives the point (1.0, 2.0) with z left at 0.
bool readQuotedPoint(std::string_view text, std::size_t& i, Value& out, std::string& error) {
    ++i;  // the quote
    if (i >= text.size() || text[i] != '(') {
        error = "a quoted argument must be a point list '(x y) or '(x y z)";
        return false;
    }
    ++i;
    double coordinates[3] = {0, 0, 0};
    int count = 0;
    while (true) {
        skipSpaces(text, i);
        if (i >= text.size()) {
            error = "malformed list on input";
            return false;
        }
        if (text[i] == ')') {
            ++i;
            break;
        }
        const std::string_view atom = readAtom(text, i);
        Value number;
        // An empty atom here means a '(' or a '"' inside the list. The count == 3 test stops a
        // fourth number before it could overwrite past the array.
        if (atom.empty() || !numberValue(atom, number) || count == 3) {
            error = "a point has two or three numbers";
            return false;
        }
        coordinates[count++] = number.realValue();
    }
    if (count < 2) {
        error = "a point has two or three numbers";
        return false;
    }
    const db::Point3d p{coordinates[0], coordinates[1], coordinates[2]};
    out = count == 2 ? Value::point2d(p) : Value::point(p);
    return true;
}

// Writes the escapes that readString reads back, so a parsed string prints in the same form.
void appendEscaped(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\x1b': out += "\\e"; break;
            default: out += c; break;
        }
    }
    out += '"';
}

std::string formatPoint(const db::Point3d& p, bool threeD) {
    std::string text = "(" + formatLispReal(p.x) + " " + formatLispReal(p.y);
    if (threeD) text += " " + formatLispReal(p.z);
    return text + ")";
}

}  // namespace

// The call is reset first, so a failed parse leaves no name or arguments from an earlier line.
bool parseLispCall(std::string_view line, LispCall& call, std::string& error) {
    call = {};
    line = trim(line);
    if (line.size() < 2 || line.front() != '(') {
        error = "not a function call";
        return false;
    }
    if (line.back() != ')') {
        error = "malformed list on input";
        return false;
    }
    // For "(foo 1 \"a\")" the body is "foo 1 \"a\"". Only the first and last characters are
    // checked as parentheses.
    const std::string_view body = line.substr(1, line.size() - 2);
    std::size_t i = 0;
    skipSpaces(body, i);
    call.name = std::string(readAtom(body, i));
    if (call.name.empty()) {
        error = "bad function: nil";
        return false;
    }
    while (true) {
        skipSpaces(body, i);
        // Reaching the end of the body ends the call, so "(foo)" parses with no arguments.
        if (i >= body.size()) return true;
        const char c = body[i];
        Value value;
        if (c == '"') {
            std::string text;
            if (!readString(body, i, text)) {
                error = "malformed string on input";
                return false;
            }
            value = Value::string(std::move(text));
        } else if (c == '\'') {
            if (!readQuotedPoint(body, i, value, error)) return false;
        } else if (c == '(' || c == ')') {
            error = "only literal arguments can be given here";
            return false;
        } else {
            const std::string_view atom = readAtom(body, i);
            // Matched in any case, so "t" gives T and "NIL" gives nil.
            if (equalsIgnoreCase(atom, "nil")) {
                value = Value::nil();
            } else if (equalsIgnoreCase(atom, "T")) {
                value = Value::t();
            } else if (!numberValue(atom, value)) {
                error = "bad argument type: " + std::string(atom);
                return false;
            }
        }
        call.arguments.push_back(std::move(value));
    }
}

std::string formatLispReal(double value) {
    // NaN is the only value that is not equal to itself. Infinities print in the AutoLISP form.
    if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "1.#INF" : "-1.#INF");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    std::string text = buffer;
    // %g prints negative zero as "-0". After this it becomes "0.0" below.
    if (text == "-0") text = "0";
    const std::size_t exponent = text.find('e');
    const std::string mantissa = text.substr(0, exponent);
    // Adds ".0" to the mantissa only when it has no point, keeping any exponent after it. So 3
    // prints as "3.0" and 1e20 as "1.0e+20", while 2.5 and 1.23457e+06 stay as printed.
    if (mantissa.find('.') == std::string::npos) {
        text = mantissa + ".0" + (exponent == std::string::npos ? "" : text.substr(exponent));
    }
    return text;
}

std::string formatLispValue(const Value& value) {
    switch (value.type) {
        case kNil: return "nil";
        case kT: return "T";
        case kShort:
        case kLong: return std::to_string(value.integer());
        case kReal:
        case kAngle:
        case kOrientation: return formatLispReal(value.realValue());
        // Checks isString before reading text, so a kString value without text prints as "".
        case kString: return [&] {
            std::string out;
            appendEscaped(out, value.isString() ? value.text() : std::string());
            return out;
        }();
        case kPoint2d: return formatPoint(value.pointValue(), false);
        case kPoint3d: return formatPoint(value.pointValue(), true);
        // The handle is printed in the DXF handle format.
        case kEntityName: return "<Entity name: " + dxf::formatHandle(value.id().handle()) + ">";
        case kSelectionSet: return "<Selection set: " + std::to_string(value.integer()) + ">";
        case kVoid: return "";
        default: break;
    }
    // Any other type that still carries text prints as a string. Everything else prints as nil.
    if (value.isString()) {
        std::string out;
        appendEscaped(out, value.text());
        return out;
    }
    return "nil";
}

// An empty list prints as nil, and one value prints bare. When the first value is kListBegin, the
// markers supply every parenthesis; otherwise the whole list is wrapped. Trace of [ListBegin, 1,
// DottedPair, 2, ListEnd]: "(", then "(1", then "(1 .", then "(1 . 2", then "(1 . 2)".
std::string formatLispResult(const ValueList& result) {
    if (result.empty()) return "nil";
    if (result.size() == 1) return formatLispValue(result.front());
    // A list: list begin and end markers nest, dotted pairs print " . ".
    std::string out;
    bool needSpace = false;
    const bool bracketed = result.front().type == kListBegin;
    if (!bracketed) out += "(";
    for (const Value& value : result) {
        if (value.type == kListBegin) {
            // A space goes before a nested '(' only when something came before it at this level.
            if (needSpace) out += ' ';
            out += '(';
            needSpace = false;
            continue;
        }
        if (value.type == kListEnd) {
            out += ')';
            needSpace = true;
            continue;
        }
        if (value.type == kDottedPair) {
            out += " .";
            needSpace = true;
            continue;
        }
        if (needSpace) out += ' ';
        out += formatLispValue(value);
        needSpace = true;
    }
    if (!bracketed) out += ")";
    return out;
}

}  // namespace cad::editor
