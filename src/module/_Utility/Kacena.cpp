#include "_Utility/Kacena.h"

#include <cmath>
#include <map>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "_Dialogs/CTrDlgNastaveniKaceny.h"
#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorAnno.h"
#include "_Spolecny/CTorBlokRef.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorRegistry.h"
#include "_Spolecny/CTorXRecord.h"
#include "cad/db/block.h"
#include "cad/db/clone.h"
#include "cad/db/dynamic_block.h"
#include "cad/db/entities.h"
#include "cad/db/side_database.h"
#include "cad/db/transaction.h"
#include "cad/editor/selection.h"
#include "cad/editor/session.h"
#include "cad/editor/view.h"

namespace {

constexpr std::string_view kTorModule = "Kacena";

using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Point3d;
using cad::db::Status;
using cad::editor::InputStatus;

constexpr double kVychoziOdkaz = 5.0;    // a leader accepted with Enter or dragged too short
constexpr double kNejkratsiOdkaz = 4.5;  // shorter drags give kVychoziOdkaz
constexpr double kToleranceUcs = 1e-10;  // the host's global tolerance for comparing axes

std::wstring Formatuj(double hodnota, int desetinna) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%.*f", desetinna, hodnota);
    return text;
}

// ---------------------------------------------------------------- drawing values

long CtiInt(const CTorXRecord& uloziste, std::wstring_view klic, long vychozi) {
    long hodnota = vychozi;
    return uloziste.CtiInt(kSkupinaKaceny, klic, hodnota) ? hodnota : vychozi;
}

double CtiReal(const CTorXRecord& uloziste, std::wstring_view klic, double vychozi) {
    double hodnota = vychozi;
    return uloziste.CtiReal(kSkupinaKaceny, klic, hodnota) ? hodnota : vychozi;
}

// ---------------------------------------------------------------- the marker block

// Copies the block definition "tr_kacena" of a side drawing, with its dynamic
// parameters, into the target; the null id when the side drawing has none.
ObjectId ZkopirujDynamickyBlok(cad::db::Database& cil, const cad::db::Database& zdroj) {
    const ObjectId zdrojovy = zdroj.recordId(cad::db::TableKind::Block, WideNaUtf8(kBlokKaceny));
    if (zdrojovy.isNull()) return {};
    cad::db::Transaction transakce(cil);
    cad::db::Cloner kopie(zdroj, cil);
    ObjectId blok;
    if (kopie.cloneSymbol(zdrojovy, blok) != Status::Ok || kopie.finish() != Status::Ok) return {};
    const auto& mapa = kopie.idMap();
    const auto preved = [&mapa](std::vector<ObjectId>& ids) {
        for (ObjectId& id : ids) {
            const auto it = mapa.find(id.handle());
            id = it != mapa.end() ? it->second : ObjectId();
        }
    };
    cad::db::DynamicBlockDefinition definice(blok);
    for (cad::db::BlockParameter parametr : cad::db::DynamicBlockDefinition(zdrojovy).parameters()) {
        std::visit(
            [&preved](auto& p) {
                using T = std::decay_t<decltype(p)>;
                if constexpr (std::is_same_v<T, cad::db::VisibilityParameter>) {
                    for (cad::db::VisibilityState& stav : p.states) preved(stav.visible);
                } else {
                    preved(p.members.entities);
                }
            },
            parametr);
        if (definice.addParameter(parametr) != Status::Ok) return {};
    }
    return transakce.commit() == Status::Ok ? blok : ObjectId();
}

// Reads "tr_kacena" from the blocks folder of the installation into the working drawing.
ObjectId NactiBlokKaceny(cad::db::Database& db) {
    const std::wstring slozka = CTorRegistry::Adresar(L"BLOKY", CTorRegistry::kInstallPath, true, false);
    // The delivered drawing is a DXF file; messages keep the name "tr_kacena.dwg".
    const std::filesystem::path soubor = WideNaUtf8(slozka + std::wstring(kBlokKaceny) + L".dxf");
    std::unique_ptr<cad::db::Database> bokem;
    if (cad::db::readDrawingFile(soubor, bokem) != Status::Ok || !bokem) return {};
    if (const ObjectId blok = ZkopirujDynamickyBlok(db, *bokem); !blok.isNull()) return blok;
    // A drawing without the definition is the marker itself, drawn in model space.
    ObjectId blok;
    return cad::db::insertAsBlock(db, *bokem, WideNaUtf8(kBlokKaceny), blok) == Status::Ok ? blok : ObjectId();
}

