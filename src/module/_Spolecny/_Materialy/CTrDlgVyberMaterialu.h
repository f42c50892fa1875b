// The material selection dialog (613): the materials of a list filtered by
// location and purpose, sorted by the Czech rules, the read-only attributes of
// the highlighted material and its profiles; "Editace materiálů..." opens the
// editing dialog on the same list. The editing dialog derives from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <unicode/uversion.h>

#include "cad/ui/dialog.h"

class CTorMaterial;
class CTorProfil;
class CTorSezMaterialu;
struct CTorMaterialAttr;

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

// Which materials a dialog shows: locations (1 internal systems, 2 engineering
// networks, 3 both) and purposes (one purpose bit, or 31 for all).
struct CTorFiltrMaterialu {
    int umisteni = 3;
    int urceni = 31;
};

// What the selection dialog gave: kIdOk or kIdCancel, and on OK the chosen
// material (and in profile mode the chosen profile), members of the list.
struct CTorVysledekVyberu {
    int vysledek = cad::ui::kIdCancel;
    CTorMaterial* material = nullptr;
    CTorProfil* profil = nullptr;
};

// The entry: runs the selection dialog modally over `seznam` with the filter,
// `aktualni` preselected (may be null), in material or profile mode.
CTorVysledekVyberu VyberMaterial(CTorSezMaterialu& seznam, CTorFiltrMaterialu filtr, CTorMaterial* aktualni,
                                 bool rezimProfilu = false);


class CTrDlgMatVyber : public cad::ui::Dialog {
public:
    enum Id : int {
        kIdDN = 11010,
        kIdDxT = 11011,
        kIdJiny = 11012,
        kIdFiltrKanalizace = 11020,
        kIdFiltrTlakKan = 11021,
        kIdFiltrVoda = 11022,
        kIdFiltrPlyn = 11023,
        kIdFiltrTeplo = 11024,
        kIdFiltrVseUrceni = 11025,
        kIdFiltrZTI = 11030,
        kIdFiltrSite = 11031,
        kIdFiltrVseUmisteni = 11032,
        kIdKruh = 11035,
        kIdVejce = 11036,
        kIdVejcePraha = 11037,
        kIdTlama = 11038,
        kIdObdelnik = 11039,
        kIdEditace = 11047,
        kIdNapoveda = 11050,
        kIdPopis = 11051,
        kIdSeznamMaterialu = 11063,
        kIdVyrobce = 11070,
        kIdPN = 11073,
        kIdSDR = 11074,
        kIdDrsnost = 11075,
        kIdVoda = 11076,
        kIdPlyn = 11077,
        kIdKanalizace = 11078,
        kIdTeplo = 11079,
        kIdKanTlakova = 11080,
        kIdNazev = 11084,
        kIdNazevVykresu = 11086,
        kIdNadpisMaterialy = 11100,
        kIdNadpisProfily = 11101,
        kIdSeznamProfilu = 4100,
    };
    static constexpr int kSablona = 613;

    CTrDlgMatVyber(CTorSezMaterialu& seznam, CTorFiltrMaterialu filtr, CTorMaterial* aktualni, bool rezimProfilu);
    ~CTrDlgMatVyber() override;

    CTorMaterial* VybranyMaterial() const { return vybranyMaterial_; }
    CTorProfil* VybranyProfil() const { return vybranyProfil_; }
    CTorMaterial* AktualniMaterial() const { return aktualni_; }
    const CTorFiltrMaterialu& Filtr() const { return filtr_; }

protected:
    // The editing dialog builds on the same controls with its own template and texts.
    CTrDlgMatVyber(int sablona, std::string titulek, std::string nadpis, CTorSezMaterialu& seznam,
                   CTorFiltrMaterialu filtr, CTorMaterial* aktualni, bool rezimProfilu, bool editace);

    void onInit() override;
    void onOk() override;
    void onCommand(cad::ui::Event& event) override;

    // The profile list's columns; one row per profile (the row is the profile's display item).
    virtual void VytvorSeznamProfilu();
    virtual cad::ui::TreeRow& PridejRadekProfilu(CTorProfil& profil);
    // Columns for the material's profile kind: nothing here, the editing dialog renames them.
    virtual void NastavSloupceProfilu(const CTorMaterial* material) {}
    // Rows of the materials passing the filter, in Czech order; the current material selected.
    virtual void NaplnSeznam(const CTorFiltrMaterialu& filtr);

    // The highlighted material becomes the current one and fills the detail fields and the profiles.
    virtual void ZobrazMaterial(CTorMaterial* material);
    void ZobrazAtributy(const CTorMaterialAttr& atributy);
    CTorMaterialAttr AtributyZPoli() const;
    void ZobrazProfily(CTorMaterial* material);
    // The material of the selected row; null without a selection; raises when the list lacks it.
    CTorMaterial* MaterialRadku() const;
    CTorProfil* ProfilRadku(const cad::ui::TreeRow* radek) const;
    // Rows in the Czech order of their names (case ignored).
    void SeradRadky();
    void VyberRadekMaterialu(const CTorMaterial* material);
    void NastavFiltrovaciTlacitka();
    void ZapniDetaily(bool zapnout);
    void OtevriNapovedu(int tema);

    CTorSezMaterialu* seznam_;
    CTorFiltrMaterialu filtr_;
    CTorMaterial* aktualni_;
    bool rezimProfilu_;
    bool editace_;
    CTorMaterial* vybranyMaterial_ = nullptr;
    CTorProfil* vybranyProfil_ = nullptr;
    std::unique_ptr<CTorMaterialAttr> atributy_;

private:
    void PridejOvladace();
    void PridejTipy();
    void ZmenaFiltru(int id);
    void DvojklikMaterialu();
    void DvojklikProfilu(cad::ui::TreeRow* radek);
    void Editace();
    std::unique_ptr<icu::Collator> razeni_;
};
