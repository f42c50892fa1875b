// The material dialogs driven by action lines: the selection dialog's filters and
// Czech order, the editing dialog's session on a working copy and what it leaves
// in the general material file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/_Materialy/CTorMaterial.h"
#include "_Spolecny/_Materialy/CTorSezMaterialu.h"
#include "_Spolecny/_Materialy/CTorSezMaterialuDwg.h"
#include "_Spolecny/_Materialy/CTrDlgMaterialy.h"
#include "_Spolecny/_Materialy/CTrDlgVyberMaterialu.h"
#include "cad/ui/boxes.h"
#include "module_fixture.h"

namespace {

constexpr std::string_view kVyjimka = "Program vyvolal výjimku";

// A host with the module and a material list of the test's own (the dialogs'
// working copies are made from it; OK writes the general file).
struct Materials : toru_test::ModuleHost {
    CTorSezMaterialu seznam{&ProstrediModulu()};

    // A material in D x t mode, PN 16, no SDR, roughness 0.01, with profiles of the DN indices given.
    CTorMaterial& add(const std::wstring& nazev, std::uint32_t umisteni = kUmisteniVse,
                      std::uint32_t urceni = kUrceniVse, std::vector<int> profily = {}) {
        CTorMaterial* material = seznam.PridejMaterial(nazev, umisteni, urceni);
        EXPECT_NE(material, nullptr);
        CTorMaterialAttr atributy = material->Atributy();
        atributy.pn = 3;
        atributy.sdr = 0;
        atributy.drsnost = 0.01;
        material->NastavAtributy(atributy);
        for (const int dn : profily) material->PridejProfil(dn);
        return *material;
    }
    std::filesystem::path generalFile() { return ProstrediModulu().AdresarMaterialu(false, true) / "Potrubi_2026.trp"; }
    // The general file as the model reads it.
    std::unique_ptr<CTorSezMaterialu> readBack() {
        auto list = std::make_unique<CTorSezMaterialu>(&ProstrediModulu());
        EXPECT_EQ(list->NactiSoubor(generalFile()), CTorSezMaterialu::Cteni::Ok);
        return list;
    }
    // Writes the list as the general file (saved flag set), so that a dialog starts from it.
    void save() { ASSERT_TRUE(seznam.Uloz()); }

