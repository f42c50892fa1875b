// Material files: archive primitives, every readable version of the list,
// material and profile records, damaged files, and files written and read back.
#include <gtest/gtest.h>

#include <limits>

#include "_Spolecny/CTorException.h"
#include "_Spolecny/_Materialy/CTorArchiv.h"
#include "_Spolecny/_Materialy/CTorSezMaterialu.h"
#include "materials_support.h"

using namespace materials_test;

namespace {

const std::string kNewerVersion = "Nelze načíst, soubor byl uložen vyšší verzí programu, aktualizujte program";

CTorArchiv loading(const Bytes& b) { return CTorArchiv(b.d); }

// Reads a list record; the failure text when one is raised.
std::string readInto(CTorSezMaterialu& list, const Bytes& b) {
    try {
        list.NactiBajty(b.d);
    } catch (const CTorException& e) {
        return e.what();
    } catch (const CTorArchivChyba&) {
        return "archive";
    }
    return {};
}

Bytes oneMaterialFile(const Bytes& profile) {
    return listRecord(3, {materialRecord(5, MaterialFields{}, {profile})});
}

}  // namespace

// ---------------------------------------------------------------- primitives

TEST(MaterialsArchive, IntegersAndFloatsAreLittleEndian) {
    Bytes b;
    b.u8(0xFE).u16(0xFFFF).u32(0x12345678).u64(0x0102030405060708ULL).f32(2.5f);
    CTorArchiv ar = loading(b);
    EXPECT_EQ(ar.CtiU8(), 0xFE);
    EXPECT_EQ(ar.CtiI16(), -1);
    EXPECT_EQ(ar.CtiU32(), 0x12345678u);
    EXPECT_EQ(ar.CtiU64(), 0x0102030405060708ULL);
    EXPECT_EQ(ar.CtiF32(), 2.5f);
    EXPECT_THROW(ar.CtiU8(), CTorArchivChyba);
}

TEST(MaterialsArchive, StringsWithAndWithoutTheUtf16Marker) {
    // "Kanalizační potrubí" in Windows-1250 without the marker, and the same text marked.
    Bytes b;
    b.ansi("Kanaliza\xE8n\xED potrub\xED").str(u"Kanalizační potrubí").ansi("").str(u"\u017Elut\u00FD");
    CTorArchiv ar = loading(b);
    EXPECT_EQ(ar.CtiRetezec(), L"Kanalizační potrubí");
    EXPECT_EQ(ar.CtiRetezec(), L"Kanalizační potrubí");
    EXPECT_EQ(ar.CtiRetezec(), L"");
    EXPECT_EQ(ar.CtiRetezec(), L"žlutý");
    EXPECT_EQ(ar.Zbyva(), 0u);
}

TEST(MaterialsArchive, LongStringLengthsUseTheEscapes) {
    struct Case {
        std::size_t length;
        std::vector<std::uint8_t> lengthBytes;  // after the marker
    };
    const Case cases[] = {
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        const std::wstring text(c.length, L'x');
        CTorArchiv writer;
        writer.ZapisRetezec(text);
        const std::vector<std::uint8_t>& data = writer.Data();
        const std::vector<std::uint8_t> head(data.begin(), data.begin() + 3 + c.lengthBytes.size());
        std::vector<std::uint8_t> expected = {0xFF, 0xFE, 0xFF};
        expected.insert(expected.end(), c.lengthBytes.begin(), c.lengthBytes.end());
        EXPECT_EQ(head, expected) << c.length;
        EXPECT_EQ(data.size(), expected.size() + 2 * c.length) << c.length;
        CTorArchiv reader(data);
        EXPECT_EQ(reader.CtiRetezec(), text) << c.length;
    }
}

TEST(MaterialsArchive, UnmarkedLongStringAndCharactersOutsideTheBasicPlane) {
    Bytes b;
    b.u8(0xFF).u16(300);
    for (int i = 0; i < 300; ++i) b.u8('a');
    CTorArchiv ar = loading(b);
    EXPECT_EQ(ar.CtiRetezec(), std::wstring(300, L'a'));

    CTorArchiv writer;
    writer.ZapisRetezec(L"\U0001F6B0");  // a surrogate pair in UTF-16
    EXPECT_EQ(writer.Data(), (std::vector<std::uint8_t>{0xFF, 0xFE, 0xFF, 2, 0x3D, 0xD8, 0xB0, 0xDE}));
    CTorArchiv reader(writer.Data());
    EXPECT_EQ(reader.CtiRetezec(), L"\U0001F6B0");
}

