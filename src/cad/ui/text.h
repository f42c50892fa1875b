// Small UTF-8 helpers of the user interface: keystrokes are code points, answers
// are compared without regard to letter case (Czech letters included).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cad::ui::text {

std::u32string decode(std::string_view utf8);
std::string encode(std::u32string_view text);
std::string encode(char32_t c);

// Unicode case folding ("ANO VŠEM" and "ano všem" fold alike).
std::string fold(std::string_view utf8);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Blanks at the end removed (spaces, tabs, line ends).
std::string trimRight(std::string_view s);
std::string trim(std::string_view s);

// A whole decimal integer, optionally signed; nothing else on the line.
std::optional<int> parseInt(std::string_view s);

// "text" with quotes and backslashes escaped, for transcripts.
std::string quoted(std::string_view s);

}  // namespace cad::ui::text
