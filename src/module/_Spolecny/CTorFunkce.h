// String helpers shared by the module.
#pragma once

#include <string>
#include <string_view>

std::wstring Utf8NaWide(std::string_view text);
std::string WideNaUtf8(std::wstring_view text);
