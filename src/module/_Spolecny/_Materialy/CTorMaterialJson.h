// The readable (JSON) form of a material list: the delivered source of the standard
// file and what `toru materials export/import` exchange. One table of keys per record
// drives both directions. No dependency on the CAD host.
//
//   {"format": "toru-materialy", "verze": 1, "materialy": [
//     {"nazev": ..., "nazevVykres": ..., "popis": ..., "vyrobce": ..., "oznaceni": "DN"|"DxT"|"uzivatelske",
//      "predpona": ..., "pripona": ..., "popisVnitrnim": false, "PN": "PN 16"|"---"|null,
//      "SDR": "SDr 11"|"---"|null, "drsnost": 0.01, "umisteni": ["vnitrni", "site"],
//      "ucel": ["kanalizace", "tlakova_kanalizace", "voda", "plyn", "topeni"], "druhProfilu": "kruhovy",
//      "profily": [{"DN": 100, "di": 90, "s": 10, "sirka": 0, "ursMaterial": "", "ursMontaz": ""}, ...]}]}
//
// Writing gives every key. Reading requires "nazev", "PN", "SDR", "drsnost" and "profily"; the
// other keys default as for a new material ("nazevVykres" to the name). A profile may give
// its outer diameter "D" instead of "di" (di = D - 2 s), as the product standards list pipes.
#pragma once

#include <string>
#include <string_view>

#include "_Spolecny/_Materialy/CTorJson.h"
#include "_Spolecny/_Materialy/CTorSezMaterialu.h"

inline constexpr std::string_view kJsonFormatMaterialu = "toru-materialy";
inline constexpr int kJsonVerzeMaterialu = 1;

// One material, every key, profiles in DN order.
CTorJson MaterialNaJson(const CTorMaterial& material);
// The whole list in list order.
CTorJson MaterialyNaJson(const CTorSezMaterialu& seznam);
std::string ExportujMaterialy(const CTorSezMaterialu& seznam);

// Adds the materials of the JSON document to the list through the model's own rules (names
// unique, texts within their lengths, labels that fit). Raises CTorJsonChyba naming the
// material and the line for anything refused; the list then holds what was added before.
void MaterialyZJson(const CTorJson& dokument, CTorSezMaterialu& seznam);
void ImportujMaterialy(std::string_view text, CTorSezMaterialu& seznam);

