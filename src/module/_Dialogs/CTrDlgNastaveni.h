// The settings dialog (350): the global layer prefix, the global switches, the
// choices of the old-name conversion and of the scale list, the default pipe
// material, and buttons for the conversion, the standard scales, the prefix
// dialog, the material management, the About box and the removal of the
// module's values from the drawing. "muset" and the first-run question open it
// through SpustDialogNastaveni.
#pragma once

#include <string>

#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/Dialogs/CTrAcDialog.h"

class CTrDlgNastaveni : public CTrAcDialog {
public:
    enum Id : int {
        kIdVolbaTextJakoMText = 53,
        kIdPrevedHladiny = 54,
        kIdFontMaleVelikost = 103,
        kIdPredpona = 110,
        kIdPredponaVykresu = 111,
        kIdVicenasobnyVyber = 114,
        kIdPrevedStyly = 115,
        kIdUchopeni = 117,
        kIdPrednastavovatUchopeni = 119,
        kIdPrevedTypyCar = 121,
        kIdJednotky = 124,
        kIdPridejMeritka = 125,
        kIdVyberMaterial = 126,
        kIdAbout = 127,
        kIdMaterialy = 128,
        kIdByLayerBarva = 129,
        kIdByLayerTypCary = 130,
        kIdPrevest = 131,
        kIdVymazatMeritka = 132,
        kIdEditovatAtributy = 133,
        kIdJednoradkoveAtributy = 134,
        kIdPrenastavovatHladiny = 135,
        kIdDialogPredpony = 136,
        kIdByLayerTloustka = 137,
        kIdOdstranitZDwg = 144,
        kIdMaterial = 151,
        kIdSpinVelke = 205,
        kIdFontVelkeVelikost = 252,
        kIdSpinMale = 258,
        kIdFontMale = 351,
        kIdFontVelke = 353,
        kIdSkupinaFontu = 354,  // the template gives the group box no id
    };
    static constexpr int kSablona = 350;

    // Reads the four conversion and scale choices from the registry.
    CTrDlgNastaveni(NastaveniPredpony& predpony, std::wstring predpona, unsigned short prepinace);
    // Writes the four choices back, whichever way the dialog closed.
    ~CTrDlgNastaveni() override;

    // The typed global prefix and the dialog's copy of the toggles.
    const std::wstring& Predpona() const { return predpona_; }
    unsigned short Prepinace() const { return prepinace_; }

protected:
    void onInit() override;
    void onOk() override;
    void onCommand(cad::ui::Event& event) override;

private:
    void PridejOvladace();
    void PridejTipy();
    // Both directions of the data exchange, then units, scale buttons and material.
    void VymenData(bool zOvladacu);
    void ZobrazJednotky();
    void ZobrazMaterial();
    bool PredponaPlatna() const;
    void ZmenaPredpony();

    void Prevest();
    void PridatMeritka();
    void UpravitPredpony();
    void SpravaMaterialu();
    void VybratMaterial();
    void UlozVolby() noexcept;

    NastaveniPredpony& predpony_;
    std::wstring predpona_;
    unsigned short prepinace_;
    long prevedStyly_ = 1;
    long prevedHladiny_ = 1;
    long prevedLT_ = 1;
    long mazatMeritka_ = 1;
};

// The settings launcher: shows the dialog over the settings object; on OK the
// settings count as done, the typed prefix becomes the global one (registry) and
// the drawing's prefix is stored in the drawing, the toggles take the dialog's.
void SpustDialogNastaveni();
