// Conversion of drawings made with the older tools: old text, multileader and
// dimension style names and old linetype names become the standard ones, with
// the standard properties; what has a standard counterpart in the drawing
// already is merged into it and erased.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

#include "_Spolecny/CTorKatalogy.h"
#include "cad/db/database.h"

// What PrevedStareNazvy converts (combinable); "preved" converts all.
enum PrevodPriznaky : int {
    kPrevedStyly = 1,
    kPrevedHladiny = 2,
    kPrevedTypyCar = 4,
};

// The tables of one conversion run (keys compared as exact text).
struct PrevodniTabulky {
    std::map<std::wstring, std::wstring> textStyly;     // old name -> standard name
    std::map<std::wstring, std::wstring> mlStyly;
    std::map<std::wstring, std::wstring> kotStyly;
    std::map<std::wstring, std::wstring> stdTypyCar;    // normalised name -> name as the linetype files write it
    std::map<std::wstring, std::wstring> stareTypyCar;  // old linetype name -> standard name
};

// The conversion file "TR_prevodLT.tru" in the install folder.
std::wstring SouborPrevoduLT();

// Reads the conversion file (Windows-1250 text): per line a standard linetype
// name and the old names that convert to it, separated by ";". A later line of
// the same standard name replaces the earlier list. A missing file prints
// "\nNepodařilo se otevřít soubor <%ls> pro čtení" and raises CTorException.
void NactiPrevodLT(std::map<std::wstring, std::vector<std::wstring>>& prevod);
void NactiPrevodLT(std::map<std::wstring, std::vector<std::wstring>>& prevod, const std::wstring& soubor);
// The lines of a conversion file already opened.
void NactiPrevodLT(std::map<std::wstring, std::vector<std::wstring>>& prevod, std::istream& vstup);

// The old-linetype map of a conversion: the standard names in code-unit order,
// each adding its old names; an old name keeps the first standard name met.
std::map<std::wstring, std::wstring> StareTypyCar(const std::map<std::wstring, std::vector<std::wstring>>& prevod);

// The tables of a run: the fixed style tables, the linetype names of the two
// linetype files, the old linetypes of the conversion file. Raises when a file cannot be read.
PrevodniTabulky VytvorPrevodniTabulky();

// Renames old linetypes of the drawing to their standard names (or, when the
// standard one is there already, lists the pair to merge) and refreshes every
// standard linetype of the drawing from the linetype files.
void PrevedTypyCar(const PrevodniTabulky& tabulky, ParyId& typyCar, cad::db::Database& db);

// Layers of the working drawing with an old linetype of a pair take the new one;
// returns the number of layers converted.
int PrevedTypyCarVHladinach(const ParyId& typyCar);

// Dimension, multileader and table styles of the working drawing that use an
// old text style of a pair take the new one.
void PrevedTextStylyVeStylech(const ParyId& textStyly);

// Erases the old records of the pairs; one that is current gives way to its new
// one first. Returns the number of old ones that cannot be opened.
int SmazStareStyly(const ParyId& pary, cad::db::ObjectId aktualni);

// The conversion of the working drawing: styles (1), layers (2), linetypes (4).
void PrevedStareNazvy(int priznaky);
