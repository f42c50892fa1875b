// Drawing frames ("rámeček"): the command "ram" and the frame edit (also started by a
// double-click). A frame is a block "TORU_RAMECEK_<n>" holding its outer outline with
// folding marks, an optional inner outline, a description and, as a constant invisible
// attribute "PARAM_RAM", the parameters it was built from, so that it can be edited.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/db/database.h"
#include "cad/db/geometry.h"

class CTrDlgRamecek;

// The part of every frame block's name.
inline constexpr std::wstring_view kNazevRamecku = L"TORU_RAMECEK";
// The tag of the parameter record.
inline constexpr std::wstring_view kTagParametru = L"PARAM_RAM";

// What a frame is built from (paper millimetres).
struct CTorParametryRamecku {
    int horizontalni = 210;  // outer width W
    int vertikalni = 297;    // outer height H
    int presah = 6;          // folding-mark length from the outer outline
    int roztec = 6;          // distance of the inner outline
    bool popis = false;      // description visible
    bool dvojity = false;    // inner outline drawn
};

// The 18-character record: W, H, mark length, spacing as 4 base-32 digits each, then
// "1"/"0" for the description and the double outline.
std::wstring ZakodujParametry(const CTorParametryRamecku& parametry);
// None unless the text has 18 characters and each group of 4 is a base-32 number.
std::optional<CTorParametryRamecku> DekodujParametry(std::wstring_view text);

// The distance of the marks along the width: 210.0, for widths from 841 on 210.25.
double KrokZnacek(int sirka);
// The closed outer outline with its folding marks, the lower-right corner at the origin.
std::vector<cad::db::Point3d> VnejsiObrys(int sirka, int vyska, double krok, int presah);
// The description "W x H - N A4", N the A4 sheets along both sides.
std::wstring PopisRamecku(int sirka, int vyska, double krok);
// "TORU_RAMECEK_" and the first lower-case hexadecimal counter not yet used as a block name.
std::wstring VolnyNazevRamecku(const cad::db::Database& db);
// True for a block reference whose block name contains "TORU_RAMECEK".
bool JeRamecek(cad::db::ObjectId reference);

// The frame of one command run or one double-click edit; only one exists at a time.
class CTorRamecek {
public:
    CTorRamecek();
    ~CTorRamecek();
    CTorRamecek(const CTorRamecek&) = delete;
    CTorRamecek& operator=(const CTorRamecek&) = delete;

    // Collects the frame references of model space and the layouts into nalezene.
    void NajdiRamecky();
    // Reads the frame, shows the dialog (pre-filled from a consistent record, else with
    // the stored settings) and on OK erases the reference and, when no other reference
    // uses it, its block definition. True when the user confirmed.
    bool Edituj(cad::db::ObjectId reference, CTrDlgRamecek& dialog);
    // Takes the sizes and switches of a confirmed dialog, and the step of the marks.
    void PrevezmiZDialogu(const CTrDlgRamecek& dialog);
    // Creates a new block definition and inserts it at bodVlozeni on hladina, scaled by
    // the annotation scale in model space. The reference's id; null when none was made.
    cad::db::ObjectId Vytvor();

    CTorParametryRamecku parametry;
    bool netisk = false;
    cad::db::Point3d pocatek;      // lower-right corner in block coordinates
    cad::db::Point3d bodVlozeni;   // where the reference goes
    cad::db::ObjectId hladina;
    double krok = 210.0;
    std::vector<cad::db::ObjectId> nalezene;

private:
    void NaplnDefinici(cad::db::ObjectId blok) const;
};

// The double-click edit of a frame reference: edit and rebuild in place. False when
// the frame could not be read or rebuilt (the host then handles the click).
bool UpravRamecekPoklepem(cad::db::ObjectId reference);

// The command handler (with the module's command edge).
void PrikazRam();
