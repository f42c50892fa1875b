#include "_Hlavni/TorLisp.h"

#include <functional>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorCmd.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorRegistry.h"
#include "_Spolecny/CTorSet.h"
#include "_Spolecny/CTorStyly.h"
#include "_Spolecny/CTorXRecord.h"
#include "cad/db/styles.h"
#include "cad/db/symbol_table.h"
#include "cad/db/transaction.h"

namespace {

constexpr std::string_view kTorModule = "TorLisp";

using cad::editor::Value;
using cad::editor::ValueList;

cad::editor::ModuleHost& Lisp() { return cad::editor::host().modules(); }
const ValueList& Argumenty() { return Lisp().functionArguments(); }

bool JeText(const ValueList& args, std::size_t i) { return i < args.size() && args[i].type == cad::editor::kString; }
bool JeShort(const ValueList& args, std::size_t i) { return i < args.size() && args[i].type == cad::editor::kShort; }
bool JeCeleCislo(const ValueList& args, std::size_t i) {
    return i < args.size() && (args[i].type == cad::editor::kShort || args[i].type == cad::editor::kLong);
}
bool JeBod(const ValueList& args, std::size_t i) {
    return i < args.size() && (args[i].type == cad::editor::kPoint3d || args[i].type == cad::editor::kPoint2d);
}

std::wstring Text(const ValueList& args, std::size_t i) { return Utf8NaWide(args[i].text()); }

void SpatneArgumenty() {
    TiskniText(L"\n!!!špatný typ nebo počet argumentů");
    Lisp().returnNil();
}

void VratUspech(bool ok) {
    if (ok) {
        Lisp().returnT();
    } else {
        Lisp().returnNil();
    }
}

void UlozInt() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0) || !JeCeleCislo(a, 1)) return SpatneArgumenty();
    VratUspech(CTorXRecord().ZapisInt(L"", Text(a, 0), static_cast<long>(a[1].integer())));
}

void UlozString() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0) || !JeText(a, 1)) return SpatneArgumenty();
    VratUspech(CTorXRecord().ZapisString(L"", Text(a, 0), Text(a, 1)));
}

void UlozPoint() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0) || !JeBod(a, 1)) return SpatneArgumenty();
    VratUspech(CTorXRecord().ZapisPoint(L"", Text(a, 0), a[1].pointValue()));
}

void UlozReal() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0) || a.size() < 2 || a[1].type != cad::editor::kReal) return SpatneArgumenty();
    VratUspech(CTorXRecord().ZapisReal(L"", Text(a, 0), a[1].realValue()));
}

void CtiInt() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0)) return SpatneArgumenty();
    long value = 0;
    if (!CTorXRecord().CtiInt(L"", Text(a, 0), value)) return Lisp().returnNil();
    Lisp().returnInt(value);
}

void CtiString() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0)) return SpatneArgumenty();
    std::wstring value;
    if (!CTorXRecord().CtiString(L"", Text(a, 0), value)) return Lisp().returnNil();
    Lisp().returnString(WideNaUtf8(value));
}

void CtiPoint() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0)) return SpatneArgumenty();
    cad::db::Point3d value;
    if (!CTorXRecord().CtiPoint(L"", Text(a, 0), value)) return Lisp().returnNil();
    Lisp().returnPoint(value);
}

void CtiReal() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0)) return SpatneArgumenty();
    double value = 0;
    if (!CTorXRecord().CtiReal(L"", Text(a, 0), value)) return Lisp().returnNil();
    Lisp().returnReal(value);
}

