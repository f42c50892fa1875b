#include "_Utility/CTorMultiTrubky.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "_Dialogs/CTrDlgMultiTrubky.h"
#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorSet.h"
#include "_Spolecny/CTorXRecord.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"

namespace {

constexpr std::string_view kTorModule = "CTorMultiTrubky";

using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Point3d;
using cad::db::Status;
using cad::db::Vector3d;

constexpr std::wstring_view kSekce = L"DlgMultiTrubky";
constexpr std::wstring_view kKlicRoztec = L"ROZTEC";
constexpr std::wstring_view kKlicVedeni = L"TYPVEDENI";
constexpr std::wstring_view kKlicHladiny = L"SEZNAMHLADIN";
constexpr double kRoztecMm = 100.0;
constexpr double kToleranceMm = 20.0;
constexpr const wchar_t* kChybaVstupu = L"\nTarbenovy Vuvazoz Error - chybné vyhodnocení funkce AcedGetInput";

std::vector<std::wstring> VychoziHladiny() { return {L"ZT-voda_SV", L"ZT-voda_TUV", L"ZT-voda_CIRK"}; }

// ---- plane geometry with the command's tolerance (points and vectors alike)

Point3d Rovinny(const Point3d& p) { return {p.x, p.y, 0.0}; }

Vector3d Jednotkovy(const Vector3d& v) {
    const double delka = std::hypot(v.x, v.y);
    return delka > 0 ? Vector3d{v.x / delka, v.y / delka, 0.0} : Vector3d{};
}

double Vektorovy(const Vector3d& a, const Vector3d& b) { return a.x * b.y - a.y * b.x; }

// Same direction: the unit vectors differ by no more than the tolerance (a zero vector has none).
bool Souhlasny(const Vector3d& a, const Vector3d& b, double tolerance) {
    return (Jednotkovy(a) - Jednotkovy(b)).length() <= tolerance;
}

bool Rovnobezny(const Vector3d& a, const Vector3d& b, double tolerance) {
    return Souhlasny(a, b, tolerance) || Souhlasny(a, -b, tolerance);
}

double VzdalenostOdPrimky(const Point3d& bod, const Point3d& pocatek, const Vector3d& smer) {
    return std::fabs(Vektorovy(Jednotkovy(smer), bod - pocatek));
}

// The intersection of two infinite lines; nullopt when they are parallel (no
// single point), decided numerically so that close turns still meet.
std::optional<Point3d> PrusecikPrimek(const Point3d& a, const Vector3d& smerA, const Point3d& b,
                                      const Vector3d& smerB) {
    const Vector3d ua = Jednotkovy(smerA);
    const Vector3d ub = Jednotkovy(smerB);
    const double jmenovatel = Vektorovy(ua, ub);
    if (std::fabs(jmenovatel) <= 1e-12) return std::nullopt;
    const double t = Vektorovy(b - a, ub) / jmenovatel;
    return a + ua * t;
}

std::string NazevHladiny(ObjectId id) {
    ObjectPtr<cad::db::LayerTableRecord> hladina;
    if (cad::db::openObject(hladina, id, OpenMode::ForRead) != Status::Ok) return {};
    return hladina->name();
}

double MetryNaJednotku(const cad::db::Database& vykres) {
    const double metry = cad::db::unitsConversion(vykres.insunits(), cad::db::Units::Meters);
    if (!std::isfinite(metry) || metry <= 0) TOR_THROW(L"Nelze získat přepočet jednotek");
    return metry;
}

}  // namespace

// =================================================================== a leg

CTorUsekTrubek::CTorUsekTrubek(const CTorMultiTrubky& vlastnik, CTorUsekTrubek* predchozi, bool prohozeno,
                               const Point3d& zacatek, const Point3d& konec)
    : vlastnik_(vlastnik),
      predchozi_(predchozi),
      prohozeno_(prohozeno),
      roztec_(vlastnik.Roztec()),
      zacatek_(Rovinny(zacatek)),
      konec_(Rovinny(konec)) {}

Vector3d CTorUsekTrubek::Smer() const { return Jednotkovy(konec_ - zacatek_); }

