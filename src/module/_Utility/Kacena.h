// Elevation markers ("kačena"): the commands "kac" (place markers) and "kace"
// (recompute the texts of existing markers), and their shared state whose
// settings live in the drawing (group "DlgKacena").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cad/db/database.h"
#include "cad/db/geometry.h"

// The marker block and the standard layer it is placed on.
inline constexpr std::wstring_view kBlokKaceny = L"tr_kacena";
inline constexpr std::wstring_view kHladinaKaceny = L"kóty_výškové";
// The drawing values' group.
inline constexpr std::wstring_view kSkupinaKaceny = L"DlgKacena";

// The state of one run of "kac" or "kace": loaded from the drawing when made,
// written back when destroyed (also after an error or a cancel).
class CTorKacena {
public:
    CTorKacena();
    ~CTorKacena();
    CTorKacena(const CTorKacena&) = delete;
    CTorKacena& operator=(const CTorKacena&) = delete;

    // The point prompt and its keywords for the current placement; clears odkazVlevo.
    void SestavVyzvu();
    // The height text of a UCS Y coordinate ("+1.500", "%%p0.000", "-1.500").
    std::wstring TextVysky(double y) const;
    // The absolute height of a UCS Y coordinate, always with two decimals.
    std::wstring AbsolutniPopis(double y) const;
    // Opens the settings dialog; on OK its values become the state. True on OK.
    bool Nastaveni();
    // Places a marker at a point of the current UCS (the block is copied in first when missing).
    void VlozKacenu(const cad::db::Point3d& bodUcs);
    // Erases the newest marker of this run.
    void Zpet();
    // Recomputes the texts of a marker from its insertion point; false when it cannot be opened for write.
    bool Aktualizuj(cad::db::ObjectId kacena) const;
    // Reacts to a keyword of the point prompt by its first letter.
    void KlicoveSlovo(std::wstring_view slovo);

    // The placement (not stored): upper/lower, right/left, with a leader.
    std::wstring vyzva;
    std::wstring klicovaSlova;
    bool pridatAbsolutni = false;
    bool odkaz = false;
    int vertikalni = 1;    // 1 upper ("Horní"), 2 lower ("Spodní")
    int horizontalni = 1;  // 1 right ("Pravá"), 2 left ("Levá")
    bool odkazVlevo = false;
    std::vector<cad::db::ObjectId> vlozene;
    bool lzeVratit = false;

    // The settings (group "DlgKacena").
    int znamenko = 0;
    int zadavatPopis = 0;       // "POPPODMULTILINE"
    int viceradkovyPopis = 0;   // "POPPODPTATSE"
    std::wstring vychoziPopis;  // "POPISPOD"
    std::wstring nazevUcs;
    double prepocet = 1.0;      // marker units per drawing unit
    double vyskaZakladu = 0.0;  // marker units
    double delkaOdkazu = 0.0;   // drawing units
    double nulaAbsolutni = 0.0;
    int desetinnaMista = 3;
    cad::db::Point3d zakladniBod;  // UCS; only Y counts
    cad::db::ObjectId posledni;

private:
    void Nacti();
    void Uloz() const;
    std::wstring Popis(double y) const;
    // Drags the leader; false when the drag was cancelled or failed.
    bool TahniOdkaz(const cad::db::Point3d& bodUcs);
    void NastavVlastnosti(cad::db::ObjectId kacena, bool sOdkazem) const;
};

// The name under which the current UCS keeps its base: a named UCS's name, "WCS"
// for the world system, otherwise "".
std::wstring NazevAktualnihoUcs();

// The marker block of the working drawing, copied from the installation's blocks
// folder when the drawing lacks it, made annotative. Raises when it cannot be had
// or is not a dynamic block.
cad::db::ObjectId BlokKaceny();

// The command handlers (with the module's command edge).
void PrikazKac();
void PrikazKace();