    int edit(std::initializer_list<std::string_view> lines, CTorMaterial** aktualni = nullptr) {
        feed(lines);
        CTorMaterial* current = aktualni ? *aktualni : nullptr;
        const int result = EditujMaterialy(seznam, CTorFiltrMaterialu{}, current);
        if (aktualni) *aktualni = current;
        return result;
    }
};

std::set<std::wstring> Names(const CTorSezMaterialu& list) {
    std::set<std::wstring> names;
    for (const auto& [name, material] : list.Materialy()) names.insert(name);
    return names;
}

std::vector<int> DnIndices(const CTorMaterial& material) {
    std::vector<int> out;
    for (const auto& [dn, profile] : material.Profily()) out.push_back(dn);
    return out;
}

// The first cell of every row of list ID at each `show`, in display order.
std::vector<std::vector<std::string>> ShownRows(const std::string& transcript, int id) {
    std::vector<std::vector<std::string>> shows;
    const std::string head = "\n  " + std::to_string(id) + " ";
    for (size_t at = transcript.find(head); at != std::string::npos; at = transcript.find(head, at + 1)) {
        std::vector<std::string> rows;
        for (size_t line = transcript.find('\n', at + 1);
             line != std::string::npos && transcript.compare(line, 7, "\n      ") == 0;
             line = transcript.find('\n', line + 1)) {
            if (transcript.compare(line + 7, 8, "columns:") == 0) continue;
            const size_t open = transcript.find('"', line);
            const size_t close = transcript.find('"', open + 1);
            rows.push_back(transcript.substr(open + 1, close - open - 1));
        }
        shows.push_back(rows);
    }
    return shows;
}

// --- the selection dialog ----------------------------------------------------

TEST(MaterialSelection, FiltersShowMaterialsSharingALocationAndAPurposeBit) {
    Materials m;
    m.add(L"PE 100 SDR11", kUmisteniSite, kUrceniVoda | kUrceniPlyn);
    m.add(L"PPR PN16", kUmisteniZTI, kUrceniVoda | kUrceniTeplo);
    m.add(L"KG PVC", kUmisteniVse, kUrceniKanalizace);
    m.add(L"Měď", kUmisteniZTI, kUrceniVoda | kUrceniPlyn | kUrceniTeplo);
    m.add(L"PE tlak", kUmisteniSite, kUrceniTlakKanalizace);
    struct Case {
        const char* location;  // radio 11030..11032
        const char* purpose;   // radio 11020..11025
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"11030", "11023", {"Měď"}},                                         // ZTI, gas
        {"11031", "11023", {"PE 100 SDR11"}},                                // networks, gas
        {"11032", "11020", {"KG PVC"}},                                      // all, sewage
        {"11030", "11021", {}},                                              // ZTI, pressure sewage
        {"11031", "11025", {"KG PVC", "PE 100 SDR11", "PE tlak"}},           // networks, all
        {"11032", "11022", {"Měď", "PE 100 SDR11", "PPR PN16"}},             // all, water
    };
    for (const Case& c : cases) {
        const size_t from = m.transcript().size();
        m.feed({std::string("check ") + c.location, std::string("check ") + c.purpose, "show", "cancel"});
        EXPECT_EQ(VyberMaterial(m.seznam, {}, nullptr).vysledek, cad::ui::kIdCancel);
        const auto shows = ShownRows(m.transcript().substr(from), CTrDlgMatVyber::kIdSeznamMaterialu);
        ASSERT_EQ(shows.size(), 1u);
        EXPECT_EQ(shows[0], c.shown) << c.location << " " << c.purpose;
    }
}

TEST(MaterialSelection, RowsFollowCzechOrderIgnoringLetterCase) {
    Materials m;
    // Ordinal order would put "čep" last, "chata" before "hrad" and "Abd" between "ABC" and "abc".
    for (const wchar_t* name : {L"čep", L"Cihla", L"chata", L"hrad", L"izolace", L"ABC", L"abc", L"Abd", L"řez", L"rez",
                                L"šroub", L"sklo", L"tvar"}) {
        m.add(name);
    }
    m.feed({"show", "cancel"});
    const size_t from = m.transcript().size();
    VyberMaterial(m.seznam, {}, nullptr);
    const auto shows = ShownRows(m.transcript().substr(from), CTrDlgMatVyber::kIdSeznamMaterialu);
    ASSERT_EQ(shows.size(), 1u);
    const std::vector<std::string> czech = {"ABC",  "abc",  "Abd", "Cihla", "čep", "hrad", "chata",
                                            "izolace", "rez", "řez", "sklo", "šroub", "tvar"};
    EXPECT_EQ(shows[0], czech);
}

TEST(MaterialSelection, OpeningChecksTheLowestPurposeAndShowsTheCurrentMaterial) {
    Materials m;
    m.add(L"Alfa", kUmisteniZTI, kUrceniTlakKanalizace | kUrceniVoda, {11});
    CTorMaterial& beta = m.add(L"Beta", kUmisteniZTI, kUrceniVoda, {8, 11});
    m.feed({"show", "click 11050", "cancel"});
    const size_t from = m.transcript().size();
    VyberMaterial(m.seznam, {kUmisteniZTI, kUrceniTlakKanalizace | kUrceniVoda}, &beta);
    const std::string shown = m.transcript().substr(from);
    EXPECT_NE(shown.find("11021 radio \"Tlak. kan.\" = checked"), std::string::npos) << shown;
    EXPECT_NE(shown.find("11030 radio \"ZTI\" = checked"), std::string::npos);
    EXPECT_NE(shown.find("1 * \"Beta\""), std::string::npos);  // preselected row
    EXPECT_NE(shown.find("11075 edit \"Drsnost [mm]:\" = \"0.01000\""), std::string::npos);
    EXPECT_NE(shown.find("11073 combo \"Tl. třída:\" = \"PN 16\""), std::string::npos);
    EXPECT_NE(shown.find("11100 static \"Vyber materiál potrubí\" = bold, red"), std::string::npos);
    // Beta's two profiles, the profile list disabled in material mode.
    EXPECT_NE(shown.find("4100 tree-list \"Profily\" = 2 rows"), std::string::npos);
    EXPECT_NE(shown.find("\"DN 50\""), std::string::npos);
    EXPECT_NE(shown.find("/Materialy/Materiály - help.chm, topic 4"), std::string::npos);
}