TEST(MaterialsArchive, AStringLongerThanTheFileIsADamagedArchive) {
    Bytes marked;
    marked.u8(0xFF).u16(0xFFFE).u8(10).u16('a');
    Bytes huge;
    huge.u8(0xFF).u16(0xFFFF).u32(0xFFFFFFFF).u64(~0ULL);
    for (const Bytes* b : {&marked, &huge}) {
        CTorArchiv ar = loading(*b);
        EXPECT_THROW(ar.CtiRetezec(), CTorArchivChyba);
    }
}

TEST(MaterialsArchive, FixedAndTerminatedTexts) {
    Bytes b;
    b.text(u"PE ", 7, true).text(u"mm", 7, false).u16('A').u16(0).u16('B').u16(0).u16(0).u16(0).u16(0);
    CTorArchiv ar = loading(b);
    constexpr bool kFixed = false, kTerminated = true;
    EXPECT_EQ(ar.CtiText(7, kFixed), L"PE ");
    EXPECT_EQ(ar.Pozice(), 14u);  // the whole buffer of 7 units
    EXPECT_EQ(ar.CtiText(7, kTerminated), L"mm");
    EXPECT_EQ(ar.Pozice(), 20u);  // up to and including the 0 unit
    EXPECT_EQ(ar.CtiText(7, kFixed), L"A");  // what follows the first 0 unit is ignored
    EXPECT_EQ(ar.Zbyva(), 0u);
}

TEST(MaterialsArchive, TextWithoutItsZeroUnit) {
    Bytes b;
    for (int i = 0; i < 7; ++i) b.u16('x');
    {
        CTorArchiv ar = loading(b);
        try {
            ar.CtiText(7, true);
            FAIL() << "an unterminated text was accepted";
        } catch (const CTorException& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Načítaný řetězec není ukončen nulou", 0), 0u) << e.what();
        }
    }
    CTorArchiv fixed = loading(b);
    EXPECT_EQ(fixed.CtiText(7, false), L"xxxxxx");  // the field holds 6 characters

    CTorArchiv writer;
    writer.ZapisText(L"ABCDEF", 7);
    EXPECT_EQ(writer.Data().size(), 14u);
    EXPECT_THROW(writer.ZapisText(L"ABCDEFG", 7), CTorException);
}

// ---------------------------------------------------------------- record versions

TEST(MaterialsFile, EveryProfileRecordVersion) {
    // DN index 15 is "DN 250" in versions 0 to 2 (the "DN 225" row came later).
    struct Case {
        int version;
        int readDn;
        int width;
        std::wstring ursAssembly;
    };
    const Case cases[] = {
        {0, 16, 0, L""},   {1, 16, 0, L""},   {2, 16, 0, L""},   {3, 15, 0, L""},
        {4, 15, 0, L""},   {5, 15, 700, L"A-2"}, {6, 15, 700, L"A-2"}, {7, 15, 700, L"A-2"},
    };
    for (const Case& c : cases) {
        CTorSezMaterialu list;
        const Bytes file = oneMaterialFile(profileRecord(c.version, 15, 200.0f, 12.5f, 700, u"871263", u"A-2",
                                                         u"stary popis"));
        ASSERT_EQ(readInto(list, file), "") << c.version;
        const CTorMaterial* m = list.Najdi(L"PE 100");
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->PocetProfilu(), 1u) << c.version;
        const CTorProfil& p = *m->Profily().begin()->second;
        EXPECT_EQ(p.DN(), c.readDn) << c.version;
        EXPECT_EQ(p.Vnitrni(), 200.0f);
        EXPECT_EQ(p.Stena(), 12.5f);
        EXPECT_EQ(p.Sirka(), c.width) << c.version;
        EXPECT_EQ(p.UrsMaterial(), L"871263");
        EXPECT_EQ(p.UrsMontaz(), c.ursAssembly) << c.version;
        EXPECT_EQ(p.Popis(), L"225x12.5") << c.version;  // relabelled after reading
        EXPECT_EQ(p.KratkyPopis(), L"d225");
    }
}

