// Material lists: list operations, working copies, merging by name with the
// strict and the asking comparison, loading and saving the general file, and
// the general list of the module answering through the host's boxes.
#include <gtest/gtest.h>

#include <fstream>

#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorRegistry.h"
#include "_Spolecny/_Materialy/CTorSezMaterialuDwg.h"
#include "materials_support.h"
#include "module_fixture.h"

using namespace materials_test;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A material with the profiles DN 15 to DN 25 (D x t, walls 3) and roughness 0.01.
CTorMaterial& addMaterial(CTorSezMaterialu& list, const std::wstring& name) {
    CTorMaterial& m = *list.PridejMaterial(name);
    CTorMaterialAttr a = m.Atributy();
    a.pn = 3;
    a.sdr = 0;
    a.drsnost = 0.01;
    m.NastavAtributy(a);
    m.GenerujRaduProfilu(3, 5);
    return m;
}

// A recorder whose folders live in this process's temp folder.
struct Folders : Recorder {
    fs::path root = tempFolder("list");
    Folders() {
        fs::remove_all(root);
        installFolder = root / "install" / "Materialy";
        dataFolder = root / "data" / "Materialy";
    }
    ~Folders() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path general() const { return dataFolder / "Potrubi_2026.trp"; }
    fs::path older() const { return dataFolder / "Potrubi.trp"; }
    fs::path standard() const { return installFolder / "Potrubi_std_2026.trp"; }
};

std::vector<std::uint8_t> fileOf(std::initializer_list<std::wstring> names) {
    CTorSezMaterialu list;
    for (const std::wstring& name : names) addMaterial(list, name);
    return list.Bajty();
}

}  // namespace

// ---------------------------------------------------------------- list operations

