// Pipe materials and their profiles: the DN, PN and SDR tables, the derived labels,
// the operations that keep a material's profile series consistent, and the
// reference slots through which other parts hold a material or a profile.
// No dependency on the CAD host; failures are CTorException (module "CTorMaterial").
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CTorArchiv;
class CTorMaterial;
class CTorProfil;
class CTorSezMaterialu;

// ---------------------------------------------------------------- value tables

struct CTorRadekDN {
    const wchar_t* popis;
    float dn;
    int vnejsiPrumer;  // default outer diameter in mm
};
struct CTorRadekPN {
    const wchar_t* popis;
    int pn;
};
struct CTorRadekSDR {
    const wchar_t* popis;
    float sdr;  // OD / wall; 0 = no ratio
};

inline constexpr std::array<CTorRadekDN, 28> kTabulkaDN{{
    {L"DN 8", 8, 10},       {L"DN 10", 10, 16},     {L"DN 12", 12, 18},     {L"DN 15", 15, 20},
    {L"DN 20", 20, 25},     {L"DN 25", 25, 32},     {L"DN 32", 32, 40},     {L"DN 40", 40, 50},
    {L"DN 50", 50, 63},     {L"DN 65", 65, 75},     {L"DN 80", 80, 90},     {L"DN 100", 100, 110},
    {L"DN 125", 125, 125},  {L"DN 150", 150, 160},  {L"DN 200", 200, 200},  {L"DN 225", 225, 225},
    {L"DN 250", 250, 250},  {L"DN 300", 300, 315},  {L"DN 350", 350, 350},  {L"DN 400", 400, 400},
    {L"DN 450", 450, 450},  {L"DN 500", 500, 500},  {L"DN 600", 600, 600},  {L"DN 700", 700, 700},
    {L"DN 800", 800, 800},  {L"DN 900", 900, 900},  {L"DN 1000", 1000, 1000}, {L"DN 1200", 1200, 1200},
}};
inline constexpr std::array<CTorRadekPN, 7> kTabulkaPN{{
    {L"---", 0}, {L"PN 6", 6}, {L"PN 10", 10}, {L"PN 16", 16}, {L"PN 25", 25}, {L"PN 40", 40}, {L"PN 63", 63},
}};
inline constexpr std::array<CTorRadekSDR, 8> kTabulkaSDR{{
    {L"---", 0.0f},
    {L"SDr 6", 6.0f},
    {L"SDr 7.4", 7.4f},
    {L"SDr 9", 9.0f},
    {L"SDr 11", 11.0f},
    {L"SDr 13.6", 13.6f},
    {L"SDr 17", 17.0f},
    {L"SDr 17.6", 17.6f},
}};
inline constexpr int kPocetDN = static_cast<int>(kTabulkaDN.size());

// Capacities of the fixed text fields (characters + the terminating 0).
inline constexpr std::size_t kKapacitaPredpony = 7;  // prefix and suffix
inline constexpr std::size_t kKapacitaURS = 11;      // URS codes
inline constexpr std::size_t kMaxPopis = 14;         // label
inline constexpr std::size_t kMaxKratkyPopis = 5;    // short label

// Description modes and profile kinds.
enum CTorPopisovani : int { kPopisDN = 0, kPopisDxT = 1, kPopisUzivatel = 2 };
enum CTorDruhProfilu : std::uint8_t { kKruh = 0, kVejceVidenske = 1, kVejcePrazske = 2, kTlama = 3, kObdelnik = 4 };
// Bits of locations and purposes.
enum CTorUmisteni : std::uint32_t { kUmisteniZTI = 1, kUmisteniSite = 2, kUmisteniVse = 3 };
enum CTorUrceni : std::uint32_t {
    kUrceniKanalizace = 1,
    kUrceniTlakKanalizace = 2,
    kUrceniVoda = 4,
    kUrceniPlyn = 8,
    kUrceniTeplo = 16,
    kUrceniVse = 31,
};

