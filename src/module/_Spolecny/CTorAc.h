// The host operations the module relies on, in one place.
#pragma once

#include <string>
#include <string_view>

#include "cad/db/database.h"
#include "cad/editor/session.h"

// The message boxes' caption.
inline constexpr std::wstring_view kNazevAplikace = L"Tarbenovy Vuvazoz pro BricsCad";

// The working drawing; raises CTorException when the host has none.
cad::db::Database& PracovniVykres();
// The host's editor (user input, command line).
cad::editor::Editor& Editor();

// Writes a printf-formatted wide text to the command line ("%ls" for wide strings).
void TiskniText(const wchar_t* format, ...);

// An integer system variable; raises "Neznámá chyba při čtení systémové proměné"
// when it cannot be read and "Neočekávaný typ při čtení systémové proměné" when it is not an integer.
long CtiIntPromennou(std::wstring_view name);

// A message box owned by the host's main window; returns the pressed button.
int ZobrazZpravu(std::wstring_view text, cad::ui::Buttons buttons, cad::ui::Icon icon,
                 std::wstring_view caption = kNazevAplikace);