CTorUsekTrubek::Zaklad CTorUsekTrubek::ZakladniBody() const {
    const Vector3d d = Smer();
    const Vector3d n = Jednotkovy({-d.y, d.x, 0.0});
    const double k = static_cast<double>(vlastnik_.Hladiny().size());
    double posun = 0.0;
    if (vlastnik_.Vedeni() == kVedeniNahore) posun = -(k - 1) * roztec_;
    if (vlastnik_.Vedeni() == kVedeniStred) posun = -(k - 1) * roztec_ / 2;
    return {zacatek_ + n * posun, konec_ + n * posun, n * roztec_};
}

bool CTorUsekTrubek::JeKolinearniSPredchozim() const {
    const double tolerance = vlastnik_.Tolerance();
    const Vector3d d = konec_ - zacatek_;
    const Vector3d dp = predchozi_->konec_ - predchozi_->zacatek_;
    return Rovnobezny(d, dp, tolerance) && VzdalenostOdPrimky(predchozi_->zacatek_, zacatek_, d) <= tolerance &&
           VzdalenostOdPrimky(predchozi_->konec_, zacatek_, d) <= tolerance;
}

// After a swap the same layer meets itself: the previous leg is walked backwards.
int CTorUsekTrubek::PrvniPar() const {
    return KrokParu() < 0 ? static_cast<int>(predchozi_->cary_.size()) - 1 : 0;
}

int CTorUsekTrubek::KrokParu() const { return prohozeno_ && !JeKolinearniSPredchozim() ? -1 : 1; }

std::optional<Point3d> CTorUsekTrubek::Prusecik(const Point3d& zacatek, const Point3d& konec, int j) const {
    const CTorCaraTrubky& par = predchozi_->cary_.at(static_cast<size_t>(j));
    return PrusecikPrimek(zacatek, konec - zacatek, par.zacatek, predchozi_->Smer());
}

bool CTorUsekTrubek::ProjdeKontrolou() const {
    if (!predchozi_ || JeKolinearniSPredchozim()) return true;
    const double tolerance = vlastnik_.Tolerance();
    const Vector3d d = Smer();
    const Zaklad zaklad = ZakladniBody();
    const size_t k = vlastnik_.Hladiny().size();
    int j = PrvniPar();
    for (size_t i = 0; i < k; ++i, j += KrokParu()) {
        const Point3d zacatek = zaklad.zacatek + zaklad.krok * static_cast<double>(i);
        const Point3d konec = zaklad.konec + zaklad.krok * static_cast<double>(i);
        const Point3d q = Prusecik(zacatek, konec, j).value_or(zacatek);
        if (!Souhlasny(konec - q, d, tolerance)) {
            ZobrazZpravu(L"Vytvářený úsek je příliš krátký\nzměňte délku úseku nebo úhel napojení",
                         cad::ui::Buttons::Ok, cad::ui::Icon::Warning);
            return false;
        }
        const Point3d& predchoziZacatek = predchozi_->cary_.at(static_cast<size_t>(j)).zacatek;
        if (!Souhlasny(q - predchoziZacatek, predchozi_->Smer(), tolerance)) {
            ZobrazZpravu(L"Předchozí úsek je příliš krátký\nzměňte délku úseku nebo úhel napojení",
                         cad::ui::Buttons::Ok, cad::ui::Icon::Warning);
            return false;
        }
    }
    return true;
}

bool CTorUsekTrubek::Postav() {
    if (!ProjdeKontrolou()) return false;
    ObjectPtr<cad::db::BlockTableRecord> model;
    if (cad::db::openObject(model, vlastnik_.Vykres().modelSpaceId(), OpenMode::ForWrite) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít pBlockTableRecord Modelu");
    }
    const Zaklad zaklad = ZakladniBody();
    const std::vector<ObjectId>& hladiny = vlastnik_.Hladiny();
    Point3d zacatek = zaklad.zacatek;
    Point3d konec = zaklad.konec;
    int j = predchozi_ ? PrvniPar() : 0;
    const int krok = predchozi_ ? KrokParu() : 1;
    for (const ObjectId hladina : hladiny) {
        Point3d q = zacatek;
        if (predchozi_) {
            const std::optional<Point3d> prusecik = Prusecik(zacatek, konec, j);
            if (prusecik && !(std::isfinite(prusecik->x) && std::isfinite(prusecik->y))) {
                TOR_THROW(L"Nepodařilo se najít průsečík, z neznámého důvodu");
            }
            q = prusecik.value_or(zacatek);
        }
        auto cara = cad::db::createNew<cad::db::Line>("LINE");
        ObjectId id;
        if (!cara || cara->setStartPoint(q) != Status::Ok || cara->setEndPoint(konec) != Status::Ok ||
            cara->setLayer(NazevHladiny(hladina)) != Status::Ok || model->appendEntity(std::move(cara), &id) != Status::Ok) {
            TOR_THROW(L"Nelze vytvořit úsečku");
        }
        cary_.push_back({q, konec, hladina, id});
        if (predchozi_) {
            CTorCaraTrubky& par = predchozi_->cary_.at(static_cast<size_t>(j));
            ObjectPtr<cad::db::Line> predchoziCara;
            if (cad::db::openObject(predchoziCara, par.cara, OpenMode::ForWrite) != Status::Ok) {
                TOR_THROW(L"Nelze otevřít AcDbLine pro zápis");
            }
            predchoziCara->setEndPoint(q);
            par.konec = q;
        }
        zacatek = zacatek + zaklad.krok;
        konec = konec + zaklad.krok;
        j += krok;
    }
    return true;
}

