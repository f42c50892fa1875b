#include "_Spolecny/CTorAnno.h"

#include <algorithm>
#include <optional>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "cad/db/annotation.h"

namespace {

constexpr std::string_view kTorModule = "CTorAnno";

using cad::db::ObjectId;
using cad::db::Status;

// Adds the scale or corrects the units of the one of that name.
void PridejMeritko(cad::db::ScaleList& seznam, const std::wstring& nazev, double faktor) {
    const std::string utf8 = WideNaUtf8(nazev);
    if (seznam.find(utf8)) {
        if (const Status s = seznam.setUnits(utf8, 1.0, faktor); s != Status::Ok) {
            TOR_THROW_CODE(L"Nelze založit nové měřítko", s);
        }
        return;
    }
    if (const Status s = seznam.add(utf8, 1.0, faktor); s != Status::Ok) TOR_THROW_CODE(L"Nelze založit nové měřítko", s);
}

std::optional<cad::db::AnnotationScale> MeritkoPodleId(const cad::db::ScaleList& seznam, ObjectId id) {
    for (cad::db::AnnotationScale& meritko : seznam.scales()) {
        if (meritko.id == id) return std::move(meritko);
    }
    return std::nullopt;
}

bool MaMeritko(const cad::db::DbObject& entita, ObjectId meritko) {
    const std::vector<ObjectId> meritka = cad::db::scalesOfEntity(entita);
    return std::find(meritka.begin(), meritka.end(), meritko) != meritka.end();
}

}  // namespace

bool NastavAnotativni(cad::db::DbObject* objekt) {
    if (!objekt) TOR_THROW(L"Objekt je null");
    if (!objekt->isWriteEnabled()) TOR_THROW(L"Objekt není otevřen pro zápis!!");
    if (!cad::db::canBeAnnotative(*objekt)) TOR_THROW(L"Nepodařilo se otevřít AcDbAnnotativeObjectPE");
    if (cad::db::isAnnotative(*objekt)) return true;
    return cad::db::setAnnotative(*objekt, true) == Status::Ok;
}

void PridejMeritka(int jednotky) {
    cad::db::ScaleList seznam(PracovniVykres());
    for (const auto& [faktor, nazev] : SeznamMeritek(jednotky)) PridejMeritko(seznam, nazev, faktor);
}

void SmazMeritka(cad::db::Database* db) {
    if (!db) TOR_THROW(L"Předaný ukazatel na databazi (pDb) je null");
    cad::db::ScaleList seznam(*db);
    // The drawing keeps the scales it cannot let go; that is no failure here.
    for (const cad::db::AnnotationScale& meritko : seznam.scales()) seznam.remove(meritko.name);
}

bool PridejMeritkoEntite(cad::db::Entity* entita, ObjectId meritko) {
    if (!entita) TOR_THROW(L"Entita je null");
    if (!entita->isWriteEnabled()) TOR_THROW(L"Entita není otevřena pro zápis!!");
    if (!NastavAnotativni(entita)) TOR_THROW(L"Objekt není možné nastavit jako annotative");
    if (!entita->database()) return false;
    const std::optional<cad::db::AnnotationScale> popis = MeritkoPodleId(cad::db::ScaleList(*entita->database()), meritko);
    if (!popis) return false;
    const bool predtim = MaMeritko(*entita, meritko);
    if (cad::db::addScaleToEntity(*entita, popis->name) != Status::Ok) return false;
    return !predtim && MaMeritko(*entita, meritko);
}
