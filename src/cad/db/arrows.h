// The standard arrow blocks of dimensions and leaders ("_DOT", "_OBLIQUE", ...).
#pragma once

#include <span>
#include <string_view>

#include "cad/db/database.h"

namespace cad::db {

// The names CAD programs give their standard arrow blocks, upper case. The
// closed filled arrow has no block (an empty name in a style).
std::span<const std::string_view> standardArrowNames();
// The canonical name of a standard arrow (any case, with its leading "_"); empty when not one.
std::string_view standardArrowName(std::string_view name);
bool isStandardArrowName(std::string_view name);

// The block of a standard arrow, defined when missing: a unit arrow with its
// tip at the origin and its tail along -X (where the dimension line comes
// from), drawn ByBlock on layer 0. Returns the existing block when the drawing
// has one of that name, and the null id for a name that is neither a standard
// arrow nor an existing block.
ObjectId ensureArrowBlock(Database& db, std::string_view name);

}  // namespace cad::db
