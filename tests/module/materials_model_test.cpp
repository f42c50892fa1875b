// The material and profile model: labels, profile series, attributes,
// nearest profiles, comparison and reference slots.
#include <gtest/gtest.h>

#include <functional>

#include "_Spolecny/CTorException.h"
#include "_Spolecny/_Materialy/CTorSezMaterialu.h"

namespace {

bool raises(const std::function<void()>& work, std::string_view message) {
    try {
        work();
    } catch (const CTorException& e) {
        return std::string_view(e.what()).starts_with(message);
    }
    return false;
}

CTorMaterialAttr attributes(const CTorMaterial& m) {
    CTorMaterialAttr a = m.Atributy();
    if (a.pn == -1) a.pn = 0;
    if (a.sdr == -1) a.sdr = 0;
    return a;
}

}  // namespace

TEST(MaterialsModel, LabelRules) {
    struct Case {
        int mode;
        std::wstring prefix, suffix;
        bool inner;
        int dn;
        double id, wall;
        std::wstring label, shortLabel;
    };
    const Case cases[] = {
        {kPopisDN, L"", L"", false, 11, 104.0, 3.0, L"DN 100", L"100"},
        {kPopisDN, L"", L"", false, 0, 8.0, 1.0, L"DN 8", L"8"},
        {kPopisDxT, L"", L"", false, 11, 104.0, 3.0, L"110x3.0", L"d110"},
        {kPopisDxT, L"", L"", false, 11, 90.0, 10.0, L"110x10.0", L"d110"},
        {kPopisDxT, L"", L"", false, 4, 20.4, 2.3, L"25x2.3", L"d25"},
        {kPopisUzivatel, L"PE ", L" mm", false, 11, 104.0, 3.0, L"PE 110 mm", L"d110"},
        {kPopisUzivatel, L"PE ", L" mm", true, 11, 104.0, 3.0, L"PE 104 mm", L"d110"},
        {kPopisUzivatel, L"ABCDEF", L"GHIJKL", false, 0, 4.0, 3.0, L"ABCDEF10GHIJKL", L"d10"},
    };
    for (const Case& c : cases) {
        const CTorPopisy p = VytvorPopisy(c.mode, c.prefix, c.suffix, c.inner, kTabulkaDN[c.dn].dn, c.id, c.wall);
        EXPECT_EQ(p.popis, c.label);
        EXPECT_EQ(p.kratky, c.shortLabel);
    }
    // 15 characters for the label, 6 for the short label do not fit.
    EXPECT_TRUE(raises([] { VytvorPopisy(kPopisUzivatel, L"ABCDEF", L"GHIJKL", false, 100, 104.0, 3.0); },
                       "Nepodařilo se vytvořit popis"));
    EXPECT_TRUE(raises([] { VytvorPopisy(kPopisDxT, L"", L"", false, 100, 99990.0, 10.0); },
                       "Nepodařilo se vytvořit popis"));
}

TEST(MaterialsModel, AddedProfileTakesItsSizeFromTheDescriptionModeAndSdr) {
    struct Case {
        int mode, sdr, dn;
        float id, wall;
        std::wstring label;
    };
    const Case cases[] = {
        {kPopisDN, 4, 11, 100.0f, 3.0f, L"DN 100"},        // by DN: the nominal size, default wall
        {kPopisDN, 0, 19, 400.0f, 5.0f, L"DN 400"},        // DN 400 and above: wall 5
        {kPopisDxT, 4, 11, 90.0f, 10.0f, L"110x10.0"},     // SDR 11 of OD 110
        {kPopisDxT, 0, 11, 104.0f, 3.0f, L"110x3.0"},      // no ratio: default wall
        {kPopisDxT, -1, 18, 344.0f, 3.0f, L"350x3.0"},     // not set: default wall
        {kPopisDxT, -1, 19, 390.0f, 5.0f, L"400x5.0"},
    };
    for (const Case& c : cases) {
        CTorMaterial m(nullptr, L"X");  // D x t, SDR not set
        if (c.sdr != -1) {
            CTorMaterialAttr a = attributes(m);
            a.popisovani = c.mode;
            a.sdr = c.sdr;
            m.NastavAtributy(a);
        }
        const CTorProfil* p = m.PridejProfil(c.dn);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->Vnitrni(), c.id) << c.dn;
        EXPECT_FLOAT_EQ(p->Stena(), c.wall) << c.dn;
        EXPECT_EQ(p->Sirka(), 0);
        EXPECT_EQ(p->Popis(), c.label);
    }
}