bool JeKacena(const cad::db::Database& db, ObjectId reference) {
    const cad::db::DynamicBlockReference dynamicka(reference);
    if (!dynamicka.isDynamic()) return false;
    const auto* blok = dynamic_cast<const cad::db::BlockTableRecord*>(db.objectAt(dynamicka.dynamicBlockId()));
    return blok && VelkaPismena(Utf8NaWide(blok->name())) == VelkaPismena(kBlokKaceny);
}

// Sets an attribute's text, also the embedded text of a multi-line attribute.
void NastavTextAtributu(cad::db::Attribute& atribut, const std::wstring& text) {
    const std::string utf8 = WideNaUtf8(text);
    atribut.setTextString(utf8);
    if (!atribut.isMTextAttribute()) return;
    cad::dxf::Tags& tags = *atribut.mutableTags();
    std::size_t vlozeny = 0;
    while (vlozeny < tags.size() && tags[vlozeny].code != 101) ++vlozeny;
    cad::dxf::Tags nove(tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(vlozeny));
    bool zapsano = false;
    for (std::size_t i = vlozeny; i < tags.size(); ++i) {
        if (tags[i].code == 3) continue;
        if (tags[i].code == 1) {
            if (zapsano) continue;
            nove.emplace_back(1, utf8);
            zapsano = true;
            continue;
        }
        nove.push_back(tags[i]);
    }
    tags = std::move(nove);
}

// The attributes of a reference by tag (ignoring case).
ObjectId NajdiAtribut(const cad::db::Database& db, const cad::db::BlockReference& reference, std::wstring_view tag) {
    const std::wstring hledany = VelkaPismena(tag);
    for (const ObjectId& id : reference.attributeIds()) {
        const auto* atribut = dynamic_cast<const cad::db::Attribute*>(db.objectAt(id));
        if (atribut && VelkaPismena(Utf8NaWide(atribut->tag())) == hledany) return id;
    }
    return {};
}

void NastavAtribut(const cad::db::Database& db, const cad::db::BlockReference& reference, std::wstring_view tag,
                   const std::wstring& text) {
    const ObjectId id = NajdiAtribut(db, reference, tag);
    ObjectPtr<cad::db::Attribute> atribut;
    if (id.isNull() || cad::db::openObject(atribut, id, OpenMode::ForWrite) != Status::Ok) return;
    NastavTextAtributu(*atribut, text);
}

// ---------------------------------------------------------------- the commands

void Kac() {
    if (!JeUcsRovinne()) {
        TiskniText(L"\nNastavené Ucs je ve 3d prosotoru (není 2d), nelze spustit funkci kačena");
        return;
    }
    CTorKacena kacena;
    while (true) {
        kacena.SestavVyzvu();
        Editor().initGet(0, WideNaUtf8(kacena.klicovaSlova));
        Point3d bod;
        switch (Editor().getPoint(WideNaUtf8(kacena.vyzva), bod)) {
            case InputStatus::Keyword: kacena.KlicoveSlovo(Utf8NaWide(Editor().input())); break;
            case InputStatus::None: kacena.Nastaveni(); break;
            case InputStatus::Normal: kacena.VlozKacenu(bod); break;
            case InputStatus::Cancel: return;
            case InputStatus::Rejected: TOR_THROW(L"AcedGetPoint - AutoCAD rejected the request as invalid");
            default: TOR_THROW(L"AcedGetPoint skončilo chybou");
        }
    }
}

