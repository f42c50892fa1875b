// Small helpers of the readers of definition files (".lin", ".shp"): trimming
// and error lines that name the line of the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cad::db {

// The text without blanks (spaces, tabs, line ends) at either end.
inline std::string_view trimBlanks(std::string_view s) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// "line 7: message"
inline std::string lineMessage(std::size_t line, std::string_view message) {
    return "line " + std::to_string(line) + ": " + std::string(message);
}

}  // namespace cad::db
