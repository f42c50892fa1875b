// Entity helpers shared by the drawing tools: the entity picker.
#pragma once

#include "cad/editor/selection.h"

// What the picker accepts (combinable bits of one code).
enum DruhEntity : int {
    kDruhText = 1,
    kDruhMText = 2,
    kDruhTexty = kDruhText | kDruhMText,
    kDruhMLeader = 4,
    kDruhTextyAOdkazy = kDruhTexty | kDruhMLeader,
    kDruhReference = 8,
    kDruhVse = kDruhTextyAOdkazy | kDruhReference,
};

// Takes the pick-first set when there is one (and clears it); otherwise prints
// "\nVyber %ls:" with the kind's label and selects with a filter of the kind (one
// object unless vice), selecting again after "\nMusíte vybrat %ls!!!" when a
// result is no selection. Cancel fails; without povolitPrazdny so do an error, a
// rejected request and an empty reply. True with a selection in `vyber`.
bool VyberEntitu(cad::editor::SelectionSet& vyber, bool povolitPrazdny, bool vice, int druh);