TEST(MaterialsModel, ProfileSeriesOperations) {
    CTorSezMaterialu list;
    CTorMaterial& m = *list.PridejMaterial(L"Ocel");
    m.GenerujRaduProfilu(8, 11);
    std::vector<std::wstring> labels;
    for (const auto& [dn, p] : m.Profily()) labels.push_back(kTabulkaDN[dn].popis);
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"DN 50", L"DN 65", L"DN 80", L"DN 100"}));

    // Adding a taken index fails and leaves the series.
    const float wall = m.Profil(9)->Stena();
    m.Profil(9)->NastavStenu(7.0f);
    EXPECT_EQ(m.PridejProfil(9), nullptr);
    EXPECT_EQ(m.Profil(9)->Stena(), 7.0f);
    EXPECT_NE(wall, 7.0f);
    EXPECT_EQ(m.PocetProfilu(), 4u);

    EXPECT_EQ(m.PrvniVolneDN(0), 0);
    EXPECT_EQ(m.PrvniVolneDN(8), 12);
    m.PridejProfil(27);
    EXPECT_EQ(m.PrvniVolneDN(27), -1);

    // ZmenDN: its own index and a taken one refuse; a free one re-keys.
    CTorProfil* p = m.Profil(11);
    EXPECT_FALSE(p->ZmenDN(11, true));
    EXPECT_FALSE(p->ZmenDN(10, true));
    EXPECT_EQ(p->Vnitrni(), 104.0f);
    EXPECT_TRUE(p->ZmenDN(13, true));
    EXPECT_EQ(m.Profil(13), p);
    EXPECT_EQ(m.Profil(11), nullptr);
    EXPECT_EQ(p->Vnitrni(), 150.0f);
    EXPECT_EQ(p->Popis(), L"156x3.0");
    p->NastavSirku(900);
    EXPECT_TRUE(p->ZmenDN(14, false));
    EXPECT_EQ(p->Vnitrni(), 150.0f);
    EXPECT_EQ(p->Sirka(), 900);

    EXPECT_TRUE(m.VymazProfil(14));
    EXPECT_FALSE(m.VymazProfil(14));
    EXPECT_TRUE(raises([&] { m.GenerujRaduProfilu(26, 28); }, "Nelze přidat profil"));
}

