// The pipe label "ko" and the current material per drawing: the nearest profile
// of the current material as the text of an aligned dimension on the standard
// layer with the standard style, two pipes, the cancel paths, and the current
// material found, created from stored values and kept per drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorXRecord.h"
#include "_Spolecny/_Materialy/CTorAktualniMaterial.h"
#include "_Spolecny/_Materialy/CTorSezMaterialu.h"
#include "_Spolecny/_Materialy/CTorSezMaterialuDwg.h"
#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/registry/typed_values.h"
#include "module_fixture.h"

using namespace cad;
using db::ObjectId;
using db::ObjectPtr;
using db::OpenMode;
using db::Point3d;
using db::Status;

namespace {

constexpr const char* kNastaveniKey = "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni";
// Labelled "D x t", SDR 11: OD 90, 110, 125 with inner diameters 73.6, 90, 102.3.
const std::wstring kPE = L"PE 100 SDR 11";
// Labelled by DN, inner diameter = DN: DN 32, 40, 50.
const std::wstring kOcel = L"Ocel závitová";

struct Dimension {
    std::string text, layer, style;
    Point3d p1, p2, line;
    bool annotative = false;
};

void expectNear(const Point3d& actual, const Point3d& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

// A drawing with the general list holding two internal-systems materials.
struct LabelHost : toru_test::ModuleHost {
    LabelHost() {
        CTorSezMaterialu& list = ObecnySeznam();
        list.Vyprazdni(false);
        addMaterial(kPE, kPopisDxT, 4, 10, 12);
        addMaterial(kOcel, kPopisDN, 0, 6, 8);
    }

    CTorMaterial* addMaterial(const std::wstring& name, int mode, int sdr, int from, int to,
                              std::uint32_t locations = kUmisteniZTI) {
        CTorMaterial* material = ObecnySeznam().PridejMaterial(name, locations, kUrceniVoda);
        CTorMaterialAttr attributes = material->Atributy();
        attributes.popisovani = mode;
        attributes.pn = 3;
        attributes.sdr = sdr;
        material->NastavAtributy(attributes);
        material->GenerujRaduProfilu(from, to);
        return material;
    }

    void useMaterial(const std::wstring& name) { CTorXRecord(db()).ZapisString(L"Koty", L"CurMat", name); }

    ObjectId addLine(const Point3d& a, const Point3d& b) {
        auto line = db::createNew<db::Line>("LINE");
        line->setStartPoint(a);
        line->setEndPoint(b);
        ObjectPtr<db::BlockTableRecord> space;
        EXPECT_EQ(openObject(space, db().modelSpaceId(), OpenMode::ForWrite), Status::Ok);
        ObjectId id;
        EXPECT_EQ(space->appendEntity(std::move(line), &id), Status::Ok);
        return id;
    }

    std::vector<Dimension> dimensions() {
        std::vector<Dimension> found;
        ObjectPtr<db::BlockTableRecord> space;
        EXPECT_EQ(openObject(space, db().modelSpaceId(), OpenMode::ForRead), Status::Ok);
        for (const ObjectId& id : space->entityIds()) {
            const auto* d = dynamic_cast<const db::AlignedDimension*>(db().objectAt(id));
            if (!d) continue;
            found.push_back({d->dimensionText(), d->layer(), d->dimensionStyleName(), d->xLine1Point(),
                             d->xLine2Point(), d->dimLinePoint(), db::isAnnotative(*d)});
        }
        return found;
    }

    std::int64_t osmode() { return session.editor().intVar("OSMODE").value_or(-1); }
};

// ---------------------------------------------------------------- the label text

struct TextCase {
    const wchar_t* material;
    std::vector<std::string> answers;  // after the two picks
    std::string label;
};

class PipeLabelText : public testing::TestWithParam<TextCase> {};

TEST_P(PipeLabelText, OnePipeGetsTheLabelOnTheStandardLayerWithTR_VODA1) {
    const TextCase& c = GetParam();
    LabelHost host;
    host.useMaterial(c.material);
    host.addLine({0, 0, 0}, {100, 0, 0});
    host.feed({"50,0", "60,30"});
    for (const std::string& answer : c.answers) host.console.addLine(answer);
    const std::string shown = host.execute("ko");

    const std::vector<Dimension> dims = host.dimensions();
    ASSERT_EQ(dims.size(), 1u) << shown;
    EXPECT_EQ(dims[0].text, c.label);
    EXPECT_EQ(dims[0].layer, "TU_kóty");
    EXPECT_EQ(dims[0].style, "TR_VODA1");
    EXPECT_TRUE(dims[0].annotative);
    // Across the pipe, 1.5 towards the second point; the text 7 further on (scale 1:1).
    expectNear(dims[0].p1, {50, 0, 0});
    expectNear(dims[0].p2, {50, 1.5, 0});
    expectNear(dims[0].line, {50, 8.5, 0});
    EXPECT_NE(shown.find("Vyber první trubku [Materiál], (" + WideNaUtf8(c.material) + ") <Materiál>: "),
              std::string::npos)
        << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PipeLabelText,
    testing::Values(
        // D x t: nearest outer diameter (by inner diameter 92 would be 110x10.0).
        TextCase{kPE.c_str(), {"92"}, "90x8.2"}, TextCase{kPE.c_str(), {"115"}, "110x10.0"},
        // By DN: nearest inner diameter (by outer diameter 47 would be DN 40).
        TextCase{kOcel.c_str(), {"47"}, "DN 50"},
        // Not only digits: as typed.
        TextCase{kPE.c_str(), {"PE 100"}, "PE 100"},
        // Enter, "R" or a text with "ručně" ask for the text by hand.
        TextCase{kPE.c_str(), {"", "vlastní popis"}, "vlastní popis"},
        TextCase{kPE.c_str(), {"r", "d32"}, "d32"}, TextCase{kPE.c_str(), {"zadej ručně", "92"}, "92"}));

TEST(PipeLabel, TwoPipesGet2xAndTR_VODA2) {
    LabelHost host;
    host.useMaterial(kPE);
    host.addLine({0, 0, 0}, {100, 0, 0});
    host.addLine({0, 100, 0}, {100, 100, 0});
    host.feed({"40,0", "70,100", "110"});
    const std::string shown = host.execute("ko");

    const std::vector<Dimension> dims = host.dimensions();
    ASSERT_EQ(dims.size(), 1u) << shown;
    EXPECT_EQ(dims[0].text, "2x 110x10.0");
    EXPECT_EQ(dims[0].style, "TR_VODA2");
    EXPECT_EQ(dims[0].layer, "TU_kóty");
    // From the first pick across to the second pipe, the text 7 beyond it.
    expectNear(dims[0].p1, {40, 0, 0});
    expectNear(dims[0].p2, {40, 100, 0});
    expectNear(dims[0].line, {40, 107, 0});
}

TEST(PipeLabel, OffsetsGrowWithTheAnnotationScale) {
    LabelHost host;
    host.useMaterial(kPE);
    db::ScaleList scales(host.db());
    if (!scales.find("1:50")) {
        ASSERT_EQ(scales.add("1:50", 1, 50), Status::Ok);
    }
    ASSERT_EQ(scales.setCurrentScale("1:50"), Status::Ok);
    host.addLine({0, 0, 0}, {1000, 0, 0});
    host.feed({"500,0", "600,-300", "110"});
    host.execute("ko");

    const std::vector<Dimension> dims = host.dimensions();
    ASSERT_EQ(dims.size(), 1u) << host.transcript();
    expectNear(dims[0].p2, {500, -75, 0});
    expectNear(dims[0].line, {500, -425, 0});
}

TEST(PipeLabel, FirstPickMustHitAPipe) {
    LabelHost host;
    host.useMaterial(kPE);
    host.addLine({0, 0, 0}, {100, 0, 0});
    host.feed({"50,40", "50,0", "60,30", "110"});
    const std::string shown = host.execute("ko");
    EXPECT_NE(shown.find("Je třeba zadat bod na úsečce (trubce)!!!"), std::string::npos) << shown;
    EXPECT_EQ(host.dimensions().size(), 1u);
}

// ---------------------------------------------------------------- ends without a label

struct CancelCase {
    const char* name;
    std::vector<std::string> answers;
    std::string message;
};

class PipeLabelCancel : public testing::TestWithParam<CancelCase> {};

TEST_P(PipeLabelCancel, EndsWithoutALabelAndRestoresOSMODE) {
    const CancelCase& c = GetParam();
    LabelHost host;
    host.useMaterial(kPE);
    host.addLine({0, 0, 0}, {100, 0, 0});
    ASSERT_EQ(host.session.editor().setVar("OSMODE", editor::Value::longInt(4)), editor::InputStatus::Normal);
    for (const std::string& answer : c.answers) host.console.addLine(answer);
    const std::string shown = host.execute("ko");

    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    EXPECT_TRUE(host.dimensions().empty());
    EXPECT_EQ(host.osmode(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PipeLabelCancel,
    testing::Values(CancelCase{"FirstPick", {"^C"}, "\nESC - konec..."},
                    CancelCase{"SecondPick", {"50,0", "^C"}, "\nESC - konec..."},
                    CancelCase{"SamePipe", {"50,0", "80,0"}, "\nDruhý bod leží na stejné trubce - nelze určit stranu"},
                    CancelCase{"Text", {"50,0", "60,30", "^C"}, "\nESC - konec..."}),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the current material

TEST(PipeLabelMaterial, MissingDefaultIsCreatedWithStandardValuesWhenNotChosen) {
    LabelHost host;  // no "Koty" values, no registry values: the default name, not in the list
    host.addLine({0, 0, 0}, {100, 0, 0});
    host.feed({"Ne", "50,0", "60,30", "20"});
    const std::string shown = host.execute("ko");
    EXPECT_NE(shown.find("nebyl nalezen defaultní materiál"), std::string::npos) << shown;

    const std::vector<Dimension> dims = host.dimensions();
    ASSERT_EQ(dims.size(), 1u) << shown;
    EXPECT_EQ(dims[0].text, "20x2.7");

    const CTorMaterial* created = ObecnySeznam().Najdi(kVychoziMaterial);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(&AktualniMaterial(), created);
    EXPECT_EQ(created->PocetProfilu(), 11u);
    EXPECT_EQ(created->PN(), 3);
    EXPECT_EQ(created->SDR(), 2);
    EXPECT_EQ(created->Popisovani(), kPopisDxT);
    EXPECT_FLOAT_EQ(created->Drsnost(), 0.01f);
    EXPECT_EQ(created->Profily().begin()->second->Popis(), L"16x2.2");
    EXPECT_EQ(created->Profily().rbegin()->second->Popis(), L"110x14.9");

    const CTorXRecord drawing(host.db());
    double roughness = 0;
    long pn = 0, sdr = 0, mode = -1;
    ASSERT_TRUE(drawing.CtiReal(L"Koty", L"CurMatDrsnost", roughness));
    EXPECT_DOUBLE_EQ(roughness, 0.01);
    ASSERT_TRUE(drawing.CtiInt(L"Koty", L"CurMatPN", pn) && drawing.CtiInt(L"Koty", L"CurMatSDR", sdr) &&
                drawing.CtiInt(L"Koty", L"CurMatPop", mode));
    EXPECT_EQ(std::vector<long>({pn, sdr, mode}), std::vector<long>({3, 2, 1}));
    // The general file now holds it.
    EXPECT_TRUE(std::filesystem::exists(host.home / "common" / "Materialy" / "Potrubi_2026.trp"));

    // Kept for the drawing: a second label does not ask again. The first label
    // lies over the pipe at the pick and does not hide it.
    host.feed({"50,0", "60,-30", "25"});
    const std::string again = host.execute("ko");
    EXPECT_EQ(again.find("nebyl nalezen"), std::string::npos) << again;
    EXPECT_EQ(host.dimensions().size(), 2u) << again;
}

TEST(PipeLabelMaterial, RegistryValuesNameAndShapeTheCreatedMaterial) {
    LabelHost host;
    registry::Registry& reg = host.session.registry();
    registry::writeString(reg, registry::Hive::User, kNastaveniKey, "CurMat", "Měď");
    registry::writeDouble(reg, registry::Hive::User, kNastaveniKey, "CurMatDrsnost", 0.0015);
    registry::writeInt32(reg, registry::Hive::User, kNastaveniKey, "CurMatPN", 2);
    registry::writeInt32(reg, registry::Hive::User, kNastaveniKey, "CurMatSDR", 0);
    registry::writeInt32(reg, registry::Hive::User, kNastaveniKey, "CurMatPop", kPopisDN);
    host.addLine({0, 0, 0}, {100, 0, 0});
    host.feed({"Ne", "50,0", "60,30", "47"});
    const std::string shown = host.execute("ko");

    const std::vector<Dimension> dims = host.dimensions();
    ASSERT_EQ(dims.size(), 1u) << shown;
    EXPECT_EQ(dims[0].text, "DN 50");
    const CTorMaterial& current = AktualniMaterial();
    EXPECT_EQ(current.Nazev(), L"Měď");
    EXPECT_EQ(current.PN(), 2);
    long pn = 0;
    ASSERT_TRUE(CTorXRecord(host.db()).CtiInt(L"Koty", L"CurMatPN", pn));
    EXPECT_EQ(pn, 2);
}

TEST(PipeLabelMaterial, WithoutMaterialsForBuildingsTheDefaultIsAddedAfterAMessage) {
    LabelHost host;
    CTorSezMaterialu& list = ObecnySeznam();
    list.Vyprazdni(false);
    host.addMaterial(L"Kanalizace KG", kPopisDxT, 6, 11, 13, kUmisteniSite);
    host.addLine({0, 0, 0}, {100, 0, 0});
    host.feed({"50,0", "60,30", "110"});
    const std::string shown = host.execute("ko");
    EXPECT_NE(shown.find("V databázi materiálů nejsou žádné materiály pro ZTI\nbude přidán předdefinovaný materiál "
                         "PPR3, PN 16"),
              std::string::npos)
        << shown;
    ASSERT_EQ(host.dimensions().size(), 1u) << shown;
    EXPECT_EQ(host.dimensions()[0].text, "110x14.9");
    EXPECT_EQ(AktualniMaterial().Nazev(), kVychoziMaterial);
}

TEST(PipeLabelMaterial, EachDrawingHasItsOwnCurrentMaterial) {
    LabelHost host;
    host.useMaterial(kPE);
    EXPECT_EQ(AktualniMaterial().Nazev(), kPE);
    // The stored name is read once per drawing.
    host.useMaterial(kOcel);
    EXPECT_EQ(AktualniMaterial().Nazev(), kPE);

    editor::Document& other = host.session.newDocument();
    host.session.makeCurrent(other);
    CTorXRecord(other.database()).ZapisString(L"Koty", L"CurMat", kOcel);
    EXPECT_EQ(AktualniMaterial().Nazev(), kOcel);

    // Back in the first drawing its stored name counts again.
    host.session.makeCurrent(host.document);
    EXPECT_EQ(AktualniMaterial().Nazev(), kOcel);
    host.useMaterial(kPE);
    host.session.makeCurrent(other);
    EXPECT_EQ(AktualniMaterial().Nazev(), kOcel);
    host.session.makeCurrent(host.document);
    EXPECT_EQ(AktualniMaterial().Nazev(), kPE);
}

TEST(PipeLabelMaterial, ChosenInTheDialogBecomesCurrentAndIsStored) {
    LabelHost host;
    host.useMaterial(kPE);
    host.addLine({0, 0, 0}, {100, 0, 0});
    // "Materiál" at the first pick and at the text prompt opens the selection; a
    // cancelled dialog asks again.
    host.feed({"m", "cancel", "M", "select 11063 " + WideNaUtf8(kOcel), "ok", "50,0", "60,30", "materiál", "cancel",
               "47"});
    const std::string shown = host.execute("ko");

    const std::vector<Dimension> dims = host.dimensions();
    ASSERT_EQ(dims.size(), 1u) << shown;
    EXPECT_EQ(dims[0].text, "DN 50");
    std::wstring stored;
    ASSERT_TRUE(CTorXRecord(host.db()).CtiString(L"Koty", L"CurMat", stored));
    EXPECT_EQ(stored, kOcel);
}

}  // namespace
