#include "_Utility/CTorSpojUsecky.h"

#include <algorithm>
#include <cmath>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "cad/db/entities.h"

namespace {

constexpr std::string_view kTorModule = "CTorSpojUsecky";
// Twenty millimetres, in drawing units.
constexpr double kToleranceMm = 20.0;

using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Point3d;
using cad::db::Status;
using cad::editor::InputStatus;

Point3d Rovinny(const Point3d& p) { return {p.x, p.y, 0.0}; }

double Tolerance() {
    const double zMm = cad::db::unitsConversion(cad::db::Units::Millimeters, PracovniVykres().insunits());
    if (!(zMm > 0) || !std::isfinite(zMm)) TOR_THROW(L"Nelze získat přepočet jednotek");
    return kToleranceMm * zMm;
}

// The selected lines, zero-length ones left out; lines that cannot be read are reported.
std::vector<CTorLine> NactiUsecky(const cad::editor::SelectionSet& vyber, double tolerance) {
    std::vector<CTorLine> usecky;
    for (std::size_t i = 0; i < vyber.length(); ++i) {
        ObjectPtr<cad::db::Line> usecka;
        if (cad::db::openObject(usecka, vyber.name(i), OpenMode::ForRead) != Status::Ok) {
            TiskniText(L"\nNepodařilo se otevřít entitu ke čtení");
            continue;
        }
        const Point3d a = Rovinny(usecka->getStartPoint());
        const Point3d b = Rovinny(usecka->getEndPoint());
        if (a.distanceTo(b) <= tolerance) continue;
        usecky.emplace_back(vyber.name(i), a, b, tolerance);
    }
    return usecky;
}

// The distinct end points of a group's lines in order (exact equality).
std::vector<Point3d> KoncoveBody(const std::vector<CTorLine>& usecky, const std::vector<std::size_t>& skupina) {
    std::vector<Point3d> body;
    for (const std::size_t i : skupina) {
        for (const Point3d& bod : {usecky[i].zacatek, usecky[i].konec}) {
            if (std::find(body.begin(), body.end(), bod) == body.end()) body.push_back(bod);
        }
    }
    return body;
}

// Stretches the group's last line over its farthest points and erases the others; the number erased.
int SpojSkupinu(const std::vector<CTorLine>& usecky, const std::vector<std::size_t>& skupina) {
    const std::vector<Point3d> body = KoncoveBody(usecky, skupina);
    if (body.empty()) TOR_THROW(L"Mapa bodů je neočekávaně prázdná - chyba v programu");
    const auto [prvni, druhy] = NejvzdalenejsiBody(body);
    {
        ObjectPtr<cad::db::Line> zachovana;
        if (cad::db::openObject(zachovana, usecky[skupina.back()].id, OpenMode::ForWrite) != Status::Ok) {
            TiskniText(L"\nEntitu nelze otevřít pro zápis");
        } else {
            zachovana->setStartPoint(prvni);
            zachovana->setEndPoint(druhy);
        }
    }
    int vymazano = 0;
    for (std::size_t k = 0; k + 1 < skupina.size(); ++k) {
        ObjectPtr<cad::db::Line> usecka;
        if (cad::db::openObject(usecka, usecky[skupina[k]].id, OpenMode::ForWrite) != Status::Ok) {
            TiskniText(L"\nEntitu nelze otevřít pro zápis");
            continue;
        }
        if (usecka->erase() == Status::Ok) ++vymazano;
    }
    return vymazano;
}

void SpojUsecky() {
    const double tolerance = Tolerance();
    TiskniText(L"\nVyber úsečky k editaci <Konec>: ");
    cad::editor::SelectionSet vyber;
    const cad::editor::ValueList filtr = {cad::editor::Value::group(0, "LINE")};
    if (Editor().select(vyber, "", {}, filtr) != InputStatus::Normal) return;
    const std::vector<CTorLine> usecky = NactiUsecky(vyber, tolerance);
    TiskniText(L"\nVybráno %i úseček", static_cast<int>(vyber.length()));
    const auto skupiny = SeskupKolinearni(usecky);
    if (skupiny.empty()) {
        TiskniText(L"\nNebyly nalezeny žádné kolineární úsečky ke spojení");
        return;
    }
    int vymazano = 0;
    for (const auto& [prvni, skupina] : skupiny) vymazano += SpojSkupinu(usecky, skupina);
    TiskniText(L"\nVymazáno %i objektů", vymazano);
}

}  // namespace

