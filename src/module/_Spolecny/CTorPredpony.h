// Layer prefixes: the prefix in force for the current drawing, the prefix dialog
// when the drawing's prefix differs from the global one, the search for other
// prefixes in layer names and their exchange with merging of colliding layers.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "_Spolecny/CTorKatalogy.h"

// The prefix that NazevSPredponou puts in front of standard names; may ask with
// the prefix dialog (or settle silently with the stored choices) when the
// drawing's prefix differs from the global one.
std::wstring PredponaPlatna();

// Shows the prefix dialog (unless "Příště se neptat" was chosen); with a new global
// prefix from the settings dialog. Returns the global prefix after OK, or nothing.
std::optional<std::wstring> DialogPredpony(std::optional<std::wstring> novaGlobalni = std::nullopt);

// Applies the stored choices to the current drawing: the chosen prefix replaces the
// drawing's and every found prefix in layer names ("Sjednotit"), and becomes the
// drawing's prefix ("Přenastavit předponu v dwg").
void PouzijVolbyPredpony();

// Prefixes of standard layer names found in the current drawing, except the two given.
std::set<std::wstring> NajdiPredponyVeVykresu(const std::wstring& globalni, const std::wstring& vykresu);

// Replaces the prefix in every layer name that begins with it; layers whose new name
// is taken are merged into the existing ones. Returns the number of renamed layers.
int VymenPredponu(const std::wstring& stara, const std::wstring& nova);

// Moves the entities of each pair's first layer to its second and erases the first.
void SlucHladiny(const ParyId& pary);

// The prefix rule: two or three letters, digits or underscores.
bool JePlatnaPredpona(std::wstring_view text);
// Letters, digits or underscores, at least one (what may be typed into a prefix).
bool JsouZnakyPredpony(std::wstring_view text);
