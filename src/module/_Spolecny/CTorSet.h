// Standard layers of the current drawing: looked up by their standard name in any
// letter case and with or without diacritics, created from the catalogue under the
// prefix in force, unlocked on request; layers a script defines; the conversion of
// the older tools' layer names.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "_Spolecny/CTorKatalogy.h"
#include "cad/db/layer.h"
#include "cad/db/object_id.h"

// The catalogue record of a standard name (normalised lookup), or null.
const CTorStdHladina* NajdiStdHladinu(std::wstring_view nazev);

// The prefix in force, "_", then the name.
std::wstring NazevSPredponou(std::wstring_view nazev);

// Removes a prefix of up to three characters with its underscore: when one of the
// first four characters is "_", the name becomes what follows the first of them.
bool OdeberPredponu(std::wstring& nazev);

// The layer of a standard name (sPredponou false: the prefix in force is added) or
// of a full layer name (sPredponou true); created from the catalogue when missing,
// unlocked when locked. On return the name holds the full layer name looked for.
// The null id when the layer neither exists nor is in the catalogue. Raises
// CTorEasyExcept for a layer that stays locked, CTorException when creating fails.
cad::db::ObjectId NastavStdHladinu(std::wstring& nazev, bool sPredponou);

// Creates the layer of the record under the full name (after the old-name question).
cad::db::ObjectId VytvorStdHladinu(CTorStdHladina& zaznam, const std::wstring& plnyNazev);

// Colour, linetype (loaded when missing), lineweight and plot flag of the record;
// the sum of the lineweight and plot-flag statuses, 0 = success.
int NastavVlastnostiHladiny(const CTorStdHladina& zaznam, cad::db::LayerTableRecord& hladina);

// The description "TORU_" + group digit + "_" + the record's name.
int NastavPopisHladiny(const CTorStdHladina& zaznam, cad::db::LayerTableRecord& hladina);

// A prefixed layer with properties given by a script (group 4); an existing one is
// returned unchanged. The linetype file is accepted and not used.
cad::db::ObjectId NastavUzivHladinu(std::wstring& nazev, short barva, const std::wstring& typCary = L"*CONT*",
                                    int tloustka = -3, unsigned char tisk = 1, const std::wstring& soubor = {});

// Adds the names of the catalogue records whose group shares a bit with the mask;
// returns the number of names in the set.
int SeznamStdHladin(int maska, std::set<std::wstring>& nazvy);

// Renames the layers with old or misspelt standard names to the full standard
// names, with the catalogue's properties; a layer whose new name is taken is
// merged into that layer (the holder's merge list).
void PrevedStareHladiny(CTorStdHladina& drzitel);

// The id of the layer of exactly that name (case-insensitive, as the host compares
// symbol names), or the null id. Raises "Nelze otevřít table for reading".
cad::db::ObjectId NajdiHladinu(cad::db::Database& db, std::wstring_view nazev);
