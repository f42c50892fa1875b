#include "cad/editor/text_format.h"

#include "cad/ui/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

namespace cad::editor {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    out += ui::text::encode(c);
}

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        if (!valid) {
            out += kReplacement;
            ++i;
            continue;
        }
        out += c;
        i += extra + 1;
    }
    return out;
}

std::u32string decodeWide(std::wstring_view text) {
    std::u32string out;
    if constexpr (sizeof(wchar_t) >= 4) {
        for (const wchar_t c : text) out += static_cast<char32_t>(c);
        return out;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(text[i]));
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            const auto low = static_cast<char32_t>(static_cast<std::uint16_t>(text[i + 1]));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out += 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
                continue;
            }
        }
        out += unit;
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) appendUtf8(out, c);
    return out;
}

// One conversion of a format: %[flags][width][.precision][length]conversion.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string length;
    char32_t kind = 0;
};

int readNumber(std::u32string_view format, std::size_t& i) {
    int value = 0;
    while (i < format.size() && format[i] >= U'0' && format[i] <= U'9') value = value * 10 + int(format[i++] - U'0');
    return value;
}

// Parses after the "%"; false when the format ends inside the conversion.
bool parseConversion(std::u32string_view format, std::size_t& i, va_list* args, Conversion& c) {
    while (i < format.size() && std::u32string_view(U"-+ #0").find(format[i]) != std::u32string_view::npos) {
        c.flags += static_cast<char>(format[i++]);
    }
    if (i < format.size() && format[i] == U'*') {
        ++i;
        c.width = va_arg(*args, int);
        if (c.width < 0) {
            c.flags += '-';
            c.width = -c.width;
        }
    } else if (i < format.size() && format[i] >= U'0' && format[i] <= U'9') {
        c.width = readNumber(format, i);
    }
    if (i < format.size() && format[i] == U'.') {
        ++i;
        if (i < format.size() && format[i] == U'*') {
            ++i;
            c.precision = va_arg(*args, int);
        } else {
            c.precision = readNumber(format, i);
        }
    }
    while (i < format.size() && std::u32string_view(U"hlLzjtqI").find(format[i]) != std::u32string_view::npos) {
        if (format[i] == U'I') {  // the Windows forms I64 and I32
            if (format.substr(i, 3) == U"I64") {
                c.length += "ll";
                i += 3;
                continue;
            }
            if (format.substr(i, 3) == U"I32") {
                i += 3;
                continue;
            }
            break;
        }
        c.length += static_cast<char>(format[i++]);
    }
    if (i >= format.size()) return false;
    c.kind = format[i++];
    return true;
}

std::string narrowSpec(const Conversion& c, std::string_view length, char kind) {
    std::string pattern = "%" + c.flags;
    if (c.width >= 0) pattern += std::to_string(c.width);
    if (c.precision >= 0) pattern += "." + std::to_string(c.precision);
    pattern += length;
    pattern += kind;
    return pattern;
}

template <class T>
std::string formatNumber(const std::string& pattern, T value) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, pattern.c_str(), value);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), pattern.c_str(), value);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

std::string padded(std::u32string text, const Conversion& c) {
    if (c.precision >= 0 && text.size() > static_cast<std::size_t>(c.precision)) text.resize(c.precision);
    if (c.width > 0 && text.size() < static_cast<std::size_t>(c.width)) {
        const std::u32string fill(static_cast<std::size_t>(c.width) - text.size(), U' ');
        text = c.flags.find('-') != std::string::npos ? text + fill : fill + text;
    }
    return encodeUtf8(text);
}

std::string formatSigned(const Conversion& c, va_list* args) {
    const char kind = static_cast<char>(c.kind);
    if (c.length == "ll" || c.length == "q") return formatNumber(narrowSpec(c, "ll", kind), va_arg(*args, long long));
    if (c.length == "l" || c.length == "z" || c.length == "t" || c.length == "j") {
        return formatNumber(narrowSpec(c, "l", kind), va_arg(*args, long));
    }
    int value = va_arg(*args, int);
    if (c.length == "h") value = static_cast<short>(value);
    if (c.length == "hh") value = static_cast<signed char>(value);
    return formatNumber(narrowSpec(c, "", kind), value);
}

