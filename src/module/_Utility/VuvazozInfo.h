// Entity information ("li"): the properties of one entity picked anywhere, also
// inside a block or an external reference, shown in dialog 122.
#pragma once

#include <string>

#include "cad/db/entity.h"
#include "cad/ui/controls.h"

// A lineweight as the dialog shows it: "DLEHLAD", "DLEBLOK", "Výchozí" or millimetres "%.1f".
std::wstring TextTloustky(int tloustka);

// The colour that results on screen: by block the block's colour (black without
// one), by layer the layer's colour, an index its palette colour, else the true colour.
cad::ui::Rgb VyslednaBarva(const cad::db::Color& barva, cad::ui::Rgb barvaHladiny, const cad::ui::Rgb* barvaBloku);

// The command "li".
void PrikazInfoEntity();
