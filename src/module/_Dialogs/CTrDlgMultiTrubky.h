// The multi-pipe settings dialog (2100): the pipe layers and their order (from
// the standard pipe layers, the drawing's layers or entities picked in the
// drawing), the spacing in millimetres and the position of the leading pipe.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unicode/coll.h>

#include "_Spolecny/Dialogs/CTrAcDialog.h"

class CTrDlgMultiTrubky : public CTrAcDialog {
public:
    enum Id : int {
        kIdNadpisZdroj = 128,
        kIdNadpisCil = 130,
        kIdZdroj = 2101,
        kIdCil = 2103,
        kIdVykres = 2104,
        kIdStandardni = 2105,
        kIdOdeber = 2106,
        kIdVybratZVykresu = 2107,
        kIdRoztec = 2108,
        kIdNahoru = 2109,
        kIdDolu = 2110,
        kIdPrehod = 2111,
        kIdVymazatVse = 2112,
        kIdHorni = 2113,
        kIdStred = 2114,
        kIdSpodni = 2115,
        kIdPridej = 2116,
        kIdSpin = 2117,
        // Controls the template leaves without an id.
        kIdJednotka = 2118,
        kIdSkupinaVedeni = 2119,
        kIdPopisRoztece = 2120,
    };
    static constexpr int kSablona = 2100;

    // Layer names in pipe-list order, spacing text in millimetres, leading position 0..2.
    CTrDlgMultiTrubky(std::vector<std::wstring> nazvyHladin, std::wstring roztec, int typVedeni);
    ~CTrDlgMultiTrubky() override;

    // After OK: the target list, the spacing text and the chosen position.
    const std::vector<std::wstring>& NazvyHladin() const { return nazvy_; }
    const std::wstring& Roztec() const { return roztec_; }
    int TypVedeni() const { return vedeni_; }

protected:
    void onInit() override;
    void onOk() override;
    void onCommand(cad::ui::Event& event) override;

private:
    void PridejOvladace();
    void NaplnZdroj();
    void PridejDoCile(int zdrojovaPolozka);
    void PridejVybrane();
    void Odeber();
    void Posun(int smer);
    void Prehod();
    void VyberZVykresu();
    void PrectiRoztec();
    void PosunSpin(int pozice);

    cad::ui::ListBox& Zdroj() const { return listBox(kIdZdroj); }
    cad::ui::ListBox& Cil() const { return listBox(kIdCil); }

    std::set<std::wstring> hladinyVykresu_;
    std::set<std::wstring> standardni_;
    int zdrojStandardni_ = 1;  // 1 the standard pipe layers, 0 the drawing's layers
    std::vector<std::wstring> nazvy_;
    std::wstring roztec_ = L"100";
    bool naKroku_ = true;  // the spacing is a multiple of the spin's 10 mm
    int vedeni_ = 2;
    std::unique_ptr<icu::Collator> razeni_;
};

// Runs the dialog; on OK the names, spacing text and position take its values.
// Returns the dialog's result.
int DialogMultiTrubky(std::vector<std::wstring>& nazvyHladin, std::wstring& roztec, int& typVedeni);