TEST(MaterialSelection, OkNeedsARowAndADoubleClickChooses) {
    Materials m;
    m.add(L"Alfa", kUmisteniSite, kUrceniVoda);
    CTorMaterial& beta = m.add(L"Beta", kUmisteniSite, kUrceniPlyn);
    // ZTI shows nothing: OK is refused; then all locations and a double click on Beta.
    m.feed({"check 11030", "ok", "check 11032", "dblclick 11063 Beta"});
    const size_t from = m.transcript().size();
    const CTorVysledekVyberu result = VyberMaterial(m.seznam, {}, nullptr);
    EXPECT_NE(m.transcript().find("Není vybrána žádný materiál", from), std::string::npos);
    EXPECT_EQ(result.vysledek, cad::ui::kIdOk);
    EXPECT_EQ(result.material, &beta);

    // "Vyber" takes the highlighted row; in profile mode a profile is needed too.
    m.feed({"select 11063 Alfa", "ok"});
    EXPECT_EQ(VyberMaterial(m.seznam, {}, &beta).material, m.seznam.Najdi(L"Alfa"));
    m.feed({"dblclick 11063 Alfa", "ok", "cancel"});
    const size_t before = m.transcript().size();
    EXPECT_EQ(VyberMaterial(m.seznam, {}, nullptr, true).vysledek, cad::ui::kIdCancel);
    EXPECT_NE(m.transcript().find("Je třeba vybrat profil z vedlejšího seznamu", before), std::string::npos);
    EXPECT_NE(m.transcript().find("Není vybrána žádný profil", before), std::string::npos);
}

TEST(MaterialSelection, EditingFromTheSelectionRefillsWithEverything) {
    Materials m;
    m.add(L"Alfa", kUmisteniZTI, kUrceniVoda);
    m.add(L"Beta", kUmisteniSite, kUrceniPlyn);
    m.save();
    // The editing dialog adds Gama; back in the selection the filter shows all materials.
    m.feed({"check 11030", "click 11047", "click 11066", "set 11084 Gama", "click 11082", "ok", "show", "ok"});
    const size_t from = m.transcript().size();
    const CTorVysledekVyberu result = VyberMaterial(m.seznam, {kUmisteniZTI, kUrceniVoda}, nullptr);
    const auto shows = ShownRows(m.transcript().substr(from), CTrDlgMatVyber::kIdSeznamMaterialu);
    ASSERT_FALSE(shows.empty());
    EXPECT_EQ(shows.back(), (std::vector<std::string>{"Alfa", "Beta", "Gama"}));
    ASSERT_NE(result.material, nullptr);
    EXPECT_EQ(result.material->Nazev(), L"Gama");
    EXPECT_EQ(result.material, m.seznam.Najdi(L"Gama"));
    EXPECT_EQ(Names(*m.readBack()), (std::set<std::wstring>{L"Alfa", L"Beta", L"Gama"}));
}

// --- the editing dialog --------------------------------------------------------