CTorPrimka2d::CTorPrimka2d(const Point3d& a, const Point3d& b)
    : bod_(Rovinny(a)), smer_(cad::db::Vector3d{b.x - a.x, b.y - a.y, 0.0}.normal()) {}

double CTorPrimka2d::Vzdalenost(const Point3d& bod) const {
    const cad::db::Vector3d v{bod.x - bod_.x, bod.y - bod_.y, 0.0};
    return std::abs(v.x * smer_.y - v.y * smer_.x);
}

CTorLine::CTorLine(ObjectId entita, const Point3d& a, const Point3d& b, double tol)
    : CTorPrimka2d(a, b), id(entita), zacatek(Rovinny(a)), konec(Rovinny(b)), tolerance(tol) {}

bool CTorLine::JeKolinearni(const CTorLine& jina) const {
    return Vzdalenost(jina.zacatek) <= tolerance && Vzdalenost(jina.konec) <= tolerance;
}

namespace {

// Groups by the rule: line i (unless already placed) takes every later line j it is
// collinear with; `kandidati(i, out)` gives a superset of those j, ascending.
template <class Kandidati>
std::map<std::size_t, std::vector<std::size_t>> Seskup(const std::vector<CTorLine>& usecky, Kandidati&& kandidati) {
    std::map<std::size_t, std::vector<std::size_t>> skupiny;
    std::vector<bool> zarazene(usecky.size(), false);
    std::vector<std::size_t> mozne;
    for (std::size_t i = 0; i < usecky.size(); ++i) {
        if (zarazene[i]) continue;
        kandidati(i, mozne);
        for (const std::size_t j : mozne) {
            if (!usecky[i].JeKolinearni(usecky[j])) continue;
            auto [skupina, nova] = skupiny.try_emplace(i);
            if (nova) skupina->second.push_back(i);
            skupina->second.push_back(j);
            zarazene[i] = true;
            zarazene[j] = true;
        }
    }
    return skupiny;
}

constexpr double kPi = 3.14159265358979323846;

// The direction of a line as an angle in [0, pi): a line and its reverse are one direction.
double Smer(const Point3d& a, const Point3d& b) {
    double uhel = std::atan2(b.y - a.y, b.x - a.x);
    if (uhel < 0) uhel += kPi;
    return uhel >= kPi ? 0.0 : uhel;
}

// A line's number with its end points, kept in the index so that a candidate is
// tested where it is found rather than in the list of lines.
struct Konce {
    std::size_t usecka;
    double ax, ay, bx, by;
};

Konce KonceUsecky(const std::vector<CTorLine>& usecky, std::size_t j) {
    const CTorLine& u = usecky[j];
    return {j, u.zacatek.x, u.zacatek.y, u.konec.x, u.konec.y};
}

// The band around a query line's infinite line (through its start point along its unit
// direction) measured as the rule measures, a little wider to cover rounding: every
// line the rule takes has both end points in it.
struct Pas {
    Point3d bod;
    cad::db::Vector3d smer;
    double polosirka;

    bool Obsahuje(double x, double y) const {
        return std::abs((x - bod.x) * smer.y - (y - bod.y) * smer.x) <= polosirka;
    }
    bool Obsahuje(const Konce& k) const { return Obsahuje(k.ax, k.ay) && Obsahuje(k.bx, k.by); }
};

// The start points of lines in a grid of roughly square cells. A line collinear with a query line starts within the query's tolerance of its
// infinite line whatever its own direction, so the cells that band crosses hold every such
// line: short lines, whose direction says little, are looked up here.
class MrizkaZacatku {
public:
    // `cisla` are the lines kept here; `tolerance` is the largest one, `rezerva` covers rounding.
    MrizkaZacatku(const std::vector<CTorLine>& usecky, const std::vector<std::size_t>& cisla, double tolerance,
                  double rezerva)
        : rezerva_(rezerva) {
        if (cisla.empty()) return;
        Rozmery(usecky, cisla, tolerance);
        Rozdel(usecky, cisla);
    }