// ---------------------------------------------------------------- reference slots

class CTorRefZaklad;

// An object that reference slots can hold; "used" while a slot is registered.
// Destroying it sets every slot that holds it to null.
class CTorOdkazovany {
public:
    CTorOdkazovany() = default;
    CTorOdkazovany(const CTorOdkazovany&) = delete;
    CTorOdkazovany& operator=(const CTorOdkazovany&) = delete;
    virtual ~CTorOdkazovany();

    bool JePouzity() const { return !odkazy_.empty(); }
    const std::vector<CTorRefZaklad*>& Odkazy() const { return odkazy_; }
    // Raises "Předaný odkaz již existuje v seznamu odkazů" for a slot already registered.
    void PridejOdkaz(CTorRefZaklad* odkaz);
    // Raises "Počet ukazatelů je 0" on an empty list, "Předaný ukazatel není v seznamu odkazů" for a stranger.
    void OdeberOdkaz(CTorRefZaklad* odkaz);

protected:
    // Copies of the registrations (working copies know what is used); the slots are untouched.
    void KopirujOdkazy(const CTorOdkazovany& zdroj) { odkazy_ = zdroj.odkazy_; }
    // Forgets every registration without touching the slots.
    void ZapomenVlastniOdkazy() { odkazy_.clear(); }
    // Points every registered slot at this object, taking it from whatever it held.
    void PresmerujVlastniOdkazy();

private:
    friend class CTorRefZaklad;
    std::vector<CTorRefZaklad*> odkazy_;
};

class CTorRefZaklad {
public:
    CTorRefZaklad() = default;
    CTorRefZaklad(const CTorRefZaklad&) = delete;
    CTorRefZaklad& operator=(const CTorRefZaklad&) = delete;
    ~CTorRefZaklad() { Prirad(nullptr); }

protected:
    // Registers with the new object and leaves the old one; the same object does nothing.
    void Prirad(CTorOdkazovany* objekt);
    CTorOdkazovany* Objekt() const { return objekt_; }

private:
    friend class CTorOdkazovany;
    CTorOdkazovany* objekt_ = nullptr;
};

