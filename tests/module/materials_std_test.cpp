// The delivered standard material file against its readable source, and the JSON form
// of material lists both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/_Materialy/CTorMaterialJson.h"

namespace {

const std::string kStdDir = std::string(TORU_TEST_DATA_DIR) + "/Materialy/";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::wstring W(const std::string& utf8) { return Utf8NaWide(utf8); }

// The source's names, spelled out here rather than taken from the mapping under test.
const std::map<std::string, int> kModes = {{"DN", 0}, {"DxT", 1}, {"uzivatelske", 2}};
const std::map<std::string, std::uint32_t> kBits = {{"vnitrni", 1},    {"site", 2},  {"kanalizace", 1},
                                                    {"tlakova_kanalizace", 2}, {"voda", 4}, {"plyn", 8},
                                                    {"topeni", 16}};

std::uint32_t Bits(const CTorJson& names) {
    std::uint32_t bits = 0;
    for (const CTorJson& name : names.JakoPole()) bits |= kBits.at(name.JakoText());
    return bits;
}

std::string Text(const CTorJson& material, const char* key) {
    const CTorJson* value = material.Clen(key);
    return value ? value->JakoText() : std::string();
}

std::wstring ExpectedLabel(int mode, const std::wstring& prefix, double dn, double od, double wall) {
    char buffer[64];
    if (mode == 0) std::snprintf(buffer, sizeof buffer, "DN %0.0f", dn);
    if (mode == 1) std::snprintf(buffer, sizeof buffer, "%.0fx%.1f", od, wall);
    if (mode == 2) std::snprintf(buffer, sizeof buffer, "%.0f", od);
    return (mode == 2 ? prefix : L"") + W(buffer);
}

class StdMaterials : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = CtiJson(ReadText(kStdDir + "Potrubi_std_2026.json"));
        ASSERT_EQ(built_.NactiSoubor(kStdDir + "Potrubi_std_2026.trp"), CTorSezMaterialu::Cteni::Ok);
    }

    CTorJson source_;
    CTorSezMaterialu built_;
};

TEST_F(StdMaterials, BuiltFileHoldsItsSourceFieldByField) {
    const auto& materials = source_.Clen("materialy")->JakoPole();
    ASSERT_EQ(built_.Pocet(), materials.size());
    for (const CTorJson& source : materials) {
        const std::string name = source.Clen("nazev")->JakoText();
        SCOPED_TRACE(name);
        const CTorMaterial* built = built_.Najdi(W(name));
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->NazevVykres(), W(name));
        EXPECT_EQ(built->Popis(), W(Text(source, "popis")));
        EXPECT_EQ(built->Vyrobce(), W(Text(source, "vyrobce")));
        const int mode = kModes.at(source.Clen("oznaceni")->JakoText());
        EXPECT_EQ(built->Popisovani(), mode);
        EXPECT_EQ(built->Predpona(), W(Text(source, "predpona")));
        EXPECT_EQ(built->Pripona(), W(Text(source, "pripona")));
        EXPECT_FALSE(built->VnitrniFormat());
        EXPECT_EQ(kTabulkaPN.at(static_cast<std::size_t>(built->PN())).popis, W(source.Clen("PN")->JakoText()));
        EXPECT_EQ(kTabulkaSDR.at(static_cast<std::size_t>(built->SDR())).popis, W(source.Clen("SDR")->JakoText()));
        EXPECT_EQ(built->Drsnost(), std::stof(source.Clen("drsnost")->JakoCisloText()));
        EXPECT_EQ(built->Umisteni(), Bits(*source.Clen("umisteni")));
        EXPECT_EQ(built->Urceni(), Bits(*source.Clen("ucel")));
        EXPECT_EQ(built->DruhProfilu(), kKruh);

        const auto& profiles = source.Clen("profily")->JakoPole();
        ASSERT_EQ(built->PocetProfilu(), profiles.size());
        auto it = built->Profily().begin();
        for (const CTorJson& p : profiles) {
            const CTorProfil& profile = *(it++)->second;
            const float dn = static_cast<float>(p.Clen("DN")->JakoCele());
            const double od = std::stod(p.Clen("D")->JakoCisloText());
            const float wall = std::stof(p.Clen("s")->JakoCisloText());
            SCOPED_TRACE(od);
            EXPECT_EQ(kTabulkaDN.at(static_cast<std::size_t>(profile.DN())).dn, dn);
            EXPECT_EQ(profile.Stena(), wall);
            EXPECT_NEAR(profile.Vnejsi(), od, 1e-4);
            EXPECT_NEAR(profile.Vnitrni(), od - 2.0 * wall, 1e-4);
            EXPECT_EQ(profile.Sirka(), 0);
            EXPECT_TRUE(profile.UrsMaterial().empty() && profile.UrsMontaz().empty());
            EXPECT_EQ(profile.Popis(), ExpectedLabel(mode, built->Predpona(), dn, od, wall));
        }
    }
}