    // Appends the lines j > i with both end points in the band, found in the cells the
    // band crosses. The walk goes along the axis nearer the line's direction, so each
    // step crosses few cells.
    void Pridej(std::size_t i, const Pas& pas, std::vector<std::size_t>& mozne) const {
        if (linky_.empty()) return;
        if (std::abs(pas.smer.x) >= std::abs(pas.smer.y)) {
            Projdi(i, pas, {pas.bod.x, pas.bod.y}, {pas.smer.x, pas.smer.y}, true, mozne);
        } else {
            Projdi(i, pas, {pas.bod.y, pas.bod.x}, {pas.smer.y, pas.smer.x}, false, mozne);
        }
    }

private:
    struct Osa {
        double roh = 0;        // the lowest start point's coordinate
        std::size_t pocet = 0; // cells
    };
    struct Dvojice {
        double podel;   // along the walked axis
        double napric;  // across it
    };

    // The cell of a coordinate: floor is monotone, so a point between two bounds lies
    // in a cell between theirs.
    double Pozice(double v, const Osa& osa) const { return std::floor((v - osa.roh) / bunka_); }

    void Rozmery(const std::vector<CTorLine>& usecky, const std::vector<std::size_t>& cisla, double tolerance) {
        double minX = usecky[cisla.front()].zacatek.x, maxX = minX;
        double minY = usecky[cisla.front()].zacatek.y, maxY = minY;
        for (const std::size_t j : cisla) {
            minX = std::min(minX, usecky[j].zacatek.x);
            maxX = std::max(maxX, usecky[j].zacatek.x);
            minY = std::min(minY, usecky[j].zacatek.y);
            maxY = std::max(maxY, usecky[j].zacatek.y);
        }
        // About 64 lines a cell: the lines of a cell lie together and testing one costs far
        // less than reaching another cell. At most sqrt(cells) cells along either axis, none
        // narrower than the tolerance, so a walk takes few steps and crosses few cells in each.
        const double bunek = std::max(1.0, static_cast<double>(cisla.size()) / 64);
        const double sirka = maxX - minX, vyska = maxY - minY;
        const double podleDelsiStrany = std::max(sirka, vyska) / std::ceil(std::sqrt(bunek));
        bunka_ = std::max({std::sqrt(sirka * vyska / bunek), podleDelsiStrany, tolerance});
        if (!(bunka_ > 0)) bunka_ = 1;
        x_.roh = minX;
        y_.roh = minY;
        x_.pocet = static_cast<std::size_t>(Pozice(maxX, x_)) + 1;
        y_.pocet = static_cast<std::size_t>(Pozice(maxY, y_)) + 1;
    }

    std::size_t Bunka(const Point3d& bod) const {
        const auto sloupec = static_cast<std::size_t>(Pozice(bod.x, x_));
        const auto radek = static_cast<std::size_t>(Pozice(bod.y, y_));
        return sloupec * y_.pocet + radek;
    }

    // Lines by cell (columns of cells one after another), ascending within a cell.
    void Rozdel(const std::vector<CTorLine>& usecky, const std::vector<std::size_t>& cisla) {
        zacatky_.assign(x_.pocet * y_.pocet + 1, 0);
        for (const std::size_t j : cisla) ++zacatky_[Bunka(usecky[j].zacatek) + 1];
        for (std::size_t k = 1; k < zacatky_.size(); ++k) zacatky_[k] += zacatky_[k - 1];
        std::vector<std::size_t> volne(zacatky_.begin(), zacatky_.end() - 1);
        linky_.resize(cisla.size(), Konce{});
        for (const std::size_t j : cisla) {
            linky_[volne[Bunka(usecky[j].zacatek)]++] = KonceUsecky(usecky, j);
        }
    }

