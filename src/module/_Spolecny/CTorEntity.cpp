#include "_Spolecny/CTorEntity.h"

#include <string>
#include <vector>

#include "_Spolecny/CTorAc.h"

namespace {

using cad::editor::InputStatus;
using cad::editor::Value;
using cad::editor::ValueList;

struct Druh {
    int kod;
    const wchar_t* popis;
    std::vector<const char*> typy;
};

// One row per code the tools ask for: the label and the entity types it takes.
const std::vector<Druh>& Druhy() {
    static const std::vector<Druh> druhy = {
        {kDruhText, L"TEXT", {"TEXT"}},
        {kDruhMText, L"MTEXT", {"MTEXT"}},
        {kDruhTexty, L"TEXT nebo MTEXT", {"TEXT", "MTEXT"}},
        {kDruhMLeader, L"MULTILEADER", {"MULTILEADER"}},
        {kDruhTextyAOdkazy, L"TEXT, MTEXT nebo MultiODKAZ", {"TEXT", "MTEXT", "MULTILEADER"}},
        {kDruhReference, L"referenci bloku", {"INSERT"}},
        {kDruhVse, L"TEXT, MTEXT, MultiODKAZ nebo referenci bloku", {"TEXT", "MTEXT", "MULTILEADER", "INSERT"}},
    };
    return druhy;
}

const Druh* NajdiDruh(int kod) {
    for (const Druh& druh : Druhy()) {
        if (druh.kod == kod) return &druh;
    }
    return nullptr;
}

// One type alone, or an or-group of the types.
ValueList Filtr(const Druh& druh) {
    if (druh.typy.size() == 1) return {Value::group(0, druh.typy.front())};
    ValueList filtr = {Value::group(-4, "<or")};
    for (const char* typ : druh.typy) filtr.push_back(Value::group(0, typ));
    filtr.push_back(Value::group(-4, "or>"));
    return filtr;
}

}  // namespace

bool VyberEntitu(cad::editor::SelectionSet& vyber, bool povolitPrazdny, bool vice, int druh) {
    if (Editor().select(vyber, "_I") == InputStatus::Normal) {
        Editor().clearPickFirst();
        return true;
    }
    const Druh* popis = NajdiDruh(druh);
    const std::wstring nazev = popis ? popis->popis : L"";
    const ValueList filtr = popis ? Filtr(*popis) : ValueList{};
    TiskniText(L"\nVyber %ls:", nazev.c_str());
    while (true) {
        const InputStatus stav = Editor().select(vyber, vice ? "" : ":S", {}, filtr);
        switch (stav) {
            case InputStatus::Normal: return true;
            case InputStatus::Cancel: return false;
            case InputStatus::Rejected:
            case InputStatus::Error:
            case InputStatus::None:
                if (!povolitPrazdny) return false;
                break;
            default: break;
        }
        TiskniText(L"\nMusíte vybrat %ls!!!", nazev.c_str());
    }
}