// The markers of a selection; empty when the selection was cancelled.
std::optional<std::vector<ObjectId>> VyberKaceny(CTorKacena& kacena) {
    const cad::editor::ValueList filtr = {cad::editor::Value::group(0, "INSERT")};
    const cad::editor::SelectionPrompts vyzvy{WideNaUtf8(L"\nVyber kačeny k editaci, <Nastavení> (přidej objekty): "),
                                              WideNaUtf8(L"\nVyber kačeny k editaci, <Nastavení> (odeber objekty): ")};
    const cad::db::Database& db = PracovniVykres();
    while (true) {
        Editor().initGet(0, "N");
        cad::editor::SelectionSet vyber;
        const InputStatus stav = Editor().select(vyber, ":$", {}, filtr, vyzvy);
        if (stav == InputStatus::Cancel || stav == InputStatus::Rejected) return std::nullopt;
        if (stav != InputStatus::Normal) {
            kacena.Nastaveni();
            continue;
        }
        std::vector<ObjectId> kaceny;
        for (const ObjectId& id : vyber.ids()) {
            if (JeKacena(db, id)) kaceny.push_back(id);
        }
        if (!kaceny.empty()) return kaceny;
        TiskniText(L"\nJe nutné vybrat kačenu (blok tr_kacena), vyberte znovu, nebo ESC konec: ");
    }
}

void Kace() {
    CTorKacena kacena;
    const std::optional<std::vector<ObjectId>> kaceny = VyberKaceny(kacena);
    if (!kaceny) return;
    for (const ObjectId& id : *kaceny) kacena.Aktualizuj(id);
}

}  // namespace

// ---------------------------------------------------------------- CTorKacena

CTorKacena::CTorKacena() { Nacti(); }

CTorKacena::~CTorKacena() {
    try {
        Uloz();
    } catch (const std::exception& e) {
        ZobrazVyjimku(e);
    }
}

void CTorKacena::Nacti() {
    cad::db::Database& db = PracovniVykres();
    const CTorXRecord uloziste(db);
    const cad::db::Units jednotky = db.insunits();
    znamenko = static_cast<int>(CtiInt(uloziste, L"ZNAMENKO", jednotky == cad::db::Units::Millimeters ? 1 : 0));
    desetinnaMista = static_cast<int>(CtiInt(uloziste, L"DESMIST", jednotky == cad::db::Units::Meters ? 2 : 3));
    double vychoziPrepocet = 0.0;
    if (!uloziste.CtiReal(kSkupinaKaceny, L"PREPOCET", prepocet)) {
        const double zMetru = cad::db::unitsConversion(cad::db::Units::Meters, jednotky);
        if (!(zMetru > 0.0)) TOR_THROW(L"Nelze získat přepočet jednotek");
        vychoziPrepocet = 1.0 / zMetru;
        prepocet = vychoziPrepocet;
    }
    if (!uloziste.CtiString(kSkupinaKaceny, L"POPISPOD", vychoziPopis)) vychoziPopis.clear();
    zadavatPopis = static_cast<int>(CtiInt(uloziste, L"POPPODMULTILINE", 0));
    viceradkovyPopis = static_cast<int>(CtiInt(uloziste, L"POPPODPTATSE", 0));
    nulaAbsolutni = CtiReal(uloziste, L"NULA_ABSOLUTNI", 0.0);
    bool absolutni = false;
    pridatAbsolutni = uloziste.CtiBool(kSkupinaKaceny, L"PRIDAT_ABSOLUTNI", absolutni) && absolutni;
    nazevUcs = NazevAktualnihoUcs();
    if (!uloziste.CtiPoint(kSkupinaKaceny, nazevUcs + L"ZBOD", zakladniBod)) zakladniBod = {};
    vyskaZakladu = CtiReal(uloziste, nazevUcs + L"VYSKA", 0.0) * prepocet;
}

