// The characters a text shows: MTEXT formatting codes and the %% control codes
// of single-line texts taken out, as a drawing program prints them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cad::db {

// The lines of MTEXT contents (split at \P and new lines), formatting removed;
// stacks show as "a/b".
std::vector<std::string> plainMTextLines(std::string_view contents);

// A single-line text with %%c, %%d, %%p and %%nnn replaced and the %%u/%%o toggles removed.
std::string plainText(std::string_view text);

}  // namespace cad::db
