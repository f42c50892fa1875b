#include "_Utility/Ramecek.h"

#include <array>
#include <cmath>
#include <memory>

#include "_Dialogs/CTrDlgRamecek.h"
#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorBlokRef.h"
#include "_Spolecny/CTorCmd.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorSet.h"
#include "_Spolecny/CTorStyly.h"
#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "cad/db/side_database.h"
#include "cad/editor/selection.h"
#include "cad/editor/session.h"

namespace {

constexpr std::string_view kTorModule = "Ramecek";

using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Point3d;
using cad::db::Status;
using cad::editor::InputStatus;
using P = CTorParametryRamecku;

constexpr double kVyskaA4 = 297.0;
constexpr double kVyskaTextu = 2.3;
constexpr int kDelkaPole = 25;
constexpr std::wstring_view kTagPopisu = L"POP_RAM";
constexpr std::wstring_view kTextovyStyl = L"TR_TXT_MALY";

// The record's layout, one table for writing and reading: the numbers, then the flags.
constexpr std::wstring_view kAbeceda = L"0123456789ABCDEFGHIJKLMNOPQRSTUV";
constexpr int kCislic = 4;
constexpr std::array<int P::*, 4> kCisla = {&P::horizontalni, &P::vertikalni, &P::presah, &P::roztec};
constexpr std::array<bool P::*, 2> kPriznaky = {&P::popis, &P::dvojity};
constexpr std::size_t kDelkaZaznamu = kCisla.size() * kCislic + kPriznaky.size();

// The value of a base-32 digit in either case; -1 for another character.
int HodnotaCislice(wchar_t znak) {
    if (znak >= L'a' && znak <= L'v') znak = static_cast<wchar_t>(znak - L'a' + L'A');
    const std::size_t i = kAbeceda.find(znak);
    return i == std::wstring_view::npos ? -1 : static_cast<int>(i);
}

// Marks the instance of CTorRamecek that exists (only one may).
bool& RamecekExistuje() {
    static bool existuje = false;
    return existuje;
}

std::wstring NazevBloku(ObjectId reference) {
    ObjectPtr<cad::db::BlockReference> vlozeni;
    if (cad::db::openObject(vlozeni, reference, OpenMode::ForRead) != Status::Ok) return {};
    ObjectPtr<cad::db::BlockTableRecord> blok;
    if (cad::db::openObject(blok, vlozeni->blockTableRecord(), OpenMode::ForRead) != Status::Ok) return {};
    return Utf8NaWide(blok->name());
}

std::string NazevHladiny(ObjectId hladina) {
    ObjectPtr<cad::db::LayerTableRecord> zaznam;
    if (cad::db::openObject(zaznam, hladina, OpenMode::ForRead) != Status::Ok) return "0";
    return zaznam->name();
}

// ---------------------------------------------------------------- the block's entities

void PridejEntitu(cad::db::BlockTableRecord& blok, std::unique_ptr<cad::db::Entity> entita, ObjectId* id = nullptr) {
    if (!entita) TOR_THROW(L"Nelze vytvořit entitu rámečku");
    entita->setLayer("0");
    if (const Status s = blok.appendEntity(std::move(entita), id); s != Status::Ok) {
        TOR_THROW_CODE(L"Entitu nelze přidat do definice rámečku", s);
    }
}

void PridejObrys(cad::db::BlockTableRecord& blok, const std::vector<Point3d>& body) {
    auto obrys = cad::db::createNew<cad::db::Polyline>("POLYLINE");
    if (!obrys) TOR_THROW(L"Nelze vytvořit obrys rámečku");
    obrys->setClosed(true);
    ObjectId id;
    PridejEntitu(blok, std::move(obrys), &id);
    ObjectPtr<cad::db::Polyline> otevreny;
    if (cad::db::openObject(otevreny, id, OpenMode::ForWrite) != Status::Ok) TOR_THROW(L"Nelze otevřít obrys rámečku");
    for (const Point3d& bod : body) {
        if (const Status s = otevreny->appendVertex(bod); s != Status::Ok) {
            TOR_THROW_CODE(L"Nelze přidat vrchol obrysu rámečku", s);
        }
    }
}

// A constant attribute definition aligned right on the base line at the point.
void PridejAtribut(cad::db::BlockTableRecord& blok, std::wstring_view tag, std::wstring_view vyzva,
                   std::wstring_view text, const Point3d& bod, bool neviditelny) {
    auto definice = cad::db::createNew<cad::db::AttributeDefinition>("ATTDEF");
    if (!definice) TOR_THROW(L"Nelze vytvořit definici atributu rámečku");
    definice->setTag(WideNaUtf8(tag));
    definice->setPrompt(WideNaUtf8(vyzva));
    definice->setDefaultValue(WideNaUtf8(text));
    definice->setHeight(kVyskaTextu);
    definice->setRotation(0.0);
    definice->setTextStyleName(WideNaUtf8(kTextovyStyl));
    definice->setHorizontalMode(cad::db::TextHorzMode::Right);
    definice->setVerticalMode(cad::db::TextVertMode::Base);
    definice->setPosition(bod);
    definice->setAlignmentPoint(bod);
    int priznaky = cad::db::AttributeBase::kConstant;
    if (neviditelny) priznaky |= cad::db::AttributeBase::kInvisible;
    definice->setAttributeFlags(priznaky);
    definice->setInt({cad::db::AttributeDefinition::kSubclass, 73}, kDelkaPole);
    PridejEntitu(blok, std::move(definice));
}

// The parameter record of a frame's block definition; none when it has no such
// attribute definition or its text is not a consistent record.
std::optional<P> CtiParametry(ObjectId blokId) {
    cad::db::Database& db = PracovniVykres();
    ObjectPtr<cad::db::BlockTableRecord> blok;
    if (cad::db::openObject(blok, blokId, OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Ramecek - nelze otevřít AcDbBlockTable Record");
    }
    const std::wstring hledany = VelkaPismena(kTagParametru);
    for (const ObjectId& id : blok->entityIds()) {
        if (id.objectType() != "ATTDEF") continue;
        const auto* definice = dynamic_cast<const cad::db::AttributeDefinition*>(db.objectAt(id));
        if (!definice) TOR_THROW(L"Ramecek - nelze otevřít entitu blockRecodru při procházeí iterátorem");
        if (VelkaPismena(Utf8NaWide(definice->tag())) != hledany) continue;
        return DekodujParametry(Utf8NaWide(definice->defaultValue()));
    }
    return std::nullopt;
}

// The frame's scale: in model space the reciprocal of the current annotation scale.
double MeritkoRamecku() {
    if (CtiIntPromennou(L"TILEMODE") != 1) return 1.0;
    cad::db::Database& db = PracovniVykres();
    const cad::db::ScaleList seznam(db);
    const std::optional<cad::db::AnnotationScale> meritko = seznam.find(seznam.currentScale());
    if (!meritko || !(meritko->factor() > 0.0)) TOR_THROW(L"Nelze získat měřítko z výkresu");
    return 1.0 / meritko->factor();
}

// Paper space of the current layout when working there, otherwise model space.
ObjectId CilovyProstor() {
    cad::db::Database& db = PracovniVykres();
    if (CtiIntPromennou(L"TILEMODE") == 0 && CtiIntPromennou(L"CVPORT") == 1) {
        const ObjectId layout = cad::editor::host().currentLayoutBlock();
        return layout.isNull() ? db.paperSpaceId() : layout;
    }
    return db.modelSpaceId();
}

// ---------------------------------------------------------------- the command

// The frame to edit: the only one found at once, otherwise picked. Null when cancelled.
ObjectId VyberRamecek(const CTorRamecek& ramecek) {
    if (ramecek.nalezene.size() == 1) return ramecek.nalezene.front();
    const cad::editor::ValueList filtr = {cad::editor::Value::group(0, "INSERT")};
    while (true) {
        TiskniText(L"\nVyber rámeček: ");
        cad::editor::SelectionSet vyber;
        const InputStatus stav = Editor().select(vyber, ":S", {}, filtr);
        if (stav == InputStatus::Cancel) return {};
        if (stav != InputStatus::Normal || vyber.empty()) continue;
        if (JeRamecek(vyber.name(0))) return vyber.name(0);
        TiskniText(L"\nNebyl vybrán rámeček, vyber znova nebo <Enter> pro nový: ");
    }
}

void Ram() {
    if (!JeUcsRovinne()) {
        TiskniText(L"\nNastavené UCS je ve 3d prostoru (není 2d), nelze spustit funkci rámeček");
        return;
    }
    CTorRamecek ramecek;
    ramecek.NajdiRamecky();
    const bool jsouRamecky = !ramecek.nalezene.empty();
    Editor().initGet(cad::editor::kIgnoreZ, "N");
    const std::wstring vyzva = jsouRamecky
                                   ? L"\nZadej pravý dolní roh nebo <Enter> vyber existující rámeček k editaci, [Nula]: "
                                   : L"\nZadej pravý dolní roh, [Nula, nula] <0,0>: ";
    Point3d bod;
    bool upravit = false;
    switch (Editor().getPoint(WideNaUtf8(vyzva), bod)) {
        case InputStatus::Normal: ramecek.bodVlozeni = bod; break;
        case InputStatus::Keyword: ramecek.bodVlozeni = {}; break;
        case InputStatus::None: upravit = jsouRamecky; break;
        case InputStatus::Rejected: TOR_THROW(L"AcedGetPoint - AutoCAD rejected the request as invalid");
        case InputStatus::Error: TOR_THROW(L"AcedGetPoint skončilo chybou");
        default: return;
    }
    CTrDlgRamecek dialog;
    if (upravit) {
        const ObjectId reference = VyberRamecek(ramecek);
        if (reference.isNull() || !ramecek.Edituj(reference, dialog)) return;
    } else {
        if (dialog.ZobrazSUlozenym() != cad::ui::kIdOk) return;
        ramecek.netisk = dialog.netisk != 0;
        std::wstring vrstva(ramecek.netisk ? L"netisk" : L"rámeček");
        ramecek.hladina = NastavStdHladinu(vrstva, false);
        if (ramecek.hladina.isNull()) TOR_THROW(L"Nepodařilo se založit standardní hladinu");
    }
    ramecek.PrevezmiZDialogu(dialog);
    ramecek.Vytvor();
}

}  // namespace

// ---------------------------------------------------------------- free functions

std::wstring ZakodujParametry(const P& parametry) {
    std::wstring text;
    for (int P::*clen : kCisla) {
        const int hodnota = parametry.*clen;
        for (int k = 0; k < kCislic; ++k) text += kAbeceda[static_cast<std::size_t>((hodnota >> (15 - 5 * k)) & 31)];
    }
    for (bool P::*clen : kPriznaky) text += parametry.*clen ? L'1' : L'0';
    return text;
}

std::optional<P> DekodujParametry(std::wstring_view text) {
    if (text.size() != kDelkaZaznamu) return std::nullopt;
    P parametry;
    std::size_t i = 0;
    for (int P::*clen : kCisla) {
        int hodnota = 0;
        for (int k = 0; k < kCislic; ++k, ++i) {
            const int cislice = HodnotaCislice(text[i]);
            if (cislice < 0) return std::nullopt;
            hodnota = hodnota * 32 + cislice;
        }
        parametry.*clen = hodnota;
    }
    for (bool P::*clen : kPriznaky) parametry.*clen = text[i++] == L'1';
    return parametry;
}

double KrokZnacek(int sirka) { return sirka < 841 ? 210.0 : 210.25; }

std::vector<Point3d> VnejsiObrys(int sirka, int vyska, double krok, int presah) {
    const double W = sirka;
    const double H = vyska;
    const double L = presah;
    std::vector<Point3d> body;
    const auto znacka = [&body](Point3d na, Point3d k) {
        body.push_back(na);
        body.push_back(k);
        body.push_back(na);
    };
    body.push_back({0, 0, 0});
    for (int k = 1; -k * krok > -W; ++k) znacka({-k * krok, 0, 0}, {-k * krok, L, 0});
    body.push_back({-W, 0, 0});
    for (int k = 1; k * kVyskaA4 < H; ++k) znacka({-W, k * kVyskaA4, 0}, {-W + L, k * kVyskaA4, 0});
    body.push_back({-W, H, 0});
    // The marks of the top edge stand where those of the bottom edge do.
    const int naSirku = static_cast<int>(std::trunc(W / krok));
    for (int k = naSirku; -k * krok < 0; --k) znacka({-k * krok, H, 0}, {-k * krok, H - L, 0});
    body.push_back({0, H, 0});
    const int naVysku = static_cast<int>(std::trunc(H / kVyskaA4));
    for (int k = naVysku; k * kVyskaA4 > 0; --k) znacka({0, k * kVyskaA4, 0}, {-L, k * kVyskaA4, 0});
    return body;
}

std::wstring PopisRamecku(int sirka, int vyska, double krok) {
    const int pocet = static_cast<int>(std::ceil(sirka / krok)) * static_cast<int>(std::ceil(vyska / kVyskaA4));
    return std::to_wstring(sirka) + L" x " + std::to_wstring(vyska) + L" - " + std::to_wstring(pocet) + L" A4";
}

std::wstring VolnyNazevRamecku(const cad::db::Database& db) {
    for (unsigned pocitadlo = 0;; ++pocitadlo) {
        wchar_t hex[16];
        std::swprintf(hex, 16, L"%x", pocitadlo);
        const std::wstring nazev = std::wstring(kNazevRamecku) + L"_" + hex;
        if (db.recordId(cad::db::TableKind::Block, WideNaUtf8(nazev)).isNull()) return nazev;
    }
}

bool JeRamecek(ObjectId reference) {
    if (reference.objectType() != "INSERT") return false;
    return NazevBloku(reference).find(kNazevRamecku) != std::wstring::npos;
}

// ---------------------------------------------------------------- CTorRamecek

CTorRamecek::CTorRamecek() {
    if (RamecekExistuje()) TOR_THROW(L"Druhou instanci třídy rámeček nelze založit...");
    RamecekExistuje() = true;
}

CTorRamecek::~CTorRamecek() { RamecekExistuje() = false; }

void CTorRamecek::NajdiRamecky() {
    CTorCmd::CNajdiBlokRefs hledani(PracovniVykres());
    hledani.vzor = VelkaPismena(kNazevRamecku);
    hledani.castecne = true;
    CTorCmd::ProjdiVykres(hledani, CTorCmd::kModelSpace | CTorCmd::kLayouty, false);
    nalezene = std::move(hledani.nalezene);
}

bool CTorRamecek::Edituj(ObjectId reference, CTrDlgRamecek& dialog) {
    ObjectId blok;
    {
        ObjectPtr<cad::db::BlockReference> vlozeni;
        if (cad::db::openObject(vlozeni, reference, OpenMode::ForRead) != Status::Ok) {
            TOR_THROW(L"Ramecek - nelze otevřít AcDbBlockRefenrece");
        }
        bodVlozeni = vlozeni->position();
        hladina = vlozeni->layerId();
        blok = vlozeni->blockTableRecord();
    }
    int vysledek = cad::ui::kIdCancel;
    if (const std::optional<P> ulozene = CtiParametry(blok)) {
        dialog.horizontalni = ulozene->horizontalni;
        dialog.vertikalni = ulozene->vertikalni;
        dialog.dvojity = ulozene->dvojity ? 1 : 0;
        dialog.popis = ulozene->popis ? 1 : 0;
        dialog.presah = ulozene->presah;
        dialog.roztec = ulozene->roztec;
        dialog.netiskPovolen = false;
        vysledek = dialog.Zobraz();
    } else {
        TiskniText(L"\nNekonzistentní definice rámečku, nastavuji defaultní hodnoty");
        vysledek = dialog.ZobrazSUlozenym();
    }
    if (vysledek != cad::ui::kIdOk) return false;

    {
        ObjectPtr<cad::db::BlockReference> vlozeni;
        if (cad::db::openObject(vlozeni, reference, OpenMode::ForWrite) != Status::Ok) {
            TOR_THROW(L"Ramecek - nelze otevřít AcDbBlockRefenrece");
        }
        vlozeni->erase();
    }
    ObjectPtr<cad::db::BlockTableRecord> definice;
    if (cad::db::openObject(definice, blok, OpenMode::ForWrite) == Status::Ok && definice->blockReferenceIds().empty()) {
        definice->erase();
    }
    return true;
}

void CTorRamecek::PrevezmiZDialogu(const CTrDlgRamecek& dialog) {
    parametry.horizontalni = dialog.horizontalni;
    parametry.vertikalni = dialog.vertikalni;
    parametry.dvojity = dialog.dvojity != 0;
    parametry.popis = dialog.popis != 0;
    parametry.presah = dialog.presah;
    parametry.roztec = dialog.roztec;
    krok = KrokZnacek(parametry.horizontalni);
}

void CTorRamecek::NaplnDefinici(ObjectId blokId) const {
    ObjectPtr<cad::db::BlockTableRecord> blok;
    if (cad::db::openObject(blok, blokId, OpenMode::ForWrite) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít pBlockTable pro zápis");
    }
    const int W = parametry.horizontalni;
    const int H = parametry.vertikalni;
    PridejObrys(*blok, VnejsiObrys(W, H, krok, parametry.presah));
    if (parametry.dvojity) {
        const double s = parametry.roztec;
        PridejObrys(*blok, {{-s, s, 0}, {-s, H - s, 0}, {-W + s, H - s, 0}, {-W + s, s, 0}});
    }
    PridejAtribut(*blok, kTagPopisu, L"Popis Rámečku:", PopisRamecku(W, H, krok), {-5, 1.5, 0}, !parametry.popis);
    PridejAtribut(*blok, kTagParametru, L"xx: ", ZakodujParametry(parametry), {-100, 1.5, 0}, true);
}

ObjectId CTorRamecek::Vytvor() {
    cad::db::Database& db = PracovniVykres();
    if (NastavTextStyl(std::wstring(kTextovyStyl)).isNull()) TOR_THROW(L"Nelze založit textový styl rámečku");
    ObjectId blok;
    if (cad::db::addBlockDefinition(db, WideNaUtf8(VolnyNazevRamecku(db)), cad::db::kBlockHasAttributes, pocatek,
                                    blok) != Status::Ok) {
        TOR_THROW(L"Nelze vytvořit pBlockRecord");
    }
    NaplnDefinici(blok);

    const double meritko = MeritkoRamecku();
    auto reference = cad::db::createNew<cad::db::BlockReference>("INSERT");
    if (!reference) TOR_THROW(L"Nelze vytvořit referenci bloku");
    reference->setBlockTableRecord(blok);
    reference->setPosition(bodVlozeni);
    reference->setRotation(0.0);
    reference->setScaleFactors({meritko, meritko, meritko});
    reference->setLayer(NazevHladiny(hladina));
    ObjectPtr<cad::db::BlockTableRecord> prostor;
    if (cad::db::openObject(prostor, CilovyProstor(), OpenMode::ForWrite) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít pBlockTableRecord Layoutu");
    }
    ObjectId id;
    if (prostor->appendEntity(std::move(reference), &id) != Status::Ok) {
        TiskniText(L"\nBlok nebyl vytvořen");
        return {};
    }
    return id;
}

bool UpravRamecekPoklepem(ObjectId reference) {
    try {
        CTorRamecek ramecek;
        CTrDlgRamecek dialog;
        if (ramecek.Edituj(reference, dialog)) {
            ramecek.PrevezmiZDialogu(dialog);
            ramecek.Vytvor();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void PrikazRam() { ProvedSHlasenim(Ram); }