void CTorKacena::Uloz() const {
    CTorXRecord uloziste(PracovniVykres());
    uloziste.ZapisInt(kSkupinaKaceny, L"ZNAMENKO", znamenko);
    uloziste.ZapisInt(kSkupinaKaceny, L"DESMIST", desetinnaMista);
    uloziste.ZapisReal(kSkupinaKaceny, L"PREPOCET", prepocet);
    uloziste.ZapisString(kSkupinaKaceny, L"POPISPOD", vychoziPopis);
    uloziste.ZapisInt(kSkupinaKaceny, L"POPPODMULTILINE", zadavatPopis);
    uloziste.ZapisInt(kSkupinaKaceny, L"POPPODPTATSE", viceradkovyPopis);
    uloziste.ZapisReal(kSkupinaKaceny, L"NULA_ABSOLUTNI", nulaAbsolutni);
    uloziste.ZapisShort(kSkupinaKaceny, L"PRIDAT_ABSOLUTNI", pridatAbsolutni ? 1 : 0);
    uloziste.ZapisPoint(kSkupinaKaceny, nazevUcs + L"ZBOD", zakladniBod);
    uloziste.ZapisReal(kSkupinaKaceny, nazevUcs + L"VYSKA", prepocet != 0.0 ? vyskaZakladu / prepocet : 0.0);
}

void CTorKacena::SestavVyzvu() {
    odkazVlevo = false;
    const bool horni = vertikalni != 2;
    const bool prava = horizontalni != 2;
    vyzva = L"\nZadej umístění kačeny [Nastavení, ";
    vyzva += horni ? L"Spodní, " : L"Horní, ";
    vyzva += prava ? L"Levá, " : L"Pravá, ";
    vyzva += odkaz ? L"Bez odkazu] " : L"Odkaz] ";
    if (lzeVratit) vyzva += L"Zpět, ";
    vyzva += L"'";
    vyzva += horni ? L"Horní, " : L"Spodní, ";
    vyzva += prava ? L"Pravá, " : L"Levá, ";
    vyzva += odkaz ? L"Odkaz'" : L"Bez odkazu'";
    vyzva += L" <Nastavení>: ";

    klicovaSlova = L"N";
    klicovaSlova += horni ? L" S" : L" H";
    klicovaSlova += prava ? L" L" : L" P";
    klicovaSlova += odkaz ? L" B" : L" O";
    if (lzeVratit) klicovaSlova += L" Z";
}

std::wstring CTorKacena::TextVysky(double y) const {
    double hodnota = (y - zakladniBod.y) * prepocet + vyskaZakladu;
    const double polovina = 0.5 * std::pow(10.0, -desetinnaMista);
    const bool nula = -polovina < hodnota && hodnota < polovina;
    // A value that rounds to zero is zero, so that it never reads "-0.000".
    if (nula) hodnota = 0.0;
    const std::wstring text = Formatuj(hodnota, desetinnaMista);
    if (!znamenko) return text;
    if (nula) return L"%%p" + text;
    return hodnota > polovina ? L"+" + text : text;
}

std::wstring CTorKacena::AbsolutniPopis(double y) const {
    return Formatuj((y - zakladniBod.y) * prepocet + nulaAbsolutni + vyskaZakladu, 2);
}

std::wstring CTorKacena::Popis(double y) const {
    if (pridatAbsolutni) return AbsolutniPopis(y);
    if (!zadavatPopis) return vychoziPopis;
    std::string odpoved;
    const std::wstring vyzvaPopisu = L"\nZadej popis pod čarou <" + vychoziPopis + L">:";
    if (Editor().getString(WideNaUtf8(vyzvaPopisu), odpoved) != InputStatus::Normal || odpoved.empty()) {
        return vychoziPopis;
    }
    // The reply buffer holds 40 characters with the terminating zero.
    std::wstring popis = Utf8NaWide(odpoved);
    if (popis.size() > 39) popis.resize(39);
    return popis;
}

bool CTorKacena::Nastaveni() {
    CTrDlgNastaveniKaceny dialog;
    dialog.znamenko = znamenko;
    dialog.desetinnaMista = desetinnaMista;
    dialog.prepocet = prepocet;
    dialog.vyskaZakladu = vyskaZakladu;
    dialog.bodX = zakladniBod.x;
    dialog.bodY = zakladniBod.y;
    dialog.vychoziPopis = vychoziPopis;
    dialog.zadavatPopis = zadavatPopis;
    dialog.viceradkovyPopis = viceradkovyPopis;
    dialog.pridatAbsolutni = pridatAbsolutni ? 1 : 0;
    dialog.nulaAbsolutni = nulaAbsolutni;
    dialog.nazevUcs = nazevUcs;
    if (cad::editor::host().ui().runModal(dialog) != cad::ui::kIdOk) return false;
    znamenko = dialog.znamenko;
    desetinnaMista = dialog.desetinnaMista;
    prepocet = dialog.prepocet;
    vyskaZakladu = dialog.vyskaZakladu;
    zakladniBod = {dialog.bodX, dialog.bodY, 0.0};
    vychoziPopis = dialog.vychoziPopis;
    zadavatPopis = dialog.zadavatPopis;
    viceradkovyPopis = dialog.viceradkovyPopis;
    pridatAbsolutni = dialog.pridatAbsolutni != 0;
    nulaAbsolutni = dialog.nulaAbsolutni;
    return true;
}