    // Steps over the cells along one axis; in each, the band spans the line's offset at
    // the step's two edges plus its half-width measured across the axis.
    void Projdi(std::size_t i, const Pas& pas, Dvojice bod, Dvojice smer, bool sloupce,
                std::vector<std::size_t>& mozne) const {
        const Osa& podel = sloupce ? x_ : y_;
        const Osa& napric = sloupce ? y_ : x_;
        const double sklon = smer.napric / smer.podel;
        const double presah = pas.polosirka / std::abs(smer.podel) + rezerva_;
        const double nejvyssi = static_cast<double>(napric.pocet - 1);
        for (std::size_t k = 0; k < podel.pocet; ++k) {
            const double od = podel.roh + static_cast<double>(k) * bunka_ - rezerva_;
            const double po = od + bunka_ + 2 * rezerva_;
            const double na0 = bod.napric + (od - bod.podel) * sklon;
            const double na1 = bod.napric + (po - bod.podel) * sklon;
            const double prvni = Pozice(std::min(na0, na1) - presah, napric);
            const double posledni = Pozice(std::max(na0, na1) + presah, napric);
            if (posledni < 0 || prvni > nejvyssi) continue;
            const auto m0 = static_cast<std::size_t>(std::max(prvni, 0.0));
            const auto m1 = static_cast<std::size_t>(std::min(posledni, nejvyssi));
            for (std::size_t m = m0; m <= m1; ++m) {
                const std::size_t bunka = sloupce ? k * y_.pocet + m : m * y_.pocet + k;
                for (std::size_t p = zacatky_[bunka]; p < zacatky_[bunka + 1]; ++p) {
                    if (linky_[p].usecka > i && pas.Obsahuje(linky_[p])) mozne.push_back(linky_[p].usecka);
                }
            }
        }
    }

    double rezerva_;
    double bunka_ = 1;
    Osa x_;
    Osa y_;
    std::vector<std::size_t> zacatky_;  // cell k: linky_[zacatky_[k], zacatky_[k + 1])
    std::vector<Konce> linky_;
};

// Finds for a line every later line that may lie on its infinite line. Both end points
// of such a line lie within the tolerance of it, so its direction differs by at most
// asin(2 tolerance / its length) and its start point's offset along the normal matches.
// Levels split the directions into 2^level buckets; a line goes to the finest level
// whose buckets are as wide as its angular uncertainty and into the (at most two)
// buckets it may reach, keyed by its start point's offset along the bucket's normal.
// A query looks into its own bucket of each level and widens the offset range by the
// most the bucket normal's offset can differ from its own, so no pair is missed; the rule
// itself then decides. That widening grows with the bucket's width times the drawing's
// radius, so lines of the coarse levels (the short ones) go to a grid of start points
// instead, where a query costs about the square root of their number.
class IndexKolinearnich {
public:
    explicit IndexKolinearnich(const std::vector<CTorLine>& usecky)
        : usecky_(usecky), mrizka_(Postav(usecky)) {}

    // Candidates j > i for line i, ascending.
    void operator()(std::size_t i, std::vector<std::size_t>& mozne) const {
        mozne.clear();
        const CTorLine& usecka = usecky_[i];
        if (!MaSmer(usecka)) {
            for (std::size_t j = i + 1; j < usecky_.size(); ++j) mozne.push_back(j);
            return;
        }
        const cad::db::Vector3d smer{usecka.konec.x - usecka.zacatek.x, usecka.konec.y - usecka.zacatek.y, 0.0};
        const Pas pas{usecka.zacatek, smer.normal(), usecka.tolerance + rezerva_};
        mrizka_.Pridej(i, pas, mozne);
        const double uhel = Smer(usecka.zacatek, usecka.konec);
        const double offset = Offset(uhel, usecka.zacatek);
        for (const Uroven& uroven : urovne_) {
            if (uroven.klice.empty()) continue;
            const double sirka = kPi / static_cast<double>(uroven.pocet);
            const std::size_t kos = std::min(uroven.pocet - 1, static_cast<std::size_t>(uhel / sirka));
            const double odchylka = std::abs(uhel - Okraj(kos, sirka)) * polomer_;
            const double rozsah = usecka.tolerance + odchylka + rezerva_;
            const auto prvni = uroven.klice.begin() + static_cast<std::ptrdiff_t>(uroven.zacatky[kos]);
            const auto konec = uroven.klice.begin() + static_cast<std::ptrdiff_t>(uroven.zacatky[kos + 1]);
            const auto od = std::lower_bound(prvni, konec, offset - rozsah);
            for (auto it = od; it != konec && *it <= offset + rozsah; ++it) {
                const Konce& k = uroven.konce[static_cast<std::size_t>(it - uroven.klice.begin())];
                if (k.usecka > i && pas.Obsahuje(k)) mozne.push_back(k.usecka);
            }
        }
        std::sort(mozne.begin(), mozne.end());
    }

private:
    struct Polozka {
        std::size_t kos;
        double klic;
        Konce konce;
    };
    struct Uroven {
        std::size_t pocet = 1;             // buckets of 180 / pocet degrees
        std::vector<Polozka> polozky;      // while the index is built
        std::vector<std::size_t> zacatky;  // bucket k: klice[zacatky[k], zacatky[k + 1])
        std::vector<double> klice;         // by bucket, then by key; apart, so a search reads little
        std::vector<Konce> konce;          // the line of each key
    };