TEST(MaterialsFile, EveryMaterialRecordVersion) {
    MaterialFields f;
    f.mode = 2;
    f.innerFormat = true;
    f.prefix = u"PE ";
    f.suffix = u" mm";
    f.kind = 4;
    struct Case {
        int version;
        bool byDn;
        int mode;
        std::wstring prefix;
        int kind;
        std::wstring drawingName;
    };
    const Case cases[] = {
        {0, true, 0, L"", 0, L"PE 100"},    {1, false, 1, L"", 0, L"PE 100"},     {2, true, 0, L"", 0, L"PE 100"},
        {3, false, 2, L"PE ", 0, L"PE 100"}, {4, false, 2, L"PE ", 0, L"PE 100"}, {5, false, 2, L"PE ", 4, L"PE 100"},
        {6, false, 2, L"PE ", 4, L"PE"},
    };
    for (const Case& c : cases) {
        f.byDn = c.byDn;
        const std::vector<Bytes> profiles = {profileRecord(7, 8, 90.0f, 10.0f), profileRecord(7, 11, 180.0f, 10.0f)};
        CTorSezMaterialu list;
        ASSERT_EQ(readInto(list, listRecord(3, {materialRecord(c.version, f, profiles)})), "") << c.version;
        const CTorMaterial* m = list.Najdi(L"PE 100");
        ASSERT_NE(m, nullptr) << c.version;
        EXPECT_EQ(m->Popisovani(), c.mode) << c.version;
        EXPECT_EQ(m->Predpona(), c.prefix) << c.version;
        EXPECT_EQ(m->Pripona(), c.prefix.empty() ? L"" : L" mm") << c.version;
        EXPECT_EQ(m->VnitrniFormat(), c.version >= 3) << c.version;
        EXPECT_EQ(m->DruhProfilu(), c.kind) << c.version;
        EXPECT_EQ(m->NazevVykres(), c.drawingName) << c.version;
        EXPECT_EQ(m->Popis(), L"Polyetylen");
        EXPECT_EQ(m->Vyrobce(), L"Pipelife");
        EXPECT_EQ(m->Drsnost(), 0.01f);
        EXPECT_EQ(m->Urceni(), 4u);
        EXPECT_EQ(m->Umisteni(), 2u);
        EXPECT_EQ(m->PN(), 3);
        EXPECT_EQ(m->SDR(), 4);
        ASSERT_EQ(m->PocetProfilu(), 2u) << c.version;
        EXPECT_EQ(m->IndexVSouboru(), 0);
        // Labels follow the material's description mode read before its profiles.
        const std::wstring expected = c.mode == 0 ? L"DN 50" : c.mode == 1 ? L"110x10.0" : L"PE 90 mm";
        EXPECT_EQ(m->Profil(8)->Popis(), expected) << c.version;
    }
}

TEST(MaterialsFile, CountedMaterialRecordWithoutProfilesEndsAtItsCount) {
    MaterialFields f;
    f.name = u"A";
    MaterialFields g;
    g.name = u"B";
    CTorSezMaterialu list;
    ASSERT_EQ(readInto(list, listRecord(3, {materialRecord(1, f, {}), materialRecord(0, g, {})})), "");
    EXPECT_EQ(list.Pocet(), 2u);
    EXPECT_EQ(list.Najdi(L"B")->IndexVSouboru(), 1);
}

