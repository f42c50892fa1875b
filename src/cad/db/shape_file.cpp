#include "cad/db/shape_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "cad/db/source_text.h"

namespace cad::db {

namespace {

constexpr std::size_t kMaxShapeBytes = 2000;  // the limit of one shape's definition bytes

// A number as shape files write it: decimal, or hexadecimal after a leading 0
// ("012" is 0x12); a sign may precede either; parentheses only group.
std::optional<long> parseShapeNumber(std::string_view text) {
    text = trimBlanks(text);
    while (!text.empty() && text.front() == '(') text = trimBlanks(text.substr(1));
    while (!text.empty() && text.back() == ')') text = trimBlanks(text.substr(0, text.size() - 1));
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    const int base = text.size() > 1 && text.front() == '0' ? 16 : 10;
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

struct SpecToken {
    long value = 0;
    std::size_t line = 0;
    std::string text;
};

// How an operand of a special code is stored.
enum class Operand {
    Unsigned,  // 0..255
    Signed,    // displacements and bulges: two's complement
    Octant,    // octant arc byte: the sign in the high bit, the value below it
};

// The operands that follow each special code (codes above 14 are vectors: one
// byte, length and direction). Codes 9 and 13 repeat their group until a (0,0)
// displacement, and 13's closing pair has no bulge.
struct CodeLayout {
    int code;
    std::vector<Operand> operands;
    bool repeated = false;
};

const std::vector<CodeLayout>& codeLayouts() {
    using enum Operand;
    static const std::vector<CodeLayout> layouts = {
        {0, {}},                                              // end of shape
        {1, {}},                                              // pen down
        {2, {}},                                              // pen up
        {3, {Unsigned}},                                      // divide vector lengths
        {4, {Unsigned}},                                      // multiply vector lengths
        {5, {}},                                              // push location
        {6, {}},                                              // pop location
        {7, {Unsigned}},                                      // subshape
        {8, {Signed, Signed}},                                // x,y displacement
        {9, {Signed, Signed}, true},                          // displacements until (0,0)
        {10, {Unsigned, Octant}},                             // octant arc
        {11, {Unsigned, Unsigned, Unsigned, Unsigned, Octant}},  // fractional arc
        {12, {Signed, Signed, Signed}},                       // arc by bulge
        {13, {Signed, Signed, Signed}, true},                 // bulge arcs until (0,0)
        {14, {}},                                             // vertical text only
    };
    return layouts;
}

std::optional<std::uint8_t> encode(long value, Operand kind) {
    switch (kind) {
        case Operand::Unsigned:
            if (value < 0 || value > 255) return std::nullopt;
            return static_cast<std::uint8_t>(value);
        case Operand::Signed:
            if (value < -128 || value > 255) return std::nullopt;
            return static_cast<std::uint8_t>(value & 0xFF);
        case Operand::Octant:
            if (value < -127 || value > 255) return std::nullopt;
            if (value < 0) return static_cast<std::uint8_t>(0x80 | -value);
            return static_cast<std::uint8_t>(value);
    }
    return std::nullopt;
}

const char* operandName(Operand kind) {
    switch (kind) {
        case Operand::Unsigned: return "0 to 255";
        case Operand::Signed: return "-128 to 127";
        case Operand::Octant: return "-127 to 127";
    }
    return "";
}

// Turns the tokens of one shape into its stored bytes, walking the codes so that
// each operand is stored in its own form; returns the error, empty when none.
class SpecEncoder {
public:
    explicit SpecEncoder(const std::vector<SpecToken>& tokens) : tokens_(tokens) {}

    std::string encodeCodes(std::vector<std::uint8_t>& out) {
        while (pos_ < tokens_.size()) {
            const SpecToken& token = tokens_[pos_++];
            if (token.value < 0 || token.value > 255) return lineMessage(token.line, "\"" + token.text + "\" is not a code (0 to 255)");
            out.push_back(static_cast<std::uint8_t>(token.value));
            if (token.value == 0) {
                if (pos_ < tokens_.size()) return lineMessage(tokens_[pos_].line, "bytes after the closing 0 of the shape");
                return {};
            }
            if (const std::string error = encodeOperands(static_cast<int>(token.value), out); !error.empty()) return error;
        }
        return missingEnd();
    }

    // The font header (shape 0) holds plain values, not codes.
    std::string encodeRaw(std::vector<std::uint8_t>& out) {
        for (const SpecToken& token : tokens_) {
            const auto byte = encode(token.value, Operand::Signed);
            if (!byte) return lineMessage(token.line, "\"" + token.text + "\" is not a byte");
            out.push_back(*byte);
        }
        if (out.empty() || out.back() != 0) return missingEnd();
        return {};
    }

private:
    std::string missingEnd() const {
        const std::size_t line = tokens_.empty() ? 0 : tokens_.back().line;
        return lineMessage(line, "the shape does not end with 0");
    }

    std::string take(Operand kind, std::vector<std::uint8_t>& out, long* value = nullptr) {
        if (pos_ >= tokens_.size()) return missingEnd();
        const SpecToken& token = tokens_[pos_++];
        const auto byte = encode(token.value, kind);
        if (!byte) return lineMessage(token.line, "\"" + token.text + "\" is out of range (" + operandName(kind) + ")");
        out.push_back(*byte);
        if (value) *value = token.value;
        return {};
    }

    std::string encodeOperands(int code, std::vector<std::uint8_t>& out) {
        const auto& layouts = codeLayouts();
        const auto layout = std::find_if(layouts.begin(), layouts.end(), [&](const CodeLayout& l) { return l.code == code; });
        if (layout == layouts.end()) return {};  // a vector byte
        if (!layout->repeated) {
            for (const Operand kind : layout->operands) {
                if (std::string error = take(kind, out); !error.empty()) return error;
            }
            return {};
        }
        for (;;) {
            long x = 0, y = 0;
            if (std::string error = take(layout->operands[0], out, &x); !error.empty()) return error;
            if (std::string error = take(layout->operands[1], out, &y); !error.empty()) return error;
            if (x == 0 && y == 0) return {};
            for (std::size_t i = 2; i < layout->operands.size(); ++i) {
                if (std::string error = take(layout->operands[i], out); !error.empty()) return error;
            }
        }
    }

    const std::vector<SpecToken>& tokens_;
    std::size_t pos_ = 0;
};

// A shape being read: its header and the tokens of its lines.
struct PendingShape {
    ShapeDefinition definition;
    long defbytes = 0;
    std::vector<SpecToken> tokens;
    std::string error;  // the first error met on its lines
};

// Splits a definition line into tokens; returns the error, empty when none.
std::string readSpecLine(std::string_view line, std::size_t lineNo, std::vector<SpecToken>& tokens) {
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t comma = std::min(line.find(',', start), line.size());
        const std::string_view field = trimBlanks(line.substr(start, comma - start));
        start = comma + 1;
        std::string_view bare = field;
        while (!bare.empty() && (bare.front() == '(' || bare.front() == ')')) bare = trimBlanks(bare.substr(1));
        while (!bare.empty() && (bare.back() == '(' || bare.back() == ')')) bare = trimBlanks(bare.substr(0, bare.size() - 1));
        if (bare.empty()) continue;  // a trailing comma or an empty group
        const auto value = parseShapeNumber(bare);
        if (!value) return lineMessage(lineNo, "\"" + std::string(field) + "\" is not a number");
        tokens.push_back({*value, lineNo, std::string(bare)});
    }
    return {};
}

std::string readHeader(std::string_view line, std::size_t lineNo, PendingShape& shape) {
    shape.definition.line = lineNo;
    const std::size_t first = line.find(',');
    const std::size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
    if (second == std::string_view::npos) return lineMessage(lineNo, "a shape header is \"*number,defbytes,name\"");
    const auto number = parseShapeNumber(line.substr(1, first - 1));
    if (!number || *number < 0 || *number > 0xFFFF) {
        return lineMessage(lineNo, "\"" + std::string(trimBlanks(line.substr(1, first - 1))) + "\" is not a shape number");
    }
    const auto defbytes = parseShapeNumber(line.substr(first + 1, second - first - 1));
    if (!defbytes || *defbytes < 1 || *defbytes > static_cast<long>(kMaxShapeBytes)) {
        return lineMessage(lineNo, "the byte count must be 1 to " + std::to_string(kMaxShapeBytes));
    }
    shape.definition.number = static_cast<int>(*number);
    shape.defbytes = *defbytes;
    shape.definition.name = std::string(trimBlanks(line.substr(second + 1)));
    if (shape.definition.name.empty() && shape.definition.number != 0) return lineMessage(lineNo, "the shape has no name");
    return {};
}

std::string finishShape(PendingShape& shape) {
    if (!shape.error.empty()) return shape.error;
    SpecEncoder encoder(shape.tokens);
    std::vector<std::uint8_t>& bytes = shape.definition.bytes;
    const std::string error = shape.definition.number == 0 ? encoder.encodeRaw(bytes) : encoder.encodeCodes(bytes);
    if (!error.empty()) return error;
    if (static_cast<long>(bytes.size()) != shape.defbytes) {
        return lineMessage(shape.definition.line, "the shape " + shape.definition.name + " has " + std::to_string(bytes.size()) +
                                             " bytes, its header says " + std::to_string(shape.defbytes));
    }
    return {};
}

void appendU16(std::string& out, std::size_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

ShapeSource parseShapeSource(std::string_view text) {
    ShapeSource result;
    std::optional<PendingShape> pending;
    const auto finish = [&] {
        if (!pending) return;
        std::string error = finishShape(*pending);
        const int number = pending->definition.number;
        const bool duplicate = std::any_of(result.shapes.begin(), result.shapes.end(),
                                           [&](const ShapeDefinition& s) { return s.number == number; });
        if (error.empty() && duplicate) error = lineMessage(pending->definition.line, "the shape number " + std::to_string(number) + " is used twice");
        if (error.empty()) result.shapes.push_back(std::move(pending->definition));
        else result.errors.push_back({pending->definition.line, std::move(error)});
        pending.reset();
    };
    std::size_t lineNo = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        line = trimBlanks(line.substr(0, line.find(';')));
        if (line.empty()) continue;
        if (line.front() == '*') {
            finish();
            pending.emplace();
            pending->error = readHeader(line, lineNo, *pending);
            continue;
        }
        if (!pending) {
            result.errors.push_back({lineNo, lineMessage(lineNo, "definition bytes without a \"*number,defbytes,name\" header")});
            continue;
        }
        if (pending->error.empty()) pending->error = readSpecLine(line, lineNo, pending->tokens);
    }
    finish();
    return result;
}

std::string writeShapeFile(std::vector<ShapeDefinition> shapes) {
    std::sort(shapes.begin(), shapes.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    std::string out = "AutoCAD-86 shapes 1.0\r\n\x1A";
    appendU16(out, shapes.empty() ? 0 : shapes.front().number);
    appendU16(out, shapes.empty() ? 0 : shapes.back().number);
    appendU16(out, shapes.size());
    for (const ShapeDefinition& shape : shapes) {
        appendU16(out, shape.number);
        appendU16(out, shape.name.size() + 1 + shape.bytes.size());
    }
    for (const ShapeDefinition& shape : shapes) {
        out += shape.name;
        out.push_back('\0');
        out.append(shape.bytes.begin(), shape.bytes.end());
    }
    out += "EOF";
    return out;
}

Status compileShapeFile(const std::filesystem::path& shpFile, const std::filesystem::path& shxFile, std::string* why) {
    const auto say = [&](std::string text) {
        if (why) *why = std::move(text);
    };
    std::ifstream in(shpFile, std::ios::binary);
    if (!in) {
        say("cannot read the shape source " + shpFile.string());
        return Status::FileNotFound;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const ShapeSource source = parseShapeSource(text.str());
    if (!source.errors.empty()) {
        std::string all;
        for (const ShapeError& error : source.errors) all += shpFile.string() + ", " + error.message + "\n";
        say(std::move(all));
        return Status::InvalidInput;
    }
    // Written beside the target and renamed, so a reader never sees half a file.
    std::filesystem::path partial = shxFile;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << writeShapeFile(source.shapes);
        if (!out.flush()) {
            say("cannot write " + partial.string());
            return Status::FileAccessError;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, shxFile, error);
    if (error) {
        std::filesystem::remove(partial, error);
        say("cannot write " + shxFile.string());
        return Status::FileAccessError;
    }
    return Status::Ok;
}

}  // namespace cad::db
