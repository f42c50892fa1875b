#include "_Spolecny/_Materialy/CTrDlgMatPopis.h"

#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/_Materialy/CTorMaterial.h"

namespace {

// Prefix and suffix fill fixed fields of 6 characters.
cad::ui::TextRules PravidlaTextu() {
    cad::ui::TextRules pravidla;
    pravidla.maxLength = static_cast<int>(kKapacitaPredpony) - 1;
    pravidla.hint = "Maximální délka je omezena na 6 znaků";
    return pravidla;
}

}  // namespace

CTrDlgMatPopis::CTrDlgMatPopis(std::wstring predpona, std::wstring pripona, bool vnitrniFormat)
    : cad::ui::Dialog(kSablona, "Zadej formát popisu", "Zadej formát popisu"),
      predpona_(std::move(predpona)),
      pripona_(std::move(pripona)),
      vnitrniFormat_(vnitrniFormat) {
    add<cad::ui::ValidatedEdit>(kIdPredpona, "Prefix popisu:", PravidlaTextu());
    add<cad::ui::ValidatedEdit>(kIdPripona, "Suffix popisu:", PravidlaTextu());
    add<cad::ui::RadioButton>(kIdVnejsi, "Vnější průměr", 1);
    add<cad::ui::RadioButton>(kIdVnitrni, "Vnitřní průměr", 1);
    add<cad::ui::Button>(cad::ui::kIdOk, "OK");
    add<cad::ui::Button>(cad::ui::kIdCancel, "Zrušit");
}

void CTrDlgMatPopis::onInit() {
    setText(kIdPredpona, WideNaUtf8(predpona_));
    setText(kIdPripona, WideNaUtf8(pripona_));
    checkRadioButton(kIdVnejsi, kIdVnitrni, vnitrniFormat_ ? kIdVnitrni : kIdVnejsi);
}

void CTrDlgMatPopis::onOk() {
    // The blanks of a prefix ("PE ") are part of the label.
    predpona_ = Utf8NaWide(text(kIdPredpona));
    pripona_ = Utf8NaWide(text(kIdPripona));
    vnitrniFormat_ = checkedRadioButton(kIdVnejsi, kIdVnitrni) == kIdVnitrni;
    endDialog(cad::ui::kIdOk);
}

void CTrDlgMatPopis::onCommand(cad::ui::Event& event) {
    // Taking the value keeps the edit's trailing blanks.
    if (event.kind == cad::ui::EventKind::EditValue) event.handled = true;
}
