#include "_Spolecny/CTorSet.h"

#include <map>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorCmd.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorPredpony.h"
#include "_Spolecny/CTorTypyCar.h"
#include "_Spolecny/CTorXRecord.h"
#include "cad/db/factory.h"
#include "cad/db/symbol_table.h"

namespace {

constexpr std::string_view kTorModule = "CTorSet";
constexpr int kOdpovedOdemknout = 3;  // answer memory: locked standard layers are unlocked without asking
constexpr std::wstring_view kSkupinaHladiny = L"Hladiny";
constexpr std::wstring_view kNeptatSeNaStare = L"NeptatSeNaStareHladiny";

using cad::db::Database;
using cad::db::LayerTableRecord;
using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Status;
using cad::db::SymbolTable;
using cad::db::TableKind;

// A record of a symbol table by name: the table opened for read, has, getAt, closed.
ObjectId NajdiZaznam(Database& db, TableKind kind, std::wstring_view nazev) {
    ObjectPtr<SymbolTable> table;
    if (openObject(table, db.tableId(kind), OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít table for reading");
    }
    const std::string jmeno = WideNaUtf8(nazev);
    ObjectId id;
    if (!table->has(jmeno) || table->getAt(jmeno, id) != Status::Ok) return {};
    return id;
}

// Replaces every occurrence of `co` (exact text) by `cim`.
void NahradVse(std::wstring& text, std::wstring_view co, std::wstring_view cim) {
    if (co.empty()) return;
    for (size_t pos = text.find(co); pos != std::wstring::npos; pos = text.find(co, pos + cim.size())) {
        text.replace(pos, co.size(), cim);
    }
}

bool DrziNeptatSeNaStare(Database& db) {
    cad::dxf::Tags hodnoty;
    return CTorXRecord(db).Cti(CTorXRecord::NazevZaznamu(kSkupinaHladiny, kNeptatSeNaStare), hodnoty);
}

// The old-name question of a missing standard layer; true when the user chose the
// conversion (which has then run).
bool NabidniPrevodStarych(Database& db, CTorStdHladina& zaznam) {
    if (zaznam.staryNazev.empty() || NajdiHladinu(db, zaznam.staryNazev).isNull() || DrziNeptatSeNaStare(db)) {
        return false;
    }
    const int odpoved = ZobrazZpravu(
        L"Nalezena hladina se starým názvem, převést?\n\nBudou převedeny všechny hladiny se starými názvy.\n"
        L"(identické hladiny budou sloučeny)\n\nCancel - již se neptat",
        cad::ui::Buttons::YesNoCancel, cad::ui::Icon::Question);
    if (odpoved == cad::ui::kIdYes) {
        zaznam.slucit.clear();
        PrevedStareHladiny(zaznam);
        return true;
    }
    if (odpoved == cad::ui::kIdCancel) CTorXRecord(db).ZapisInt(kSkupinaHladiny, kNeptatSeNaStare, 1);
    return false;
}

// An existing standard layer that is locked is unlocked after asking (or at once
// when "Ano všem" was answered before).
void OdemkniHladinu(ObjectId id) {
    ObjectPtr<LayerTableRecord> hladina;
    if (openObject(hladina, id, OpenMode::ForRead) != Status::Ok) {
        throw CTorEasyExcept(L"Hladinu nelze otevřít ani pro čtení");
    }
    if (!hladina->isLocked()) return;
    if (!NastaveniModulu().Odpoved(kOdpovedOdemknout)) {
        const int odpoved = DotazTorMsgBox(L"Hladina " + Utf8NaWide(hladina->name()) + L" je zamčená, ODEMKNOUT?",
                                           L"Do zamčených hladin nelze vykreslovat entity řezu a řez samotný",
                                           kTlAno | kTlNe | kTlAnoVsem, false, cad::ui::Icon::Warning);
        if (odpoved != kTlAno && odpoved != kOdpovedAnoVsem) throw CTorEasyExcept(L"Hladina je zamčená");
        if (odpoved == kOdpovedAnoVsem) NastaveniModulu().ZapamatujOdpoved(kOdpovedOdemknout, odpoved);
    }
    if (hladina.upgradeOpen() != Status::Ok || hladina->setIsLocked(false) != Status::Ok) {
        throw CTorEasyExcept(L"Hladinu nelze otevřít pro zápis (je stále zamčená)");
    }
}

// The linetype of a record in the drawing: the continuous one for "*CONT*",
// otherwise by name, loaded from the standard linetype files when missing.
std::string TypCaryHladiny(const CTorStdHladina& zaznam, Database& db) {
    if (zaznam.typCary == kTypCaryPlna) return "Continuous";
    ObjectId id = NajdiZaznam(db, TableKind::Linetype, zaznam.typCary);
    if (id.isNull()) {
        // The loader's own failure is reported as the layer's: the linetype is not there.
        try {
            NactiTypCary(zaznam.typCary, db);
        } catch (const std::exception&) {
        }
        id = NajdiZaznam(db, TableKind::Linetype, zaznam.typCary);
    }
    if (id.isNull()) TOR_THROW(L"Nelze načíst standardní typy čar");
    ObjectPtr<cad::db::SymbolTableRecord> typ;
    if (openObject(typ, id, OpenMode::ForRead) != Status::Ok) TOR_THROW(L"Nelze načíst standardní typy čar");
    return typ->name();
}

// The layer key of the old-name conversion: upper case (Czech), then folded.
std::wstring KlicHladiny(std::wstring_view nazev) {
    std::wstring klic = VelkaPismena(nazev);
    OdstranDiakritiku(klic);
    return klic;
}

// Old names upper-cased (Czech) to copies of their records.
std::map<std::wstring, CTorStdHladina> IndexStarychNazvu() {
    std::map<std::wstring, CTorStdHladina> index;
    for (const auto& [klic, zaznam] : KatalogHladin()) {
        if (!zaznam.staryNazev.empty()) index.emplace(VelkaPismena(zaznam.staryNazev), zaznam);
    }
    return index;
}

// The record a layer name stands for in the conversion: an old name, else a
// catalogue name after its prefix. `nazev` loses its prefix in the second case.
const CTorStdHladina* ZaznamProPrevod(const std::map<std::wstring, CTorStdHladina>& stare, std::wstring& nazev) {
    std::wstring klic = KlicHladiny(nazev);
    if (const auto it = stare.find(klic); it != stare.end()) return &it->second;
    OdeberPredponu(nazev);
    OdeberPredponu(klic);
    const auto it = KatalogHladin().find(klic);
    return it == KatalogHladin().end() ? nullptr : &it->second;
}

// Converts one layer; true when it counts as converted.
bool PrevedHladinu(Database& db, ObjectId id, const std::map<std::wstring, CTorStdHladina>& stare,
                   CTorStdHladina& drzitel) {
    std::wstring nazev;
    {
        ObjectPtr<LayerTableRecord> hladina;
        if (openObject(hladina, id, OpenMode::ForRead) != Status::Ok || hladina->isDependent()) return false;
        nazev = Utf8NaWide(hladina->name());
    }
    const CTorStdHladina* zaznam = ZaznamProPrevod(stare, nazev);
    if (!zaznam || nazev == zaznam->nazev) return false;
    // Asked before the layer is opened for write: the prefix question may rename layers.
    const std::wstring cil = NazevSPredponou(zaznam->nazev);
    ObjectPtr<LayerTableRecord> hladina;
    if (openObject(hladina, id, OpenMode::ForWrite) != Status::Ok) return false;
    const ObjectId existujici = NajdiHladinu(db, cil);
    // The host compares names case-insensitively: a layer differing only in case is renamed, not merged into itself.
    if (!existujici.isNull() && existujici != id) {
        drzitel.slucit.emplace_back(id, existujici);
        return true;
    }
    const CTorStdHladina& vzor = KatalogHladin().at(NormalizujNazev(zaznam->nazev));
    if (hladina->setName(WideNaUtf8(cil)) == Status::Ok) {
        NastavVlastnostiHladiny(vzor, *hladina);
        NastavPopisHladiny(vzor, *hladina);
    }
    return true;
}

void NastavAktualniHladinu(Database& db, ObjectId id) {
    ObjectPtr<LayerTableRecord> hladina;
    if (openObject(hladina, id, OpenMode::ForRead) != Status::Ok) return;
    db.setHeaderString("$CLAYER", hladina->name(), 8);
}

}  // namespace

ObjectId NajdiHladinu(Database& db, std::wstring_view nazev) { return NajdiZaznam(db, TableKind::Layer, nazev); }

const CTorStdHladina* NajdiStdHladinu(std::wstring_view nazev) {
    const auto& katalog = KatalogHladin();
    const auto it = katalog.find(NormalizujNazev(nazev));
    return it == katalog.end() ? nullptr : &it->second;
}

std::wstring NazevSPredponou(std::wstring_view nazev) { return PredponaPlatna() + L"_" + std::wstring(nazev); }

bool OdeberPredponu(std::wstring& nazev) {
    const size_t pos = nazev.find(L'_');
    if (pos == std::wstring::npos || pos >= 4) return false;
    nazev.erase(0, pos + 1);
    return true;
}

ObjectId NastavStdHladinu(std::wstring& nazev, bool sPredponou) {
    Database& db = PracovniVykres();
    std::wstring hledany = nazev;
    if (sPredponou) OdeberPredponu(hledany);
    if (const CTorStdHladina* zaznam = NajdiStdHladinu(hledany)) NahradVse(nazev, hledany, zaznam->nazev);
    hledany = sPredponou ? nazev : NazevSPredponou(nazev);
    ObjectId id = NajdiHladinu(db, hledany);
    if (id.isNull()) {
        std::wstring standardni = nazev;
        if (sPredponou) OdeberPredponu(standardni);
        if (const CTorStdHladina* zaznam = NajdiStdHladinu(standardni)) {
            CTorStdHladina kopie = *zaznam;
            id = VytvorStdHladinu(kopie, hledany);
        }
    } else {
        OdemkniHladinu(id);
    }
    nazev = hledany;
    return id;
}

ObjectId VytvorStdHladinu(CTorStdHladina& zaznam, const std::wstring& plnyNazev) {
    Database& db = PracovniVykres();
    if (NabidniPrevodStarych(db, zaznam)) return NajdiHladinu(db, plnyNazev);
    auto nova = cad::db::createNew<LayerTableRecord>("LAYER");
    if (!nova || nova->setName(WideNaUtf8(plnyNazev)) != Status::Ok || NastavVlastnostiHladiny(zaznam, *nova) != 0) {
        TOR_THROW(L"Přiřazení hodnot do LayerRecord neproběhlo v pořádku");
    }
    ObjectId id;
    {
        ObjectPtr<SymbolTable> table;
        if (openObject(table, db.layerTableId(), OpenMode::ForWrite) != Status::Ok) {
            TOR_THROW(L"Nelze otevřít LayerTable pro zápis");
        }
        if (table->add(std::move(nova), &id) != Status::Ok) TOR_THROW(L"Nelze přidat LayerTableRecord do databáze");
    }
    ObjectPtr<LayerTableRecord> hladina;
    if (openObject(hladina, id, OpenMode::ForWrite) == Status::Ok) NastavPopisHladiny(zaznam, *hladina);
    return id;
}

int NastavVlastnostiHladiny(const CTorStdHladina& zaznam, LayerTableRecord& hladina) {
    Database& db = hladina.database() ? *hladina.database() : PracovniVykres();
    hladina.setColor(cad::db::Color::fromIndex(zaznam.barva));
    hladina.setLinetype(TypCaryHladiny(zaznam, db));
    return static_cast<int>(hladina.setLineweight(zaznam.tloustka)) +
           static_cast<int>(hladina.setIsPlottable(zaznam.tisk != 0));
}

int NastavPopisHladiny(const CTorStdHladina& zaznam, LayerTableRecord& hladina) {
    const std::wstring popis = L"TORU_" + std::to_wstring(zaznam.skupina) + L"_" + zaznam.nazev;
    return static_cast<int>(hladina.setDescription(WideNaUtf8(popis)));
}

ObjectId NastavUzivHladinu(std::wstring& nazev, short barva, const std::wstring& typCary, int tloustka,
                           unsigned char tisk, const std::wstring& /*soubor*/) {
    Database& db = PracovniVykres();
    const std::wstring plny = NazevSPredponou(nazev);
    ObjectId id = NajdiHladinu(db, plny);
    if (id.isNull()) {
        CTorStdHladina zaznam;
        zaznam.nazev = nazev;
        zaznam.barva = barva;
        zaznam.tloustka = tloustka;
        zaznam.typCary = typCary;
        zaznam.tisk = tisk;
        zaznam.skupina = SkupinaUzivatel;
        id = VytvorStdHladinu(zaznam, plny);
    }
    nazev = plny;
    return id;
}

int SeznamStdHladin(int maska, std::set<std::wstring>& nazvy) {
    for (const auto& [klic, zaznam] : KatalogHladin()) {
        if (zaznam.skupina & maska) nazvy.insert(zaznam.nazev);
    }
    return static_cast<int>(nazvy.size());
}

void PrevedStareHladiny(CTorStdHladina& drzitel) {
    Database& db = PracovniVykres();
    const ObjectId puvodni = db.recordId(TableKind::Layer, db.headerString("$CLAYER", "0"));
    db.setHeaderString("$CLAYER", "0", 8);
    const auto stare = IndexStarychNazvu();
    std::vector<ObjectId> hladiny;
    {
        ObjectPtr<SymbolTable> table;
        if (openObject(table, db.layerTableId(), OpenMode::ForWrite) != Status::Ok) {
            TOR_THROW(L"Nelze otevřít Layer table for writting");
        }
        hladiny = table->records();
    }
    drzitel.slucit.clear();
    int pocet = 0;
    for (const ObjectId& id : hladiny) {
        if (PrevedHladinu(db, id, stare, drzitel)) ++pocet;
    }
    SlucHladiny(drzitel.slucit);
    TiskniText(L"\nBylo převedeno %i hladin", pocet);
    // A current layer that was merged away hands its place to the layer it went into.
    ObjectId aktualni = puvodni;
    for (const auto& [pryc, cil] : drzitel.slucit) {
        if (pryc == aktualni) aktualni = cil;
    }
    if (!aktualni.isNull()) NastavAktualniHladinu(db, aktualni);
}
