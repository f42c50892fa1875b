#include "_Spolecny/Dialogs/CTorClrEdit.h"

#include <cstdio>

CTorClrEdit::CTorClrEdit(int id, std::string label) : cad::ui::EditControl(id, std::move(label)) { setReadOnly(true); }

std::string CTorClrEdit::describeValue() const {
    const std::string text = EditControl::describeValue();
    const std::size_t konecTextu = text.rfind(" read-only");
    char swatch[48];
    std::snprintf(swatch, sizeof swatch, " RGB(%d,%d,%d)", barva_.r, barva_.g, barva_.b);
    if (konecTextu == std::string::npos) return text + swatch;
    return text.substr(0, konecTextu) + swatch + text.substr(konecTextu);
}