void CTorKacena::KlicoveSlovo(std::wstring_view slovo) {
    if (slovo.empty()) TOR_THROW(L"Nulová délka řetězce");
    switch (VelkaPismena(slovo.substr(0, 1))[0]) {
        case L'B': odkaz = false; break;
        case L'H': vertikalni = 1; break;
        case L'L': horizontalni = 2; break;
        case L'N': Nastaveni(); break;
        case L'O': odkaz = true; break;
        case L'P': horizontalni = 1; break;
        case L'S': vertikalni = 2; break;
        case L'Z': Zpet(); break;
        default: break;
    }
}

void CTorKacena::NastavVlastnosti(ObjectId kacena, bool sOdkazem) const {
    const bool dolni = vertikalni == 2;
    const bool leva = horizontalni == 2;
    const std::map<std::wstring, CTorDynProp> vlastnosti = {
        {L"ODKAZ", CTorDynProp::Text(sOdkazem ? L"S odkazem" : L"Bez odkazu")},
        {L"DL_ODKAZU", CTorDynProp::Real(sOdkazem ? delkaOdkazu : 0.0)},
        {L"ZRC_VERT", CTorDynProp::Short(dolni ? 1 : 0)},
        {L"ZRC_TEXTU", CTorDynProp::Short(dolni ? 1 : 0)},
        {L"ZRC_HORIZ_ODKAZU", CTorDynProp::Short(sOdkazem && odkazVlevo ? 1 : 0)},
        {L"ZRC_HORIZ", CTorDynProp::Short(odkazVlevo ? (leva ? 0 : 1) : (leva ? 1 : 0))},
    };
    CTorBlokRef::NastavDynVlastnosti(kacena, vlastnosti);
}

void CTorKacena::VlozKacenu(const Point3d& bodUcs) {
    BlokKaceny();
    const cad::editor::Ucs ucs = Editor().ucs();
    CTorBlokRef popis(kBlokKaceny, kHladinaKaceny, ucs.pointToWorld(bodUcs));
    popis.rotace += std::atan2(ucs.xAxis.y, ucs.xAxis.x);
    popis.atributy[L"VYSKA"] = {TextVysky(bodUcs.y), false, -1, -1};
    popis.atributy[L"POPIS"] = {Popis(bodUcs.y), viceradkovyPopis != 0, -1, -1};
    posledni = popis.Vloz();
    if (odkaz && !TahniOdkaz(bodUcs)) {
        ObjectPtr<cad::db::Entity> kacena;
        if (cad::db::openObject(kacena, posledni, OpenMode::ForWrite) == Status::Ok) kacena->erase();
        posledni = {};
        return;
    }
    NastavVlastnosti(posledni, odkaz);
    vlozene.push_back(posledni);
    lzeVratit = true;
}

bool CTorKacena::TahniOdkaz(const Point3d& bodUcs) {
    // The preview shows the marker without its leader, moved along the UCS X axis.
    NastavVlastnosti(posledni, false);
    cad::editor::SelectionSet vyber;
    vyber.add(posledni);
    const cad::editor::Ucs ucs = Editor().ucs();
    const auto nahled = [&ucs, &bodUcs](const Point3d& kurzor, cad::db::Matrix3d& transformace) {
        if (kurzor.x == bodUcs.x) return false;
        transformace = cad::db::Matrix3d::translation(ucs.xAxis * (kurzor.x - bodUcs.x));
        return true;
    };
    Editor().initGet(cad::editor::kIgnoreZ);
    Point3d cil;
    switch (Editor().drag(vyber, WideNaUtf8(L"Zadej umístění kačeny: "), nahled, cil)) {
        case InputStatus::None:
            delkaOdkazu = kVychoziOdkaz;
            odkazVlevo = false;
            return true;
        case InputStatus::Normal:
            delkaOdkazu = std::hypot(cil.x - bodUcs.x, cil.y - bodUcs.y);
            if (delkaOdkazu < kNejkratsiOdkaz) delkaOdkazu = kVychoziOdkaz;
            odkazVlevo = bodUcs.x > cil.x;
            return true;
        default: return false;
    }
}

