// Linetype scales brought into a consistent state: "lt1" (everything to 1), "ssa"
// (every entity's scale times a factor) and "ss" (an external reference's drawing
// file folded into the host's annotation scale, greyed, saved and reloaded).
#pragma once

#include "_Spolecny/CTorCmd.h"

// Scales each visited entity's linetype scale by the factor; then, by the toggles,
// linetype, lineweight and colour by layer.
class TorUZmenMeritkoLT : public CTorCmd::ProjdiDwgFce {
public:
    TorUZmenMeritkoLT(cad::db::Database& vykres, double faktor, unsigned short prepinace)
        : ProjdiDwgFce(vykres), faktor_(faktor), prepinace_(prepinace) {}
    int Proved(cad::db::ObjectId entita) override;

private:
    double faktor_;
    unsigned short prepinace_;
};

// Sets each visited entity's linetype scale to 1, then the same toggles.
class TorUZmenLTScaleNaJedna : public CTorCmd::ProjdiDwgFce {
public:
    TorUZmenLTScaleNaJedna(cad::db::Database& vykres, unsigned short prepinace)
        : ProjdiDwgFce(vykres), prepinace_(prepinace) {}
    int Proved(cad::db::ObjectId entita) override;

private:
    unsigned short prepinace_;
};

// The factor that folds a referenced drawing's LTSCALE (divided by its annotation
// scale when its MSLTSCALE is on) and the host's annotation scale into the
// linetype scales of its entities, for a reference of X scale `meritkoX`.
double FaktorReference(double meritkoX, cad::db::Database& reference, cad::db::Database& hostitel);

// The commands.
void PrikazLt1();
void PrikazSsa();
void PrikazSs();
