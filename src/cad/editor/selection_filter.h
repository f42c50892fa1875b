// Selection filters: lists of DXF group codes and values that an entity must
// match, with "-4" groups "<or" ... "or>", "<and" ... "and>", "<not" ... "not>",
// "<xor" ... "xor>" and relational tests ("-4" "<", ">=", "!=", "*", ...).
#pragma once

#include <string>
#include <string_view>

#include "cad/db/entity.h"
#include "cad/editor/values.h"

namespace cad::editor {

// The wildcards of CAD programs, without regard to case: * any run, ? one
// character, # a digit, @ a letter, . a non-alphanumeric character, [...] one
// of (with ~ negating and ranges), ` escapes the next character, a leading ~
// negates the pattern and "," separates alternatives.
bool wildcardMatch(std::string_view text, std::string_view pattern);

// True when the list is well formed (balanced groups, known operators).
bool isValidFilter(const ValueList& filter, std::string* error = nullptr);

// True when the entity passes the filter; an empty filter passes everything.
// Codes: 0 type, 8 layer, 2 block name (of a block reference; other entities'
// code 2), 6 linetype, 7 text style, 62 colour index, 410 layout, 67 space,
// -3 extended data application, any other code the entity's first value of it.
bool matchesFilter(const db::Entity& entity, const ValueList& filter);

}  // namespace cad::editor