void CTorKacena::Zpet() {
    if (!lzeVratit || vlozene.empty()) {
        TiskniText(L"\nJiž není co brát zpět");
        return;
    }
    ObjectPtr<cad::db::Entity> kacena;
    if (cad::db::openObject(kacena, vlozene.back(), OpenMode::ForWrite) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít entitu pro zápis");
    }
    if (kacena->erase() != Status::Ok) {
        TiskniText(L"Nelze vymazat entitu");
        return;
    }
    vlozene.pop_back();
    if (vlozene.empty()) lzeVratit = false;
}

bool CTorKacena::Aktualizuj(ObjectId kacena) const {
    const cad::db::Database& db = PracovniVykres();
    ObjectPtr<cad::db::BlockReference> reference;
    if (cad::db::openObject(reference, kacena, OpenMode::ForWrite) != Status::Ok) return false;
    Point3d bod;
    if (!Editor().trans(reference->position(), cad::editor::kWorld, cad::editor::kUser, false, bod)) {
        TOR_THROW(L"Nelze převést WCS->UCS (point)");
    }
    NastavAtribut(db, *reference, L"VYSKA", TextVysky(bod.y));
    if (pridatAbsolutni) NastavAtribut(db, *reference, L"POPIS", AbsolutniPopis(bod.y));
    return true;
}

// ---------------------------------------------------------------- free functions

std::wstring NazevAktualnihoUcs() {
    const cad::db::Database& db = PracovniVykres();
    const std::optional<std::string> jmeno = Editor().stringVar("UCSNAME");
    cad::editor::Ucs pojmenovany;
    if (jmeno && !jmeno->empty() && cad::editor::readNamedUcs(db, *jmeno, pojmenovany)) return Utf8NaWide(*jmeno);
    const cad::editor::Ucs ucs = Editor().ucs();
    const auto blizko = [](const cad::db::Vector3d& a, const cad::db::Vector3d& b) {
        return std::abs(a.x - b.x) <= kToleranceUcs && std::abs(a.y - b.y) <= kToleranceUcs &&
               std::abs(a.z - b.z) <= kToleranceUcs;
    };
    const bool svetovy = blizko(ucs.origin.asVector(), {0, 0, 0}) && blizko(ucs.xAxis, {1, 0, 0}) &&
                         blizko(ucs.yAxis, {0, 1, 0});
    return svetovy ? L"WCS" : L"";
}

ObjectId BlokKaceny() {
    cad::db::Database& db = PracovniVykres();
    ObjectId blok = db.recordId(cad::db::TableKind::Block, WideNaUtf8(kBlokKaceny));
    if (blok.isNull()) blok = NactiBlokKaceny(db);
    if (!blok.isNull()) {
        ObjectPtr<cad::db::BlockTableRecord> definice;
        if (cad::db::openObject(definice, blok, OpenMode::ForWrite) != Status::Ok) {
            TOR_THROW(L"Objekt nelze otevřít pro zápis (nastavení annotative)");
        }
        NastavAnotativni(definice.get());
    }
    if (blok.isNull() || !cad::db::isDynamicBlock(db, blok)) {
        TOR_THROW(L"Blok kačeny (tr_kacena.dwg) nebyl nalezen v adresáři ...Vuvazoz\\_BLOKY\nnebo není dynamický blok - "
                  L"porušená instalace utilit");
    }
    return blok;
}

void PrikazKac() { ProvedSHlasenim(Kac); }

void PrikazKace() { ProvedSHlasenim(Kace); }
