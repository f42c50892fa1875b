// Annotation: annotative styles and entities, and the drawing's annotation scales.
#pragma once

#include "cad/db/database.h"
#include "cad/db/entity.h"
#include "cad/db/object.h"

// Makes a text, multileader or dimension style (or an annotative entity type)
// annotative. The object must be open for write. True when it is annotative
// afterwards; raises CTorException for a null object, one not open for write,
// and one that cannot be annotative at all.
bool NastavAnotativni(cad::db::DbObject* objekt);

// Adds the scales of the list for the units (INSUNITS; 6 metres, else millimetres)
// to the working drawing, or corrects the units of scales of the same name.
void PridejMeritka(int jednotky);
// Asks the drawing to remove each of its annotation scales; those it keeps
// (the current one, those in use) stay without a word.
void SmazMeritka(cad::db::Database* db);
// Makes the entity (open for write) annotative and gives it the scale; true
// only when it did not have the scale before and has it now.
bool PridejMeritkoEntite(cad::db::Entity* entita, cad::db::ObjectId meritko);
