// The standard linetypes: loading them from the system's linetype files,
// the styles their complex elements need, the names the files define, and
// bringing linetypes a drawing has up to the files' definitions.
#pragma once

#include <map>
#include <string>

#include "cad/db/database.h"

// Engineering linetypes (names beginning with "_"), basic linetypes, and the shape file.
inline constexpr std::wstring_view kSouborTechnickychCar = L"TR_IS.lin";
inline constexpr std::wstring_view kSouborZakladnichCar = L"TR_zakladni_cary.lin";
inline constexpr std::wstring_view kSouborTvaru = L"TR_IS.shx";

// The linetype directory: CommonDataPath + "LIN/" (not created when missing).
std::wstring AdresarTypuCar();

// Loads the linetype from its standard file into the database; a linetype the
// database has already counts as loaded. Raises CTorException when it cannot.
void NactiTypCary(const std::wstring& nazev, cad::db::Database& db);

// A text style that refers to the shape file "TR_IS.shx": the first one found,
// or a new nameless shape-file style with the file's full path.
cad::db::ObjectId ZajistiStylTvaru(cad::db::Database& db);

// Adds the linetype names defined in a ".lin" file: normalised name -> name as written.
void NactiNazvyTypuCar(std::map<std::wstring, std::wstring>& mapa, const std::wstring& soubor);

// Gives each listed drawing linetype (name -> its id) the name and definition
// of the standard linetype of that name; the ids stay, so layers and entities
// using them show the new definitions.
void AktualizujTypyCar(const std::map<std::wstring, cad::db::ObjectId>& typy, cad::db::Database& db);
