// The standard text, multileader and dimension styles: a style of the drawing
// by name, created from its catalogue when missing, and made annotative.
#pragma once

#include <string>

#include "_Spolecny/CTorKatalogy.h"
#include "cad/db/database.h"
#include "cad/db/styles.h"

// The style of that name in the working drawing; when the drawing has none and
// the catalogue has the name (compared normalised), the style created from the
// catalogue under the catalogue's name; otherwise the null id. An existing style
// is returned unchanged.
cad::db::ObjectId NastavTextStyl(const std::wstring& nazev);
cad::db::ObjectId NastavMLStyl(const std::wstring& nazev);
cad::db::ObjectId NastavKotStyl(const std::wstring& nazev);
// The same in a given drawing (the linetype loader works on the drawing it is given).
cad::db::ObjectId NastavTextStyl(const std::wstring& nazev, cad::db::Database& db);
cad::db::ObjectId NastavMLStyl(const std::wstring& nazev, cad::db::Database& db);
cad::db::ObjectId NastavKotStyl(const std::wstring& nazev, cad::db::Database& db);

// Create the style from its record in the working drawing (or the given one), annotative;
// raise CTorException when it cannot be set up or added.
cad::db::ObjectId VytvorTextStyl(const CTorStdTextStyl& zaznam);
cad::db::ObjectId VytvorMLStyl(const CTorStdMLStyl& zaznam);
cad::db::ObjectId VytvorKotStyl(const CTorStdKotStyl& zaznam);
cad::db::ObjectId VytvorTextStyl(const CTorStdTextStyl& zaznam, cad::db::Database& db);
cad::db::ObjectId VytvorMLStyl(const CTorStdMLStyl& zaznam, cad::db::Database& db);
cad::db::ObjectId VytvorKotStyl(const CTorStdKotStyl& zaznam, cad::db::Database& db);

// Apply a record to a style open for write (new or existing); the result is the
// sum of the host statuses of the setters (0 = success). Records a style points
// at (text style, arrow block) come from the style's drawing, or the working
// drawing for a style not yet added.
int NastavVlastnostiTextStylu(const CTorStdTextStyl& zaznam, cad::db::TextStyleTableRecord& styl);
int NastavVlastnostiMLStylu(const CTorStdMLStyl& zaznam, cad::db::MLeaderStyle& styl);
int NastavVlastnostiKotStylu(const CTorStdKotStyl& zaznam, cad::db::DimStyleTableRecord& styl);