void CTorUsekTrubek::ObnovKonce() {
    const Zaklad zaklad = ZakladniBody();
    Point3d konec = zaklad.konec;
    for (CTorCaraTrubky& cara : cary_) {
        ObjectPtr<cad::db::Line> line;
        if (cad::db::openObject(line, cara.cara, OpenMode::ForWrite) == Status::Ok) {
            line->setEndPoint(konec);
            cara.konec = konec;
        }
        konec = konec + zaklad.krok;
    }
}

bool CTorUsekTrubek::SmazCary() {
    bool vse = true;
    for (const CTorCaraTrubky& cara : cary_) {
        ObjectPtr<cad::db::Entity> entita;
        if (cad::db::openObject(entita, cara.cara, OpenMode::ForWrite) != Status::Ok) {
            vse = false;
            continue;
        }
        entita->erase();
    }
    return vse;
}

// =================================================================== the run

CTorMultiTrubky::CTorMultiTrubky(cad::db::Database& vykres) : vykres_(vykres) {
    milimetr_ = 1.0 / (MetryNaJednotku(vykres) * 1000.0);
    tolerance_ = kToleranceMm * milimetr_;
    roztec_ = kRoztecMm * milimetr_;
    nazvy_ = VychoziHladiny();

    const CTorXRecord ulozene(vykres);
    double roztec = 0.0;
    if (ulozene.CtiReal(kSekce, kKlicRoztec, roztec) && roztec > 0) roztec_ = roztec;
    long vedeni = kVedeniDole;
    if (ulozene.CtiInt(kSekce, kKlicVedeni, vedeni) && vedeni >= kVedeniNahore && vedeni <= kVedeniDole) {
        vedeni_ = static_cast<int>(vedeni);
    }
    cad::dxf::Tags seznam;
    std::vector<std::wstring> nazvy;
    if (ulozene.Cti(CTorXRecord::NazevZaznamu(kSekce, kKlicHladiny), seznam)) {
        for (const cad::dxf::Tag& tag : seznam) {
            if (tag.isText() && !tag.text().empty()) nazvy.push_back(Utf8NaWide(tag.text()));
        }
    }
    if (!nazvy.empty()) nazvy_ = std::move(nazvy);
}

CTorMultiTrubky::~CTorMultiTrubky() = default;

bool CTorMultiTrubky::PostavHladiny() {
    hladiny_.clear();
    for (std::wstring& nazev : nazvy_) {
        const ObjectId id = NastavStdHladinu(nazev, true);
        if (id.isNull()) return false;
        hladiny_.push_back(id);
    }
    return true;
}

void CTorMultiTrubky::ZajistiHladiny() {
    if (!PostavHladiny()) TOR_THROW(L"Nelze založit standardní hladiny");
}

void CTorMultiTrubky::ObratPoradi() {
    std::reverse(nazvy_.begin(), nazvy_.end());
    std::reverse(hladiny_.begin(), hladiny_.end());
}

void CTorMultiTrubky::UlozNastaveni() const {
    CTorXRecord ulozene(vykres_);
    ulozene.ZapisReal(kSekce, kKlicRoztec, roztec_);
    ulozene.ZapisInt(kSekce, kKlicVedeni, vedeni_);
    cad::dxf::Tags seznam;
    for (const std::wstring& nazev : nazvy_) seznam.emplace_back(1, WideNaUtf8(nazev));
    ulozene.Zapis(kSekce, kKlicHladiny, seznam);
}

