// What every drawing needs: the tables and their default records, model and
// paper space, the layouts, the root dictionaries and the header defaults.
#pragma once

#include <vector>

#include "cad/db/database.h"

namespace cad::db {

// Adds what a valid drawing needs and the drawing lacks; never changes what is there.
void completeDrawing(Database& db);

// The CLASSES section: the classes read with the drawing and those of types
// the host created since.
std::vector<dxf::Tags> classesToWrite(const Database& db);

// A new random GUID in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string newGuid();

}  // namespace cad::db
