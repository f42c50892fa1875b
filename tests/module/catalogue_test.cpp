// The fixed catalogues of the drawing standards and the name normalisation they are keyed by.
#include <gtest/gtest.h>

#include <algorithm>

#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"

namespace {

TEST(Catalogue, NamesNormaliseAcrossCaseAndDiacritics) {
    struct Case {
        const wchar_t* name;
        const wchar_t* key;
    };
    const Case cases[] = {
        {L"zt-voda_poz", L"ZT-VODA_POZ"},
        {L"ZT-VODA_POŽ", L"ZT-VODA_POZ"},
        {L"ZT-voda_POŽ", L"ZT-VODA_POZ"},
        {L"zařizovací_předměty", L"ZARIZOVACI_PREDMETY"},
        {L"ÁÂÄĂĄ çćč ĎĐ ëęě îĹľŁ ńŇ óôöő Řŕ ßŚşš ŢŤ úüůű Ýý źżŽ", L"AAAAA CCC DD EEE ILLL NN OOOO RR SSSS TT UUUU YY ZZZ"},
        {L"tr_txt_maly", L"TR_TXT_MALY"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizujNazev(c.name), c.key) << WideNaUtf8(c.name);
}

TEST(Catalogue, FoldingLeavesOtherCharactersAlone) {
    std::wstring text = L"Žluťoučký kůň – ÿ € 1_2";
    OdstranDiakritiku(text);
    EXPECT_EQ(text, L"Zlutoucky kun – ÿ € 1_2");
}

TEST(Catalogue, LayersHaveTheirGroupsOldNamesAndProperties) {
    const auto& katalog = KatalogHladin();
    ASSERT_EQ(katalog.size(), 35u);
    const auto pocet = [&](auto pred) { return std::count_if(katalog.begin(), katalog.end(), pred); };
    EXPECT_EQ(pocet([](const auto& e) { return (e.second.skupina & SkupinaTrubky) != 0; }), 15);
    EXPECT_EQ(pocet([](const auto& e) { return !e.second.staryNazev.empty(); }), 32);
    EXPECT_EQ(pocet([](const auto& e) { return e.second.tisk == 0; }), 1);
    for (const auto& [klic, zaznam] : katalog) EXPECT_EQ(klic, NormalizujNazev(zaznam.nazev));

    const CTorStdHladina& poz = katalog.at(L"ZT-VODA_POZ");
    EXPECT_EQ(poz.nazev, L"ZT-voda_POŽ");
    EXPECT_EQ(poz.barva, 150);
    EXPECT_EQ(poz.tloustka, 53);
    EXPECT_EQ(poz.typCary, kTypCaryPlna);
    EXPECT_EQ(poz.staryNazev, L"zti-VODA-POZ");
    EXPECT_EQ(katalog.at(L"POPISY_050").tloustka, 53);
    EXPECT_EQ(katalog.at(L"OSY").typCary, L"SV");
    EXPECT_EQ(katalog.at(L"NETISK").tisk, 0);
    EXPECT_EQ(katalog.at(L"UT-RADIATORY_POPISY").tloustka, kTloustkaVychozi);
}

TEST(Catalogue, StylesAndTables) {
    EXPECT_EQ(KatalogTextStylu().size(), 2u);
    EXPECT_EQ(KatalogMLStylu().at(L"TR_TECKA").druhSipky, kSipkaTecka);
    ASSERT_EQ(KatalogKotStylu().size(), 8u);
    const CTorStdKotStyl& voda1 = KatalogKotStylu().at(L"TR_VODA1");
    EXPECT_EQ(voda1.textStyl, L"TR_TXT_MALY");
    EXPECT_EQ(voda1.sipka, L"_OBLIQUE");
    EXPECT_EQ(voda1.zarovnani, 1);
    EXPECT_DOUBLE_EQ(voda1.faktor, 0.001);
    EXPECT_TRUE(voda1.potlacitKotu2);
    EXPECT_FALSE(KatalogKotStylu().at(L"TR_VODA2").potlacitKotu2);
    EXPECT_EQ(KatalogKotStylu().at(L"TR_VNEJSI").nuly, 8);

    EXPECT_EQ(PrevodKotStylu().at(L"P_VODA1"), L"TR_VODA2");
    EXPECT_EQ(PrevodKotStylu().at(L"P_VODA2"), L"TR_VODA1");
    EXPECT_EQ(PrevodTextStylu().begin()->first, L"TEXT-020");
    EXPECT_EQ(SeznamMeritek(6).size(), 7u);
    EXPECT_EQ(SeznamMeritek(4).size(), 9u);
    EXPECT_EQ(SeznamMeritek(1).begin()->second, L"1:5");
    EXPECT_EQ(SeznamMeritek(6).rbegin()->second, L"1:2000m");
}

}  // namespace
