// References by name: entities, layers and header variables name the layer,
// linetype, text style or dimension style they use (as DXF keeps them), so a
// record that is renamed takes those references along, as a CAD program's
// references by id would follow it.
#pragma once

#include <string_view>

#include "cad/db/database.h"

namespace cad::db {

// Rewrites every reference to the record of that table named `oldName`
// (case-insensitive) to `newName`: entity fields, layer linetypes and the
// header's current-record variables. Changes are recorded by a running
// transaction, so an abort restores them with the rename.
void renameReferences(Database& db, TableKind kind, std::string_view oldName, std::string_view newName);

}  // namespace cad::db