    // A bucket's keys are offsets along the normal of its lower edge: lines along the
    // axes then query with no widening at all.
    static double Okraj(std::size_t kos, double sirka) { return static_cast<double>(kos) * sirka; }

    // A line whose direction the rule can use as a unit vector. Otherwise every point is
    // on it, or (a direction so short its square is subnormal) the rule's band is wider or
    // narrower than the tolerance: such a line is compared with every later one.
    static bool MaSmer(const CTorLine& u) {
        const double delka = std::hypot(u.konec.x - u.zacatek.x, u.konec.y - u.zacatek.y);
        const cad::db::Vector3d smer{u.konec.x - u.zacatek.x, u.konec.y - u.zacatek.y, 0.0};
        return delka > 0 && std::isfinite(delka) && std::abs(smer.normal().length() - 1.0) < 1e-12;
    }

    // The offset of a point along the normal of a direction, from the drawing's centre.
    double Offset(double uhel, const Point3d& bod) const {
        return -std::sin(uhel) * (bod.x - stred_.x) + std::cos(uhel) * (bod.y - stred_.y);
    }

    // The centre of the end points, the radius around it and the rounding reserve.
    void Rozmery() {
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool prvni = true;
        for (const CTorLine& u : usecky_) {
            for (const Point3d& b : {u.zacatek, u.konec}) {
                minX = prvni ? b.x : std::min(minX, b.x);
                minY = prvni ? b.y : std::min(minY, b.y);
                maxX = prvni ? b.x : std::max(maxX, b.x);
                maxY = prvni ? b.y : std::max(maxY, b.y);
                prvni = false;
            }
            tolerance_ = std::max(tolerance_, u.tolerance);
        }
        stred_ = {(minX + maxX) / 2, (minY + maxY) / 2, 0.0};
        for (const CTorLine& u : usecky_) {
            for (const Point3d& b : {u.zacatek, u.konec}) polomer_ = std::max(polomer_, std::hypot(b.x - stred_.x, b.y - stred_.y));
        }
        polomer_ *= 1.0 + 1e-9;
        rezerva_ = 1e-9 * (std::abs(stred_.x) + std::abs(stred_.y) + polomer_ + tolerance_);
    }

    // Fills the levels and returns the grid of the lines too short for them.
    MrizkaZacatku Postav(const std::vector<CTorLine>& usecky) {
        Rozmery();
        std::size_t nejjemnejsi = 0;
        while (nejjemnejsi < 16 && (std::size_t{1} << nejjemnejsi) < usecky.size()) ++nejjemnejsi;
        urovne_.resize(nejjemnejsi + 1);
        for (std::size_t u = 0; u < urovne_.size(); ++u) urovne_[u].pocet = std::size_t{1} << u;
        const std::size_t prvniUroven = PrvniUroven(usecky.size());
        std::vector<std::size_t> kratke;
        for (std::size_t j = 0; j < usecky.size(); ++j) {
            const std::size_t cislo = CisloUrovne(usecky[j]);
            if (cislo < prvniUroven) {
                kratke.push_back(j);
            } else {
                Vloz(j, cislo);
            }
        }
        for (Uroven& uroven : urovne_) Serad(uroven);
        return MrizkaZacatku(usecky, kratke, tolerance_, rezerva_);
    }

    // The coarsest level kept: at level u a query meets about n / 4^u lines, while the
    // grid costs about sqrt(n).
    static std::size_t PrvniUroven(std::size_t n) {
        std::size_t u = 0;
        while (u < 16 && std::pow(4.0, static_cast<double>(u)) < std::sqrt(static_cast<double>(n))) ++u;
        return u;
    }

    // The finest level whose buckets are at least as wide as the line's angular uncertainty.
    std::size_t CisloUrovne(const CTorLine& u) const {
        const double nejistota = Nejistota(u);
        std::size_t cislo = urovne_.size() - 1;
        while (cislo > 0 && 2 * nejistota > kPi / static_cast<double>(urovne_[cislo].pocet)) --cislo;
        return cislo;
    }

