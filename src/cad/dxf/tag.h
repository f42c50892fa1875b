// DXF group-code/value pairs, the unit every reader and writer of the host works in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cad::dxf {

// How the value of a group code is typed, from the DXF group code ranges.
enum class ValueKind : std::uint8_t { String, Real, Int16, Int32, Int64, Bool, Handle, Binary };

ValueKind kindOfCode(int code);

// A handle or an integer is kept as an integer, text and binary chunks as text.
struct Tag {
    int code = 0;
    std::variant<std::string, double, std::int64_t> value;

    Tag() = default;
    Tag(int c, std::string text) : code(c), value(std::move(text)) {}
    Tag(int c, const char* text) : code(c), value(std::string(text)) {}
    Tag(int c, double number) : code(c), value(number) {}
    Tag(int c, std::int64_t number) : code(c), value(number) {}
    Tag(int c, int number) : code(c), value(static_cast<std::int64_t>(number)) {}

    bool isText() const { return std::holds_alternative<std::string>(value); }
    bool isReal() const { return std::holds_alternative<double>(value); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(value); }

    // Typed reads; a value of another kind gives the neutral value of the asked kind.
    const std::string& text() const;
    double real() const;
    std::int64_t integer() const;

    bool operator==(const Tag&) const = default;
};

// Defined here so that the readers and writers' per-tag calls inline.
inline const std::string& Tag::text() const {
    static const std::string empty;
    const auto* s = std::get_if<std::string>(&value);
    return s ? *s : empty;
}

inline double Tag::real() const {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    return 0.0;
}

inline std::int64_t Tag::integer() const {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) {
        // A real asked for as an integer: truncated, held to the range (a NaN is 0).
        if (!(*d == *d)) return 0;
        if (*d >= 9223372036854775807.0) return INT64_MAX;
        if (*d <= -9223372036854775808.0) return INT64_MIN;
        return static_cast<std::int64_t>(*d);
    }
    return 0;
}

using Tags = std::vector<Tag>;

// Builds a tag typed by its code from the text of a DXF value line.
// Returns false when the text is not a valid value for the code.
bool parseTagValue(int code, std::string_view text, Tag& out);

// The DXF text of a value, typed by its code (handles in upper-case hex).
std::string formatTagValue(const Tag& tag);

// Shortest text that reads back as exactly the same double.
std::string formatReal(double value);

std::string formatHandle(std::uint64_t handle);

// The same texts written into a caller's buffer of kMaxNumberText bytes, for writers
// that format without temporary strings; each returns the end of what it wrote.
// printTagValue returns nullptr when the value is written as its text (tag.text()).
inline constexpr std::size_t kMaxNumberText = 32;
char* printTagValue(char* out, const Tag& tag);
char* printReal(char* out, double value);
char* printHandle(char* out, std::uint64_t handle);
bool parseHandle(std::string_view text, std::uint64_t& out);

}  // namespace cad::dxf