TEST(MaterialEditing, AddCopyEditAndDeleteReachTheGeneralFileOnOk) {
    Materials m;
    m.add(L"Základ", kUmisteniVse, kUrceniVse, {3, 4, 5});
    m.add(L"Starý");
    m.add(L"Smazat");
    m.save();
    const int result = m.edit({
        "click 11066", "set 11084 Nový", "set 11070 Firma", "select 11073 PN 10", "select 11074 SDr 11",
        "set 11075 0,05", "uncheck 11079", "click 11082",
        "click 11085", "select 11057 DN 50", "select 11045 DN 100", "ok",
        "select 11063 Základ", "click 11065", "set 11084 Kopie", "click 11082",
        "select 11063 Starý", "click 11067", "set 11084 Přejmenovaný", "set 11051 Nový popis", "click 11082",
        "select 11063 Smazat", "click 11064",
        "ok",
    });
    EXPECT_EQ(result, cad::ui::kIdOk);
    EXPECT_EQ(m.transcript().find(kVyjimka), std::string::npos) << m.transcript();
    const auto file = m.readBack();
    const std::set<std::wstring> expected = {L"Kopie", L"Nový", L"Přejmenovaný", L"Základ"};
    EXPECT_EQ(Names(*file), expected);
    EXPECT_EQ(Names(m.seznam), expected);  // the list was given the working copy

    const CTorMaterial& added = *file->Najdi(L"Nový");
    EXPECT_EQ(added.Vyrobce(), L"Firma");
    EXPECT_EQ(added.NazevVykres(), L"Nový");
    EXPECT_EQ(added.PN(), 2);
    EXPECT_EQ(added.SDR(), 4);
    EXPECT_FLOAT_EQ(added.Drsnost(), 0.05f);
    EXPECT_EQ(added.Urceni(), kUrceniVse & ~kUrceniTeplo);
    EXPECT_EQ(added.Popisovani(), kPopisDxT);  // the mode of the material selected when adding
    EXPECT_EQ(DnIndices(added), (std::vector<int>{8, 9, 10, 11}));
    const CTorProfil& dn50 = *added.Profil(8);
    EXPECT_NEAR(dn50.Vnejsi(), 63.0, 1e-4);  // SDR 11: wall = OD / 11
    EXPECT_NEAR(dn50.Stena(), 63.0 / 11.0, 1e-4);
    EXPECT_EQ(DnIndices(*file->Najdi(L"Kopie")), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(file->Najdi(L"Přejmenovaný")->Popis(), L"Nový popis");
}

TEST(MaterialEditing, RefusalsLeaveTheListAsItWas) {
    Materials m;
    CTorMaterial& used = m.add(L"Používaný", kUmisteniVse, kUrceniVse, {11});
    m.add(L"Jiný");
    CTorRef<CTorMaterial> slot(&used);  // the current material holds it
    m.save();
    const size_t from = m.transcript().size();
    CTorMaterial* current = &used;
    const int result = m.edit(
        {
            "click 11066", "set 11084 Jiný", "click 11082",              // a taken name
            "set 11084", "click 11082",                                   // an empty name
            "set 11075 5", "set 11084 Další", "click 11082",              // roughness out of range
            "key 11084 ESC",                                              // Escape drops the fields
            "select 11063 Jiný", "click 11067", "set 11084 Používaný", "click 11082", "click 11083",
            "click 11066", "uncheck 11087", "uncheck 11088", "click 11083",  // the last location stays
            "select 11063 Používaný", "click 11064",                      // used: kept without a word
            "select 4100 0", "click 11069",                               // profiles are not used here
            "ok",
        },
        &current);
    const std::string shown = m.transcript().substr(from);
    EXPECT_EQ(result, cad::ui::kIdOk);
    EXPECT_NE(shown.find("Tento název již existuje u jiného materiálu, možná jen není zobrazen\n(přepněte filtry)"),
              std::string::npos);
    EXPECT_NE(shown.find("Název nesmí být prázdný"), std::string::npos);
    EXPECT_NE(shown.find("[balloon at 11075] Zadání mimo rozsah: Hydraulická drsnost potrubí [mm]\nod 0.01 do 3.0"),
              std::string::npos);
    size_t taken = 0;
    for (size_t at = shown.find("Tento název již existuje"); at != std::string::npos;
         at = shown.find("Tento název již existuje", at + 1)) {
        ++taken;
    }
    EXPECT_EQ(taken, 2u);  // adding under a taken name, renaming to one
    EXPECT_NE(shown.find("[balloon at 11084] Označte alesoň jednu možnost: Pro něco ten materiál určen být musí"),
              std::string::npos);
    EXPECT_EQ(shown.find(kVyjimka), std::string::npos) << shown;
    const auto file = m.readBack();
    EXPECT_EQ(Names(*file), (std::set<std::wstring>{L"Jiný", L"Používaný"}));
    EXPECT_TRUE(DnIndices(*file->Najdi(L"Používaný")).empty());
    // The slot follows the list's new copy of its material.
    EXPECT_EQ(slot.get(), m.seznam.Najdi(L"Používaný"));
    EXPECT_EQ(current, m.seznam.Najdi(L"Používaný"));
}

TEST(MaterialEditing, CellEditsFollowTheDiameterRules) {
    struct Case {
        const char* column;
        const char* text;
        const char* refusal;  // null: accepted
        double od, wall, inner;
        int dn;
    };
    // DN 100 in D x t mode starts with OD 110, wall 3, inner 104; DN 80 exists too.
    const Case cases[] = {
        {"1", "110", nullptr, 110, 3, 104, 11},  // inner 104 lies between 0.9 x 80 and 1.1 x 125
        {"1", "200", nullptr, 200, 37.5, 125, 11},  // inner would reach 1.1 x 125: the wall takes up the rest
        {"2", "4", nullptr, 110, 4, 102, 11},
        {"2", "60", "OD - 2x stěna je menší než 0, trubka nemá díru", 110, 3, 104, 11},
        {"2", "20", nullptr, 120, 20, 80, 11},  // inner 70 below DN 80: the outer diameter follows
        {"3", "100", nullptr, 110, 5, 100, 11},
        {"3", "50", "Zadaný průměr neodpovídá zadanému DN, nejprve změňte DN", 110, 3, 104, 11},
        {"4", "DN 80", "DN již existuje, zadejte jiné DN", 110, 3, 104, 11},
        {"4", "DN 125", nullptr, 110, 3, 104, 12},
    };
    Materials m;
    for (const Case& c : cases) {
        m.seznam.Vyprazdni(false);
        m.add(L"Trubka", kUmisteniVse, kUrceniVse, {10, 11});
        m.save();
        const size_t from = m.transcript().size();
        // Row 1 is DN 100.
        m.edit({std::string("cell 4100 1 ") + c.column + " " + c.text, "ok"});
        const std::string shown = m.transcript().substr(from);
        SCOPED_TRACE(std::string(c.column) + " " + c.text);
        if (c.refusal) {
            EXPECT_NE(shown.find(std::string("Cell edit refused: ") + c.refusal), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown.find("Cell edit refused"), std::string::npos) << shown;
        }
        const auto file = m.readBack();
        const CTorProfil* profile = file->Najdi(L"Trubka")->Profil(c.dn);
        ASSERT_NE(profile, nullptr);
        EXPECT_NEAR(profile->Vnejsi(), c.od, 1e-4);
        EXPECT_NEAR(profile->Stena(), c.wall, 1e-4);
        EXPECT_NEAR(profile->Vnitrni(), c.inner, 1e-4);
    }
}

TEST(MaterialEditing, RectangularProfilesKeepTheirWidthAndOnlyTheyEditIt) {
    Materials m;
    CTorMaterial& tunnel = m.add(L"Kolektor", kUmisteniSite, kUrceniVse, {14});
    CTorMaterialAttr attributes = tunnel.Atributy();
    attributes.druhProfilu = kObdelnik;
    tunnel.NastavAtributy(attributes);
    m.add(L"Kruh", kUmisteniVse, kUrceniVse, {11});
    m.save();
    m.edit({"select 11063 Kruh", "cell 4100 0 5 250", "select 11063 Kolektor", "show", "cell 4100 0 5 1500,7",
            "cell 4100 0 4 DN 300", "ok"});
    EXPECT_NE(m.transcript().find("Column 5 of 4100 cannot be edited."), std::string::npos);
    EXPECT_NE(m.transcript().find("\"Výška\""), std::string::npos);  // the height column of a non-circular kind
    const auto file = m.readBack();
    const CTorProfil* profile = file->Najdi(L"Kolektor")->Profil(17);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->Sirka(), 1500);
    EXPECT_EQ(file->Najdi(L"Kruh")->Profil(11)->Sirka(), 0);
}

