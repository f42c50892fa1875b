// A block reference to insert: block, standard layer, placement, attribute texts
// and dynamic properties; shared by the commands that place the module's blocks.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "cad/db/database.h"
#include "cad/db/geometry.h"

// A value of a dynamic property by its type: 1 real, 3 short integer, 5 text.
struct CTorDynProp {
    enum Typ : int { kReal = 1, kShort = 3, kText = 5 };
    int typ = kReal;
    double realHodnota = 0.0;
    short shortHodnota = 0;
    std::wstring textHodnota;

    static CTorDynProp Real(double hodnota);
    static CTorDynProp Short(short hodnota);
    static CTorDynProp Text(std::wstring hodnota);
};

// The text of an attribute; the modes -1 keep those of the attribute definition.
struct CTorAtribText {
    std::wstring text;
    bool viceradkovy = false;
    int horizontalni = -1;
    int vertikalni = -1;
};

// True when the current UCS (the paper-space one in a layout's paper space) lies in
// the world XY plane: its origin and both axes have Z exactly 0.
bool JeUcsRovinne();

class CTorBlokRef {
public:
    // Finds (or creates) the standard layer of the catalogue name under the prefix in
    // force and the block definition of the name. Raises "Nepodařilo se založit
    // standardní hladinu" and "Nepodařilo se najít definici bloku".
    CTorBlokRef(std::wstring_view nazevBloku, std::wstring_view klicHladiny, const cad::db::Point3d& bodWcs);

    cad::db::ObjectId Blok() const { return blok_; }
    cad::db::ObjectId Hladina() const { return hladina_; }
    const std::wstring& NazevHladiny() const { return nazevHladiny_; }

    cad::db::Point3d bod;   // insertion point, WCS
    double rotace = 0.0;    // radians
    // Attribute texts by tag (matched to the definitions ignoring case) and dynamic
    // properties by name (matched exactly).
    std::map<std::wstring, CTorAtribText> atributy;
    std::map<std::wstring, CTorDynProp> dynVlastnosti;

    double MeritkoX() const { return meritkoX_; }
    double MeritkoY() const { return meritkoY_; }
    // Y 0 means equal to X; a zero scale raises "Měřítko bloku nelze nastavit na 0".
    void NastavMeritko(double x, double y = 0.0);

    // Appends the reference with its attributes to the block record (model space of
    // the working drawing when null); an annotative block gets the current annotation
    // scale. Requires a plan UCS. Returns the reference's id.
    cad::db::ObjectId Vloz(cad::db::ObjectId cil = {}) const;

    // Sets the properties of dynVlastnosti that the reference has. Raises when the
    // reference is not a dynamic block reference.
    void NastavDynVlastnosti(cad::db::ObjectId reference) const { NastavDynVlastnosti(reference, dynVlastnosti); }
    static void NastavDynVlastnosti(cad::db::ObjectId reference, const std::map<std::wstring, CTorDynProp>& vlastnosti);

private:
    std::wstring nazevBloku_;
    std::wstring nazevHladiny_;
    cad::db::ObjectId blok_;
    cad::db::ObjectId hladina_;
    double meritkoX_ = 1.0;
    double meritkoY_ = 1.0;
};