// Data faults a typing slip would make: a series out of order, a wall thinner than its
// SDR allows (or far thicker), a missing kind of pipe.
TEST_F(StdMaterials, SeriesAreOrderedAndWallsFitTheirClass) {
    for (const char* name : {"PPR3, PN 16", "PPR3, PN 20", "PE 100, SDR 11", "PE 100, SDR 17", "PVC-KG, SN 4",
                             "PVC-KG, SN 8", "PP-HT", "Měď", "Ocel závitová", "Tvárná litina"}) {
        EXPECT_NE(built_.Najdi(W(name)), nullptr) << name;
    }
    for (const auto& [name, material] : built_.Materialy()) {
        SCOPED_TRACE(WideNaUtf8(name));
        ASSERT_GE(material->PocetProfilu(), 8u);
        const float sdr = material->SDR() > 0 ? kTabulkaSDR[static_cast<std::size_t>(material->SDR())].sdr : 0.0f;
        double previous = 0.0;
        for (const auto& [dn, profile] : material->Profily()) {
            EXPECT_GT(profile->Vnejsi(), previous) << WideNaUtf8(profile->Popis());
            previous = profile->Vnejsi();
            if (sdr == 0.0f) continue;
            const double ratio = profile->Vnejsi() / profile->Stena();
            EXPECT_LE(ratio, sdr * 1.01) << WideNaUtf8(profile->Popis());
            EXPECT_GE(ratio, sdr / 1.3) << WideNaUtf8(profile->Popis());
        }
    }
}

// A material with every field away from its default survives export and import exactly.
TEST(MaterialsJson, ExportAndImportKeepEveryField) {
    CTorSezMaterialu original;
    CTorMaterial* odd = original.PridejMaterial(L"Zvláštní \"č\\1\" 😀", kUmisteniSite, kUrceniPlyn | kUrceniTeplo);
    ASSERT_NE(odd, nullptr);
    CTorMaterialAttr attr = odd->Atributy();
    attr.nazevVykres = L"Na výkrese";
    attr.popis = L"řádek 1\nřádek 2\t\u0001";
    attr.vyrobce = L"Výrobce s.r.o.";
    attr.pn = 5;
    attr.sdr = 7;
    attr.drsnost = 0.123f;
    attr.popisovani = kPopisUzivatel;
    attr.predpona = L"PE ";
    attr.pripona = L" mm";
    attr.vnitrniFormat = true;
    attr.druhProfilu = kObdelnik;
    odd->NastavAtributy(attr);
    CTorProfil* profile = odd->PridejProfil(27);
    ASSERT_NE(profile, nullptr);
    profile->NastavVnitrni(1000.1f);
    profile->NastavStenu(0.0f);
    profile->NastavSirku(-7);
    profile->NastavUrsMaterial(L"123456789");
    profile->NastavUrsMontaz(L"98765432ž");
    profile->AktualizujPopis();
    CTorMaterial* empty = original.PridejMaterial(L"Bez profilů");
    ASSERT_NE(empty, nullptr);
    CTorMaterialAttr plain = empty->Atributy();
    plain.pn = 0;
    plain.sdr = 0;
    empty->NastavAtributy(plain);

    const std::string exported = ExportujMaterialy(original);
    CTorSezMaterialu imported;
    ImportujMaterialy(exported, imported);
    EXPECT_EQ(imported.Bajty(), original.Bajty());
    EXPECT_EQ(ExportujMaterialy(imported), exported);
    const CTorMaterial* back = imported.Najdi(odd->Nazev());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->NazevVykres(), L"Na výkrese");  // beyond what the file record keeps
    EXPECT_EQ(back->Profil(27)->Popis(), odd->Profil(27)->Popis());
}