TEST(MaterialsList, AddDeleteRename) {
    CTorSezMaterialu list;
    CTorMaterial* a = list.PridejMaterial(L"A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Urceni(), 31u);
    EXPECT_EQ(a->Umisteni(), 3u);
    EXPECT_FALSE(list.Ulozeno());
    list.NastavUlozeno(true);
    EXPECT_EQ(list.PridejMaterial(L"A"), nullptr);
    EXPECT_TRUE(list.Ulozeno());

    list.PridejMaterial(L"B");
    EXPECT_TRUE(list.PrejmenujMaterial(L"A", *a));  // its own name
    EXPECT_FALSE(list.PrejmenujMaterial(L"B", *a));
    EXPECT_TRUE(list.PrejmenujMaterial(L"C", *a));
    EXPECT_EQ(a->Nazev(), L"C");
    EXPECT_EQ(list.Najdi(L"C"), a);
    EXPECT_EQ(list.Najdi(L"A"), nullptr);
    EXPECT_EQ(std::prev(list.Materialy().end())->first, L"C");

    CTorRef<CTorMaterial> current(a);
    EXPECT_FALSE(list.VymazMaterial(L"C"));
    EXPECT_EQ(list.Pocet(), 2u);
    EXPECT_FALSE(list.VymazMaterial(L"X"));
    EXPECT_TRUE(list.VymazMaterial(L"B"));
    EXPECT_EQ(list.Pocet(), 1u);
}

TEST(MaterialsList, EmptyingKeepsUsedMaterialsAliveOutsideTheList) {
    CTorSezMaterialu list;
    addMaterial(list, L"A");
    CTorRef<CTorMaterial> current(&addMaterial(list, L"B"));
    CTorRef<CTorProfil> profile(list.Najdi(L"A")->Profil(3));

    list.Vyprazdni(true);
    EXPECT_EQ(list.Pocet(), 0u);
    EXPECT_TRUE(list.Ulozeno());
    ASSERT_NE(current.get(), nullptr);
    EXPECT_EQ(current->Nazev(), L"B");
    EXPECT_EQ(current->PocetProfilu(), 3u);
    EXPECT_EQ(profile.get(), nullptr);  // only used materials stay, not materials with used profiles

    CTorSezMaterialu other;
    CTorRef<CTorMaterial> held(&addMaterial(other, L"C"));
    other.Vyprazdni(false);
    EXPECT_EQ(held.get(), nullptr);
}

TEST(MaterialsList, WorkingCopyDiscardedAndAssignedBack) {
    CTorSezMaterialu general;
    addMaterial(general, L"A");
    addMaterial(general, L"B");
    general.NastavUlozeno(true);
    CTorMaterial* const original = general.Najdi(L"A");
    CTorRef<CTorMaterial> current(original);
    CTorRef<CTorProfil> profile(original->Profil(4));

    // Cancel: the copy is edited, forgets its registrations and goes.
    {
        CTorSezMaterialu copy;
        copy.PriradZ(general);
        EXPECT_TRUE(copy.Ulozeno());
        EXPECT_TRUE(copy.Najdi(L"A")->JePouzity());
        EXPECT_FALSE(copy.VymazMaterial(L"A"));  // the copy knows what is used
        copy.Najdi(L"A")->Profil(4)->NastavStenu(9.0f);
        copy.ZapomenOdkazy();
    }
    EXPECT_EQ(current.get(), original);
    EXPECT_EQ(profile.get(), original->Profil(4));
    EXPECT_EQ(original->Profil(4)->Stena(), 3.0f);

    // OK: the copy is assigned back and the slots follow to the new materials.
    {
        CTorSezMaterialu copy;
        copy.PriradZ(general);
        copy.Najdi(L"A")->Profil(4)->NastavStenu(9.0f);
        copy.VymazMaterial(L"B");
        general.PriradZ(copy);
        copy.ZapomenOdkazy();
        general.PresmerujOdkazy();
    }
    EXPECT_FALSE(general.Ulozeno());
    EXPECT_EQ(general.Pocet(), 1u);
    ASSERT_NE(general.Najdi(L"A"), nullptr);
    EXPECT_EQ(current.get(), general.Najdi(L"A"));
    EXPECT_EQ(profile.get(), general.Najdi(L"A")->Profil(4));
    EXPECT_EQ(profile->Stena(), 9.0f);
    EXPECT_EQ(general.Najdi(L"A")->Odkazy().size(), 1u);

    general.PriradZ(general);  // itself: nothing
    EXPECT_EQ(general.Pocet(), 1u);
    current = nullptr;
    profile = nullptr;
    EXPECT_TRUE(general.VymazMaterial(L"A"));
}

TEST(MaterialsList, DiscardedCopyEmptiedWhileInUseLeavesTheSlotsAlone) {
    CTorSezMaterialu general;
    addMaterial(general, L"A");
    CTorMaterial* const original = general.Najdi(L"A");
    CTorRef<CTorMaterial> current(original);
    {
        CTorSezMaterialu copy;
        copy.PriradZ(general);
        copy.Vyprazdni(true);  // the used copy of "A" is set aside, still registered
        copy.ZapomenOdkazy();
    }
    EXPECT_EQ(current.get(), original);
}

// ---------------------------------------------------------------- merging by name

TEST(MaterialsList, ReadingIntoAnEmptyListIsAPlainRead) {
    CTorSezMaterialu list;
    list.NactiBajty(fileOf({L"C", L"A", L"B"}));
    int expected = 0;
    for (const auto& [name, m] : list.Materialy()) EXPECT_EQ(m->IndexVSouboru(), expected++) << name.size();
    EXPECT_TRUE(list.Ulozeno());
}

TEST(MaterialsList, ImportAddsOnlyTheMissingProfilesOfAKnownMaterial) {
    CTorSezMaterialu imported;
    CTorMaterial& extra = addMaterial(imported, L"A");
    extra.PridejProfil(6);
    extra.Profil(3)->NastavStenu(1.0f);
    CTorMaterialAttr a = extra.Atributy();
    a.drsnost = 1.5;
    extra.NastavAtributy(a);
    addMaterial(imported, L"New");

    Recorder env;
    CTorSezMaterialu list(&env);
    CTorMaterial& existing = addMaterial(list, L"A");
    addMaterial(list, L"Z");
    list.NactiBajty(imported.Bajty());

    EXPECT_TRUE(env.questions.empty());
    EXPECT_EQ(list.Pocet(), 3u);
    EXPECT_EQ(list.Najdi(L"A"), &existing);
    EXPECT_EQ(existing.PocetProfilu(), 4u);
    EXPECT_NE(existing.Profil(6), nullptr);
    EXPECT_EQ(existing.Profil(3)->Stena(), 3.0f);
    EXPECT_EQ(existing.Drsnost(), 0.01f);
    EXPECT_EQ(existing.IndexVSouboru(), 0);
    EXPECT_EQ(list.Najdi(L"New")->IndexVSouboru(), 1);
    EXPECT_EQ(list.Najdi(L"Z")->IndexVSouboru(), -2);
}

TEST(MaterialsList, AskingComparisonFillsEmptyTextsBothWays) {
    CTorSezMaterialu list;
    CTorMaterial& general = addMaterial(list, L"A");
    CTorMaterial project(nullptr, general);
    general.NastavPopis(L"obecný");
    project.NastavVyrobce(L"projekt");
    int answer = 4;
    EXPECT_FALSE(list.Porovnej(general, project, true, answer));  // strict: texts differ
    EXPECT_TRUE(list.Porovnej(general, project, false, answer));
    EXPECT_EQ(project.Popis(), L"obecný");
    EXPECT_EQ(general.Vyrobce(), L"projekt");
    EXPECT_EQ(answer, 4);
}

TEST(MaterialsList, ProjectCopyMergedByTheAnswer) {
    // The project copy has a different DN 15, a missing DN 32, and another roughness.
    CTorSezMaterialu project;
    CTorMaterial& p = addMaterial(project, L"A");
    p.Profil(3)->NastavStenu(2.0f);
    p.Profil(3)->AktualizujPopis();
    p.PridejProfil(6);
    p.PridejProfil(1);
    p.Profil(1)->NastavUrsMaterial(L"9");
    CTorMaterialAttr a = p.Atributy();
    a.drsnost = 0.5;
    p.NastavAtributy(a);
    const std::vector<std::uint8_t> file = project.Bajty();

    struct Case {
        int answer;
        float wall, roughness;
    };
    const Case cases[] = {{2, 2.0f, 0.5f}, {66, 2.0f, 0.5f}, {4, 3.0f, 0.01f}, {68, 3.0f, 0.01f}};
    for (const Case& c : cases) {
        Folders env;
        env.answers = {c.answer};
        CTorSezMaterialu list(&env);
        addMaterial(list, L"A");
        list.NactiBajty(file, true);
        ASSERT_EQ(env.questions.size(), 1u);
        const Recorder::Question& q = env.questions[0];
        EXPECT_EQ(q.instruction, L"Přepsat materiál <A> v obecnémseznamu materiálem z projektu?");
        EXPECT_EQ(q.buttons, 2 | 4 | 16 | 32);
        EXPECT_FALSE(q.offersCheckBox);
        // Ascending DN of the project material.
        EXPECT_EQ(q.expanded, L"\n\nRozdílné profily:"
                              L"\n - Chybějící profil: 16x3.0"
                              L"\n - Odlišný profil (obecný: 20x3.0 - projekt: 18x2.0)"
                              L"\n - Chybějící profil: 40x3.0");
        const CTorMaterial& m = *list.Najdi(L"A");
        EXPECT_EQ(m.PocetProfilu(), 5u) << c.answer;  // missing profiles are always added
        EXPECT_EQ(m.Profil(3)->Stena(), c.wall) << c.answer;
        EXPECT_EQ(m.Drsnost(), c.roughness) << c.answer;
        // Changed while reading a project copy: the general file is written.
        EXPECT_TRUE(fs::exists(env.general())) << c.answer;
        EXPECT_TRUE(list.Ulozeno());
    }
}

TEST(MaterialsList, OnlyMissingProfilesAreTakenOverWithoutAQuestion) {
    CTorSezMaterialu project;
    CTorMaterial& p = addMaterial(project, L"A");
    p.PridejProfil(7);
    CTorMaterialAttr a = p.Atributy();
    a.drsnost = 0.2;
    p.NastavAtributy(a);

    Folders env;
    CTorSezMaterialu list(&env);
    addMaterial(list, L"A");
    list.NactiBajty(project.Bajty(), true);
    EXPECT_TRUE(env.questions.empty());
    EXPECT_NE(list.Najdi(L"A")->Profil(7), nullptr);
    EXPECT_EQ(list.Najdi(L"A")->Drsnost(), 0.2f);  // the answer 2 takes the project's values
}

TEST(MaterialsList, ARememberedAnswerIsUsedForTheRestOfTheLoadOnly) {
    CTorSezMaterialu project;
    for (const std::wstring name : {L"A", L"B"}) addMaterial(project, name).Profil(4)->NastavStenu(1.0f);
    const std::vector<std::uint8_t> file = project.Bajty();

    Folders env;
    env.answers = {2 + 128};
    CTorSezMaterialu list(&env);
    addMaterial(list, L"A");
    addMaterial(list, L"B");
    list.NactiBajty(file, true);
    EXPECT_EQ(env.questions.size(), 1u);
    EXPECT_EQ(list.Najdi(L"B")->Profil(4)->Stena(), 1.0f);
    EXPECT_TRUE(env.memory.empty());  // forgotten when the list record ends

    list.Najdi(L"A")->Profil(4)->NastavStenu(3.0f);
    list.NactiBajty(file, true);
    EXPECT_EQ(env.questions.size(), 2u);
}

TEST(MaterialsList, ProjectFlagWithNothingChangedWritesNothing) {
    Folders env;
    CTorSezMaterialu list(&env);
    addMaterial(list, L"A");
    list.NactiBajty(fileOf({L"A"}), true);
    EXPECT_TRUE(env.questions.empty());
    EXPECT_FALSE(fs::exists(env.general()));
}

// ---------------------------------------------------------------- general and standard files

TEST(MaterialsList, LoadingTheGeneralFileAndItsOlderName) {
    for (const bool older : {false, true}) {
        Folders env;
        writeFile(older ? env.older() : env.general(), fileOf({L"A", L"B"}));
        CTorSezMaterialu list(&env);
        ASSERT_TRUE(list.Nacti(false)) << older;
        EXPECT_EQ(list.Pocet(), 2u);
        EXPECT_TRUE(list.Ulozeno());
        for (const auto& [name, m] : list.Materialy()) EXPECT_EQ(m->IndexVSouboru(), -2);
        EXPECT_TRUE(env.fileErrors.empty());
    }
}

TEST(MaterialsList, MissingGeneralFileIsMadeFromTheStandardFile) {
    Folders env;
    const std::vector<std::uint8_t> standard = fileOf({L"PPR3, PN 16", L"PVC-KG"});
    writeFile(env.standard(), standard);
    CTorSezMaterialu list(&env);
    ASSERT_TRUE(list.Nacti(false));
    EXPECT_EQ(list.Pocet(), 2u);
    ASSERT_EQ(env.fileErrors.size(), 1u);
    EXPECT_EQ(env.fileErrors[0],
              L"Nelze otevřít soubor:\n" + Utf8NaWide(env.general().string()) + L" | Bude načten standardní soubor");
    EXPECT_EQ(readFile(env.general()), standard);
    EXPECT_TRUE(list.Ulozeno());

    // The standard file alone is offered for saving.
    CTorSezMaterialu fresh(&env);
    ASSERT_TRUE(fresh.Nacti(true));
    EXPECT_FALSE(fresh.Ulozeno());
}

TEST(MaterialsList, MissingStandardFileAsksForReinstallation) {
    Folders env;
    CTorSezMaterialu list(&env);
    EXPECT_FALSE(list.Nacti(false));
    ASSERT_EQ(env.fileErrors.size(), 2u);
    EXPECT_EQ(env.fileErrors[1], L"Nelze otevřít soubor:\n" + Utf8NaWide(env.standard().string()) +
                                     L" | \nDoporučujeme přeinstalovat program Tarbenovy Vuvazoz pro BricsCad");
    EXPECT_FALSE(fs::exists(env.general()));
}

TEST(MaterialsList, DamagedGeneralFileIsReportedAndWhatWasReadStays) {
    Folders env;
    std::vector<std::uint8_t> damaged = fileOf({L"A", L"B"});
    damaged.resize(damaged.size() - 20);
    writeFile(env.general(), damaged);
    CTorSezMaterialu list(&env);
    EXPECT_FALSE(list.Nacti(false));
    EXPECT_EQ(list.Pocet(), 1u);
    EXPECT_EQ(env.messages, std::vector<std::wstring>{L"Neočekávaná výjimka: Chyba při čtení ze souboru"});

    env.messages.clear();
    writeFile(env.general(), {9, 255});
    CTorSezMaterialu newer(&env);
    EXPECT_FALSE(newer.Nacti(false));
    ASSERT_EQ(env.reported.size(), 1u);
    EXPECT_EQ(env.reported[0].rfind("Nelze načíst, soubor byl uložen vyšší verzí programu", 0), 0u);
    EXPECT_TRUE(env.messages.empty());
}

TEST(MaterialsList, SavingReplacesTheGeneralFileWhole) {
    Folders env;
    const std::vector<std::uint8_t> previous = fileOf({L"Old"});
    writeFile(env.general(), previous);

    CTorSezMaterialu empty(&env);
    empty.NastavUlozeno(false);
    EXPECT_TRUE(empty.Uloz());
    EXPECT_EQ(readFile(env.general()), previous);

    CTorSezMaterialu list(&env);
    addMaterial(list, L"New");
    // The temporary file cannot be made: the previous file stays as it was.
    const fs::path blocked = fs::path(env.general().string() + ".tmp" + std::to_string(::getpid()));
    fs::create_directories(blocked / "x");
    EXPECT_FALSE(list.Uloz());
    EXPECT_FALSE(list.Ulozeno());
    EXPECT_EQ(readFile(env.general()), previous);
    ASSERT_EQ(env.fileErrors.size(), 1u);
    EXPECT_EQ(env.fileErrors[0],
              L"Nelze otevřít soubor:\n" + Utf8NaWide(env.general().string()) + L" | Nelze uložit provedené změny");

    // A full disk: every write to the temporary file fails. The user is told, the previous
    // file stays whole and no temporary file is left behind.
    fs::remove_all(blocked);
    fs::create_symlink("/dev/full", blocked);
    EXPECT_FALSE(list.Uloz());
    EXPECT_FALSE(list.Ulozeno());
    EXPECT_EQ(readFile(env.general()), previous);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0], L"Neočekávaná výjimka: Chyba při zápisu do souboru");
    EXPECT_FALSE(fs::exists(fs::symlink_status(blocked)));

    EXPECT_TRUE(list.Uloz());
    EXPECT_TRUE(list.Ulozeno());
    EXPECT_EQ(readFile(env.general()), list.Bajty());
    EXPECT_EQ(std::distance(fs::directory_iterator(env.dataFolder), fs::directory_iterator()), 1);
}

