#include "_Hlavni/TorLisp.h"

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorRegistry.h"
#include "_Spolecny/CTorXRecord.h"

namespace {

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

// Functions whose work comes with the drawing standards: defined, answering nil.
void ZatimNil() { Lisp().returnNil(); }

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
        {"toru_zmen_hladinu_entity", ZatimNil},
        {"toru_nastav_hladinu", ZatimNil},
        {"toru_nastav_textstyl", ZatimNil},
        {"toru_nastav_mleaderstyl", ZatimNil},
        {"toru_nastav_dimstyl", ZatimNil},
        {"toru_nacti_cestu", NactiCestu},
        {"toru_nastav_uziv_hladinu", ZatimNil},
        {"toru_is_debug", IsDebug},
        {"toru_nastaveni", NastaveniUtilit},
    };
    return funkce;
}

void VolejLispFunkci(int kod) {
    const auto& funkce = LispFunkceUtilit();
    if (kod < 0 || kod >= static_cast<int>(funkce.size())) return;
    // No exception may reach the host: a failure is shown once and the function gives nil.
    try {
        funkce[static_cast<std::size_t>(kod)].obsluha();
    } catch (const std::exception& e) {
        ZobrazVyjimku(e);
        Lisp().returnNil();
    }
}