TEST(MaterialsFile, EveryListRecordVersion) {
    MaterialFields a;
    a.name = u"Beta";
    MaterialFields b;
    b.name = u"Alfa";
    const std::vector<Bytes> materials = {materialRecord(5, a, {profileRecord(7, 3, 16.0f, 2.0f)}),
                                          materialRecord(5, b, {})};
    for (int version = 0; version <= 3; ++version) {
        CTorSezMaterialu list;
        ASSERT_EQ(readInto(list, listRecord(version, materials)), "") << version;
        ASSERT_EQ(list.Pocet(), 2u) << version;
        // File indices in reading order, map order by name.
        EXPECT_EQ(list.Najdi(L"Beta")->IndexVSouboru(), 0);
        EXPECT_EQ(list.Najdi(L"Alfa")->IndexVSouboru(), 1);
        EXPECT_EQ(list.Materialy().begin()->first, L"Alfa");
        EXPECT_TRUE(list.Ulozeno());
    }
    // Version 1 with no materials: the count 0 and the three reserved values.
    Bytes empty;
    empty.u8(1).u64(0).u32(0).u32(0).u32(0);
    CTorSezMaterialu list;
    ASSERT_EQ(readInto(list, empty), "");
    EXPECT_EQ(list.Pocet(), 0u);
}

TEST(MaterialsFile, NewerVersionsAreRefused) {
    const Bytes newerList = listRecord(4, {});
    const Bytes newerMaterial = listRecord(3, {materialRecord(7, MaterialFields{}, {})});
    const Bytes newerProfile = oneMaterialFile(profileRecord(8, 1, 10.0f, 1.0f));
    for (const Bytes* file : {&newerList, &newerMaterial, &newerProfile}) {
        CTorSezMaterialu list;
        const std::string failure = readInto(list, *file);
        EXPECT_EQ(failure.rfind(kNewerVersion, 0), 0u) << failure;
        EXPECT_EQ(list.Pocet(), 0u);
    }
}

TEST(MaterialsFile, OutOfRangeTableIndicesReadAsNotSet) {
    MaterialFields f;
    f.pn = 9;
    f.sdr = 0xFFFF;
    f.purposes = 0;
    f.locations = 0;
    f.kind = 9;
    CTorSezMaterialu list;
    ASSERT_EQ(readInto(list, listRecord(3, {materialRecord(5, f, {})})), "");
    const CTorMaterial& m = *list.Najdi(L"PE 100");
    EXPECT_EQ(m.PN(), -1);
    EXPECT_EQ(m.SDR(), -1);
    EXPECT_EQ(m.Urceni(), 31u);
    EXPECT_EQ(m.Umisteni(), 3u);
    EXPECT_EQ(m.DruhProfilu(), 0);
}

// ---------------------------------------------------------------- repair of read values

TEST(MaterialsFile, BadValuesAreRepairedAndReportedOncePerLoadWhenTicked) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    MaterialFields f;
    f.name = u"PVC";
    const Bytes file = listRecord(3, {materialRecord(5, f,
                                                     {profileRecord(7, 11, 0.0f, 0.0f), profileRecord(7, 12, nan, -1.0f),
                                                      profileRecord(7, 13, 150.0f, inf), profileRecord(7, 14, 190.0f, 5.0f)})});
    Recorder env;
    env.answers = {1 + 128};  // "Ok" with "Již více nezobrazovat" ticked
    CTorSezMaterialu list(&env);
    ASSERT_EQ(readInto(list, file), "");
    const CTorMaterial& m = *list.Najdi(L"PVC");
    EXPECT_EQ(m.Profil(11)->Vnitrni(), 100.0f);  // inner diameter 0 takes the DN value
    EXPECT_EQ(m.Profil(11)->Stena(), 0.0f);      // a zero wall stays
    EXPECT_EQ(m.Profil(12)->Vnitrni(), 125.0f);
    EXPECT_EQ(m.Profil(12)->Stena(), 3.0f);
    EXPECT_EQ(m.Profil(13)->Stena(), 3.0f);
    EXPECT_EQ(m.Profil(14)->Stena(), 5.0f);
    // The first bad profile asks; the ticked box silences the rest of this load.
    ASSERT_EQ(env.questions.size(), 1u);
    EXPECT_EQ(env.questions[0].instruction, L"Nalezena chybná hodnota při načítání materiálu");
    EXPECT_EQ(env.questions[0].content,
              L"U materiálu PVC byly načteny chybné hodnoty u profilu DN 100, \nbudou nastaveny implicitní hodnoty - po "
              L"načtení zkontrolujte.");
    EXPECT_EQ(env.questions[0].buttons, 1);
    EXPECT_TRUE(env.questions[0].offersCheckBox);

    // A new load starts asking again; without the tick every bad profile asks.
    CTorSezMaterialu again(&env);
    ASSERT_EQ(readInto(again, file), "");
    EXPECT_EQ(env.questions.size(), 4u);
}

