#include "Koty.h"

#include <array>
#include <cmath>
#include <cwchar>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorAnno.h"
#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorSet.h"
#include "_Spolecny/CTorStyly.h"
#include "_Spolecny/_Materialy/CTorAktualniMaterial.h"
#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/symbol_table.h"
#include "cad/editor/session.h"

namespace {

constexpr std::string_view kTorModule = "Koty";

using cad::db::AlignedDimension;
using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Point3d;
using cad::db::Status;
using cad::db::Vector3d;
using cad::editor::InputStatus;

// Offsets at the annotation scale 1:1, in drawing units.
constexpr double kOdsazeniTextu = 7.0;
constexpr double kOdsazeniStrany = 1.5;
constexpr std::int64_t kUchopeniNejblizsi = 512;
constexpr std::size_t kMaxDelkaVstupu = 255;
constexpr std::size_t kMaxDelkaRucne = 30;
constexpr double kNulovaDelka = 1e-10;
// Geometric tolerance: 20 mm in drawing units.
constexpr double kToleranceMm = 20.0;

constexpr const wchar_t* kKonec = L"\nESC - konec...";

// Saves OSMODE and gives it back when the picks are over, however the command ends.
class ObnovaUchopeni {
public:
    ObnovaUchopeni() : puvodni_(Editor().intVar("OSMODE")) {}
    ~ObnovaUchopeni() {
        if (puvodni_) Editor().setVar("OSMODE", cad::editor::Value::longInt(*puvodni_));
    }
    ObnovaUchopeni(const ObnovaUchopeni&) = delete;
    ObnovaUchopeni& operator=(const ObnovaUchopeni&) = delete;

private:
    std::optional<std::int64_t> puvodni_;
};

// Offsets grow with the annotation scale in model space (1:50 gives 50); paper space is 1:1.
double MeritkoPopisu() {
    if (Editor().intVar("TILEMODE").value_or(1) == 0) return 1.0;
    const cad::db::ScaleList meritka(PracovniVykres());
    const std::optional<cad::db::AnnotationScale> aktualni = meritka.find(meritka.currentScale());
    if (!aktualni || aktualni->factor() <= 0.0) return 1.0;
    return 1.0 / aktualni->factor();
}

std::wstring NazevMaterialu() { return AktualniMaterial().Nazev(); }

// A pipe picked at a point: Normal with the line, None (not required) with the point only,
// Cancel after "ESC - konec...". Keyword or Enter opens the material selection.
InputStatus VyberTrubku(const Point3d* zaklad, std::wstring_view vyzva, bool povinna, ObjectId& trubka, Point3d& bod) {
    while (true) {
        const std::string prompt =
            WideNaUtf8(std::wstring(vyzva) + L" [Materiál], (" + NazevMaterialu() + L") <Materiál>: ");
        Editor().initGet(0, "Materiál");
        const InputStatus stav = zaklad ? Editor().getPoint(prompt, *zaklad, bod) : Editor().getPoint(prompt, bod);
        if (stav == InputStatus::Keyword || stav == InputStatus::None) {
            VyberAktualniMaterial();
            continue;
        }
        if (stav != InputStatus::Normal) {
            TiskniText(kKonec);
            return InputStatus::Cancel;
        }
        cad::editor::SelectionSet sada;
        const std::array<Point3d, 1> body{bod};
        const cad::editor::ValueList filtr{cad::editor::Value::group(0, "LINE")};
        // Every line under the pick, so that a label lying over a pipe does not hide it; the topmost wins.
        if (Editor().select(sada, ":E", body, filtr) == InputStatus::Normal && !sada.empty()) {
            trubka = sada.name(sada.length() - 1);
            return InputStatus::Normal;
        }
        if (!povinna) return InputStatus::None;
        TiskniText(L"\nJe třeba zadat bod na úsečce (trubce)!!!");
    }
}

// "Zadej text kóty": a text of up to 30 characters; false when none was given.
bool ZadejTextRucne(std::wstring& text) {
    std::string vstup;
    if (Editor().getString(WideNaUtf8(L"\nZadej text kóty (max. 30 znaků): "), vstup, true) != InputStatus::Normal) {
        return false;
    }
    const std::wstring zadany = Utf8NaWide(vstup);
    if (zadany.empty() || zadany.size() > kMaxDelkaRucne) return false;
    text = zadany;
    return true;
}

bool JenCislice(std::wstring_view text) {
    if (text.empty()) return false;
    for (const wchar_t znak : text) {
        if (znak < L'0' || znak > L'9') return false;
    }
    return true;
}

// The label of the profile nearest to the typed size: by inner diameter for a
// material labelled by DN, by outer diameter otherwise.
std::wstring PopisNejblizsihoProfilu(const CTorMaterial& material, double prumer) {
    if (material.PocetProfilu() == 0) return L"0x0";
    const CTorProfil& profil = material.Popisovani() == kPopisDN ? material.NajdiProfilPodleID(prumer)
                                                                 : material.NajdiProfilPodleOD(prumer);
    return profil.Popis();
}

// The label text: a size (the nearest profile's label), a typed text, or a text asked for by hand.
bool ZadejTextKoty(std::wstring& text) {
    while (true) {
        const std::wstring vyzva =
            L"\nZadej vnitřní průměr trubky (přibližně), nebo zadej text, nebo [Materiál/zadej Ručně], (" +
            NazevMaterialu() + L") <Zadej Ručně>: ";
        std::string vstup;
        const InputStatus stav = Editor().getString(WideNaUtf8(vyzva), vstup, true);
        const std::wstring zadany = Utf8NaWide(vstup);
        if (stav != InputStatus::Normal || zadany.size() > kMaxDelkaVstupu) {
            TiskniText(kKonec);
            return false;
        }
        if (zadany.empty()) return ZadejTextRucne(text);
        const std::wstring velky = VelkaPismena(zadany);
        if (velky == L"M" || velky == L"MATERIÁL") {
            VyberAktualniMaterial();
            continue;
        }
        if (velky == L"R" || velky.find(L"RUČNĚ") != std::wstring::npos) return ZadejTextRucne(text);
        if (JenCislice(zadany)) {
            text = PopisNejblizsihoProfilu(AktualniMaterial(), std::wcstod(zadany.c_str(), nullptr));
            return true;
        }
        text = zadany;
        return true;
    }
}

// The foot of the perpendicular from a point to the infinite line of a pipe.
Point3d PataKolmice(const Point3d& bod, const Point3d& zacatek, const Point3d& konec) {
    const Vector3d smer = konec - zacatek;
    const double delka2 = smer.dot(smer);
    if (std::sqrt(delka2) <= kNulovaDelka) TOR_THROW(L"Úsečka má nulovou délku");
    return zacatek + smer * ((bod - zacatek).dot(smer) / delka2);
}

struct Usecka {
    Point3d zacatek;
    Point3d konec;
};

Usecka CtiUsecku(ObjectId id, const wchar_t* chyba) {
    ObjectPtr<cad::db::Line> usecka;
    if (openObject(usecka, id, OpenMode::ForRead) != Status::Ok) TOR_THROW(chyba);
    return {usecka->getStartPoint(), usecka->getEndPoint()};
}

Point3d DoWcs(const Point3d& ucs) {
    Point3d wcs;
    if (!Editor().trans(ucs, 1, 0, false, wcs)) TOR_THROW(L"Nelze převést UCS->WCS (point)");
    return wcs;
}

std::string NazevZaznamu(ObjectId id) {
    ObjectPtr<cad::db::SymbolTableRecord> zaznam;
    if (openObject(zaznam, id, OpenMode::ForRead) != Status::Ok) return {};
    return zaznam->name();
}

// The layer and the dimension style of the label, by their full names.
struct HladinaAStyl {
    std::string hladina;
    std::string styl;
};

HladinaAStyl ZajistiHladinuAStyl(bool dveTrubky) {
    constexpr const wchar_t* kChyba = L"Nelze vytvořit hladinu kóty nebo styl kóty";
    ObjectId hladina, styl;
    try {
        std::wstring nazev = L"kóty";
        hladina = NastavStdHladinu(nazev, false);
        styl = NastavKotStyl(dveTrubky ? L"TR_VODA2" : L"TR_VODA1");
    } catch (const CTorException&) {
        TOR_THROW(kChyba);
    }
    if (hladina.isNull() || styl.isNull()) TOR_THROW(kChyba);
    HladinaAStyl vysledek{NazevZaznamu(hladina), NazevZaznamu(styl)};
    if (vysledek.hladina.empty() || vysledek.styl.empty()) TOR_THROW(kChyba);
    return vysledek;
}

struct GeometrieKoty {
    Point3d f1;
    Point3d f2;
    Point3d text;
};

// The aligned dimension F1-F2 through T with its text, layer and style (not yet in the drawing).
std::unique_ptr<AlignedDimension> SestavKotu(const GeometrieKoty& g, const std::wstring& text,
                                             const HladinaAStyl& hladinaAStyl) {
    auto kota = cad::db::createNew<AlignedDimension>("DIMENSION");
    if (!kota || kota->setXLine1Point(g.f1) != Status::Ok || kota->setXLine2Point(g.f2) != Status::Ok ||
        kota->setDimLinePoint(g.text) != Status::Ok || kota->setDimensionText(WideNaUtf8(text)) != Status::Ok ||
        kota->setLayer(hladinaAStyl.hladina) != Status::Ok ||
        kota->setDimensionStyleName(hladinaAStyl.styl) != Status::Ok || kota->setTextPosition(g.text) != Status::Ok) {
        TOR_THROW(L"Nelze vytvořit kótu");
    }
    return kota;
}

// Horizontal direction along the x axis of the current UCS: the negative of its angle in the dimension's plane.
double HorizontalniSmer() {
    const Vector3d osaX = Editor().ucs().xAxis;
    const double uhel = std::atan2(osaX.y, osaX.x);
    return uhel == 0.0 ? 0.0 : -uhel * 180.0 / std::numbers::pi;
}

void VlozKotu(std::unique_ptr<AlignedDimension> kota, const GeometrieKoty& g, const std::string& styl) {
    cad::db::Database& db = PracovniVykres();
    ObjectId id;
    {
        ObjectPtr<cad::db::BlockTableRecord> modelovyProstor;
        if (openObject(modelovyProstor, db.modelSpaceId(), OpenMode::ForWrite) != Status::Ok ||
            modelovyProstor->appendEntity(std::move(kota), &id) != Status::Ok) {
            TOR_THROW(L"Nelze vytvořit kótu");
        }
    }
    ObjectPtr<AlignedDimension> vlozena;
    if (openObject(vlozena, id, OpenMode::ForWrite) != Status::Ok) TOR_THROW(L"Nelze vytvořit kótu");
    NastavAnotativni(vlozena.get());
    if (vlozena->setDimensionStyleName(styl) != Status::Ok || vlozena->setTextPosition(g.text) != Status::Ok ||
        vlozena->setReal({AlignedDimension::kSubclass, 51}, HorizontalniSmer()) != Status::Ok ||
        cad::db::rebuildDimensionBlock(*vlozena, cad::db::dimensionStyleValues(db, styl)) != Status::Ok) {
        TOR_THROW(L"Nelze vytvořit kótu");
    }
}

}  // namespace

