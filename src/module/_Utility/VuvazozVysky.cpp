#include "_Utility/VuvazozVysky.h"

#include <cmath>
#include <cwchar>
#include <string>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorEntity.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "cad/db/entities.h"

namespace {

constexpr std::string_view kTorModule = "VuvazozVysky";

using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Point3d;
using cad::db::Status;
using cad::editor::InputStatus;

// The text of the reference's attribute with that tag (any letter case); raises
// "Nelze získat hodnotu atributu TAG" when there is none.
std::wstring TextAtributu(const cad::db::BlockReference& reference, std::wstring_view tag) {
    const std::wstring hledany = VelkaPismena(tag);
    for (const ObjectId& id : reference.attributeIds()) {
        ObjectPtr<cad::db::Attribute> atribut;
        if (cad::db::openObject(atribut, id, OpenMode::ForRead) != Status::Ok) continue;
        if (VelkaPismena(Utf8NaWide(atribut->tag())) == hledany) return Utf8NaWide(atribut->contents());
    }
    TOR_THROW(L"Nelze získat hodnotu atributu " + std::wstring(tag));
}

// A height in metres: the leading number of the text, 0 without one.
double Vyska(const std::wstring& text) { return std::wcstod(text.c_str(), nullptr); }

// Metres per drawing unit.
double MetryNaJednotku() {
    const double zMetru = cad::db::unitsConversion(cad::db::Units::Meters, PracovniVykres().insunits());
    if (!(zMetru > 0) || !std::isfinite(zMetru)) TOR_THROW(L"Nelze získat přepočet jednotek");
    return 1.0 / zMetru;
}

// One block reference picked with the entity picker; null id after a failed pick.
ObjectId VyberJednu(int druh) {
    cad::editor::SelectionSet vyber;
    if (!VyberEntitu(vyber, false, false, druh)) {
        TiskniText(L"\nChyba výběru textu");
        return {};
    }
    return vyber.name(0);
}

struct Bod {
    double vyska = 0.0;
    Point3d poloha;
};

// The bottom height and the position of one end of the run.
Bod CtiKonec(ObjectId id, const wchar_t* ktery) {
    ObjectPtr<cad::db::BlockReference> reference;
    if (cad::db::openObject(reference, id, OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(std::wstring(L"Nelze otevřít vybraný objekt reference bloku pro čtení (") + ktery + L")");
    }
    return {Vyska(TextAtributu(*reference, L"DNO")), reference->position()};
}

void Vvs() {
    const ObjectId id = VyberJednu(kDruhReference);
    if (id.isNull()) return;
    ObjectPtr<cad::db::BlockReference> reference;
    if (cad::db::openObject(reference, id, OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít vybraný objekt reference bloku pro čtení");
    }
    const std::wstring poklop = TextAtributu(*reference, L"POKLOP");
    const std::wstring dno = TextAtributu(*reference, L"DNO");
    const std::wstring oznaceni = TextAtributu(*reference, L"OZNS");
    const double hloubka = Vyska(poklop) - Vyska(dno);
    TiskniText(L"\nŠachta %ls - hloubka: %.2f m  (Poklop: %ls, Dno: %ls)", oznaceni.c_str(), hloubka, poklop.c_str(),
               dno.c_str());
}

enum class Rezim { Spad, Pocatek, Konec };

void Vvvv() {
    TiskniText(L"\nVyber bod s první výškou");
    const ObjectId prvni = VyberJednu(kDruhVse);
    if (prvni.isNull()) return;
    TiskniText(L"\nVyber bod s druhou výškou");
    const ObjectId druhy = VyberJednu(kDruhVse);
    if (druhy.isNull()) return;

    double spad = 0.0;
    Rezim rezim = Rezim::Spad;
    switch (Editor().getReal("Zadej spád v promile nebo enter pro výpočet spádu <Enter>: ", spad)) {
        case InputStatus::None: break;
        case InputStatus::Normal:
            rezim = ZobrazZpravu(L"Dopočítat konec?\n(ANO - dopočítat konec, NE - dopočítat počátek",
                                 cad::ui::Buttons::YesNo, cad::ui::Icon::Question,
                                 L"Tarbenovy Vuvazoz") == cad::ui::kIdYes
                        ? Rezim::Konec
                        : Rezim::Pocatek;
            break;
        default: TiskniText(L"\nŠpatné výběr nebo ESC"); return;
    }
    Bod pocatek = CtiKonec(prvni, L"počátek");
    Bod konec = CtiKonec(druhy, L"konec");
    const double delka = std::hypot(konec.poloha.x - pocatek.poloha.x, konec.poloha.y - pocatek.poloha.y) *
                         MetryNaJednotku();
    switch (rezim) {
        case Rezim::Spad: spad = (pocatek.vyska - konec.vyska) / delka * 1000.0; break;
        case Rezim::Pocatek: pocatek.vyska = konec.vyska + spad / 1000.0 * delka; break;
        case Rezim::Konec: konec.vyska = pocatek.vyska - spad / 1000.0 * delka; break;
    }
    TiskniText(L"\nPočátek %.2f [m], konec %.2f [m], vzdálenost %.3f [m], spád [‰] %.2f", pocatek.vyska, konec.vyska,
               delka, spad);
}

}  // namespace

void PrikazVvs() { ProvedSHlasenim(Vvs); }
void PrikazVvvv() { ProvedSHlasenim(Vvvv); }