// ---------------------------------------------------------------- damaged files

TEST(MaterialsFile, EveryTruncationKeepsTheMaterialsReadBeforeIt) {
    MaterialFields a;
    a.name = u"Alfa";
    MaterialFields b;
    b.name = u"Beta";
    const Bytes first = materialRecord(5, a, {profileRecord(7, 4, 20.0f, 2.5f), profileRecord(7, 5, 26.0f, 3.0f)});
    const Bytes second = materialRecord(6, b, {profileRecord(4, 6, 32.0f, 4.0f)});
    const Bytes file = listRecord(3, {first, second});
    const std::size_t endOfFirst = 1 + first.d.size();
    const std::size_t endOfSecond = endOfFirst + second.d.size();
    for (std::size_t cut = 0; cut < file.d.size(); ++cut) {
        Bytes damaged;
        damaged.d.assign(file.d.begin(), file.d.begin() + static_cast<std::ptrdiff_t>(cut));
        CTorSezMaterialu list;
        EXPECT_EQ(readInto(list, damaged), "archive") << cut;
        EXPECT_EQ(list.Pocet(), cut >= endOfSecond ? 2u : cut >= endOfFirst ? 1u : 0u) << cut;
    }
}

TEST(MaterialsFile, AnyByteOverwrittenNeverCrashes) {
    const Bytes file = oneMaterialFile(profileRecord(5, 4, 20.0f, 2.5f, 0, u"12", u"34", u"x"));
    for (std::size_t i = 0; i < file.d.size(); ++i) {
        for (const std::uint8_t value : {0x00, 0x07, 0x80, 0xFF}) {
            Bytes damaged = file;
            damaged.d[i] = value;
            CTorSezMaterialu list;
            readInto(list, damaged);  // any failure is fine, as long as it is one we report
        }
    }
}

TEST(MaterialsFile, UnterminatedTextInATerminatedRecord) {
    Bytes profile;
    profile.u8(7).u16(4).f32(20.0f).f32(2.0f).u32(0);
    for (int i = 0; i < 11; ++i) profile.u16('9');
    MaterialFields b;
    b.name = u"Beta";
    const Bytes file = listRecord(3, {materialRecord(5, MaterialFields{}, {}), materialRecord(5, b, {profile})});
    CTorSezMaterialu list;
    EXPECT_EQ(readInto(list, file).rfind("Načítaný řetězec není ukončen nulou", 0), 0u);
    EXPECT_NE(list.Najdi(L"PE 100"), nullptr);
    EXPECT_EQ(list.Najdi(L"Beta"), nullptr);
}

TEST(MaterialsFile, DuplicateOrInvalidDnInOneMaterialIsRefused) {
    const Bytes duplicate =
        listRecord(3, {materialRecord(5, MaterialFields{}, {profileRecord(7, 4, 20.0f, 2.0f), profileRecord(7, 4, 21.0f, 2.0f)})});
    const Bytes invalid = oneMaterialFile(profileRecord(7, 28, 20.0f, 2.0f));
    for (const Bytes* file : {&duplicate, &invalid}) {
        CTorSezMaterialu list;
        EXPECT_NE(readInto(list, *file), "");
        EXPECT_EQ(list.Pocet(), 0u);
    }
}

// ---------------------------------------------------------------- writing

TEST(MaterialsFile, WrittenBytesFollowTheCurrentVersions) {
    CTorSezMaterialu list;
    CTorMaterial* m = list.PridejMaterial(L"Cu");
    CTorMaterialAttr a = m->Atributy();
    a.pn = 0;
    a.sdr = 0;
    a.drsnost = 0.0015;
    a.popisovani = kPopisUzivatel;
    a.predpona = L"Cu ";
    a.pripona = L"";
    a.vyrobce = L"KME";
    a.popis = L"Měď";
    a.umisteni = 1;
    a.urceni = 20;
    a.druhProfilu = 0;
    m->NastavAtributy(a);
    CTorProfil* p = m->PridejProfil(4);
    p->NastavVnitrni(20.0f);
    p->NastavStenu(1.0f);
    p->NastavUrsMaterial(L"722");
    p->NastavUrsMontaz(L"M1");
    p->NastavSirku(-1);

    Bytes expected;
    expected.u8(3);
    expected.u8(5).u8(2).u8(0).text(u"Cu ", 7, false).text(u"", 7, false);
    expected.str(u"Cu").str(u"Měď").str(u"KME").f32(0.0015f).u16(20).u16(1).u16(0).u16(0).u8(0);
    expected.u8(7).u16(4).f32(20.0f).f32(1.0f).u32(0xFFFFFFFF).text(u"722", 11, false).text(u"M1", 11, false);
    expected.u8(255);
    expected.u8(255);
    EXPECT_EQ(list.Bajty(), expected.d);
}