void PrikazKoty() {
    const double meritko = MeritkoPopisu();

    ObjectId trubka1, trubka2;
    Point3d bod1, bod2;
    InputStatus druhaTrubka = InputStatus::None;
    {
        const ObnovaUchopeni uchopeni;
        if (NastaveniModulu().Prepinac(kPrednastavovatUchopeni)) {
            Editor().setVar("OSMODE", cad::editor::Value::longInt(kUchopeniNejblizsi));
        }
        if (VyberTrubku(nullptr, L"\nVyber první trubku", true, trubka1, bod1) != InputStatus::Normal) return;
        druhaTrubka = VyberTrubku(&bod1, L"\nVyber druhou trubku", false, trubka2, bod2);
        if (druhaTrubka == InputStatus::Cancel) return;
    }

    const Point3d w1 = DoWcs(bod1);
    const Point3d w2 = DoWcs(bod2);
    const double tolerance =
        kToleranceMm * cad::db::unitsConversion(cad::db::Units::Millimeters, PracovniVykres().insunits());

    const Usecka prvni = CtiUsecku(trubka1, L"Nelze otevřít úsečku - trubku1 pro čtení");
    GeometrieKoty g;
    g.f1 = PataKolmice(w1, prvni.zacatek, prvni.konec);
    // A second pick on the first pipe itself is a point beside it, not a second pipe.
    const bool dveTrubky = druhaTrubka == InputStatus::Normal && trubka2 != trubka1;
    if (dveTrubky) {
        const Usecka druha = CtiUsecku(trubka2, L"Nelze otevřít úsečku - trubku2 pro čtení");
        g.f2 = PataKolmice(w1, druha.zacatek, druha.konec);
    } else {
        const Vector3d kBodu = w2 - PataKolmice(w2, prvni.zacatek, prvni.konec);
        if (kBodu.length() <= tolerance) {
            TiskniText(L"\nDruhý bod leží na stejné trubce - nelze určit stranu");
            return;
        }
        g.f2 = g.f1 + kBodu.normal() * (kOdsazeniStrany * meritko);
    }
    g.text = g.f2 + (g.f2 - g.f1).normal() * (kOdsazeniTextu * meritko);

    const HladinaAStyl hladinaAStyl = ZajistiHladinuAStyl(dveTrubky);

    std::wstring text;
    {
        // The host draws no transient graphics: the preview lives while the text is asked and goes with it.
        const std::unique_ptr<AlignedDimension> nahled =
            SestavKotu(g, dveTrubky ? L"2x....." : L"", hladinaAStyl);
        if (!ZadejTextKoty(text)) return;
    }
    if (dveTrubky) text = L"2x " + text;

    VlozKotu(SestavKotu(g, text, hladinaAStyl), g, hladinaAStyl.styl);
}
