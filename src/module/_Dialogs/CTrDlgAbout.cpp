#include "_Dialogs/CTrDlgAbout.h"

#include <cwchar>
#include <string>

#include "_Hlavni/Verze.h"
#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorFunkce.h"

namespace {

// The host's product name as its system variable PRODUCT reports it; empty when it cannot be read.
std::wstring NazevHostitele() {
    cad::editor::Value hodnota;
    if (Editor().getVar("PRODUCT", hodnota) != cad::editor::InputStatus::Normal || !hodnota.isString()) return {};
    return Utf8NaWide(hodnota.text());
}

std::wstring Formatuj(const wchar_t* format, auto... argumenty) {
    wchar_t text[128];
    std::swprintf(text, sizeof text / sizeof text[0], format, argumenty...);
    return text;
}

}  // namespace

CTrDlgAbout::CTrDlgAbout() : CTrAcDialog(kSablona, kNazevAplikace, L"Tarbenovy utility") {
    add<cad::ui::StaticText>(kIdNazev, "Tarbenovy Vuvazoz - utility pro TZB (ZT, UT)");
    add<cad::ui::StaticText>(kIdVerze, "Verze:");
    add<cad::ui::StaticText>(kIdDatum, "Datum:");
    add<cad::ui::StaticText>(kIdPro, "pro:");
    add<cad::ui::Button>(cad::ui::kIdOk, "OK");
}

void CTrDlgAbout::onInit() {
    NastavTextOvladace(kIdVerze, Formatuj(L"Verze: %i - sestavení: %02i", kVerze, kSestaveni));
    NastavTextOvladace(kIdDatum, Formatuj(L"Datum: %ls", kDatumSestaveni));
    NastavTextOvladace(kIdPro, L"pro: " + NazevHostitele());
}

void ZobrazAbout() {
    CTrDlgAbout dialog;
    cad::editor::host().ui().runModal(dialog);
}