    // The most a line collinear with another (both end points within the tolerance)
    // may differ from its direction.
    double Nejistota(const CTorLine& u) const {
        const double delka = std::hypot(u.konec.x - u.zacatek.x, u.konec.y - u.zacatek.y);
        const double podil = (2 * tolerance_ + 2 * rezerva_) / delka;
        return (podil >= 1 || !(podil >= 0)) ? kPi : std::asin(podil) + 1e-9;
    }

    void Vloz(std::size_t j, std::size_t cislo) {
        const CTorLine& u = usecky_[j];
        const double nejistota = Nejistota(u);
        Uroven& uroven = urovne_[cislo];
        const double sirka = kPi / static_cast<double>(uroven.pocet);
        const double uhel = Smer(u.zacatek, u.konec);
        const auto od = static_cast<long long>(std::floor((uhel - nejistota) / sirka));
        const auto po = static_cast<long long>(std::floor((uhel + nejistota) / sirka));
        const auto pocet = static_cast<long long>(uroven.pocet);
        const long long kolik = cislo == 0 ? 1 : std::min(po - od + 1, pocet);
        for (long long k = od; k < od + kolik; ++k) {
            const auto kos = static_cast<std::size_t>(((k % pocet) + pocet) % pocet);
            uroven.polozky.push_back({kos, Offset(Okraj(kos, sirka), u.zacatek), KonceUsecky(usecky_, j)});
        }
    }

    static void Serad(Uroven& uroven) {
        std::sort(uroven.polozky.begin(), uroven.polozky.end(), [](const Polozka& a, const Polozka& b) {
            return a.kos != b.kos ? a.kos < b.kos : a.klic < b.klic;
        });
        uroven.zacatky.assign(uroven.pocet + 1, 0);
        for (const Polozka& p : uroven.polozky) ++uroven.zacatky[p.kos + 1];
        for (std::size_t k = 0; k < uroven.pocet; ++k) uroven.zacatky[k + 1] += uroven.zacatky[k];
        for (const Polozka& p : uroven.polozky) {
            uroven.klice.push_back(p.klic);
            uroven.konce.push_back(p.konce);
        }
        uroven.polozky = {};
    }

    const std::vector<CTorLine>& usecky_;
    std::vector<Uroven> urovne_;
    Point3d stred_;
    double polomer_ = 0;
    double tolerance_ = 0;
    double rezerva_ = 0;
    MrizkaZacatku mrizka_;  // last: built after the members above
};

// Coordinates and tolerances whose sums and products cannot overflow.
bool RozumneHodnoty(const std::vector<CTorLine>& usecky) {
    const auto rozumna = [](double v) { return std::abs(v) < 1e100; };
    return std::all_of(usecky.begin(), usecky.end(), [&](const CTorLine& u) {
        return rozumna(u.zacatek.x) && rozumna(u.zacatek.y) && rozumna(u.konec.x) && rozumna(u.konec.y) &&
               rozumna(u.tolerance);
    });
}

}  // namespace

std::map<std::size_t, std::vector<std::size_t>> SeskupKolinearni(const std::vector<CTorLine>& usecky) {
    // Values out of range would defeat the index's bounds; the rule still answers.
    if (!RozumneHodnoty(usecky)) return SeskupKolinearniPoParech(usecky);
    const IndexKolinearnich index(usecky);
    return Seskup(usecky, index);
}

std::map<std::size_t, std::vector<std::size_t>> SeskupKolinearniPoParech(const std::vector<CTorLine>& usecky) {
    return Seskup(usecky, [&](std::size_t i, std::vector<std::size_t>& mozne) {
        mozne.clear();
        for (std::size_t j = i + 1; j < usecky.size(); ++j) mozne.push_back(j);
    });
}

std::pair<Point3d, Point3d> NejvzdalenejsiBody(const std::vector<Point3d>& body) {
    std::pair<Point3d, Point3d> dvojice{body.front(), body.front()};
    double nejdelsi = 0.0;
    for (const Point3d& a : body) {
        for (const Point3d& b : body) {
            const double d = a.distanceTo(b);
            if (d > nejdelsi) {
                nejdelsi = d;
                dvojice = {a, b};
            }
        }
    }
    return dvojice;
}

void PrikazSpojUsecky() { ProvedSHlasenim(SpojUsecky); }