TEST(MaterialsList, SavingCreatesTheMaterialsFolder) {
    Folders env;
    CTorSezMaterialu list(&env);
    addMaterial(list, L"A");
    ASSERT_FALSE(fs::exists(env.dataFolder));
    EXPECT_TRUE(list.Uloz());
    EXPECT_TRUE(fs::exists(env.general()));
}

// ---------------------------------------------------------------- inside the module

namespace {

struct ModuleMaterials : toru_test::ModuleHost {
    fs::path materials() {
        return fs::path(WideNaUtf8(CTorRegistry::Adresar(L"Materialy", CTorRegistry::kCommonDataPath, false, true)));
    }
};

}  // namespace

TEST(MaterialsModule, GeneralListIsLoadedOnceFromTheCommonDataFolder) {
    ModuleMaterials host;
    writeFile(host.materials() / "Potrubi_2026.trp", fileOf({L"A", L"B"}));
    CTorSezMaterialu& list = ObecnySeznam();
    EXPECT_EQ(list.Pocet(), 2u);
    EXPECT_TRUE(list.Ulozeno());
    fs::remove(host.materials() / "Potrubi_2026.trp");
    EXPECT_EQ(&ObecnySeznam(), &list);
    EXPECT_EQ(Nastaveni()->SeznamMaterialu().get(), &list);

    // Written back where it came from.
    list.VymazMaterial(L"B");
    EXPECT_TRUE(list.Uloz());
    EXPECT_EQ(readFile(host.materials() / "Potrubi_2026.trp"), fileOf({L"A"}));
}