bool CTorMultiTrubky::PridejUsek(const Point3d& konec) {
    CTorUsekTrubek* predchozi = useky_.empty() ? nullptr : useky_.back().get();
    auto usek = std::make_unique<CTorUsekTrubek>(*this, predchozi, prohodit_, aktualni_, konec);
    if (!usek->Postav()) return false;
    useky_.push_back(std::move(usek));
    prohodit_ = false;
    aktualni_ = Rovinny(konec);
    return true;
}

void CTorMultiTrubky::Prohod() {
    ObratPoradi();
    prohodit_ = !prohodit_;
}

bool CTorMultiTrubky::Zpet() {
    if (useky_.empty()) return false;
    CTorUsekTrubek& posledni = *useky_.back();
    if (posledni.Prohozeno()) ObratPoradi();
    aktualni_ = posledni.Zacatek();
    if (!posledni.SmazCary()) TiskniText(L"\nEntitu nelze smazat - restaurujte výkres");
    useky_.pop_back();
    if (!useky_.empty()) useky_.back()->ObnovKonce();
    prohodit_ = false;
    return true;
}

// The dialog lists the layers top pipe first (pipe k-1 first when drawing from
// left to right), so the list is reversed on the way in and on the way back:
// every visit, a cancelled one too, shows the same order.
void CTorMultiTrubky::Nastaveni() {
    std::vector<std::wstring> nazvy(nazvy_.rbegin(), nazvy_.rend());
    wchar_t text[32];
    std::swprintf(text, 32, L"%i", static_cast<int>(roztec_ / milimetr_));
    std::wstring roztec = text;
    int vedeni = vedeni_;
    DialogMultiTrubky(nazvy, roztec, vedeni);

    nazvy_ = std::move(nazvy);
    if (!PostavHladiny()) nazvy_.resize(hladiny_.size());
    vedeni_ = vedeni;
    const double mm = std::wcstod(roztec.c_str(), nullptr);
    // An empty or zero text would put every pipe on one line: the spacing stays.
    if (mm > 0) roztec_ = mm * milimetr_;
    ObratPoradi();
}

void CTorMultiTrubky::Spust() {
    cad::editor::Editor& editor = Editor();
    for (;;) {
        editor.initGet(64, "T N");
        Point3d bod;
        const auto stav = editor.getPoint("Zadej počátek nebo [Napojit T-kus/Nastavení], <Nastavení>: ", bod);
        if (stav == cad::editor::InputStatus::Normal) {
            zacatek_ = Rovinny(editor.ucsToWorld(bod));
            aktualni_ = zacatek_;
            break;
        }
        if (stav == cad::editor::InputStatus::None) {
            Nastaveni();
            continue;
        }
        if (stav != cad::editor::InputStatus::Keyword) {
            TiskniText(L"\nNic nebylo vybráno...");
            return;
        }
        if (editor.input().empty()) {
            TiskniText(kChybaVstupu);
            return;
        }
        if (editor.input() == "N") Nastaveni();
    }

    for (;;) {
        editor.initGet(64, "Z P");
        Point3d bod;
        const auto stav = editor.getPoint("\nZadej další bod nebo [Zpět/Prohoď], <Konec>: ",
                                          editor.worldToUcs(aktualni_), bod);
        if (stav == cad::editor::InputStatus::Normal) {
            PridejUsek(editor.ucsToWorld(bod));
            continue;
        }
        if (stav != cad::editor::InputStatus::Keyword) return;
        if (editor.input().empty()) {
            TiskniText(kChybaVstupu);
            return;
        }
        if (editor.input() == "P") Prohod();
        if (editor.input() == "Z" && !Zpet()) TiskniText(L"\nJiž není co vracet");
    }
}

void PrikazMultiTrubky() {
    ProvedSHlasenim([] {
        CTorMultiTrubky beh(PracovniVykres());
        // A failure is reported first; the settings are written in any case.
        ProvedSHlasenim([&beh] {
            beh.ZajistiHladiny();
            beh.Spust();
        });
        beh.UlozNastaveni();
    });
}
