// Text and entity utilities: small commands that work once on their selection
// (or the whole drawing) and print a short summary. Each command's entry
// reports its own failures (ProvedSHlasenim).
#pragma once

#include <string>
#include <string_view>

void PrikazCa();          // "ca": properties of a pattern given to selected entities
void PrikazRa();          // "ra": texts and blocks turned to a reference direction
void PrikazRak();         // "rak": the same, turned by a further 90°
void PrikazMat();         // "mat": attribute definitions replaced by texts of their tags
void PrikazZ0();          // "z0"/"jur": Z of the whole drawing set to zero
void PrikazKub();         // "kub": Czech letters read in the wrong code page repaired
void PrikazTv();          // "tv": a text upper-cased (cs-CZ)
void PrikazMtcf();        // "mtcf": font, colour, height and obliquing codes removed
void PrikazEd();          // "ed": a text, multileader or attribute picked and checked
void PrikazCmm();         // "cmm": a text turned into a multileader
void PrikazPro();         // "pro": curves reversed
void PrikazCistiVysky();  // "CISTIVYSKY": decimal numbers in texts normalised

// The text rules behind the commands.
// Windows-1250 letters that were read as Windows-1252 (Latin-1) characters, replaced one for one.
std::wstring OpravHacky(std::wstring text);
// Every space and comma becomes ".", then only the first "." stays.
std::wstring VycistiVysku(std::wstring_view text);
// Drops \C, \F, \H and \Q codes up to their ";" and the braces; keeps every other code.
std::wstring OdstranFormatovani(std::wstring_view text);
// The angle a text takes along direction a (radians) so that it reads upright in a UCS
// whose X axis has the angle u: turned by π when a − u lies between 100° and 280°.
double CitelnyUhel(double a, double u);