// "(toru_nacti_cestu strSoubor [strAdresar] [Podadresar] [int typCesty])"
void NactiCestu() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0)) {
        TiskniText(L"\n!!!Špatný typ nebo počet argumentů, prototyp funkce je (toru_nacti_cestu strSoubor [strAdresar] "
                   L"[Podadresar] [int typCesty])");
        return Lisp().returnNil();
    }
    std::wstring adresar;
    int typ = CTorRegistry::kInstallPath;
    if (JeText(a, 1)) {
        adresar = Text(a, 1);
        if (JeText(a, 2)) {
            adresar += L"/" + Text(a, 2);
            if (JeShort(a, 3)) typ = static_cast<int>(a[3].integer());
        } else if (JeShort(a, 2)) {
            typ = static_cast<int>(a[2].integer());
        }
    } else if (JeShort(a, 1)) {
        typ = static_cast<int>(a[1].integer());
    }
    if (typ < CTorRegistry::kInstallPath || typ > CTorRegistry::kCommonDataPath) {
        TiskniText(L"\nChybně zadaná hodnota typu - očekává se 1 až 4");
        return Lisp().returnNil();
    }
    Lisp().returnString(WideNaUtf8(CTorRegistry::Adresar(adresar, typ, false, false) + L"/" + Text(a, 0)));
}

void IsDebug() { Lisp().returnNil(); }

// "(toru_nastaveni n)": one bit of the global toggles.
void NastaveniUtilit() {
    const ValueList& a = Argumenty();
    if (!JeShort(a, 0)) {
        TiskniText(L"\n!!!Špatný typ nebo počet argumentů, prototyp funkce je (toru_nastaveni [int typNastaveni])\n"
                   L"argumenty 1 - text/mtext, 2 - uchopení, 3 - multivýběr, 4 - resetovat hladiny, 5 - nastavovat "
                   L"BYLAYER");
        return Lisp().returnNil();
    }
    static constexpr unsigned short kBity[] = {kTextJakoMText, kPrednastavovatUchopeni, kVicenasobnyVyber,
                                               kPrenastavovatHladiny};
    const std::int64_t n = a[0].integer();
    if (n < 1 || n > 4) {
        TiskniText(L"\n!!!Argument je mimo rozsah, přípustné je 1 až 4");
        return Lisp().returnNil();
    }
    Lisp().returnInt(Nastaveni()->Prepinac(kBity[n - 1]) ? 1 : 0);
}


void HladinuNelzeVytvorit(const std::wstring& nazev) {
    TiskniText(L"\nHladinu %ls nelze vytvořit !!!", nazev.c_str());
    Lisp().returnNil();
}

// The name of a style as the drawing has it (the catalogue's form for a style
// just created); the given name when it cannot be read.
std::string NazevStylu(cad::db::ObjectId id, std::string zadany) {
    cad::db::ObjectPtr<cad::db::SymbolTableRecord> zaznam;
    if (cad::db::openObject(zaznam, id, cad::db::OpenMode::ForRead) == cad::db::Status::Ok) return zaznam->name();
    cad::db::ObjectPtr<cad::db::MLeaderStyle> odkaz;
    if (cad::db::openObject(odkaz, id, cad::db::OpenMode::ForRead) == cad::db::Status::Ok) return odkaz->name();
    return zadany;
}

// The pick-first set (then cleared), else a required selection: one entity, or
// any number with the toggle "Vícenásobný výběr".
bool VyberEntity(cad::editor::SelectionSet& vyber) {
    cad::editor::Editor& editor = Editor();
    if (editor.select(vyber, "_I") == cad::editor::InputStatus::Normal) {
        editor.clearPickFirst();
        return true;
    }
    editor.initGet(1);
    const bool vice = Nastaveni() && Nastaveni()->Prepinac(kVicenasobnyVyber);
    return editor.select(vyber, vice ? "" : ":S") == cad::editor::InputStatus::Normal;
}

