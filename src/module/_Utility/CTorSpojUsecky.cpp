#include "_Utility/CTorSpojUsecky.h"

#include <algorithm>
#include <cmath>
#include <set>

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

std::map<std::size_t, std::vector<std::size_t>> SeskupKolinearni(const std::vector<CTorLine>& usecky) {
    std::map<std::size_t, std::vector<std::size_t>> skupiny;
    std::set<std::size_t> zarazene;
    for (std::size_t i = 0; i < usecky.size(); ++i) {
        if (zarazene.count(i)) continue;
        for (std::size_t j = i + 1; j < usecky.size(); ++j) {
            if (!usecky[i].JeKolinearni(usecky[j])) continue;
            auto [skupina, nova] = skupiny.try_emplace(i);
            if (nova) skupina->second.push_back(i);
            skupina->second.push_back(j);
            zarazene.insert(i);
            zarazene.insert(j);
        }
    }
    return skupiny;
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
