// Texts of the module for the command line: printf-style formats with wide
// string arguments, and the UTF-8 / wide string conversions behind them.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace cad::editor {

// UTF-8 from a wide string (UTF-32 where wchar_t has 32 bits, UTF-16 with
// surrogate pairs where it has 16); invalid units become U+FFFD.
std::string wideToUtf8(std::wstring_view text);
// A wide string from UTF-8; invalid bytes become U+FFFD.
std::wstring utf8ToWide(std::string_view text);

// printf formatting of a wide format into UTF-8: flags, width, precision and
// the length modifiers of C; "%ls" takes a wide string, "%s" a UTF-8 string,
// "%lc" a wide character; "%d", "%i", "%u", "%x", "%o", "%f", "%e", "%g",
// "%c", "%p" and "%%" as C formats them. Widths of strings count characters.
std::string formatPrintf(const wchar_t* format, ...);
std::string formatPrintfV(const wchar_t* format, va_list args);
// The same with a UTF-8 format.
std::string formatPrintfUtf8(const char* format, ...);
std::string formatPrintfUtf8V(const char* format, va_list args);

}  // namespace cad::editor