TEST(MaterialsFile, WrittenFileReadsBackField) {
    CTorSezMaterialu source;
    CTorMaterial* m = source.PridejMaterial(L"PP-R PN 16", 1, 4 | 16);
    CTorMaterialAttr a = m->Atributy();
    a.popisovani = kPopisUzivatel;
    a.predpona = L"ABCDEF";  // six characters, the whole field
    a.pripona = L"ž";
    a.vnitrniFormat = true;
    a.popis = L"Polypropylen, tlaková řada PN 16";
    a.vyrobce = L"Wavin Ekoplastik";
    a.nazevVykres = L"PPR";
    a.pn = 3;
    a.sdr = 3;
    a.drsnost = 0.007;
    a.druhProfilu = 0;
    m->NastavAtributy(a);
    m->GenerujRaduProfilu(3, 6);
    m->Profil(5)->NastavUrsMaterial(L"123456789");
    source.PridejMaterial(L"Beton")->PridejProfil(27);

    CTorSezMaterialu copy;
    copy.NactiBajty(source.Bajty());
    ASSERT_EQ(copy.Pocet(), 2u);
    const CTorMaterial& r = *copy.Najdi(L"PP-R PN 16");
    EXPECT_EQ(r.Predpona(), L"ABCDEF");
    EXPECT_EQ(r.Pripona(), L"ž");
    EXPECT_TRUE(r.VnitrniFormat());
    EXPECT_EQ(r.Popis(), a.popis);
    EXPECT_EQ(r.Vyrobce(), a.vyrobce);
    EXPECT_EQ(r.Drsnost(), 0.007f);
    EXPECT_EQ(r.Umisteni(), 1u);
    EXPECT_EQ(r.Urceni(), 20u);
    EXPECT_EQ(r.PN(), 3);
    EXPECT_EQ(r.SDR(), 3);
    // Written as version 5: the drawing name does not survive.
    EXPECT_EQ(r.NazevVykres(), L"PP-R PN 16");
    EXPECT_FALSE(r.JeShodny(*m));  // the drawing name differs
    ASSERT_EQ(r.PocetProfilu(), 4u);
    for (const auto& [dn, p] : m->Profily()) {
        const CTorProfil* q = r.Profil(dn);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->Vnitrni(), p->Vnitrni());
        EXPECT_EQ(q->Stena(), p->Stena());
        EXPECT_EQ(q->UrsMaterial(), p->UrsMaterial());
        EXPECT_EQ(q->Popis(), p->Popis());
    }
    // Writing what was read gives the same bytes.
    EXPECT_EQ(copy.Bajty(), source.Bajty());
}

TEST(MaterialsFile, WritingUsedOnlyKeepsWhatIsReferenced) {
    CTorSezMaterialu list;
    CTorMaterial* used = list.PridejMaterial(L"B");
    used->GenerujRaduProfilu(1, 3);
    list.PridejMaterial(L"A");
    list.PridejMaterial(L"C");
    CTorRef<CTorMaterial> holder(used);
    CTorRef<CTorProfil> profile(used->Profil(2));

    CTorSezMaterialu project;
    project.NactiBajty(list.Bajty(true));
    ASSERT_EQ(project.Pocet(), 1u);
    EXPECT_EQ(project.Najdi(L"B")->PocetProfilu(), 1u);
    EXPECT_NE(project.Najdi(L"B")->Profil(2), nullptr);
    EXPECT_EQ(used->IndexVSouboru(), 0);
}
