// The material list: materials by name, the ".trp" list record with merging by
// name, the comparison of a project copy with the general material, working
// copies, and the loading and saving of the general and standard files.
// No dependency on the CAD host: boxes, answer memory and folders come through
// CTorProstredi, which the module fills in (CTorSezMaterialuDwg.h).
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "_Spolecny/_Materialy/CTorMaterial.h"

// File names of the material files.
inline constexpr std::wstring_view kSouborObecny = L"Potrubi_2026.trp";
inline constexpr std::wstring_view kSouborObecnyStary = L"Potrubi.trp";
inline constexpr std::wstring_view kSouborStandardni = L"Potrubi_std_2026.trp";
inline constexpr std::wstring_view kAdresarMaterialu = L"Materialy";

// Message numbers of the answer memory used by the lists.
inline constexpr int kZpravaChybneHodnoty = 1;
inline constexpr int kZpravaProjektovaKopie = 2;

// What the lists need from their surroundings. The defaults work without a host:
// nothing is shown, a question is answered as Escape would answer it ("Ne",
// else "Zrušit", else "Ok"), nothing is remembered, no folder is known.
class CTorProstredi {
public:
    enum class Ikona { Zadna, Informace, Varovani, Chyba, Otaznik };

    virtual ~CTorProstredi() = default;

    // The question box: buttons as a mask (Ok 1, Ano 2, Ne 4, Zrušit 8, Ano všem 16, Ne všem 32);
    // returns the pressed button's value ("Ano všem" 66, "Ne všem" 68) plus 128 for a ticked
    // "Již více nezobrazovat".
    virtual int Dotaz(const std::wstring& instrukce, const std::wstring& obsah, int tlacitka,
                      bool nabidnoutNezobrazovat, Ikona ikona, const std::wstring& rozsireni);
    // The answer memory by message number (the first answer stays).
    virtual std::optional<int> Odpoved(int zprava) const { return std::nullopt; }
    virtual void ZapamatujOdpoved(int zprava, int odpoved) {}
    virtual void ZapomenOdpoved(int zprava) {}
    // A message box with one OK button.
    virtual void Zprava(const std::wstring& text, const std::wstring& titulek, Ikona ikona) {}
    // A task dialog titled with the application title, one OK button, error icon.
    virtual void ChybaSouboru(const std::wstring& hlavniText, const std::wstring& text) {}
    // The uniform reporter of the program's exceptions.
    virtual void HlasVyjimku(const std::exception& e) {}
    // The materials folder ("Materialy") under the common installation folder (standard file)
    // or the common data folder (general file; created when zalozit). Raises CTorException
    // when the folder is not known.
    virtual std::filesystem::path AdresarMaterialu(bool instalacni, bool zalozit);

    // The environment that shows and remembers nothing.
    static CTorProstredi& Tiche();
};

class CTorSezMaterialu {
public:
    using MapaMaterialu = std::map<std::wstring, std::unique_ptr<CTorMaterial>>;

    // An empty list (saved flag set); prostredi null = CTorProstredi::Tiche(). Not owned.
    explicit CTorSezMaterialu(CTorProstredi* prostredi = nullptr);
    ~CTorSezMaterialu();
    CTorSezMaterialu(const CTorSezMaterialu&) = delete;
    CTorSezMaterialu& operator=(const CTorSezMaterialu&) = delete;

    CTorProstredi& Prostredi() const { return *prostredi_; }

    // Materials in list order (ascending by name, ordinal).
    const MapaMaterialu& Materialy() const { return materialy_; }
    std::size_t Pocet() const { return materialy_.size(); }
    CTorMaterial* Najdi(std::wstring_view nazev) const;
    bool Ulozeno() const { return ulozeno_; }
    void NastavUlozeno(bool ulozeno) { ulozeno_ = ulozeno; }

    // A new material by name; null when the name is taken.
    CTorMaterial* PridejMaterial(std::wstring_view nazev, std::uint32_t umisteni = kUmisteniVse,
                                 std::uint32_t urceni = kUrceniVse);
    // Inserts a material made elsewhere (its owner becomes this list); null when the name is taken.
    CTorMaterial* VlozMaterial(std::unique_ptr<CTorMaterial> material);
    // False when no material has the name or it is used.
    bool VymazMaterial(std::wstring_view nazev);
    // False when another material has the new name.
    bool PrejmenujMaterial(std::wstring_view novyNazev, CTorMaterial& material);
    // Removes every material; with ponechatPouzite a used one stays alive (its slots
    // keep pointing to it) but leaves the list. Saved flag set.
    void Vyprazdni(bool ponechatPouzite);
    // Makes this list a deep copy of the other (registrations included); saved flag taken over.
    void PriradZ(const CTorSezMaterialu& jiny);
    // Forgets the registrations of every material and profile without touching the slots
    // (before a working copy is discarded).
    void ZapomenOdkazy();
    // Points every slot registered with a material or profile of this list at it (after a
    // working copy was assigned back); materials left alive by Vyprazdni and no longer held are freed.
    void PresmerujOdkazy();

    // The asking (strict = false) or strict comparison of a project copy with the general material.
    bool Porovnej(CTorMaterial& obecny, CTorMaterial& projektovy, bool striktne, int& odpoved);

    // One list record. Loading merges by name (projekt asks, else strict); storing with
    // projekt writes used materials and profiles only. Raises CTorArchivChyba or CTorException.
    void Serialize(CTorArchiv& ar, bool projekt = false);
    // The list record as bytes, and reading bytes into this list (same failures as Serialize).
    std::vector<std::uint8_t> Bajty(bool jenPouzite = false);
    void NactiBajty(std::span<const std::uint8_t> data, bool projekt = false);

    // Loads the standard file (standardni) or the general file, with the fallbacks and messages.
    bool Nacti(bool standardni);
    // Writes the general file (an empty list is not written).
    bool Uloz();

    enum class Cteni { Ok, NelzeOtevrit, Chyba };
    // Reads a material file into this list (merging by name); a damaged file is reported and
    // what was read stays. A file that cannot be opened is not reported.
    Cteni NactiSoubor(const std::filesystem::path& soubor, bool projekt = false);
    // Writes the list to a file through a temporary file renamed over it, so a failed write
    // leaves the previous file whole. Reports failures; does not touch the saved flag.
    bool UlozSoubor(const std::filesystem::path& soubor);

private:
    friend class CTorMaterial;
    void ZmenaSeznamu() { ulozeno_ = false; }
    void NactiMaterial(std::unique_ptr<CTorMaterial> nacteny, int index, bool projekt, bool& zmeneno);
    std::filesystem::path CestaObecna(bool zalozit) const;

    CTorProstredi* prostredi_;
    MapaMaterialu materialy_;
    bool ulozeno_ = true;
    // Used materials that left the list (Vyprazdni) and live on for their slots.
    std::vector<std::unique_ptr<CTorMaterial>> odlozene_;
};
