#include "_Spolecny/CTorPredpony.h"

#include <unicode/uchar.h>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorCmd.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorSet.h"
#include "_Spolecny/CTorXRecord.h"
#include "_Spolecny/Dialogs/CTrDlgPredpony.h"
#include "cad/db/layer.h"
#include "cad/db/symbol_table.h"

namespace {

constexpr std::string_view kTorModule = "CTorPredpony";

using cad::db::Database;
using cad::db::LayerTableRecord;
using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Status;
using cad::db::SymbolTable;
using cad::db::TableKind;

std::wstring IdentitaVykresu(const Database& db) { return Utf8NaWide(db.headerString("$FINGERPRINTGUID")); }

bool JeZnakPredpony(wchar_t c) { return c == L'_' || u_isalnum(static_cast<UChar32>(c)); }

// The layers of the drawing, the layer table opened for read while they are listed.
std::vector<ObjectId> HladinyVykresu(Database& db) {
    ObjectPtr<SymbolTable> table;
    if (openObject(table, db.layerTableId(), OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít LayerStyle table for reading");
    }
    return table->records();
}

std::wstring NahradVse(std::wstring text, std::wstring_view co, std::wstring_view cim) {
    for (size_t pos = text.find(co); pos != std::wstring::npos; pos = text.find(co, pos + cim.size())) {
        text.replace(pos, co.size(), cim);
    }
    return text;
}

// Unlocks the layers about to be merged away, so that their entities can move.
void OdemkniSlucovane(const ParyId& pary) {
    for (const auto& [pryc, cil] : pary) {
        ObjectPtr<LayerTableRecord> hladina;
        if (openObject(hladina, pryc, OpenMode::ForWrite) == Status::Ok && hladina->isLocked()) {
            hladina->setIsLocked(false);
        }
    }
}

// Erases a merged-away layer; the host keeps the current layer and layer "0",
// so a current one first hands its place to the layer it went into.
bool SmazSloucenou(Database& db, LayerTableRecord& hladina, ObjectId cil) {
    if (hladina.name() == "0" || hladina.id() == cil) return false;
    const std::string aktualni = db.headerString("$CLAYER", "0");
    if (db.recordId(TableKind::Layer, aktualni) == hladina.id()) {
        ObjectPtr<LayerTableRecord> nova;
        if (openObject(nova, cil, OpenMode::ForRead) != Status::Ok) return false;
        db.setHeaderString("$CLAYER", nova->name(), 8);
    }
    return hladina.erase() == Status::Ok;
}

}  // namespace

bool JsouZnakyPredpony(std::wstring_view text) {
    if (text.empty()) return false;
    for (const wchar_t c : text) {
        if (!JeZnakPredpony(c)) return false;
    }
    return true;
}

bool JePlatnaPredpona(std::wstring_view text) {
    return (text.size() == 2 || text.size() == 3) && JsouZnakyPredpony(text);
}

std::wstring PredponaPlatna() {
    CTorBaseNastav& nastaveni = NastaveniModulu();
    NastaveniPredpony& predpony = nastaveni.Predpony();
    if (nastaveni.PredponaVykresu() == predpony.globalni) return predpony.globalni;
    if (predpony.neptat) {
        PouzijVolbyPredpony();
    } else {
        DialogPredpony();
    }
    return predpony.pouzitGlobalni ? predpony.globalni : predpony.vykresu;
}

std::optional<std::wstring> DialogPredpony(std::optional<std::wstring> novaGlobalni) {
    CTorBaseNastav& nastaveni = NastaveniModulu();
    NastaveniPredpony& predpony = nastaveni.Predpony();
    if (novaGlobalni) predpony.neptat = false;
    const std::wstring vykresu = nastaveni.PredponaVykresu();
    if (predpony.neptat) {
        if (!novaGlobalni) PouzijVolbyPredpony();
        return std::nullopt;
    }
    CTrDlgPredpony dialog(vykresu, novaGlobalni.value_or(predpony.globalni), predpony, novaGlobalni.has_value());
    if (cad::editor::host().ui().runModal(dialog) != cad::ui::kIdOk) {
        if (!novaGlobalni) PouzijVolbyPredpony();
        return std::nullopt;
    }
    predpony.neptat = dialog.Neptat();
    predpony.pouzitGlobalni = dialog.PouzitGlobalni();
    predpony.prenastavitDwg = dialog.PrenastavitDwg();
    predpony.prenastavitNazvy = dialog.PrenastavitNazvy();
    predpony.sjednotit = dialog.Sjednotit();
    predpony.nalezene = dialog.Nalezene();
    Database& db = PracovniVykres();
    const std::wstring identita = IdentitaVykresu(db);
    if (dialog.PredponaVykresu() != predpony.vykresu || predpony.identitaVykresu != identita) {
        predpony.identitaVykresu = identita;
        predpony.vykresu = dialog.PredponaVykresu();
        CTorXRecord(db).ZapisString(L"VORKASTEL", L"PREDPONA", predpony.vykresu);
    }
    predpony.globalni = dialog.PredponaGlobalni();
    PouzijVolbyPredpony();
    return predpony.globalni;
}

void PouzijVolbyPredpony() {
    NastaveniPredpony& predpony = NastaveniModulu().Predpony();
    const std::wstring zvolena = predpony.pouzitGlobalni ? predpony.globalni : predpony.vykresu;
    if (predpony.sjednotit) {
        if (predpony.vykresu != zvolena) VymenPredponu(predpony.vykresu, zvolena);
        for (const std::wstring& nalezena : predpony.nalezene) {
            if (nalezena != zvolena) VymenPredponu(nalezena, zvolena);
        }
    }
    if (predpony.prenastavitDwg) predpony.vykresu = zvolena;
}

std::set<std::wstring> NajdiPredponyVeVykresu(const std::wstring& globalni, const std::wstring& vykresu) {
    std::set<std::wstring> nalezene;
    std::set<std::wstring> standardni;
    if (SeznamStdHladin(kVsechnySkupiny, standardni) == 0) return nalezene;
    for (const ObjectId& id : HladinyVykresu(PracovniVykres())) {
        ObjectPtr<LayerTableRecord> hladina;
        if (openObject(hladina, id, OpenMode::ForRead) != Status::Ok || hladina->isDependent()) continue;
        const std::wstring nazev = Utf8NaWide(hladina->name());
        for (const std::wstring& standard : standardni) {
            const size_t pos = nazev.find(standard);
            // XY_ZT-voda_SV: the characters before the one in front of the standard name.
            if (pos == std::wstring::npos || pos < 2) continue;
            std::wstring kandidat = nazev.substr(0, pos - 1);
            if (kandidat != globalni && kandidat != vykresu) nalezene.insert(std::move(kandidat));
        }
    }
    return nalezene;
}

int VymenPredponu(const std::wstring& stara, const std::wstring& nova) {
    if (stara.empty()) return 0;
    Database& db = PracovniVykres();
    int pocet = 0;
    ParyId pary;
    {
        ObjectPtr<SymbolTable> table;
        if (openObject(table, db.layerTableId(), OpenMode::ForRead) != Status::Ok) {
            TOR_THROW(L"Nelze otevřít LayerStyle table for reading");
        }
        for (const ObjectId& id : table->records()) {
            ObjectPtr<LayerTableRecord> hladina;
            if (openObject(hladina, id, OpenMode::ForWrite) != Status::Ok || hladina->isDependent()) continue;
            const std::wstring nazev = Utf8NaWide(hladina->name());
            if (!nazev.starts_with(stara)) continue;
            const std::string novy = WideNaUtf8(NahradVse(nazev, stara, nova));
            const Status status = hladina->setName(novy);
            if (status == Status::Ok) {
                ++pocet;
            } else if (status == Status::DuplicateRecordName) {
                pary.emplace_back(id, db.recordId(TableKind::Layer, novy));
            }
        }
    }
    TiskniText(L"\nBylo převedeno %i hladin, bude sloučeno %i hladin", pocet, static_cast<int>(pary.size()));
    SlucHladiny(pary);
    return pocet;
}

void SlucHladiny(const ParyId& pary) {
    Database& db = PracovniVykres();
    OdemkniSlucovane(pary);
    CTorCmd::ZmenHladinu zmena(db);
    zmena.pary = pary;
    const int prevedeno = CTorCmd::ProjdiVykres(zmena, CTorCmd::kCelyVykres, false);
    TiskniText(L"\nPřevedeno %i entit", prevedeno);
    ObjectPtr<SymbolTable> table;
    if (openObject(table, db.layerTableId(), OpenMode::ForWrite) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít Layer table for writing");
    }
    for (const auto& [pryc, cil] : pary) {
        ObjectPtr<LayerTableRecord> hladina;
        if (openObject(hladina, pryc, OpenMode::ForWrite) != Status::Ok) continue;
        if (!SmazSloucenou(db, *hladina, cil)) {
            TiskniText(L"\nHladinu '%ls' se nepodařilo vymazat", Utf8NaWide(hladina->name()).c_str());
        }
    }
}
