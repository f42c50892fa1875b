// The material editing dialog (612): materials are added, copied, edited and
// deleted, their profiles generated, added, deleted and edited cell by cell, and
// materials loaded from another file or from the standard file. It works on a
// working copy of the list given to it and hands the copy back on OK.
#pragma once

#include <memory>
#include <string>

#include "_Spolecny/_Materialy/CTrDlgVyberMaterialu.h"

// The entry: runs the editing dialog on a working copy of `seznam` with the filter
// and `aktualni` preselected. On OK the copy is written as the general file when
// changed and assigned back to `seznam`, and `aktualni` becomes the material of
// `seznam` with the name of the material highlighted last (null when none);
// on Cancel `aktualni` is left as it was. Returns kIdOk or kIdCancel.
int EditujMaterialy(CTorSezMaterialu& seznam, CTorFiltrMaterialu filtr, CTorMaterial*& aktualni);

// Discards a working copy: its registrations are forgotten first, so that
// destroying its materials leaves the slots of the originals alone.
struct CTorZahodKopii {
    void operator()(CTorSezMaterialu* kopie) const;
};

class CTrDlgMatEdituj : public CTrDlgMatVyber {
public:
    enum IdEditace : int {
        kIdNactiStandard = 11056,
        kIdNactiSoubor = 11058,
        kIdVymazMaterial = 11064,
        kIdKopirujMaterial = 11065,
        kIdPridejMaterial = 11066,
        kIdEditujMaterial = 11067,
        kIdPridejProfil = 11068,
        kIdVymazProfil = 11069,
        kIdVymazatVse = 11071,
        kIdUrsMaterial = 11072,
        kIdUrsMontaz = 11081,
        kIdUlozEditaci = 11082,
        kIdZrusEditaci = 11083,
        kIdGenerovat = 11085,
        kIdZTI = 11087,
        kIdSite = 11088,
    };
    // What the detail fields are doing.
    enum Rezim : int { kProhlizeni = 0, kPridani = 1, kKopirovani = 2, kEditace = 3 };
    static constexpr int kSablona = 612;

    // The working copy is made from `zdroj` at once.
    CTrDlgMatEdituj(CTorSezMaterialu& zdroj, CTorFiltrMaterialu filtr, const CTorMaterial* aktualni);
    ~CTrDlgMatEdituj() override;

    Rezim RezimEditace() const { return rezim_; }
    CTorSezMaterialu& PracovniKopie() const { return *pracovni_; }

protected:
    void onInit() override;
    void onOk() override;
    void onCancel() override;
    void onCommand(cad::ui::Event& event) override;

    void VytvorSeznamProfilu() override;
    cad::ui::TreeRow& PridejRadekProfilu(CTorProfil& profil) override;
    void NastavSloupceProfilu(const CTorMaterial* material) override;
    void ZobrazMaterial(CTorMaterial* material) override;

private:
    void PridejOvladaceEditace();
    void PridejTipyEditace();
    void NastavRezim(Rezim rezim);
    void ZacniEditaci(Rezim rezim);
    void UlozEditaci();
    void ZrusEditaci();
    void VymazMaterial();
    void PridejProfil();
    void VymazProfil();
    void VymazVsechnyProfily();
    void Generuj();
    void NactiZeSouboru();
    void NactiStandardni();
    void VymazNepouzite();
    void PoNacteni();
    void FormatPopisu();
    void HlidejZaskrtnuti(int id);
    void DoplnNazevVykresu();
    void ZobrazKody(const CTorProfil* profil);
    void UlozKody();
    void UpravBunku(cad::ui::Event& event);
    void ObnovRadekProfilu(const CTorProfil& profil, cad::ui::TreeRow& radek) const;
    void SeradProfily();
    void ZapniTlacitkaProfilu();
    bool Zavri();

    CTorSezMaterialu& zdroj_;
    std::unique_ptr<CTorSezMaterialu, CTorZahodKopii> pracovni_;
    Rezim rezim_ = kProhlizeni;
    CTorMaterial* editovany_ = nullptr;
};
