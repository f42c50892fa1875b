#include "_Utility/NactiBody.h"

#include <climits>
#include <cstdarg>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/editor/session.h"

namespace {

constexpr std::string_view kTorModule = "NactiBody";

using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Point3d;
using cad::db::Status;

// The code letters: code 0 "Š", 1 "V", 2 "P".
constexpr std::wstring_view kPismenaKodu = L"ŠVP";

constexpr double kPolomer = 0.5;
constexpr double kVyskaTextu = 0.5;
// The conversion's height: the surveyed heights are not used for the position.
constexpr double kVyskaPrevodu = 200.0;

// Leading digits like _wtoi: anything else gives 0, never an error.
std::int32_t CeleCislo(const std::string& pole) {
    const long long hodnota = std::strtoll(pole.c_str(), nullptr, 10);
    if (hodnota > INT_MAX) return INT_MAX;
    if (hodnota < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(hodnota);
}

// "nan", "inf" and the like are no coordinates: a point there could not be drawn or saved.
double RealneCislo(const std::string& pole) {
    const double hodnota = std::stod(pole);
    if (!std::isfinite(hodnota)) throw std::invalid_argument("not a finite number: " + pole);
    return hodnota;
}

// Stores one complete field by its index and the mode; fields beyond the mode's last are ignored.
void UlozPole(SurveyPoint& bod, std::size_t index, const std::string& pole, SurveyMode mode) {
    if (mode == SurveyMode::Gps) {
        switch (index) {
            case 0: bod.code = CeleCislo(pole); break;
            case 1: bod.number = CeleCislo(pole); break;
            case 2: bod.latitude = RealneCislo(pole); break;
            case 3: bod.longitude = RealneCislo(pole); break;
            case 4: bod.Z = RealneCislo(pole); break;
            default: break;
        }
        return;
    }
    switch (index) {
        // A JTSK line has no number field: its label shows field 0.
        case 0: bod.code = bod.number = CeleCislo(pole); break;
        case 1: bod.X = RealneCislo(pole); break;
        case 2: bod.Y = RealneCislo(pole); break;
        case 3: bod.Z = RealneCislo(pole); break;
        default: break;
    }
}

std::wstring Formatuj(const wchar_t* format, ...) {
    wchar_t text[256];
    va_list args;
    va_start(args, format);
    std::vswprintf(text, sizeof text / sizeof text[0], format, args);
    va_end(args);
    return text;
}

std::wstring NazevBodu(const SurveyPoint& bod, SurveyMode mode) {
    const bool sPismenem = mode == SurveyMode::Gps && bod.code >= 0 && bod.code < std::int32_t(kPismenaKodu.size());
    // A code without a letter is labelled by its number alone.
    if (!sPismenem) return Formatuj(L"%i", bod.number);
    return Formatuj(L"%lc%i", static_cast<wint_t>(kPismenaKodu[static_cast<std::size_t>(bod.code)]), bod.number);
}

// The line without its line end (files written on Windows end lines with CR LF).
std::string BezKonceRadku(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// 2·code + 1 in 16 bits: red, green, blue for the codes 0, 1, 2.
int BarvaKodu(std::int32_t code) { return static_cast<std::int16_t>(2 * code + 1); }

void PridejEntitu(cad::db::BlockTableRecord& prostor, std::unique_ptr<cad::db::Entity> entita) {
    if (prostor.appendEntity(std::move(entita)) != Status::Ok) TOR_THROW(L"Nelze přidat entitu do modelového prostoru");
}

std::unique_ptr<cad::db::Circle> Kruznice(const Point3d& stred, int barva) {
    auto kruznice = cad::db::createNew<cad::db::Circle>("CIRCLE");
    if (!kruznice || kruznice->setCenter(stred) != Status::Ok || kruznice->setRadius(kPolomer) != Status::Ok ||
        kruznice->setLayer("0") != Status::Ok) {
        TOR_THROW(L"Nelze vytvořit kružnici bodu");
    }
    // An index outside the colour table leaves the colour by layer.
    kruznice->setColorIndex(barva);
    return kruznice;
}

std::unique_ptr<cad::db::Text> Popis(const Point3d& poloha, const std::wstring& text, const std::string& styl,
                                     int barva) {
    auto popis = cad::db::createNew<cad::db::Text>("TEXT");
    if (!popis || popis->setPosition(poloha) != Status::Ok || popis->setTextString(WideNaUtf8(text)) != Status::Ok ||
        popis->setHeight(kVyskaTextu) != Status::Ok || popis->setRotation(0.0) != Status::Ok ||
        popis->setWidthFactor(1.0) != Status::Ok || popis->setHorizontalMode(cad::db::TextHorzMode::Left) != Status::Ok ||
        popis->setLayer("0") != Status::Ok) {
        TOR_THROW(L"Nelze vytvořit popis bodu");
    }
    popis->setTextStyleName(styl);  // a missing current style keeps "Standard"
    popis->setColorIndex(barva);
    return popis;
}

}  // namespace

SurveyPoint ParseSurveyPointLine(std::string line, SurveyMode mode) {
    for (char& znak : line) {
        if (znak == ',') znak = '.';
    }
    SurveyPoint bod;
    std::size_t index = 0, zacatek = 0;
    while (true) {
        const std::size_t strednik = line.find(';', zacatek);
        UlozPole(bod, index, line.substr(zacatek, strednik == std::string::npos ? std::string::npos : strednik - zacatek),
                 mode);
        if (strednik == std::string::npos) break;
        zacatek = strednik + 1;
        ++index;
    }
    if (mode == SurveyMode::Gps) {
        const auto [x, y] = WgsToJtsk(bod.latitude, bod.longitude, kVyskaPrevodu);
        bod.X = x;
        bod.Y = y;
    }
    bod.name = NazevBodu(bod, mode);
    return bod;
}

std::pair<double, double> WgsToJtsk(double latitude, double longitude, double height) {
    constexpr double deg = 57.29577951308232;
    const double B = latitude / deg, L = longitude / deg, H = height;

    // WGS-84 geographic to geocentric.
    constexpr double a84 = 6378137.0, e2_84 = 0.006694379990141;
    const double N = a84 / std::sqrt(1.0 - e2_84 * std::sin(B) * std::sin(B));
    const double x = (N + H) * std::cos(B) * std::cos(L);
    const double y = (N + H) * std::cos(B) * std::sin(L);
    const double z = (N * 0.993305620009859 + H) * std::sin(B);

    // Seven-parameter Helmert transformation to the Bessel ellipsoid.
    constexpr double m = 0.9999964376901;
    constexpr double wz = 2.5506425433030275e-5, wy = 7.69261818760871e-6, wx = 2.4232944974685244e-5;
    const double xb = (x + wz * y - wy * z) * m - 570.8285;
    const double yb = (y - wz * x + wx * z) * m - 85.676889;
    const double zb = (wy * x - wx * y + z) * m - 462.84202;

    // Geocentric to geographic on Bessel 1841, in one step.
    constexpr double a = 6377397.15508, b = 6356078.9629, e2 = 0.006674372230622;
    const double p = std::sqrt(xb * xb + yb * yb);
    const double theta = std::atan(zb * a / (p * b));
    const double sinT = std::sin(theta), cosT = std::cos(theta);
    const double Bb = std::atan((zb + (a * a * e2 / b) * sinT * sinT * sinT) / (p - 42565.1224755137 * cosT * cosT * cosT));
    const double Lb = 2.0 * std::atan(yb / (p + xb));

    // Křovák projection.
    constexpr double e = 0.081696830453381, alfa = 1.000597498371542, k = 1.0034191640000047, n = 0.97992470462083;
    constexpr double pi = std::numbers::pi;
    const double t = std::pow((1.0 - e * std::sin(Bb)) / (1.0 + e * std::sin(Bb)), 0.0408484152266905);
    const double U = 2.0 * (std::atan(k * std::pow(std::tan(Bb / 2.0 + pi / 4.0) * t, alfa)) - pi / 4.0);
    const double V = 0.742208135432484 - alfa * (Lb + 0.3083415011856649);
    const double s = std::asin(std::sin(U) * std::sin(1.042168563797518) +
                               std::cos(U) * std::cos(1.042168563797518) * std::cos(V));
    const double D = n * std::asin(std::sin(V) * std::cos(U) / std::cos(s));
    const double rho = 1298039.004638987 * std::pow(std::tan(1.4704398948052226) / std::tan(s / 2.0 + pi / 4.0), n);
    return {rho * std::cos(D), rho * std::sin(D)};
}

std::optional<SurveyLineError> ReadSurveyPoints(std::istream& in, std::vector<SurveyPoint>& points, SurveyMode mode) {
    points.clear();
    // The three bytes of a UTF-8 byte-order mark are skipped without being looked at.
    in.seekg(3, std::ios::beg);
    std::string radek;
    int cislo = 0;
    while (std::getline(in, radek)) {
        ++cislo;
        // A last line without its line end is not read.
        if (in.eof()) break;
        radek = BezKonceRadku(std::move(radek));
        // Blank lines (a file's trailing empty lines) are no points.
        if (radek.find_first_not_of(" \t") == std::string::npos) continue;
        try {
            points.push_back(ParseSurveyPointLine(radek, mode));
        } catch (const std::logic_error&) {
            return SurveyLineError{cislo, radek};
        }
    }
    return std::nullopt;
}

bool ReadSurveyPointFile(const std::filesystem::path& file, std::vector<SurveyPoint>& points, SurveyMode mode) {
    points.clear();
    std::ifstream soubor(file, std::ios::binary);
    if (!soubor) {
        ZobrazZpravu(L"Nelze otevřít soubor", cad::ui::Buttons::Ok, cad::ui::Icon::Error, L"Neočekávaná výjimka");
        return false;
    }
    if (const auto chyba = ReadSurveyPoints(soubor, points, mode)) {
        ZobrazVyjimku(CTorException(Formatuj(L"Neplatné číslo na řádku %i souboru: %ls", chyba->line,
                                             Utf8NaWide(chyba->text).c_str()),
                                    __LINE__, kTorModule));
        return false;
    }
    if (soubor.bad()) {
        ZobrazZpravu(L"Nelze číst ze souboru\npoškozený soubor nebo nulová délka", cad::ui::Buttons::Ok,
                     cad::ui::Icon::Error, L"Nedefinovaná výjimka");
        return false;
    }
    return true;
}

void DrawSurveyPoints(const std::vector<SurveyPoint>& points) {
    cad::db::Database& db = PracovniVykres();
    const std::string styl = db.headerString("$TEXTSTYLE", "Standard");
    ObjectPtr<cad::db::BlockTableRecord> model;
    if (openObject(model, db.modelSpaceId(), OpenMode::ForWrite) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít modelový prostor pro zápis");
    }
    for (const SurveyPoint& bod : points) {
        const Point3d stred{-bod.Y, -bod.X, 0.0};
        const int barva = BarvaKodu(bod.code);
        PridejEntitu(*model, Kruznice(stred, barva));
        PridejEntitu(*model, Popis(stred, Formatuj(L"%ls - %.2f m", bod.name.c_str(), bod.Z), styl, barva));
    }
}

void ImportSurveyPoints(SurveyMode mode) {
    cad::ui::FileDialog dialog;
    dialog.title = "Vyhledej soubor pro načtení";
    dialog.filters = {{"Hodnoty oddělené středníkem (csv excel)", "*.csv"}};
    const std::optional<std::filesystem::path> soubor = cad::editor::host().ui().openFileDialog(dialog);
    if (!soubor) return;
    std::vector<SurveyPoint> body;
    // What was read before a failure is drawn all the same.
    ReadSurveyPointFile(*soubor, body, mode);
    DrawSurveyPoints(body);
}

void PrikazNactiGps() {
    ProvedSHlasenim([] { ImportSurveyPoints(SurveyMode::Gps); });
}

void PrikazNactiJtsk() {
    ProvedSHlasenim([] { ImportSurveyPoints(SurveyMode::Jtsk); });
}
