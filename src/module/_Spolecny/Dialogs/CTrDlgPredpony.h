// The prefix dialog (3000): which of the drawing's and the global prefix to use,
// whether to reset the drawing's prefix and to give other found prefixes the
// chosen one. Its edits follow the prefix rule; OK is refused while one is invalid.
#pragma once

#include <set>
#include <string>

#include "_Spolecny/CTorBaseNastav.h"
#include "cad/ui/dialog.h"

class CTrDlgPredpony : public cad::ui::Dialog {
public:
    enum Id : int {
        kIdTextNahore = 1001,
        kIdTextPouzit = 1002,
        kIdPredponaVykresu = 1003,
        kIdPredponaGlobalni = 1004,
        kIdPouzitVykresu = 1005,
        kIdPouzitGlobalni = 1006,
        kIdPrenastavitDwg = 1007,
        kIdPrenastavitNazvy = 1008,
        kIdSjednotit = 1009,
        kIdNalezene = 1010,
        kIdNeptat = 1011,
    };
    static constexpr int kSablona = 3000;

    // The edits get the two prefixes, the options the stored choices; with a new
    // global prefix (from the settings dialog) the heading changes and
    // "Příště se neptat" is hidden.
    CTrDlgPredpony(std::wstring predponaVykresu, std::wstring predponaGlobalni, const NastaveniPredpony& volby,
                   bool novaGlobalni);

    // The dialog's values after OK.
    std::wstring PredponaVykresu() const;
    std::wstring PredponaGlobalni() const;
    bool Neptat() const;
    bool PouzitGlobalni() const;
    bool PrenastavitDwg() const;
    bool PrenastavitNazvy() const;
    int Sjednotit() const;
    const std::set<std::wstring>& Nalezene() const { return nalezene_; }

    // Fills the set of found prefixes from the current drawing's layer names.
    void NajdiPredpony();

protected:
    void onInit() override;
    void onOk() override;
    void onCommand(cad::ui::Event& event) override;

private:
    void PridejOvladace();
    // The three-state box follows the item check boxes: all, some, none.
    void SjednotitPodlePolozek();
    void PolozkyPodleSjednotit();

    std::wstring vykresu_;
    std::wstring globalni_;
    NastaveniPredpony volby_;
    bool novaGlobalni_;
    std::set<std::wstring> nalezene_;
};
