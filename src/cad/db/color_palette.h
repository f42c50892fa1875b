// The colours an entity colour stands for: the palette of the colour index (ACI)
// and the names CAD programs show for colours.
#pragma once

#include <cstdint>
#include <string>

#include "cad/db/entity.h"

namespace cad::db {

// The palette colour of an index 0..255 as 0xRRGGBB (index 0, the by-block
// colour, and indices out of range give black).
std::uint32_t paletteRgb(int aci);

// The colour as CAD programs name it for display: "ByLayer", "ByBlock", the
// seven standard colours by name ("Red" ... "White"), other indices by number
// ("8"), true colours as "R,G,B".
std::string colorNameForDisplay(const Color& color);

}  // namespace cad::db
