#include "cad/dxf/tag.h"

#include <charconv>
#include <cmath>
#include <cstring>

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
    // 2^63 itself does not fit: only magnitudes below it convert.
    if (!(std::abs(real) < 9223372036854775808.0)) return false;
    out = static_cast<std::int64_t>(real);
    return true;
}

// Exact powers of ten: every one up to 10^22 is a double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactIntegers = std::uint64_t(1) << 53;

// Plain decimals ("-12.375", most of a drawing): digits below 2^53 over an exact power of
// ten give one correctly rounded division, which is the value from_chars gives. Anything
// else (exponents, long mantissas) returns false and goes the general way.
bool parsePlainDecimal(std::string_view text, double& out) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int scale = -1;  // digits after the point; -1 before it
    for (; p != end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            if (mantissa >= kExactIntegers) return false;
            ++digits;
            if (scale >= 0) ++scale;
        } else if (c == '.' && scale < 0) {
            scale = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || scale >= static_cast<int>(std::size(kPowersOfTen))) return false;
    const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[scale < 0 ? 0 : scale];
    out = negative ? -magnitude : magnitude;
    return true;
}

bool parseReal(std::string_view text, double& out) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    if (parsePlainDecimal(text, out)) return true;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec == std::errc::result_out_of_range) return true;  // denormals read as the nearest value
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Reuses the tag's string when it holds one.
void assignText(Tag& tag, std::string_view text) {
    if (auto* s = std::get_if<std::string>(&tag.value)) {
        s->assign(text.data(), text.size());
    } else {
        tag.value.emplace<std::string>(text);
    }
}

// The ranges above as one entry a code, so that a tag's kind is a single lookup.
constexpr int kLastCode = 1071;
struct KindByCode {
    ValueKind kinds[kLastCode + 1];
};
constexpr KindByCode makeKindByCode() {
    KindByCode table{};
    for (ValueKind& kind : table.kinds) kind = ValueKind::String;
    for (const CodeRange& range : kCodeRanges) {
        for (int code = range.first; code <= range.last; ++code) table.kinds[code] = range.kind;
    }
    return table;
}
constexpr KindByCode kKindByCode = makeKindByCode();

ValueKind kindOf(int code) {
    if (code < 0 || code > kLastCode) return ValueKind::String;
    return kKindByCode.kinds[code];
}

// The fixed-point text of a non-zero real with at most 15 significant digits, exactly
// as printReal writes it from to_chars ("12.5", "3.0"); nullptr when to_chars is needed.
// Such a decimal is the only one of 15 digits or fewer that reads back as the value (15
// decimal digits always survive a double), so without its trailing zeros it is the
// shortest form; to_chars prefers the fixed form unless the exponent form is shorter.
char* printShortDecimal(char* out, double value) {
    const double magnitude = std::fabs(value);
    std::uint64_t mantissa = 0;
    int scale = 0;
    for (;; ++scale) {
        if (scale > 9) return nullptr;
        const double scaled = magnitude * kPowersOfTen[scale];
        if (!(scaled < 1e15)) return nullptr;
        mantissa = static_cast<std::uint64_t>(scaled + 0.5);
        if (mantissa != 0 && static_cast<double>(mantissa) / kPowersOfTen[scale] == magnitude) break;
    }
    while (scale > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --scale;
    }
    char digits[20];
    const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, mantissa).ptr - digits);
    int significant = count;
    while (significant > 1 && digits[significant - 1] == '0') --significant;
    const int exponent = count - scale - 1;
    const int exponentLength = 2 + (std::abs(exponent) >= 100 ? 3 : 2);
    const int scientificLength = significant + (significant > 1 ? 1 : 0) + exponentLength;
    const int integerDigits = count > scale ? count - scale : 1;
    const int fixedLength = integerDigits + (scale > 0 ? 1 + scale : 0);
    if (fixedLength > scientificLength) return nullptr;

    if (value < 0) *out++ = '-';
    if (count > scale) {
        std::memcpy(out, digits, static_cast<std::size_t>(count - scale));
        out += count - scale;
    } else {
        *out++ = '0';
    }
    *out++ = '.';
    if (scale == 0) {
        *out++ = '0';  // a real keeps its decimal point
        return out;
    }
    for (int zero = count; zero < scale; ++zero) *out++ = '0';
    const int fraction = count < scale ? count : scale;
    std::memcpy(out, digits + (count - fraction), static_cast<std::size_t>(fraction));
    return out + fraction;
}

}  // namespace

char* printReal(char* out, double value) {
    if (value == 0.0) {
        std::memcpy(out, "0.0", 3);
        return out + 3;
    }
    if (char* end = printShortDecimal(out, value)) return end;
    char* end = std::to_chars(out, out + kMaxNumberText - 2, value).ptr;
    // Keep a decimal point so that a reader sees a real ("1.0", "1e+20" stays as is).
    if (std::string_view(out, static_cast<std::size_t>(end - out)).find_first_of(".eEn") == std::string_view::npos) {
        *end++ = '.';
        *end++ = '0';
    }
    return end;
}

char* printHandle(char* out, std::uint64_t handle) {
    char* const end = std::to_chars(out, out + 16, handle, 16).ptr;
    // Upper-case hex, as CAD programs write handles.
    for (char* c = out; c != end; ++c) {
        if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
    }
    return end;
}

char* printTagValue(char* out, const Tag& tag) {
    switch (kindOf(tag.code)) {
        case ValueKind::Real:
            return printReal(out, tag.real());
        case ValueKind::Handle:
            if (tag.isText()) return nullptr;
            return printHandle(out, static_cast<std::uint64_t>(tag.integer()));
        default:
            break;
    }
    if (tag.isText()) return nullptr;
    if (tag.isReal()) return printReal(out, tag.real());
    return std::to_chars(out, out + kMaxNumberText, tag.integer()).ptr;
}

ValueKind kindOfCode(int code) { return kindOf(code); }

bool parseHandle(std::string_view text, std::uint64_t& out) {
    text = trim(text);
    if (text.empty() || text.size() > 16) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string formatHandle(std::uint64_t handle) {
    char buffer[kMaxNumberText];
    return std::string(buffer, printHandle(buffer, handle));
}

std::string formatReal(double value) {
    char buffer[kMaxNumberText];
    return std::string(buffer, printReal(buffer, value));
}

bool parseTagValue(int code, std::string_view text, Tag& out) {
    out.code = code;
    switch (kindOf(code)) {
        case ValueKind::String:
        case ValueKind::Binary:
            assignText(out, text);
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
                assignText(out, text);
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
    char buffer[kMaxNumberText];
    if (const char* end = printTagValue(buffer, tag)) return std::string(buffer, static_cast<std::size_t>(end - buffer));
    return tag.text();
}

}  // namespace cad::dxf