TEST(MaterialsModule, StandardFileOfTheInstallationFolderBecomesTheGeneralFile) {
    ModuleMaterials host;
    const fs::path install = host.home / "install";
    writeFile(install / "Materialy" / "Potrubi_std_2026.trp", fileOf({L"PPR3, PN 16"}));
    cad::registry::writeString(host.session.registry(), cad::registry::Hive::Machine, "Software\\Vorkasteln\\",
                               "CommonInstallPath", install.string());
    CTorSezMaterialu& list = ObecnySeznam();
    EXPECT_NE(list.Najdi(L"PPR3, PN 16"), nullptr);
    EXPECT_NE(host.transcript().find("Bude načten standardní soubor"), std::string::npos) << host.transcript();
    EXPECT_EQ(readFile(host.materials() / "Potrubi_2026.trp"), fileOf({L"PPR3, PN 16"}));
}

TEST(MaterialsModule, QuestionsGoThroughTheHostsBoxes) {
    ModuleMaterials host;
    CTorSezMaterialu project;
    addMaterial(project, L"A").Profil(3)->NastavStenu(1.0f);
    const std::vector<std::uint8_t> file = project.Bajty();

    const std::pair<std::string, float> cases[] = {{"Ano", 1.0f}, {"Ne", 3.0f}, {"Ne všem", 3.0f}};
    for (const auto& [reply, wall] : cases) {
        CTorSezMaterialu list(&ProstrediModulu());
        addMaterial(list, L"A");
        host.feed({reply});
        const std::size_t from = host.transcript().size();
        list.NactiBajty(file, true);
        const std::string shown = host.transcript().substr(from);
        EXPECT_NE(shown.find("Přepsat materiál <A> v obecnémseznamu materiálem z projektu?"), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("Odlišný profil (obecný: 20x3.0 - projekt: 16x1.0)"), std::string::npos) << shown;
        EXPECT_EQ(list.Najdi(L"A")->Profil(3)->Stena(), wall) << reply;
    }
    EXPECT_FALSE(Nastaveni()->Odpoved(kZpravaProjektovaKopie));
}

TEST(MaterialsModule, RepairedValuesAreShownInTheHostsBox) {
    ModuleMaterials host;
    MaterialFields f;
    f.name = u"PVC";
    const Bytes file = listRecord(3, {materialRecord(5, f, {profileRecord(7, 11, -4.0f, 3.0f)})});
    CTorSezMaterialu list(&ProstrediModulu());
    list.NactiBajty(file.d);
    const std::string shown = host.transcript();
    EXPECT_NE(shown.find("Nalezena chybná hodnota při načítání materiálu"), std::string::npos) << shown;
    EXPECT_NE(shown.find("U materiálu PVC byly načteny chybné hodnoty u profilu DN 100"), std::string::npos) << shown;
    EXPECT_EQ(list.Najdi(L"PVC")->Profil(11)->Vnitrni(), 100.0f);
}
