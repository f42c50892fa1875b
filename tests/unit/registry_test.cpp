#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "cad/registry/home.h"
#include "cad/registry/registry.h"
#include "cad/registry/typed_values.h"

using namespace cad::registry;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSettings = "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni";

// A fresh folder per test, removed afterwards.
struct TempFolder {
    fs::path path;
    TempFolder() {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() /
               ("toru-registry-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" + std::to_string(getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

using Bytes = std::vector<std::uint8_t>;

}  // namespace

// --- encodings ------------------------------------------------------------------

struct EncodingCase {
    const char* what;
    std::function<void(Registry&)> write;
    Bytes stored;
};

TEST(RegistryEncoding, TypedWritesStoreTheModulesBytes) {
    const EncodingCase cases[] = {
        {"toggles 344", [](Registry& r) { writeToggles(r, Hive::User, kSettings, "v", 344); }, {0x58, 0x01}},
        {"int32 3", [](Registry& r) { writeInt32(r, Hive::User, kSettings, "v", 3); }, {0x03, 0, 0, 0}},
        {"int32 -2", [](Registry& r) { writeInt32(r, Hive::User, kSettings, "v", -2); }, {0xfe, 0xff, 0xff, 0xff}},
        {"bool true", [](Registry& r) { writeBool(r, Hive::User, kSettings, "v", true); }, {0x01}},
        {"bool false", [](Registry& r) { writeBool(r, Hive::User, kSettings, "v", false); }, {0x00}},
        {"double 1.0", [](Registry& r) { writeDouble(r, Hive::User, kSettings, "v", 1.0); },
         {0, 0, 0, 0, 0, 0, 0xf0, 0x3f}},
    };
    for (const EncodingCase& c : cases) {
        Registry registry;
        c.write(registry);
        const auto value = registry.value(Hive::User, kSettings, "v");
        ASSERT_TRUE(value) << c.what;
        EXPECT_EQ(value->type(), ValueType::Binary) << c.what;
        EXPECT_EQ(value->bytes(), c.stored) << c.what;
        EXPECT_EQ(value->byteLength(), c.stored.size()) << c.what;
    }
}

TEST(RegistryEncoding, StoredBytesReadBackAsNumbers) {
    Registry registry;
    registry.setValue(Hive::User, kSettings, "Glob_prepinace", Value::binary({0x58, 0x01}));
    EXPECT_EQ(readToggles(registry, Hive::User, kSettings, "Glob_prepinace"), 344);
    // A shorter value reads as the low bytes of the number, as into a zeroed variable.
    EXPECT_EQ(readInt32(registry, Hive::User, kSettings, "Glob_prepinace"), 344);

    for (const double d : {0.01, -1.0e300, 5e-324, std::numeric_limits<double>::infinity()}) {
        writeDouble(registry, Hive::User, kSettings, "CurMatDrsnost", d);
        const auto back = readDouble(registry, Hive::User, kSettings, "CurMatDrsnost");
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, d);
    }
    writeInt32(registry, Hive::User, kSettings, "CurMatPN", std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(readInt32(registry, Hive::User, kSettings, "CurMatPN"), std::numeric_limits<std::int32_t>::min());
    writeBool(registry, Hive::User, kSettings, "NASTAVENO", true);
    EXPECT_EQ(readBool(registry, Hive::User, kSettings, "NASTAVENO"), true);
}

TEST(RegistryEncoding, ReadsRefuseTheWrongTypeOrSize) {
    Registry registry;
    writeString(registry, Hive::User, kSettings, "text", "344");
    registry.setValue(Hive::User, kSettings, "five", Value::binary({1, 2, 3, 4, 5}));
    registry.setValue(Hive::User, kSettings, "two", Value::binary({1, 0}));
    registry.setValue(Hive::User, kSettings, "empty", Value::binary({}));

    EXPECT_FALSE(readInt32(registry, Hive::User, kSettings, "text"));
    EXPECT_FALSE(readToggles(registry, Hive::User, kSettings, "text"));
    EXPECT_FALSE(readBool(registry, Hive::User, kSettings, "text"));
    EXPECT_FALSE(readDouble(registry, Hive::User, kSettings, "text"));
    EXPECT_FALSE(readString(registry, Hive::User, kSettings, "two"));
    EXPECT_FALSE(readInt32(registry, Hive::User, kSettings, "five"));
    EXPECT_FALSE(readInt32(registry, Hive::User, kSettings, "empty"));
    EXPECT_FALSE(readBool(registry, Hive::User, kSettings, "two"));
    EXPECT_FALSE(readDouble(registry, Hive::User, kSettings, "five"));
    EXPECT_FALSE(readInt32(registry, Hive::User, kSettings, "missing"));
    EXPECT_FALSE(readString(registry, Hive::Machine, kSettings, "text")) << "the hives are separate";
}

TEST(RegistryEncoding, CzechTextSurvivesAndCountsUtf16Bytes) {
    Registry registry;
    const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy";
    writeString(registry, Hive::User, kSettings, "CurMat", czech);
    EXPECT_EQ(readString(registry, Hive::User, kSettings, "CurMat"), czech);
    EXPECT_EQ(registry.value(Hive::User, kSettings, "CurMat")->byteLength(), (38u + 1) * 2);
    EXPECT_EQ(Value::text("").byteLength(), 2u);
    EXPECT_EQ(Value::text("\xF0\x9F\x98\x80").byteLength(), 6u) << "outside the BMP: a surrogate pair";
    EXPECT_THROW(Value::text("\xC3"), std::invalid_argument);
    EXPECT_THROW(Value::text(std::string_view("a\0b", 3)), std::invalid_argument);
}

// --- keys and values ----------------------------------------------------------------

TEST(RegistryKeys, CompareWithoutCaseAndKeepTheFirstCase) {
    Registry registry;
    EXPECT_TRUE(registry.createKey(Hive::User, "Software\\Vorkasteln\\Materiály"));
    EXPECT_FALSE(registry.createKey(Hive::User, "SOFTWARE\\vorkasteln\\MATERIÁLY\\"));
    EXPECT_TRUE(registry.hasKey(Hive::User, "software\\VORKASTELN\\materiály\\"));
    EXPECT_EQ(registry.subkeys(Hive::User, "software\\vorkasteln"), std::vector<std::string>{"Materiály"});
    EXPECT_FALSE(registry.hasKey(Hive::Machine, "Software"));

    registry.setValue(Hive::User, "software\\vorkasteln", "CommonDataPath", Value::text("/a/"));
    registry.setValue(Hive::User, "SOFTWARE\\Vorkasteln\\", "COMMONDATAPATH", Value::text("/b/"));
    const auto values = registry.values(Hive::User, "Software\\Vorkasteln");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "CommonDataPath");
    EXPECT_EQ(values[0].value.text(), "/b/");
    EXPECT_EQ(registry.valueType(Hive::User, "software\\vorkasteln", "commondatapath"), ValueType::Text);
}

TEST(RegistryKeys, DeleteKeyTakesItsSubkeysAndNothingElse) {
    Registry registry;
    writeInt32(registry, Hive::User, "A\\B\\C", "x", 1);
    writeInt32(registry, Hive::User, "A\\D", "y", 2);
    EXPECT_TRUE(registry.deleteKey(Hive::User, "a\\b"));
    EXPECT_FALSE(registry.hasKey(Hive::User, "A\\B\\C"));
    EXPECT_EQ(readInt32(registry, Hive::User, "A\\D", "y"), 2);
    EXPECT_FALSE(registry.deleteKey(Hive::User, "A\\B"));
    EXPECT_THROW(registry.deleteKey(Hive::User, ""), RegistryError);

    EXPECT_TRUE(registry.deleteValue(Hive::User, "A\\D", "Y"));
    EXPECT_FALSE(registry.deleteValue(Hive::User, "A\\D", "y"));
    EXPECT_TRUE(registry.hasKey(Hive::User, "A\\D")) << "deleting a value keeps its key";
}

TEST(RegistryKeys, EmptyNamesInAPathAreRefused) {
    Registry registry;
    for (const char* bad : {"A\\\\B", "\\A", "A\\\\"}) {
        EXPECT_THROW(registry.createKey(Hive::User, bad), RegistryError) << bad;
        EXPECT_THROW(registry.setValue(Hive::User, bad, "n", Value::text("t")), RegistryError) << bad;
        EXPECT_FALSE(registry.hasKey(Hive::User, bad)) << bad;
    }
    EXPECT_FALSE(registry.changed(Hive::User));
}

TEST(RegistryKeys, HiveKeysParseAsTheToolWritesThem) {
    const auto key = parseHiveKey("hkcu\\Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni\\");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->hive, Hive::User);
    EXPECT_EQ(key->key, "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni");
    EXPECT_EQ(parseHiveKey("HKEY_LOCAL_MACHINE")->hive, Hive::Machine);
    EXPECT_EQ(parseHiveKey("HKLM\\")->key, "");
    EXPECT_FALSE(parseHiveKey("HKCR\\Software"));
    EXPECT_FALSE(parseHiveKey("Software\\Vorkasteln"));
    EXPECT_FALSE(parseHiveKey("HKCU\\A\\\\B"));
}

// --- the files --------------------------------------------------------------------

TEST(RegistryFile, SaveThenLoadGivesTheSameStore) {
    TempFolder temp;
    Registry registry(temp.path);
    writeString(registry, Hive::User, kSettings, "CurMat", "PE 100 \"voda\" C:\\Temp\nřádek\tž");
    writeToggles(registry, Hive::User, kSettings, "Glob_prepinace", 344);
    writeDouble(registry, Hive::User, kSettings, "CurMatDrsnost", 0.01);
    registry.setValue(Hive::User, kSettings, "", Value::text("výchozí"));
    registry.setValue(Hive::User, kSettings, "prázdná", Value::binary({}));
    registry.createKey(Hive::User, "Software\\Vorkasteln\\Prázdný klíč");
    registry.setValue(Hive::User, "", "at the root", Value::text("x"));
    writeString(registry, Hive::Machine, "Software\\Vorkasteln", "CommonDataPath", "/home/u/.config/toru/common/");
    registry.save();
    EXPECT_FALSE(registry.changed(Hive::User));

    const Registry again(temp.path);
    EXPECT_TRUE(again.warnings().empty());
    for (const Hive hive : {Hive::Machine, Hive::User}) EXPECT_EQ(again.exportText(hive), registry.exportText(hive));
    EXPECT_EQ(again.value(Hive::User, kSettings, "CurMat"), registry.value(Hive::User, kSettings, "CurMat"));
    EXPECT_EQ(readDouble(again, Hive::User, kSettings, "CurMatDrsnost"), 0.01);
    EXPECT_TRUE(again.hasKey(Hive::User, "Software\\Vorkasteln\\Prázdný klíč"));
    EXPECT_EQ(again.value(Hive::User, kSettings, "")->text(), "výchozí");
    EXPECT_EQ(again.value(Hive::User, kSettings, "prázdná")->byteLength(), 0u);

    // The file is readable text a person can check.
    const std::string file = readFile(Registry::hiveFile(temp.path, Hive::User));
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni]\n"), std::string::npos);
    EXPECT_NE(file.find("\"Glob_prepinace\"=hex:58,01\n"), std::string::npos);
    EXPECT_NE(file.find("@=\"výchozí\"\n"), std::string::npos);
    EXPECT_NE(file.find(R"("CurMat"="PE 100 \"voda\" C:\\Temp\nřádek\tž")"), std::string::npos);
    EXPECT_FALSE(fs::exists(Registry::hiveFile(temp.path, Hive::User).string() + ".tmp"));
}

TEST(RegistryFile, AnUnchangedHiveIsNotWritten) {
    TempFolder temp;
    Registry registry(temp.path);
    writeBool(registry, Hive::User, kSettings, "NASTAVENO", true);
    registry.save();
    EXPECT_TRUE(fs::exists(Registry::hiveFile(temp.path, Hive::User)));
    EXPECT_FALSE(fs::exists(Registry::hiveFile(temp.path, Hive::Machine)));
}

TEST(RegistryFile, ReadsWhatAPersonOrWindowsWrites) {
    Registry registry;
    registry.importText(Hive::User,
                        "\xEF\xBB\xBF; exported\r\n"
                        "\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Vorkasteln\\Common]\r\n"
                        "\"PREDPONA\"=\"ZT\"\r\n"
                        "  \"Bytes\" = hex:00,01,02,\\\r\n"
                        "    03,FF\r\n"
                        "[HKCU\\Software\\Vorkasteln\\Common]\r\n"
                        "\"predpona\"=\"UT\"\r\n",
                        "test");
    EXPECT_EQ(readString(registry, Hive::User, "Software\\Vorkasteln\\Common", "PREDPONA"), "UT");
    EXPECT_EQ(registry.value(Hive::User, "Software\\Vorkasteln\\Common", "bytes")->bytes(), (Bytes{0, 1, 2, 3, 0xff}));
}

struct DamagedCase {
    const char* text;
    int line;
    const char* says;
};

TEST(RegistryFile, DamagedTextNamesTheLine) {
    const DamagedCase cases[] = {
        {"\"a\"=\"b\"\n", 1, "before the first key"},
        {"; c\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\n", 3, "not closed"},
        {"[HKEY_CURRENT_USER\\A]\n\"a\"=hex:5\n", 2, "two hex digits"},
        {"[HKEY_CURRENT_USER\\A]\n\"a\"=hex:58,\n", 2, "missing"},
        {"[HKEY_CURRENT_USER\\A]\n\"a\"=dword:00000001\n", 2, "unsupported value type"},
        {"[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\" tail\n", 2, "after the closing quote"},
        {"[HKEY_CURRENT_USER\\A]\n\"a\"=\"\\q\"\n", 2, "unknown escape"},
        {"[HKEY_CURRENT_USER\\A]\n\"a\"=\"\\x00\"\n", 2, "zero"},
        {"[HKEY_CURRENT_USER\\A]\nplain words\n", 2, "neither a key"},
        {"[HKEY_LOCAL_MACHINE\\A]\n", 1, "in the file of HKEY_CURRENT_USER"},
        {"[HKEY_CURRENT_USER\\A\\\\B]\n", 1, "invalid key path"},
        {"[HKEY_CURRENT_USER\\A\n", 1, "must end with"},
        {"\n\n[HKEY_CURRENT_USER\\\xC3\x28]\n", 3, "not UTF-8"},
        {"[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\\n", 2, "past the end"},
    };
    for (const DamagedCase& c : cases) {
        Registry registry;
        writeString(registry, Hive::User, "Kept", "v", "kept");
        try {
            registry.importText(Hive::User, c.text, "user.reg");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RegistryFileError& error) {
            EXPECT_EQ(error.line(), c.line) << c.text;
            EXPECT_NE(std::string(error.what()).find("user.reg:" + std::to_string(c.line) + ": "), std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
        EXPECT_EQ(readString(registry, Hive::User, "Kept", "v"), "kept") << "a failed import changes nothing";
    }
}

TEST(RegistryFile, ADamagedFileIsSetAsideNeverOverwritten) {
    TempFolder temp;
    const fs::path user = Registry::hiveFile(temp.path, Hive::User);
    const std::string damaged = "[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\"\n\"c\"=what\n";
    writeFile(user, damaged);
    writeFile(Registry::hiveFile(temp.path, Hive::Machine), "[HKEY_LOCAL_MACHINE\\M]\n\"m\"=\"ok\"\n");

    Registry registry(temp.path);
    ASSERT_EQ(registry.warnings().size(), 1u);
    EXPECT_NE(registry.warnings()[0].find("user.reg:3: "), std::string::npos) << registry.warnings()[0];
    EXPECT_NE(registry.warnings()[0].find("user.reg.bad"), std::string::npos) << registry.warnings()[0];
    EXPECT_FALSE(registry.hasKey(Hive::User, "A")) << "the hive starts empty";
    EXPECT_EQ(readString(registry, Hive::Machine, "M", "m"), "ok") << "the other hive is read";
    EXPECT_EQ(readFile(user.string() + ".bad"), damaged);
    EXPECT_FALSE(fs::exists(user));

    writeString(registry, Hive::User, "A", "a", "new");
    registry.save();
    EXPECT_EQ(readFile(user.string() + ".bad"), damaged) << "saving does not touch the damaged copy";

    // A second damaged file goes beside the first one.
    writeFile(user, "garbage\n");
    const Registry third(temp.path);
    EXPECT_EQ(readFile(user.string() + ".bad"), damaged);
    EXPECT_EQ(readFile(user.string() + ".bad.2"), "garbage\n");
}

TEST(RegistryFile, AStoreThatCannotBeWrittenSaysSo) {
    TempFolder temp;
    writeFile(temp.path / "not-a-folder", "x");
    Registry registry(temp.path / "not-a-folder");
    writeBool(registry, Hive::User, kSettings, "NASTAVENO", true);
    EXPECT_THROW(registry.save(), RegistryError);
    EXPECT_TRUE(registry.changed(Hive::User)) << "the change is still to be saved";
}

// --- TORU_HOME -------------------------------------------------------------------

struct RegistryHome : testing::Test {
    TempFolder temp;
    Home home;
    RegistryHome() {
        home.root = temp.path / "home";
        home.shippedData = temp.path / "shipped";
        writeFile(home.shippedData / "LIN" / "TR_IS.lin", "*TR_IS shipped\n");
        writeFile(home.shippedData / "LIN" / "TR_zakladni_cary.lin", "*zakladni shipped\n");
    }
};

TEST_F(RegistryHome, AFreshHomeIsFilledAndSeeded) {
    HostStart start = startHost(home);
    EXPECT_TRUE(start.warnings.empty());
    EXPECT_TRUE(fs::is_directory(home.root / "data"));
    EXPECT_TRUE(fs::is_directory(home.root / "common" / "Materialy"));
    EXPECT_EQ(readFile(home.root / "common" / "LIN" / "TR_IS.lin"), "*TR_IS shipped\n");

    const std::string shipped = home.shippedData.generic_string() + "/";
    const Registry& registry = start.registry;
    EXPECT_EQ(readString(registry, Hive::Machine, kProductKey, "InstallPath"), shipped);
    EXPECT_EQ(readString(registry, Hive::Machine, kProductKey, "DataPath"), (home.root / "data").generic_string() + "/");
    EXPECT_EQ(readString(registry, Hive::Machine, kSharedKey, "CommonInstallPath"), shipped);
    EXPECT_EQ(readString(registry, Hive::Machine, kSharedKey, "CommonDataPath"),
              (home.root / "common").generic_string() + "/");
    EXPECT_TRUE(fs::exists(Registry::hiveFile(home.registryFolder(), Hive::Machine))) << "the seeded values are saved";
    EXPECT_EQ(installationPath(registry, 4), (home.root / "common").generic_string() + "/");
}

TEST_F(RegistryHome, WhatTheUserChangedStays) {
    {
        HostStart first = startHost(home);
        writeString(first.registry, Hive::Machine, kProductKey, "InstallPath", "/opt/elsewhere");
        first.registry.deleteValue(Hive::Machine, kSharedKey, "CommonDataPath");
        first.registry.save();
    }
    writeFile(home.root / "common" / "LIN" / "TR_IS.lin", "*TR_IS changed by the user\n");
    fs::remove(home.root / "common" / "LIN" / "TR_zakladni_cary.lin");

    HostStart second = startHost(home);
    EXPECT_EQ(readString(second.registry, Hive::Machine, kProductKey, "InstallPath"), "/opt/elsewhere");
    EXPECT_EQ(installationPath(second.registry, 1), "/opt/elsewhere/");
    EXPECT_TRUE(readString(second.registry, Hive::Machine, kSharedKey, "CommonDataPath")) << "a missing value comes back";
    EXPECT_EQ(readFile(home.root / "common" / "LIN" / "TR_IS.lin"), "*TR_IS changed by the user\n");
    EXPECT_EQ(readFile(home.root / "common" / "LIN" / "TR_zakladni_cary.lin"), "*zakladni shipped\n");
    EXPECT_FALSE(seedInstallationValues(second.registry, home)) << "nothing left to seed";
}

TEST(RegistryInstallationPath, MachineFirstThenUserElseTheInstallationError) {
    Registry registry;
    EXPECT_THROW(installationPath(registry, 0), std::invalid_argument);
    EXPECT_THROW(installationPath(registry, 5), std::invalid_argument);
    try {
        installationPath(registry, 2);
        ADD_FAILURE() << "no error";
    } catch (const InstallationPathError& error) {
        EXPECT_STREQ(error.what(),
                     "Nelze načíst Install/Data Path z registru Windows (z HKLM ani z HKCU), chyba instalace programu");
    }
    writeString(registry, Hive::User, kProductKey, "DataPath", "/user/data");
    EXPECT_EQ(installationPath(registry, 2), "/user/data/");
    writeString(registry, Hive::Machine, kProductKey, "DataPath", "/machine/data/");
    EXPECT_EQ(installationPath(registry, 2), "/machine/data/");
    writeString(registry, Hive::Machine, kProductKey, "DataPath", "");
    EXPECT_EQ(installationPath(registry, 2), "/user/data/") << "an empty value counts as missing";
    registry.setValue(Hive::User, kSharedKey, "CommonInstallPath", Value::binary({0x2f}));
    EXPECT_THROW(installationPath(registry, 3), InstallationPathError) << "only text names a folder";
}

TEST(RegistryHomeFolder, FromTheEnvironmentAndTheProgramsPlace) {
    EXPECT_EQ(homeFolder("/x/toru", "/home/u"), "/x/toru");
    EXPECT_EQ(homeFolder("", "/home/u"), "/home/u/.config/toru");
    EXPECT_EQ(homeFolder(nullptr, "/home/u"), "/home/u/.config/toru");
    EXPECT_TRUE(homeFolder("relative", nullptr).is_absolute());
    EXPECT_THROW(homeFolder(nullptr, nullptr), RegistryError);

    TempFolder temp;
    const fs::path executable = temp.path / "prefix" / "bin" / "toru";
    EXPECT_EQ(shippedDataFolder(executable, "/src/data"), "/src/data") << "a build tree";
    fs::create_directories(temp.path / "prefix" / "share" / "toru" / "data");
    EXPECT_EQ(shippedDataFolder(executable, "/src/data"), temp.path / "prefix" / "share" / "toru" / "data");
}