TEST(MaterialEditing, ProfileButtonsAddDeleteGenerateAndRefuse) {
    Materials m;
    std::vector<int> all;
    for (int dn = 0; dn < kPocetDN; ++dn) all.push_back(dn);
    m.add(L"Plná", kUmisteniVse, kUrceniVse, all);
    m.add(L"Řada", kUmisteniVse, kUrceniVse, {3, 5});
    m.save();
    m.edit({
        "select 11063 Plná", "select 4100 0", "click 11068",          // all 28 DN exist
        "select 4100 27", "click 11069", "select 4100 3", "click 11068",  // DN 1200 gone; added again from DN 15
        "select 11063 Řada", "select 4100 0", "click 11068",           // DN 15 selected: DN 20 is the first free one
        "set 11072 801-123", "set 11081 722-456",                       // codes of the profile shown (DN 20)
        "select 4100 2", "click 11069",                                 // DN 25 deleted
        "ok",
    });
    EXPECT_NE(m.transcript().find("Nelze přidat již další DN !!"), std::string::npos);
    const auto file = m.readBack();
    EXPECT_EQ(file->Najdi(L"Plná")->PocetProfilu(), 28u);
    EXPECT_EQ(DnIndices(*file->Najdi(L"Řada")), (std::vector<int>{3, 4}));
    const CTorProfil& dn20 = *file->Najdi(L"Řada")->Profil(4);
    EXPECT_EQ(dn20.UrsMaterial(), L"801-123");
    EXPECT_EQ(dn20.UrsMontaz(), L"722-456");

    // Generating replaces the series; "Vymazat vše" asks first; a range upside down is refused.
    m.save();
    m.edit({"select 11063 Řada", "click 11085", "select 11057 DN 100", "select 11045 DN 50", "ok",
            "select 11057 DN 50", "select 11045 DN 100", "ok", "select 11063 Plná", "click 11071", "Ano", "ok"});
    EXPECT_NE(m.transcript().find("DN 'od' musí být menší nebo rovno DN 'do'"), std::string::npos);
    const auto generated = m.readBack();
    EXPECT_EQ(DnIndices(*generated->Najdi(L"Řada")), (std::vector<int>{8, 9, 10, 11}));
    EXPECT_EQ(generated->Najdi(L"Plná")->PocetProfilu(), 0u);
}

