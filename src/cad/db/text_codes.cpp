#include "cad/db/text_codes.h"

#include <cctype>
#include <cstdint>

namespace cad::db {

namespace {

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The end of a code that runs to its ';' (\H2.5; \fArial|b0;), or the text's end.
std::size_t argumentEnd(std::string_view text, std::size_t from) {
    const std::size_t end = text.find(';', from);
    return end == std::string_view::npos ? text.size() : end;
}

// \U+XXXX: a character by its code point.
std::size_t appendUnicodeEscape(std::string_view text, std::size_t i, std::string& out) {
    if (i + 5 >= text.size() || text[i + 1] != '+') return i;
    std::uint32_t code = 0;
    for (std::size_t k = i + 2; k < i + 6 && k < text.size(); ++k) {
        if (!std::isxdigit(static_cast<unsigned char>(text[k]))) return i;
        code = code * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(text[k]))
                                                          ? text[k] - '0'
                                                          : std::tolower(static_cast<unsigned char>(text[k])) - 'a' + 10);
    }
    appendUtf8(out, code);
    return i + 5;
}

}  // namespace

std::string plainText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 2 >= text.size() || text[i + 1] != '%') {
            out += text[i];
            continue;
        }
        const char code = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
        i += 2;
        switch (code) {
            case 'c': appendUtf8(out, 0x2300); break;  // diameter sign
            case 'd': appendUtf8(out, 0x00B0); break;
            case 'p': appendUtf8(out, 0x00B1); break;
            case '%': out += '%'; break;
            case 'u': case 'o': case 'k': break;
            default:
                // %%nnn: a character by its decimal code.
                if (i + 2 < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) &&
                    std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                    std::isdigit(static_cast<unsigned char>(text[i + 2]))) {
                    appendUtf8(out, static_cast<std::uint32_t>((text[i] - '0') * 100 + (text[i + 1] - '0') * 10 +
                                                               (text[i + 2] - '0')));
                    i += 2;
                }
                break;
        }
    }
    return out;
}

std::vector<std::string> plainMTextLines(std::string_view text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '}') continue;
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        if (c != '\\' || i + 1 >= text.size()) {
            lines.back() += c;
            continue;
        }
        const char code = text[++i];
        switch (code) {
            case 'P': case 'X': lines.emplace_back(); break;
            case '~': lines.back() += ' '; break;
            case '\\': case '{': case '}': lines.back() += code; break;
            case 'U': i = appendUnicodeEscape(text, i, lines.back()); break;
            case 'A': case 'C': case 'c': case 'F': case 'f': case 'H': case 'h': case 'Q': case 'q':
            case 'T': case 't': case 'W': case 'w': case 'p':
                i = argumentEnd(text, i);
                break;
            case 'S': {
                const std::size_t end = argumentEnd(text, i);
                for (const char s : text.substr(i + 1, end - i - 1)) lines.back() += (s == '^' || s == '#') ? '/' : s;
                i = end;
                break;
            }
            default: break;  // \L \l \O \o \K \k and unknown codes draw nothing
        }
    }
    for (std::string& line : lines) line = plainText(line);
    return lines;
}

}  // namespace cad::db
