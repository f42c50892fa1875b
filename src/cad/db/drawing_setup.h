// What every drawing needs: the tables and their default records, model and
// paper space, the layouts, the root dictionaries and the header defaults.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "cad/db/database.h"

namespace cad::db {

// A drawing whose structure names an object of the wrong class where a table, a block
// record or a dictionary must be (a damaged file).
class DrawingStructureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Adds what a valid drawing needs and the drawing lacks; never changes what is there.
// Throws DrawingStructureError when what is there cannot be completed.
void completeDrawing(Database& db);

// The CLASSES section: the classes read with the drawing and those of types
// the host created since.
std::vector<dxf::Tags> classesToWrite(const Database& db);

// A new random GUID in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string newGuid();

}  // namespace cad::db
