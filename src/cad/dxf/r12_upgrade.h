// Files before R2000 carry no subclass markers; the host's objects need them.
#pragma once

#include "cad/db/database.h"

namespace cad::dxf {

// Sorts the tags of every object read without subclass markers into the
// subclass sections CAD programs write since R2000. Objects that have markers
// are left alone.
void addSubclassMarkers(db::Database& db);

}  // namespace cad::dxf