TEST(MaterialEditing, UserLabelFormatComesFromItsOwnDialog) {
    Materials m;
    m.add(L"PE", kUmisteniVse, kUrceniVse, {11});
    m.save();
    m.edit({"select 11063 PE", "click 11067", "check 11012", "set 11061 PE ", "set 11062  mm", "ok", "click 11082",
            "ok"});
    const auto file = m.readBack();
    const CTorMaterial& pe = *file->Najdi(L"PE");
    EXPECT_EQ(pe.Popisovani(), kPopisUzivatel);
    EXPECT_EQ(pe.Profil(11)->Popis(), L"PE 110 mm");
}

TEST(MaterialEditing, LoadingFromAFileMergesOrReplaces) {
    struct Case {
        const char* answer;
        std::set<std::wstring> names;
    };
    const Case cases[] = {
        {"Ne", {L"Doma", L"Používaný", L"Společný", L"Cizí"}},
        {"Ano", {L"Používaný", L"Společný", L"Cizí"}},  // a used material cannot be deleted
    };
    for (const Case& c : cases) {
        Materials m;
        // The other file: a new material and a same-named one with one profile more and another roughness.
        CTorSezMaterialu other(&ProstrediModulu());
        CTorMaterial* shared = other.PridejMaterial(L"Společný");
        shared->PridejProfil(11);
        shared->PridejProfil(12);
        CTorMaterialAttr attributes = shared->Atributy();
        attributes.pn = 1;
        attributes.sdr = 0;
        attributes.drsnost = 2.0;
        shared->NastavAtributy(attributes);
        other.PridejMaterial(L"Cizí");
        const auto otherFile = std::filesystem::path(m.home) / "jiny.trp";
        ASSERT_TRUE(other.UlozSoubor(otherFile));

        m.add(L"Doma");
        m.add(L"Společný", kUmisteniVse, kUrceniVse, {11});
        CTorRef<CTorMaterial> slot(&m.add(L"Používaný"));
        m.save();
        m.edit({"click 11058", otherFile.string(), c.answer, "ok"});
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(slot.get(), m.seznam.Najdi(L"Používaný"));
        EXPECT_NE(slot.get(), nullptr);
        const auto file = m.readBack();
        EXPECT_EQ(Names(*file), c.names);
        const CTorMaterial& merged = *file->Najdi(L"Společný");
        EXPECT_EQ(DnIndices(merged), (std::vector<int>{11, 12}));
        EXPECT_FLOAT_EQ(merged.Drsnost(), std::string(c.answer) == "Ne" ? 0.01f : 2.0f);
    }
}

