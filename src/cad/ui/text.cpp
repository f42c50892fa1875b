/*
 * UTF-8 helpers for the dialog: decode and encode convert between UTF-8 bytes and code points,
 * fold and equalsIgnoringCase compare text without letter case through ICU case folding, and the
 * remaining functions trim blanks, parse integers and quote text for display.
 */
#include "cad/ui/text.h"

#include <charconv>

#include <unicode/unistr.h>

namespace cad::ui::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one code point at s[i], advancing i; malformed bytes give U+FFFD.
char32_t next(std::string_view s, size_t& i) {
    // Advances past the lead byte first, so even a bad lead consumes exactly one byte.
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t c = 0;
    // The lead byte's high bits give the sequence length: C3 A9 gives extra 1, c = 3, then (3 <<
    // 6) | 0x29 = U+00E9.
    if ((lead & 0xE0) == 0xC0) { extra = 1; c = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; c = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; c = lead & 0x07; }
    else return kReplacement;
    for (int k = 0; k < extra; ++k) {
        // On a missing or wrong continuation byte i stays at that byte, so it is decoded again as
        // the next lead.
        if (i >= s.size() || !isContinuation(static_cast<unsigned char>(s[i]))) return kReplacement;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::u32string decode(std::string_view utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) out.push_back(next(utf8, i));
    return out;
}

std::string encode(char32_t c) {
    std::string out;
    // Picks the byte count by range: below 0x80 one byte, below 0x800 two, below 0x10000 three,
    // otherwise four.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) out += encode(c);
    return out;
}

std::string fold(std::string_view utf8) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // Full Unicode case folding, so the comparison covers more than ASCII letters.
    u.foldCase();
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return fold(a) == fold(b); }

std::string trimRight(std::string_view s) {
    size_t end = s.size();
    while (end > 0 && isBlank(s[end - 1])) --end;
    return std::string(s.substr(0, end));
}

std::string trim(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size() && isBlank(s[begin])) ++begin;
    return trimRight(s.substr(begin));
}

std::optional<int> parseInt(std::string_view s) {
    // A single leading '+' is allowed; from_chars then requires the rest to be the whole number,
    // so "12x" and "+" give nothing.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // An overflow is reported as an error by from_chars and also gives nothing.
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        // Newline becomes \n and quotes and backslashes are escaped, so a"b is shown as "a\"b".
        if (c == '\n') { out += "\\n"; continue; }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace cad::ui::text
