// The one settings object of the module: global toggles, the first-run flag,
// the answer memory and the prefix store; created at load, written at unload.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

// Bits of the global toggles ("Glob_prepinace").
enum PrepinacGlob : unsigned short {
    kVicenasobnyVyber = 1,
    kTextJakoMText = 2,
    kPrenastavovatHladiny = 4,
    kPrednastavovatUchopeni = 8,
    kEditovatAtributyNaPlose = 16,
    kIJednoradkoveAtributy = 32,
    kByLayerBarva = 64,
    kByLayerTypCary = 128,
    kByLayerTloustka = 256,
};
inline constexpr unsigned short kVychoziPrepinace = 344;

// The prefix store: the global prefix and the prefix of the drawing last asked for.
struct NastaveniPredpony {
    std::wstring globalni = L"TU";
    std::wstring vykresu = L"TU";
    std::wstring identitaVykresu;  // fingerprint GUID of the drawing whose prefix `vykresu` holds
    bool neptat = false;
    bool pouzitGlobalni = true;
    bool prenastavitDwg = true;
    bool prenastavitNazvy = true;
    int sjednotit = 0;
    std::set<std::wstring> nalezene;
};

struct CTorAktualniMaterialStav;  // _Materialy/CTorAktualniMaterial.h
class CTorSezMaterialu;          // _Materialy/CTorSezMaterialu.h

class CTorBaseNastav {
public:
    // Reads the registry; a second instance raises "CTorBaseNastav: Pouze jedna instance třídy je povolena.".
    CTorBaseNastav();
    // Writes the settings to the registry.
    ~CTorBaseNastav();
    CTorBaseNastav(const CTorBaseNastav&) = delete;
    CTorBaseNastav& operator=(const CTorBaseNastav&) = delete;

    unsigned short Prepinace() const { return prepinace_; }
    void NastavPrepinace(unsigned short prepinace) { prepinace_ = prepinace; }
    bool Prepinac(unsigned short bit) const { return (prepinace_ & bit) != 0; }
    bool Nastaveno() const { return nastaveno_; }
    void NastavNastaveno(bool nastaveno) { nastaveno_ = nastaveno; }

    // Answers given for all further cases, by message number; the first answer stays.
    void ZapamatujOdpoved(int zprava, int odpoved);
    std::optional<int> Odpoved(int zprava) const;
    void ZapomenOdpoved(int zprava);

    NastaveniPredpony& Predpony() { return predpony_; }
    // The prefix of the working drawing: its stored value, or the global prefix
    // written into it at first read. Cached under the drawing's fingerprint.
    std::wstring PredponaVykresu();
    // Forgets what was cached for the drawing last asked for: copies of one
    // drawing share a fingerprint, so the cache is dropped whenever another drawing becomes current.
    void ZapomenVykres();

    // The current pipe material and the drawing it was resolved for.
    CTorAktualniMaterialStav& AktualniMaterialStav();

    // The loaded general material list (null until its first use; _Materialy/CTorSezMaterialuDwg.h).
    std::unique_ptr<CTorSezMaterialu>& SeznamMaterialu() { return seznamMaterialu_; }

private:
    unsigned short prepinace_ = kVychoziPrepinace;
    bool nastaveno_ = false;
    std::map<int, int> odpovedi_;
    NastaveniPredpony predpony_;
    std::unique_ptr<CTorSezMaterialu> seznamMaterialu_;
    std::unique_ptr<CTorAktualniMaterialStav> aktualniMaterial_;
};

// The settings object of the loaded module (null before initialisation and after unload).
CTorBaseNastav* Nastaveni();
// The same where it must exist: raises "Nastavení není vytvořeno" when it does not.
CTorBaseNastav& NastaveniModulu();