TEST(MaterialEditing, StandardMaterialsReplaceOrJoinTheList) {
    CTorSezMaterialu standard(&ProstrediModulu());
    struct Case {
        const char* answer;
        bool keepsOwn;
        bool loads;
    };
    const Case cases[] = {{"Vymazat stávající", false, true}, {"Přidat materiály", true, true},
                          {"Zrušit načítání", true, false}};
    for (const Case& c : cases) {
        Materials m;
        if (standard.Pocet() == 0) {
            ASSERT_TRUE(standard.Nacti(true));
        }
        ASSERT_GT(standard.Pocet(), 0u);
        m.add(L"Doma vlastní");
        m.save();
        m.edit({"click 11056", c.answer, "ok"});
        SCOPED_TRACE(c.answer);
        std::set<std::wstring> expected = c.loads ? Names(standard) : std::set<std::wstring>{};
        if (c.keepsOwn) expected.insert(L"Doma vlastní");
        EXPECT_EQ(Names(*m.readBack()), expected);
        EXPECT_EQ(m.transcript().find(kVyjimka), std::string::npos);
    }
}

TEST(MaterialEditing, CancelAsksWhetherToWriteTheFileAndKeepsTheList) {
    struct Case {
        const char* answer;
        bool written;
    };
    for (const Case c : {Case{"Ano", true}, Case{"Ne", false}}) {
        Materials m;
        m.add(L"Stávající");
        m.save();
        const int result = m.edit({"click 11066", "set 11084 Nový", "click 11082", "cancel", c.answer});
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(result, cad::ui::kIdCancel);
        EXPECT_NE(m.transcript().find("Uložit provedené změny do souboru?"), std::string::npos);
        EXPECT_EQ(Names(m.seznam), std::set<std::wstring>{L"Stávající"});
        EXPECT_EQ(m.readBack()->Najdi(L"Nový") != nullptr, c.written);
    }
    // Answering Zrušit keeps the dialog open.
    Materials m;
    m.add(L"Stávající");
    m.save();
    EXPECT_EQ(m.edit({"click 11066", "set 11084 Nový", "click 11082", "cancel", "Zrušit", "ok"}), cad::ui::kIdOk);
    EXPECT_NE(m.readBack()->Najdi(L"Nový"), nullptr);
}

}  // namespace