// What the model cannot hold, or a text that is not what it claims, is refused with the line.
TEST(MaterialsJson, RefusesWithTheReason) {
    const std::string head = R"({"format": "toru-materialy", "verze": 1, "materialy": [)";
    const std::string ok = R"("nazev": "M", "PN": "---", "SDR": "---", "drsnost": 0.01)";
    struct Case {
        std::string json;
        const wchar_t* reason;
    };
    const Case cases[] = {
        {head + "{" + ok + R"(, "profily": [}]})", L"řádku 1, sloupci"},
        {"{\"format\": \"toru-materialy\",\n \"verze\": 1 \"materialy\": []}", L"řádku 2, sloupci 13"},
        {R"({"format": "jiny", "verze": 1, "materialy": []})", L"formát"},
        {R"({"format": "toru-materialy", "verze": 2, "materialy": []})", L"vyšší verze"},
        {head + "{" + ok + R"(, "profily": [], "barva": 1}]})", L"neznámý klíč \"barva\""},
        {head + R"({"nazev": "M", "SDR": "---", "drsnost": 0.01, "profily": []}]})", L"chybí klíč \"PN\""},
        {head + R"({"nazev": "M", "PN": "PN 20", "SDR": "---", "drsnost": 0.01, "profily": []}]})", L"\"PN 20\""},
        {head + "{" + ok + R"(, "profily": [{"DN": 110, "D": 110, "s": 3}]}]})", L"DN 110 není"},
        {head + "{" + ok + R"(, "profily": [{"DN": 100, "D": 110, "s": 3}, {"DN": 100, "di": 90, "s": 3}]}]})",
         L"profil DN 100 je uveden dvakrát"},
        {head + "{" + ok + R"(, "profily": [{"DN": 100, "D": 110, "di": 90, "s": 3}]}]})", L"jen jedno"},
        {head + "{" + ok + R"(, "profily": [{"DN": 100, "D": 110, "s": -1}]}]})", L"stěny"},
        {head + "{" + ok + R"(, "profily": [{"DN": 100, "D": 6, "s": 3}]}]})", L"průměr"},
        {head + "{" + ok + R"(, "profily": []}, {)" + ok + R"(, "profily": []}]})", L"uveden dvakrát"},
        {head + "{" + ok + R"(, "predpona": "1234567", "profily": []}]})", L"Chyba při kopírování"},
        {head + R"({"nazev": "M", "PN": 16, "SDR": "---", "drsnost": 0.01, "profily": []}]})", L"\"PN 16\""},
        {head + R"({"nazev": "M", "PN": "---", "SDR": "---", "drsnost": "hrubá", "profily": []}]})",
         L"očekáváno číslo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        CTorSezMaterialu list;
        try {
            ImportujMaterialy(c.json, list);
            ADD_FAILURE() << "accepted";
        } catch (const CTorJsonChyba& e) {
            EXPECT_NE(e.Text().find(c.reason), std::wstring::npos) << WideNaUtf8(e.Text());
        }
    }
}

TEST(MaterialsJson, ReaderDecodesEscapesAndWriterKeepsFloatsExact) {
    EXPECT_EQ(CtiJson(R"("a\"\\\/\n\u010d\ud83d\ude00")").JakoText(), "a\"\\/\n\xC4\x8D\xF0\x9F\x98\x80");
    EXPECT_THROW(CtiJson(R"("\ud83d")"), CTorJsonChyba);
    EXPECT_THROW(CtiJson("[1, 2,]"), CTorJsonChyba);
    EXPECT_THROW(CtiJson("01"), CTorJsonChyba);
    for (const float value : {0.01f, 79.8f, 1e-5f, 3.4028235e38f, -0.0f, 16.0f - 2 * 2.2f}) {
        const CTorJson read = CtiJson(PisJson(CTorJson::Cislo(value)));
        EXPECT_EQ(std::signbit(read.JakoFloat()), std::signbit(value));
        EXPECT_EQ(read.JakoFloat(), value);
    }
    EXPECT_TRUE(std::isnan(CtiJson(PisJson(CTorJson::Cislo(std::nanf(""))).c_str()).JakoFloat()));
}

}  // namespace
