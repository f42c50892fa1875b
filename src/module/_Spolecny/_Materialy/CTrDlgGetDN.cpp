#include "_Spolecny/_Materialy/CTrDlgGetDN.h"

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/_Materialy/CTorMaterial.h"

CTrDlgGetDN::CTrDlgGetDN(int od, int do_)
    : cad::ui::Dialog(kSablona, "Výběr rozsahu DN", "Vyber rozsah DN"), od_(od), do_(do_) {
    auto& odDN = add<cad::ui::ComboBox>(kIdOd, "od DN");
    auto& doDN = add<cad::ui::ComboBox>(kIdDo, "do DN");
    for (const CTorRadekDN& radek : kTabulkaDN) {
        odDN.addItem(WideNaUtf8(radek.popis));
        doDN.addItem(WideNaUtf8(radek.popis));
    }
    add<cad::ui::Button>(cad::ui::kIdOk, "OK");
    add<cad::ui::Button>(cad::ui::kIdCancel, "Zrušit");
}

void CTrDlgGetDN::onInit() {
    comboBox(kIdOd).select(od_);
    comboBox(kIdDo).select(do_);
}

void CTrDlgGetDN::onOk() {
    const int od = comboBox(kIdOd).selectedIndex();
    const int doDN = comboBox(kIdDo).selectedIndex();
    if (od < 0 || doDN < 0 || od > doDN) {
        ZobrazZpravu(L"DN 'od' musí být menší nebo rovno DN 'do'", cad::ui::Buttons::Ok, cad::ui::Icon::Warning);
        return;
    }
    od_ = od;
    do_ = doDN;
    endDialog(cad::ui::kIdOk);
}
