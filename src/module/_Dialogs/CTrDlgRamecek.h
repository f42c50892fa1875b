// The frame dialog (200): the outer size of a drawing frame in paper millimetres,
// freely or from the standard formats, the folding-mark length, the spacing of the
// inner outline, the double outline, the description and the non-plotting layer.
// While the size changes it shows the A4 counts, the plotter roll each orientation
// needs with its unused area, or that the frame fits an office printer.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "_Spolecny/Dialogs/CTrAcDialog.h"

// A standard format: the label of its radio button and its size.
struct CTorFormatPapiru {
    std::wstring_view popis;
    int sirka;
    int vyska;
};

// The standard formats in the order of their radio buttons.
inline constexpr std::array<CTorFormatPapiru, 8> kFormatyPapiru = {{
    {L"A4 - 210 x 297", 210, 297},
    {L"A3 - 420 x 297", 420, 297},
    {L"A2 - 594 x 420", 594, 420},
    {L"A1 - 841 x 594", 841, 594},
    {L"A0 - 1188 x 841", 1188, 841},
    {L".... 594 x 297", 594, 297},
    {L".... 841 x 297", 841, 297},
    {L".... 841 x 420", 841, 420},
}};

// The index of the standard format of exactly that size; -1 for none.
int IndexFormatu(int sirka, int vyska);

// What the dialog shows for a size: the A4 counts and the rolls of both orientations.
struct CTorRoleTisku {
    std::wstring a4Vyska;        // text 230
    std::wstring a4Sirka;        // text 231
    std::wstring naVysku;        // text 233
    std::wstring nevyuzitoVyska; // text 234
    std::wstring naSirku;        // text 235
    std::wstring nevyuzitoSirka; // text 236
};
CTorRoleTisku RoleTisku(int sirka, int vyska);

class CTrDlgRamecek : public CTrAcDialog {
public:
    enum Id : int {
        kIdVertikalni = 111,
        kIdSkupinaFormatu = 126,
        kIdPopis = 136,
        kIdSpinVertikalni = 207,
        kIdPresah = 208,
        kIdSpinHorizontalni = 209,
        kIdFormatA4 = 211,
        kIdFormatPosledni = 218,
        kIdDvojity = 226,
        kIdNetisk = 227,
        kIdNahledNaSirku = 228,
        kIdNahledNaVysku = 229,
        kIdA4Vyska = 230,
        kIdA4Sirka = 231,
        kIdRoztec = 232,
        kIdRoleNaVysku = 233,
        kIdNevyuzitoNaVysku = 234,
        kIdRoleNaSirku = 235,
        kIdNevyuzitoNaSirku = 236,
        kIdSpinPresah = 241,
        kIdOknoTisku = 250,
        kIdSestMm = 255,
        kIdHorizontalni = 259,
        kIdSpinRoztec = 262,
    };
    static constexpr int kSablona = 200;
    // The group of the stored settings, in the drawing and in the registry.
    static constexpr std::wstring_view kSkupina = L"DlgRamecek";

    CTrDlgRamecek();

    // The modal run for a new frame: box 227 enabled, the stored settings loaded.
    int ZobrazSUlozenym();
    // The plain modal run with the members as the caller set them.
    int Zobraz();

    int horizontalni = 420;  // W, mm
    int vertikalni = 297;    // H, mm
    int dvojity = 1;
    int popis = 1;
    int netisk = 0;
    int presah = 12;
    int roztec = 6;
    int format = -1;
    bool netiskPovolen = true;

protected:
    void onInit() override;
    void onOk() override;
    void onCommand(cad::ui::Event& event) override;

private:
    void PridejOvladace();
    void NactiNastaveni();
    void UlozNastaveni() const;
    // Members to controls, and controls to members with the range checks (false: refused).
    void DoOvladacu();
    bool ZOvladacu();
    bool CtiCislo(int id, int od, int po, int& hodnota);
    void NajdiPoziciSpinu();
    void AktualizujFormat();
    void ZmenaVysky();
    void ZmenaSirky();
    void KrokSpinu(int id, int pozice);
    void VyberFormat(int index);

    // The user's last choice of box 136, kept while the module is loaded and shared by
    // every frame dialog, so that a small format switching the description off does
    // not lose it.
    static bool& ZapamatovanyPopis();

    bool inicializovano_ = false;
    int indexVertikalni_ = 0;
    bool presnaVertikalni_ = false;
    int indexHorizontalni_ = 0;
    bool presnaHorizontalni_ = false;
};
