#include "cad/dxf/tag.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace cad::dxf {

namespace {

struct CodeRange {
    int first;
    int last;
    ValueKind kind;
};

// The DXF reference's table of group code value types.
constexpr CodeRange kCodeRanges[] = {
    {0, 4, ValueKind::String},      {5, 5, ValueKind::Handle},      {6, 9, ValueKind::String},
    {10, 59, ValueKind::Real},      {60, 79, ValueKind::Int16},     {90, 99, ValueKind::Int32},
    {100, 103, ValueKind::String},  {105, 105, ValueKind::Handle},  {110, 149, ValueKind::Real},
    {160, 169, ValueKind::Int64},   {170, 179, ValueKind::Int16},   {210, 239, ValueKind::Real},
    {270, 289, ValueKind::Int16},   {290, 299, ValueKind::Bool},    {300, 309, ValueKind::String},
    {310, 319, ValueKind::Binary},  {320, 369, ValueKind::Handle},  {370, 389, ValueKind::Int16},
    {390, 399, ValueKind::Handle},  {400, 409, ValueKind::Int16},   {410, 419, ValueKind::String},
    {420, 429, ValueKind::Int32},   {430, 439, ValueKind::String},  {440, 449, ValueKind::Int32},
    {450, 459, ValueKind::Int32},   {460, 469, ValueKind::Real},    {470, 479, ValueKind::String},
    {480, 481, ValueKind::Handle},  {999, 999, ValueKind::String},  {1000, 1003, ValueKind::String},
    {1004, 1004, ValueKind::Binary}, {1005, 1005, ValueKind::Handle}, {1006, 1009, ValueKind::String},
    {1010, 1059, ValueKind::Real},  {1060, 1070, ValueKind::Int16}, {1071, 1071, ValueKind::Int32},
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool parseInteger(std::string_view text, std::int64_t& out) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec == std::errc() && end == text.data() + text.size()) return true;
    // Some writers put reals into integer codes ("1.0"); accept an integral real.
    double real = 0;
    const auto [rend, rec] = std::from_chars(text.data(), text.data() + text.size(), real);
    if (rec != std::errc() || rend != text.data() + text.size() || real != std::floor(real)) return false;
    out = static_cast<std::int64_t>(real);
    return true;
}

bool parseReal(std::string_view text, double& out) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec == std::errc::result_out_of_range) return true;  // denormals read as the nearest value
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

}  // namespace

ValueKind kindOfCode(int code) {
    for (const CodeRange& range : kCodeRanges) {
        if (code >= range.first && code <= range.last) return range.kind;
    }
    return ValueKind::String;
}

const std::string& Tag::text() const {
    static const std::string empty;
    const auto* s = std::get_if<std::string>(&value);
    return s ? *s : empty;
}

double Tag::real() const {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    return 0.0;
}

std::int64_t Tag::integer() const {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) return static_cast<std::int64_t>(*d);
    return 0;
}

bool parseHandle(std::string_view text, std::uint64_t& out) {
    text = trim(text);
    if (text.empty() || text.size() > 16) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string formatHandle(std::uint64_t handle) {
    char buffer[20];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, handle, 16);
    std::string text(buffer, end);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string formatReal(double value) {
    if (value == 0.0) return "0.0";
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    // Keep a decimal point so that a reader sees a real ("1.0", "1e+20" stays as is).
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

bool parseTagValue(int code, std::string_view text, Tag& out) {
    out.code = code;
    switch (kindOfCode(code)) {
        case ValueKind::String:
        case ValueKind::Binary:
            out.value = std::string(text);
            return true;
        case ValueKind::Real: {
            double d = 0;
            if (!parseReal(text, d)) return false;
            out.value = d;
            return true;
        }
        case ValueKind::Handle: {
            // Some types use handle codes for text (DIMSTYLE's 5 is DIMBLK in R12): keep such text.
            std::uint64_t h = 0;
            if (parseHandle(text, h)) {
                out.value = static_cast<std::int64_t>(h);
            } else {
                out.value = std::string(text);
            }
            return true;
        }
        case ValueKind::Int16:
        case ValueKind::Int32:
        case ValueKind::Int64:
        case ValueKind::Bool: {
            std::int64_t i = 0;
            if (!parseInteger(text, i)) return false;
            out.value = i;
            return true;
        }
    }
    return false;
}

std::string formatTagValue(const Tag& tag) {
    switch (kindOfCode(tag.code)) {
        case ValueKind::String:
        case ValueKind::Binary:
            if (tag.isText()) return tag.text();
            break;
        case ValueKind::Real:
            return formatReal(tag.real());
        case ValueKind::Handle:
            if (tag.isText()) return tag.text();
            return formatHandle(static_cast<std::uint64_t>(tag.integer()));
        default:
            break;
    }
    if (tag.isText()) return tag.text();
    if (tag.isReal()) return formatReal(tag.real());
    return std::to_string(tag.integer());
}

}  // namespace cad::dxf