TEST(MaterialsModel, ChangesClearTheSavedFlagOfTheOwnerList) {
    CTorSezMaterialu list;
    CTorMaterial& m = *list.PridejMaterial(L"A");
    const std::vector<std::function<void()>> changes = {
        [&] { m.PridejProfil(3); },
        [&] { m.Profil(3)->NastavStenu(2.0f); },
        [&] { m.Profil(3)->NastavUrsMontaz(L"X"); },
        [&] { m.Profil(3)->ZmenDN(4, false); },
        [&] { m.NastavAtributy(attributes(m)); },
        [&] { m.VymazProfil(4); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        list.NastavUlozeno(true);
        changes[i]();
        EXPECT_FALSE(list.Ulozeno()) << i;
    }
}

TEST(MaterialsModel, AttributesRelabelOnlyWhenTheLabelFormatChanges) {
    CTorMaterial m(nullptr, L"PE");
    CTorMaterialAttr a = attributes(m);
    a.sdr = 4;
    m.NastavAtributy(a);
    CTorProfil& p = *m.PridejProfil(11);
    EXPECT_EQ(p.Popis(), L"110x10.0");
    p.NastavStenu(6.6f);  // the label waits for a relabel

    a.drsnost = 0.02;
    m.NastavAtributy(a);
    EXPECT_EQ(m.Drsnost(), 0.02f);
    EXPECT_EQ(p.Popis(), L"110x10.0");

    // Another ratio leaves existing walls; later profiles take it.
    a.sdr = 6;
    m.NastavAtributy(a);
    EXPECT_EQ(p.Stena(), 6.6f);
    EXPECT_FLOAT_EQ(m.PridejProfil(13)->Stena(), 160.0f / 17.0f);

    a.pripona = L" mm";
    a.popisovani = kPopisUzivatel;
    m.NastavAtributy(a);
    EXPECT_EQ(p.Popis(), L"103 mm");
}

TEST(MaterialsModel, RefusedAttributesLeaveTheMaterialWhole) {
    CTorMaterial m(nullptr, L"PE");
    const CTorMaterialAttr before = m.Atributy();
    struct Case {
        std::function<void(CTorMaterialAttr&)> change;
        std::string message;
    };
    const Case cases[] = {
        {[](CTorMaterialAttr& a) { a.nazev = L"PVC"; }, "Jméno materiálu v předané struktuře nesouhlasí"},
        {[](CTorMaterialAttr& a) { a.vyrobce = std::wstring(26, L'v'); }, "Příliš dlouhý výrobce"},
        {[](CTorMaterialAttr& a) { a.pn = -1; }, "SDR nebo PN nenalezeno v seznamu "},
        {[](CTorMaterialAttr& a) { a.sdr = -1; }, "SDR nebo PN nenalezeno v seznamu "},
        {[](CTorMaterialAttr& a) { a.predpona = L"1234567"; }, "Chyba při kopírování řetězce v paměti"},
    };
    for (const Case& c : cases) {
        CTorMaterialAttr a = attributes(m);
        a.popis = L"changed";
        a.drsnost = 1.0;
        c.change(a);
        EXPECT_TRUE(raises([&] { m.NastavAtributy(a); }, c.message)) << c.message;
        EXPECT_EQ(m.Popis(), before.popis);
        EXPECT_EQ(m.Drsnost(), static_cast<float>(before.drsnost));
    }
    CTorMaterialAttr a = attributes(m);
    a.vyrobce = std::wstring(25, L'v');
    EXPECT_NO_THROW(m.NastavAtributy(a));
}

TEST(MaterialsModel, RoughnessFromItsText) {
    const std::pair<std::wstring, float> cases[] = {
        {L"0.015", 0.015f}, {L" 1.5mm", 1.5f}, {L"0,4", 0.0f}, {L"abc", 0.0f}, {L"", 0.0f}};
    for (const auto& [text, value] : cases) {
        CTorMaterial m(nullptr, L"X");
        CTorMaterialAttr a = attributes(m);
        a.drsnost = kDrsnostZTextu;
        a.drsnostText = text;
        m.NastavAtributy(a);
        EXPECT_EQ(m.Drsnost(), value) << std::string(text.begin(), text.end());
    }
}

TEST(MaterialsModel, NearestProfileByInnerOrOuterDiameter) {
    CTorMaterial m(nullptr, L"X");
    EXPECT_TRUE(raises([&] { m.NajdiProfilPodleID(50.0); }, "Nenalezen zadny platny profil"));
    m.GenerujRaduProfilu(8, 11);  // inner 57, 69, 84, 104; outer 63, 75, 90, 110
    struct Case {
        double value;
        bool byOuter;
        int dn;
    };
    const Case cases[] = {
        {0.0, false, 8},  {63.0, false, 8}, {63.0, false, 8},  {65.0, false, 9},  {76.5, false, 9},  // tie: lower DN
        {1000.0, false, 11}, {69.0, true, 8}, {82.5, true, 9}, {83.0, true, 10}, {100.0, true, 10},
    };
    for (const Case& c : cases) {
        const CTorProfil& p = c.byOuter ? m.NajdiProfilPodleOD(c.value) : m.NajdiProfilPodleID(c.value);
        EXPECT_EQ(p.DN(), c.dn) << c.value << (c.byOuter ? " OD" : " ID");
    }
}

TEST(MaterialsModel, SameMaterialWithinTheTolerances) {
    CTorMaterial a(nullptr, L"X");
    a.GenerujRaduProfilu(3, 4);
    struct Case {
        std::function<void(CTorMaterial&)> change;
        bool same;
    };
    const Case cases[] = {
        {[](CTorMaterial&) {}, true},
        {[](CTorMaterial& b) { b.Profil(3)->NastavVnitrni(b.Profil(3)->Vnitrni() + 0.0005f); }, true},
        {[](CTorMaterial& b) { b.Profil(3)->NastavVnitrni(b.Profil(3)->Vnitrni() + 0.01f); }, false},
        {[](CTorMaterial& b) { b.Profil(3)->NastavStenu(b.Profil(3)->Stena() + 0.001f); }, false},
        {[](CTorMaterial& b) { b.Profil(3)->NastavUrsMaterial(L"1"); }, false},
        {[](CTorMaterial& b) { b.Profil(3)->NastavUrsMontaz(L"1"); }, true},  // the assembly code is not compared
        {[](CTorMaterial& b) { b.Profil(3)->NastavSirku(5); }, true},
        {[](CTorMaterial& b) { b.NastavVyrobce(L"V"); }, false},
        {[](CTorMaterial& b) { b.NastavNazevVykres(L"V"); }, false},
        {[](CTorMaterial& b) { b.VymazProfil(4); }, false},
        {[](CTorMaterial& b) {
             b.VymazProfil(4);
             b.PridejProfil(5);
         },
         false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CTorMaterial b(nullptr, a);
        cases[i].change(b);
        EXPECT_EQ(a.JeShodny(b), cases[i].same) << i;
    }
}

TEST(MaterialsModel, MergingProfiles) {
    CTorMaterial a(nullptr, L"X");
    a.GenerujRaduProfilu(3, 4);
    CTorMaterial b(nullptr, L"X");
    b.GenerujRaduProfilu(4, 5);
    b.Profil(4)->NastavStenu(1.0f);
    b.Profil(4)->NastavUrsMaterial(L"77");
    CTorRef<CTorProfil> slot(b.Profil(5));

    CTorMaterial added(nullptr, a);
    EXPECT_EQ(added.PridejProfilyZ(b), 3u);
    EXPECT_EQ(added.Profil(4)->Stena(), 3.0f);  // existing profiles stay
    EXPECT_FALSE(added.Profil(5)->JePouzity());  // copies start without registrations

    CTorMaterial kept(nullptr, a);
    kept.SloucitProfily(b, false);
    EXPECT_EQ(kept.PocetProfilu(), 3u);
    EXPECT_EQ(kept.Profil(4)->Stena(), 3.0f);

    CTorMaterial overwritten(nullptr, a);
    overwritten.SloucitProfily(b, true);
    EXPECT_EQ(overwritten.Profil(4)->Stena(), 1.0f);
    EXPECT_EQ(overwritten.Profil(4)->UrsMaterial(), L"77");
    EXPECT_EQ(overwritten.Profil(4)->Popis(), L"21x1.0");
    EXPECT_EQ(slot.get(), b.Profil(5));
}

TEST(MaterialsModel, ReferenceSlots) {
    auto material = std::make_unique<CTorMaterial>(nullptr, L"X");
    material->GenerujRaduProfilu(1, 2);
    CTorRef<CTorMaterial> current(material.get());
    CTorRef<CTorMaterial> second;
    second = material.get();
    second = material.get();  // the same object: nothing happens
    CTorRef<CTorProfil> profile(material->Profil(1));
    EXPECT_EQ(material->Odkazy().size(), 2u);
    EXPECT_TRUE(material->Profil(1)->JePouzity());
    EXPECT_FALSE(material->VymazProfil(1));

    CTorRefZaklad* const slot = &current;
    EXPECT_TRUE(raises([&] { material->PridejOdkaz(slot); }, "Předaný odkaz již existuje v seznamu odkazů"));
    CTorMaterial other(nullptr, L"Y");
    EXPECT_TRUE(raises([&] { other.OdeberOdkaz(slot); }, "Počet ukazatelů je 0"));
    CTorRef<CTorMaterial> onOther(&other);
    EXPECT_TRUE(raises([&] { other.OdeberOdkaz(slot); }, "Předaný ukazatel není v seznamu odkazů"));

    // Moving a slot to another object leaves the first one.
    second = &other;
    EXPECT_EQ(material->Odkazy().size(), 1u);
    EXPECT_EQ(other.Odkazy().size(), 2u);

    // Destroying the material nulls its slots and its profiles' slots.
    material.reset();
    EXPECT_EQ(current.get(), nullptr);
    EXPECT_EQ(profile.get(), nullptr);
    EXPECT_EQ(second.get(), &other);
}

TEST(MaterialsModel, CopiesCarryTheRegistrationsOfTheirSource) {
    CTorMaterial source(nullptr, L"X");
    source.GenerujRaduProfilu(1, 1);
    CTorRef<CTorMaterial> current(&source);
    CTorRef<CTorProfil> profile(source.Profil(1));
    {
        CTorMaterial copy(nullptr, source);
        EXPECT_TRUE(copy.JePouzity());
        EXPECT_TRUE(copy.Profil(1)->JePouzity());
        EXPECT_EQ(copy.Atributy().nazev, L"X");
        copy.ZapomenOdkazy();
        EXPECT_FALSE(copy.MaPouziteCasti());
    }
    EXPECT_EQ(current.get(), &source);
    EXPECT_EQ(profile.get(), source.Profil(1));
}