// A slot holding a material or a profile (for instance the current material).
template <class T>
class CTorRef : public CTorRefZaklad {
public:
    CTorRef() = default;
    explicit CTorRef(T* objekt) { Prirad(objekt); }
    CTorRef& operator=(T* objekt) {
        Prirad(objekt);
        return *this;
    }
    T* get() const { return static_cast<T*>(Objekt()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
};

// ---------------------------------------------------------------- profile

class CTorProfil : public CTorOdkazovany {
public:
    // A new profile of the owner: DN index, width 0, empty codes, unlabelled.
    CTorProfil(CTorMaterial* vlastnik, int dn);
    // Copies DN index, diameters, wall, width, both codes and the registrations; relabels.
    CTorProfil(CTorMaterial* vlastnik, const CTorProfil& zdroj);
    ~CTorProfil() override = default;

    // One profile record; loading returns false when the end marker of the profiles was read.
    bool Serialize(CTorArchiv& ar);

    int DN() const { return dn_; }
    float Vnitrni() const { return vnitrni_; }
    float Stena() const { return stena_; }
    double Vnejsi() const { return static_cast<double>(vnitrni_) + 2.0 * static_cast<double>(stena_); }
    int Sirka() const { return sirka_; }
    CTorMaterial* Material() const { return material_; }
    const std::wstring& UrsMaterial() const { return ursMaterial_; }
    const std::wstring& UrsMontaz() const { return ursMontaz_; }
    const std::wstring& Popis() const { return popis_; }
    const std::wstring& KratkyPopis() const { return kratkyPopis_; }
    // The DN number as text ("100").
    std::wstring CisloDN() const;

    // Setters clear the owner list's saved flag; labels are recomputed by AktualizujPopis.
    void NastavVnitrni(float prumer);
    void NastavStenu(float stena);
    void NastavSirku(int sirka);
    // Raise "Chyba při kopírování řetězce" above 9 characters.
    void NastavUrsMaterial(std::wstring_view kod);
    void NastavUrsMontaz(std::wstring_view kod);

    // Recomputes label and short label from the owner's description mode;
    // raises "Nepodařilo se vytvořit popis" when one does not fit.
    void AktualizujPopis();
    // Moves the profile to another DN index (false for its own index, a taken one or one outside the table).
    bool ZmenDN(int dn, bool prevzitNominalni);

    // The row that shows the profile in a dialog's list (not stored).
    std::intptr_t polozka = 0;

private:
    friend class CTorMaterial;
    void ZmenaSeznamu();
    // Repair of values read from a file; true when something was replaced.
    bool OpravNactene();
    void KopirujHodnoty(const CTorProfil& zdroj);

    int dn_ = 0;
    float vnitrni_ = 0.0f;
    float stena_ = 0.0f;
    std::int32_t sirka_ = 0;
    CTorMaterial* material_ = nullptr;
    std::wstring ursMaterial_;
    std::wstring ursMontaz_;
    std::wstring popis_;
    std::wstring kratkyPopis_;
};

// ---------------------------------------------------------------- attributes record

// What dialogs and the current-material settings pass for a material's attributes.
struct CTorMaterialAttr {
    std::wstring nazev;
    std::wstring vyrobce;
    std::wstring popis;
    int pn = -1;
    int sdr = -1;
    double drsnost = -1000.0;  // -1000.0: take the roughness from drsnostText
    std::wstring drsnostText;
    std::uint32_t umisteni = kUmisteniVse;
    std::uint32_t urceni = kUrceniVse;
    int popisovani = kPopisDxT;
    std::uint8_t druhProfilu = kKruh;
    std::wstring predpona;
    std::wstring pripona;
    bool vnitrniFormat = false;
    std::wstring nazevVykres;
};
inline constexpr double kDrsnostZTextu = -1000.0;

// ---------------------------------------------------------------- material

class CTorMaterial : public CTorOdkazovany {
public:
    using MapaProfilu = std::map<int, std::unique_ptr<CTorProfil>>;

    // Blank, with the defaults of a material being read.
    explicit CTorMaterial(CTorSezMaterialu* seznam);
    // By name: roughness 0.00001, empty description and manufacturer; 0 locations/purposes become 3/31.
    CTorMaterial(CTorSezMaterialu* seznam, std::wstring_view nazev, std::uint32_t umisteni = kUmisteniVse,
                 std::uint32_t urceni = kUrceniVse);
    // Copy of every attribute, every profile and the registrations.
    CTorMaterial(CTorSezMaterialu* seznam, const CTorMaterial& zdroj);
    ~CTorMaterial() override;

    // One material record; loading returns false when the end marker of the list was read.
    // jenPouzite limits writing to used profiles.
    bool Serialize(CTorArchiv& ar, bool jenPouzite = false);

    // Attributes.
    int IndexVSouboru() const { return indexVSouboru_; }
    void NastavIndexVSouboru(int index) { indexVSouboru_ = index; }
    int Popisovani() const { return popisovani_; }
    const std::wstring& Predpona() const { return predpona_; }
    const std::wstring& Pripona() const { return pripona_; }
    bool VnitrniFormat() const { return vnitrniFormat_; }
    const std::wstring& Nazev() const { return nazev_; }
    const std::wstring& NazevVykres() const { return nazevVykres_; }
    const std::wstring& Popis() const { return popis_; }
    const std::wstring& Vyrobce() const { return vyrobce_; }
    float Drsnost() const { return drsnost_; }
    std::uint32_t Umisteni() const { return umisteni_; }
    std::uint32_t Urceni() const { return urceni_; }
    int PN() const { return pn_; }
    int SDR() const { return sdr_; }
    std::uint8_t DruhProfilu() const { return druhProfilu_; }
    CTorSezMaterialu* Seznam() const { return seznam_; }
    // The record of the attributes (roughness as a value, its text formatted "%.5f").
    CTorMaterialAttr Atributy() const;

    // Text setters used by the asking comparison and the list's copy of attributes.
    void NastavNazevVykres(std::wstring_view text);
    void NastavPopis(std::wstring_view text);
    void NastavVyrobce(std::wstring_view text);
    // Copies every attribute but the name (the overwrite of a merge).
    void PrevezmiAtributy(const CTorMaterial& zdroj);
    // Takes over the record's attributes (name must match; see the model's rules).
    void NastavAtributy(const CTorMaterialAttr& atributy);

    // Profiles, ascending by DN index.
    const MapaProfilu& Profily() const { return profily_; }
    std::size_t PocetProfilu() const { return profily_.size(); }
    CTorProfil* Profil(int dn) const;
    // Adds the default profile of the DN index; null when the index is taken or outside the table.
    CTorProfil* PridejProfil(int dn);
    // False when no profile has the index or it is used.
    bool VymazProfil(int dn);
    void VymazVsechnyProfily();
    // Replaces the series by one profile per index from od to do_ inclusive ("Nelze přidat profil").
    void GenerujRaduProfilu(int od, int do_);
    // The smallest free index not below the start, -1 when none.
    int PrvniVolneDN(int od) const;
    // Copies of the other's profiles whose index is free here (without registrations); the new count.
    std::size_t PridejProfilyZ(const CTorMaterial& jiny);
    // Free indices get copies; taken ones are overwritten when prepsat is set.
    void SloucitProfily(const CTorMaterial& jiny, bool prepsat);
    bool JeShodny(const CTorMaterial& jiny) const;
    // Nearest inner (outer) diameter; the lower DN index on a tie; "Nenalezen zadny platny profil" when empty.
    CTorProfil& NajdiProfilPodleID(double prumer) const;
    CTorProfil& NajdiProfilPodleOD(double prumer) const;

    // Registrations of the material and its profiles (working copies).
    void ZapomenOdkazy();
    void PresmerujOdkazy();
    bool MaPouziteCasti() const;  // the material or one of its profiles is used

private:
    friend class CTorProfil;
    friend class CTorSezMaterialu;
    void ZmenaSeznamu();
    void Prejmenuj(std::wstring_view nazev) { nazev_ = nazev; }
    void NastavSeznam(CTorSezMaterialu* seznam) { seznam_ = seznam; }
    bool VlozProfil(std::unique_ptr<CTorProfil> profil);
    bool PrekliciProfil(int stare, int nove);
    void PrelabelujVse();

    int indexVSouboru_ = -2;
    int popisovani_ = kPopisDxT;
    std::wstring predpona_;
    std::wstring pripona_;
    bool vnitrniFormat_ = false;
    std::wstring nazev_;
    std::wstring nazevVykres_;
    std::wstring popis_;
    std::wstring vyrobce_;
    float drsnost_ = 0.0f;
    std::uint32_t umisteni_ = kUmisteniVse;
    std::uint32_t urceni_ = kUrceniVse;
    MapaProfilu profily_;
    CTorSezMaterialu* seznam_ = nullptr;
    int pn_ = -1;
    int sdr_ = -1;
    std::uint8_t druhProfilu_ = kKruh;
};

// The label rules on their own (description mode, prefix, suffix, inner-diameter format,
// DN value, inner diameter, wall); raise "Nepodařilo se vytvořit popis" when a label does not fit.
struct CTorPopisy {
    std::wstring popis;
    std::wstring kratky;
};
CTorPopisy VytvorPopisy(int popisovani, std::wstring_view predpona, std::wstring_view pripona, bool vnitrniFormat,
                        double dn, double vnitrni, double stena);
