// A read-only edit that shows a colour as a swatch beside its text (a colour name).
#pragma once

#include <string>

#include "cad/ui/controls.h"

class CTorClrEdit : public cad::ui::EditControl {
public:
    explicit CTorClrEdit(int id, std::string label = {});

    // The swatch's colour; white until set.
    cad::ui::Rgb Barva() const { return barva_; }
    void NastavBarvu(cad::ui::Rgb barva) { barva_ = barva; }

    // The text and the swatch: "\"Red\" RGB(255,0,0) read-only".
    std::string describeValue() const override;

private:
    cad::ui::Rgb barva_{255, 255, 255};
};
