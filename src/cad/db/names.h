// Comparing symbol and dictionary names as CAD programs do: without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace cad::db {

// The case-folded form of a UTF-8 name, the key of name lookups.
std::string foldName(std::string_view name);
bool sameName(std::string_view a, std::string_view b);

}  // namespace cad::db