// Moves the selected entities (with attributes and vertices) onto the layer in one
// transaction; the toggles set linetype, lineweight and colour BYLAYER. Returns how many moved.
int PresunNaHladinu(const cad::editor::SelectionSet& vyber, const std::string& hladina) {
    const unsigned short prepinace = Nastaveni() ? Nastaveni()->Prepinace() : kVychoziPrepinace;
    cad::db::Transaction transakce(PracovniVykres());
    cad::db::TransactionManager& tm = PracovniVykres().transactionManager();
    int zmeneno = 0;
    for (std::size_t i = 0; i < vyber.length(); ++i) {
        cad::db::Entity* entita = nullptr;
        if (tm.getObject(entita, vyber.name(i), cad::db::OpenMode::ForWrite) != cad::db::Status::Ok) continue;
        const auto zmen = [&](const std::function<bool(cad::db::Entity&)>& zmena) {
            return CTorCmd::SeSubEntitami(tm, *entita, zmena);
        };
        if (!zmen([&](cad::db::Entity& e) { return e.setLayer(hladina) == cad::db::Status::Ok; })) continue;
        if ((prepinace & kByLayerTypCary) != 0) zmen([](cad::db::Entity& e) { return e.setLinetype("ByLayer") == cad::db::Status::Ok; });
        if ((prepinace & kByLayerTloustka) != 0) zmen([](cad::db::Entity& e) { return e.setLineweight(cad::db::kLnWtByLayer) == cad::db::Status::Ok; });
        if ((prepinace & kByLayerBarva) != 0) zmen([](cad::db::Entity& e) { return e.setColor(cad::db::Color::byLayer()) == cad::db::Status::Ok; });
        ++zmeneno;
    }
    if (transakce.commit() != cad::db::Status::Ok) TOR_THROW(L"Transakci nelze dokončit");
    return zmeneno;
}

// "(toru_zmen_hladinu_entity <string Nazev_hladiny>)": the standard layer, and
// the picked entities moved onto it.
void ZmenHladinuEntity() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0)) {
        TiskniText(L"\n!!!špatný typ nebo počet argumentů, syntaxe '(toru_zmen_hladinu_entity <string Nazev_hladiny>)'");
        return Lisp().returnNil();
    }
    std::wstring nazev = Text(a, 0);
    const cad::db::ObjectId hladina = NastavStdHladinu(nazev, false);
    if (hladina.isNull()) {
        TiskniText(L"\nNepodařilo se vytvořit / najít hladinu %ls", nazev.c_str());
        return Lisp().returnNil();
    }
    cad::editor::SelectionSet vyber;
    if (!VyberEntity(vyber)) {
        TiskniText(L"\nNic nebylo vybráno.....");
        return Lisp().returnNil();
    }
    const int zmeneno = PresunNaHladinu(vyber, WideNaUtf8(nazev));
    const int vybrano = static_cast<int>(vyber.length());
    TiskniText(L"\nVybráno %i entit, změněno %i entit, %i entit nebylo možné otevřít.", vybrano, zmeneno,
               vybrano - zmeneno);
    Lisp().returnString(WideNaUtf8(nazev));
}

// "(toru_nastav_hladinu string)": the standard layer with the prefix in force.
void NastavHladinu() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0)) {
        TiskniText(L"\n!!!Špatný typ nebo počet argumentů, prototyp funkce je (toru_nastav_hladinu string)");
        return Lisp().returnNil();
    }
    std::wstring nazev = Text(a, 0);
    if (NastavStdHladinu(nazev, false).isNull()) return HladinuNelzeVytvorit(nazev);
    Lisp().returnString(WideNaUtf8(nazev));
}

