// The elevation marker settings (dialog 300): sign, decimals, unit conversion, the
// base point and its height for the current UCS, the description under the line and
// the absolute height of the base level, with two quick options for the usual
// relative and absolute markers. The caller sets the members, runs the dialog and
// reads them back after OK.
#pragma once

#include <string>

#include "_Spolecny/Dialogs/CTrAcDialog.h"

class CDoubleEdit;

class CTrDlgNastaveniKaceny : public CTrAcDialog {
public:
    enum Id : int {
        kIdVyska = 104,
        kIdPridatAbsolutni = 148,
        kIdNulaAbsolutni = 149,
        kIdMnm = 150,
        kIdZnamenko = 301,
        kIdDesetinna = 302,
        kIdZadavat = 303,
        kIdMilimetry = 304,
        kIdMetry = 305,
        kIdJine = 307,
        kIdBodY = 308,
        kIdBodX = 309,
        kIdVyberBod = 310,
        kIdRelativni = 311,
        kIdAbsolutni = 313,
        kIdPrepocet = 314,
        kIdViceradkovy = 315,
        kIdPopis = 316,
        kIdUcs = 356,
    };
    static constexpr int kSablona = 300;

    CTrDlgNastaveniKaceny();

    int znamenko = 0;
    int zadavatPopis = 0;
    int viceradkovyPopis = 0;
    std::wstring vychoziPopis;
    double prepocet = 0.001;
    double vyskaZakladu = 0.0;
    double nulaAbsolutni = 0.0;
    int desetinnaMista = 3;
    int pridatAbsolutni = 0;
    double bodX = 0.0;
    double bodY = 0.0;
    std::wstring nazevUcs;

protected:
    void onInit() override;
    void onOk() override;
    void onCommand(cad::ui::Event& event) override;

private:
    void PridejOvladace();
    CDoubleEdit& Cislo(int id) const;
    // Checks the units radio that the conversion names, then the quick options.
    void AktualizujJednotky();
    // Ticks the quick option that the conversion, decimals and sign make up.
    void AktualizujRychleVolby();
    void AktualizujRozvrzeni(bool povolit);
    void NastavRychlouVolbu(bool relativni);
    void VyberBod();

    bool inicializovano_ = false;
};
