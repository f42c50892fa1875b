// The multi-pipe command "mut": one line per pipe layer for every leg of a picked
// path, the lines parallel at a fixed spacing and mitred at the corners so that
// each pipe runs on; undo of the last leg, swapping the layer order, settings
// kept in the drawing and changed in the dialog CTrDlgMultiTrubky.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/db/database.h"
#include "cad/db/geometry.h"
#include "cad/db/object_id.h"

// Where the picked path lies among the pipes (as seen drawing from left to right).
enum TypVedeni : int {
    kVedeniNahore = 0,  // the path carries the top pipe, the others lie below it
    kVedeniStred = 1,   // the pipes are centred on the path
    kVedeniDole = 2,    // the path carries the bottom pipe (pipe 0)
};

// One pipe line of a leg: its end points in the drawing (z = 0), layer and entity.
struct CTorCaraTrubky {
    cad::db::Point3d zacatek;
    cad::db::Point3d konec;
    cad::db::ObjectId hladina;
    cad::db::ObjectId cara;
};

class CTorMultiTrubky;

// One picked leg of the path and the pipe lines drawn for it.
class CTorUsekTrubek {
public:
    CTorUsekTrubek(const CTorMultiTrubky& vlastnik, CTorUsekTrubek* predchozi, bool prohozeno,
                   const cad::db::Point3d& zacatek, const cad::db::Point3d& konec);

    // Draws the leg, mitring the previous one; false (nothing changed) when a leg is too short.
    bool Postav();
    // After the next leg was undone: the lines end at their unmitred ends again.
    void ObnovKonce();
    // Erases the leg's lines; false when one of them could not be opened.
    bool SmazCary();

    bool Prohozeno() const { return prohozeno_; }
    const cad::db::Point3d& Zacatek() const { return zacatek_; }
    cad::db::Vector3d Smer() const;

private:
    struct Zaklad {
        cad::db::Point3d zacatek;  // base start and end of pipe 0
        cad::db::Point3d konec;
        cad::db::Vector3d krok;    // spacing times the normal
    };
    Zaklad ZakladniBody() const;
    bool JeKolinearniSPredchozim() const;
    // The previous leg's pipe paired with pipe i of this one.
    int PrvniPar() const;
    int KrokParu() const;
    // Where pipe i (base start and end) meets the previous leg's pipe j; nullopt when parallel.
    std::optional<cad::db::Point3d> Prusecik(const cad::db::Point3d& zacatek, const cad::db::Point3d& konec,
                                             int j) const;
    bool ProjdeKontrolou() const;

    const CTorMultiTrubky& vlastnik_;
    CTorUsekTrubek* predchozi_;  // its lines are mitred and restored by this leg
    std::vector<CTorCaraTrubky> cary_;
    bool prohozeno_;
    double roztec_;
    cad::db::Point3d zacatek_;
    cad::db::Point3d konec_;
};

class CTorMultiTrubky {
public:
    // Reads the settings of the drawing (defaults where missing) and works out the
    // spacing and tolerance in its units; raises "Nelze získat přepočet jednotek".
    explicit CTorMultiTrubky(cad::db::Database& vykres);
    ~CTorMultiTrubky();
    CTorMultiTrubky(const CTorMultiTrubky&) = delete;
    CTorMultiTrubky& operator=(const CTorMultiTrubky&) = delete;

    // Makes every listed layer; raises "Nelze založit standardní hladiny".
    void ZajistiHladiny();
    // The prompts of the command: the start point, the settings, the legs.
    void Spust();
    // Writes the spacing, the leading position and the layer list to the drawing.
    void UlozNastaveni() const;

    cad::db::Database& Vykres() const { return vykres_; }
    int Vedeni() const { return vedeni_; }
    double Roztec() const { return roztec_; }
    double Tolerance() const { return tolerance_; }
    const std::vector<cad::db::ObjectId>& Hladiny() const { return hladiny_; }

private:
    // The steps of the drawing loop: a leg to a point (false when refused), swap, undo.
    bool PridejUsek(const cad::db::Point3d& konec);
    void Prohod();
    // False when there was no leg to undo.
    bool Zpet();
    // Opens the settings dialog and takes what it returns.
    void Nastaveni();
    // Ensures the layers in list order; stops at the first that cannot be made.
    bool PostavHladiny();
    void ObratPoradi();

    cad::db::Database& vykres_;
    int vedeni_ = kVedeniDole;
    double milimetr_ = 1.0;  // drawing units per millimetre
    double tolerance_ = 20.0;
    double roztec_ = 100.0;
    std::vector<std::unique_ptr<CTorUsekTrubek>> useky_;
    std::vector<cad::db::ObjectId> hladiny_;
    std::vector<std::wstring> nazvy_;
    cad::db::Point3d zacatek_;
    cad::db::Point3d aktualni_;
    bool prohodit_ = false;
};

// The command "mut" (wrapped in the command edge).
void PrikazMultiTrubky();