// "(toru_nastav_uziv_hladinu name colour [linetype] [lineweight] [plot] [file])".
void NastavUzivatelskouHladinu() {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0)) {
        TOR_THROW(L"Špatný typ nebo počet argumentů, prototyp funkce je (toru_nastav_uziv_hladinu string int "
                  L"[string] [int] [int] [string])");
    }
    if (!JeShort(a, 1)) return Lisp().returnNil();
    std::wstring nazev = Text(a, 0);
    const short barva = static_cast<short>(a[1].integer());
    std::wstring typCary{kTypCaryPlna};
    int tloustka = kTloustkaVychozi;
    unsigned char tisk = 1;
    std::wstring soubor;
    // Optional arguments in order; the first missing or mistyped one ends the reading.
    if (JeText(a, 2)) {
        typCary = Text(a, 2);
        if (JeShort(a, 3)) {
            tloustka = static_cast<int>(a[3].integer());
            if (JeShort(a, 4)) {
                tisk = a[4].integer() != 0 ? 1 : 0;
                if (JeText(a, 5)) soubor = Text(a, 5);
            }
        }
    }
    if (NastavUzivHladinu(nazev, barva, typCary, tloustka, tisk, soubor).isNull()) return HladinuNelzeVytvorit(nazev);
    Lisp().returnString(WideNaUtf8(nazev));
}

// The three style functions: the style of that name, created from its catalogue when missing.
struct StylovaFunkce {
    const wchar_t* prototyp;  // the wrong-argument message
    const wchar_t* nelze;     // the failure message, %ls the name
    cad::db::ObjectId (*nastav)(const std::wstring&);
};

void NastavStyl(const StylovaFunkce& f) {
    const ValueList& a = Argumenty();
    if (!JeText(a, 0)) {
        TiskniText(f.prototyp);
        return Lisp().returnNil();
    }
    const std::wstring nazev = Text(a, 0);
    const cad::db::ObjectId styl = f.nastav(nazev);
    if (styl.isNull()) {
        TiskniText(f.nelze, nazev.c_str());
        return Lisp().returnNil();
    }
    Lisp().returnString(NazevStylu(styl, WideNaUtf8(nazev)));
}

void NastavTextovyStyl() {
    NastavStyl({L"\n!!!Špatný typ nebo počet argumentů, prototyp funkce je (toru_nastav_textstyl string)",
                L"\nStyl %ls nelze vytvořit !!!", NastavTextStyl});
}

void NastavStylOdkazu() {
    NastavStyl({L"\n!!!Špatný typ nebo počet argumentů, prototyp funkce je (toru_nastav_mleaderstyl string)",
                L"\nMLeader styl %ls nelze vytvořit !!!", NastavMLStyl});
}

void NastavKotovaciStyl() {
    NastavStyl({L"\n!!!Špatný typ nebo počet argumentů, prototyp funkce je (toru_nastav_dimstyl string)",
                L"\nDimension Styl %ls nelze vytvořit !!!", NastavKotStyl});
}

}  // namespace

const std::vector<LispFunkce>& LispFunkceUtilit() {
    static const std::vector<LispFunkce> funkce = {
        {"toru_ulozdox_int", UlozInt},
        {"toru_ulozdox_string", UlozString},
        {"toru_ulozdox_point", UlozPoint},
        {"toru_ulozdox_real", UlozReal},
        {"toru_nactizx_int", CtiInt},
        {"toru_nactizx_string", CtiString},
        {"toru_nactizx_point", CtiPoint},
        {"toru_nactizx_real", CtiReal},
        {"toru_zmen_hladinu_entity", ZmenHladinuEntity},
        {"toru_nastav_hladinu", NastavHladinu},
        {"toru_nastav_textstyl", NastavTextovyStyl},
        {"toru_nastav_mleaderstyl", NastavStylOdkazu},
        {"toru_nastav_dimstyl", NastavKotovaciStyl},
        {"toru_nacti_cestu", NactiCestu},
        {"toru_nastav_uziv_hladinu", NastavUzivatelskouHladinu},
        {"toru_is_debug", IsDebug},
        {"toru_nastaveni", NastaveniUtilit},
    };
    return funkce;
}

void VolejLispFunkci(int kod) {
    const auto& funkce = LispFunkceUtilit();
    if (kod < 0 || kod >= static_cast<int>(funkce.size())) return;
    // No exception may reach the host: a failure is shown once and the function gives nil.
    if (!ProvedSHlasenim(funkce[static_cast<std::size_t>(kod)].obsluha)) Lisp().returnNil();
}