std::string formatUnsigned(const Conversion& c, va_list* args) {
    const char kind = static_cast<char>(c.kind);
    if (c.length == "ll" || c.length == "q") {
        return formatNumber(narrowSpec(c, "ll", kind), va_arg(*args, unsigned long long));
    }
    if (c.length == "l" || c.length == "z" || c.length == "t" || c.length == "j") {
        return formatNumber(narrowSpec(c, "l", kind), va_arg(*args, unsigned long));
    }
    unsigned value = va_arg(*args, unsigned);
    if (c.length == "h") value = static_cast<unsigned short>(value);
    if (c.length == "hh") value = static_cast<unsigned char>(value);
    return formatNumber(narrowSpec(c, "", kind), value);
}

std::string formatOne(const Conversion& c, va_list* args) {
    const bool wide = c.length == "l" || c.length == "ll";
    switch (c.kind) {
        case U'd':
        case U'i':
            return formatSigned(c, args);
        case U'u':
        case U'o':
        case U'x':
        case U'X':
            return formatUnsigned(c, args);
        case U'f':
        case U'F':
        case U'e':
        case U'E':
        case U'g':
        case U'G':
        case U'a':
        case U'A':
            if (c.length == "L") return formatNumber(narrowSpec(c, "L", static_cast<char>(c.kind)), va_arg(*args, long double));
            return formatNumber(narrowSpec(c, "", static_cast<char>(c.kind)), va_arg(*args, double));
        case U'c':
        case U'C':
            if (wide || c.kind == U'C') return padded(std::u32string(1, static_cast<char32_t>(va_arg(*args, wint_t))), c);
            return padded(std::u32string(1, static_cast<char32_t>(static_cast<unsigned char>(va_arg(*args, int)))), c);
        case U's':
        case U'S': {
            if (wide || c.kind == U'S') {
                const wchar_t* text = va_arg(*args, const wchar_t*);
                return padded(text ? decodeWide(text) : U"(null)", c);
            }
            const char* text = va_arg(*args, const char*);
            return padded(text ? decodeUtf8(text) : U"(null)", c);
        }
        case U'p':
            return formatNumber(narrowSpec(c, "", 'p'), va_arg(*args, void*));
        case U'n':
            (void)va_arg(*args, void*);  // a count the module never reads back here
            return {};
        default:
            return {};
    }
}

std::string formatCore(std::u32string_view format, va_list* args) {
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        const char32_t c = format[i++];
        if (c != U'%') {
            appendUtf8(out, c);
            continue;
        }
        if (i < format.size() && format[i] == U'%') {
            out += '%';
            ++i;
            continue;
        }
        Conversion conversion;
        const std::size_t start = i;
        if (!parseConversion(format, i, args, conversion)) {
            out += '%';
            out += encodeUtf8(format.substr(start));
            break;
        }
        out += formatOne(conversion, args);
    }
    return out;
}

}  // namespace

std::string wideToUtf8(std::wstring_view text) { return encodeUtf8(decodeWide(text)); }

std::wstring utf8ToWide(std::string_view text) {
    const std::u32string decoded = decodeUtf8(text);
    std::wstring out;
    for (const char32_t c : decoded) {
        if constexpr (sizeof(wchar_t) >= 4) {
            out += static_cast<wchar_t>(c);
        } else if (c >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

std::string formatPrintfV(const wchar_t* format, va_list args) {
    if (!format) return {};
    va_list copy;
    va_copy(copy, args);
    std::string result = formatCore(decodeWide(format), &copy);
    va_end(copy);
    return result;
}

std::string formatPrintf(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = formatPrintfV(format, args);
    va_end(args);
    return result;
}

std::string formatPrintfUtf8V(const char* format, va_list args) {
    if (!format) return {};
    va_list copy;
    va_copy(copy, args);
    std::string result = formatCore(decodeUtf8(format), &copy);
    va_end(copy);
    return result;
}

std::string formatPrintfUtf8(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = formatPrintfUtf8V(format, args);
    va_end(args);
    return result;
}

}  // namespace cad::editor
