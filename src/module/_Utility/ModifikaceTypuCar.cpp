#include "_Utility/ModifikaceTypuCar.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorSet.h"
#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/layer.h"
#include "cad/db/side_database.h"
#include "cad/db/xref.h"

namespace {

constexpr std::string_view kTorModule = "ModifikaceTypuCar";
constexpr double kGlobalniTolerance = 1e-10;

using cad::db::Database;
using cad::db::Entity;
using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Status;
using cad::editor::InputStatus;

// Linetype, lineweight and colour by layer, as the toggles ask.
void NastavDleHladiny(Entity& entita, unsigned short prepinace) {
    if (prepinace & kByLayerTypCary) entita.setLinetype("ByLayer");
    if (prepinace & kByLayerTloustka) entita.setLineweight(cad::db::kLnWtByLayer);
    if (prepinace & kByLayerBarva) entita.setColor(cad::db::Color::byLayer());
}

// The entity of the running walk, open for write; null when it cannot be opened.
Entity* OtevriProZapis(const CTorCmd::ProjdiDwgFce& fce, ObjectId id) {
    if (!fce.Transakce()) TOR_THROW(L"Transkace není zahájena");
    Entity* entita = nullptr;
    if (fce.Transakce()->getObject(entita, id, OpenMode::ForWrite) != Status::Ok) return nullptr;
    return entita;
}

unsigned short Prepinace() { return NastaveniModulu().Prepinace(); }

// The ratio of the drawing's current annotation scale (1:50 gives 0.02); none
// when the drawing has no such scale.
std::optional<double> PomerAnotacnihoMeritka(Database& db) {
    const cad::db::ScaleList seznam(db);
    const auto meritko = seznam.find(seznam.currentScale());
    if (!meritko || meritko->factor() <= 0) return std::nullopt;
    return meritko->factor();
}

bool MsLtScaleZapnuto(const Database& db) { return db.headerInt("$MSLTSCALE", 1) != 0; }

// What "ss" takes from the picked reference before it opens the file.
struct VybranaReference {
    ObjectId blok;
    std::string nazevBloku;
    double meritkoX = 1.0;
    std::filesystem::path soubor;
};

// Puts the reference on the standard layer; a layer that cannot be made is reported and left.
void NaHladinuXRefs(cad::db::BlockReference& reference) {
    std::wstring nazev = L"XRefs";
    ObjectId hladina;
    try {
        hladina = NastavStdHladinu(nazev, false);
    } catch (const CTorEasyExcept&) {
    } catch (const CTorException&) {
    }
    if (hladina.isNull() || reference.setLayer(WideNaUtf8(nazev)) != Status::Ok) {
        TiskniText(L"\n***Chyba****Nepodařilo se vytvořit hladinu pro XRefy");
    }
}

// Steps on the host drawing: the pick, the checks, the layer and the position.
std::optional<VybranaReference> PripravReferenci() {
    TiskniText(L"\nVyber externí referenci (v externí referenci musí být nastaveno měřítko LTSCALE tak, aby se "
               L"zobrazovaly čáry správně): ");
    cad::editor::SelectionSet vyber;
    const cad::editor::ValueList filtr = {cad::editor::Value::group(0, "INSERT")};
    if (Editor().select(vyber, "_:N:S", {}, filtr) != InputStatus::Normal || vyber.empty()) {
        TiskniText(L"\n***Chyba****Nepodařilo se vybrat !!");
        return std::nullopt;
    }
    ObjectPtr<cad::db::BlockReference> reference;
    if (cad::db::openObject(reference, vyber.name(0), OpenMode::ForWrite) != Status::Ok) {
        TOR_THROW(L"Nepodařilo se otevřít vybranou externí referenci pro zápis");
    }
    VybranaReference vysledek;
    vysledek.blok = reference->blockTableRecord();
    std::string cesta;
    {
        ObjectPtr<cad::db::BlockTableRecord> definice;
        if (cad::db::openObject(definice, vysledek.blok, OpenMode::ForRead) != Status::Ok) {
            TOR_THROW(L"***Chyba****Nepodařilo se otevřít definici (BTR) vybrané externí reference pro čtení");
        }
        if (!definice->isFromExternalReference() && !definice->isOverlaid()) {
            TiskniText(L"\n***Chyba****!!!To nebyla externí reference, ale prachvobyčejnej blok");
            return std::nullopt;
        }
        vysledek.nazevBloku = definice->name();
        cesta = definice->pathName();
    }
    NaHladinuXRefs(*reference);
    const cad::db::Point3d bod = reference->position();
    const bool mimoPocatek = std::abs(bod.x) > kGlobalniTolerance || std::abs(bod.y) > kGlobalniTolerance ||
                             std::abs(bod.z) > kGlobalniTolerance;
    if ((mimoPocatek || reference->rotation() != 0.0) &&
        ZobrazZpravu(L"Reference není umístěna v 0,0 nebo rotace není 0, opravit ?", cad::ui::Buttons::YesNo,
                     cad::ui::Icon::Question, L"Tarbenovy Vuvazoz") == cad::ui::kIdYes) {
        reference->setPosition({0, 0, 0});
        reference->setRotation(0.0);
    }
    vysledek.meritkoX = reference->scaleFactors().x;
    vysledek.soubor = cad::db::findXrefFile(PracovniVykres(), cesta);
    if (vysledek.soubor.empty()) TOR_THROW(L"Nelze vyřešit cestu k Xrefu (findFile selhalo)");
    return vysledek;
}

// Every layer of the drawing to colour 8 and the default lineweight; the number changed.
int ZesedHladiny(Database& db) {
    ObjectPtr<cad::db::SymbolTable> tabulka;
    if (cad::db::openObject(tabulka, db.layerTableId(), OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít tabulku hladin pro čtení");
    }
    int pocet = 0;
    for (const ObjectId& id : tabulka->records()) {
        ObjectPtr<cad::db::LayerTableRecord> hladina;
        if (cad::db::openObject(hladina, id, OpenMode::ForWrite) != Status::Ok) continue;
        hladina->setColor(cad::db::Color::fromIndex(8));
        hladina->setLineweight(cad::db::kLnWtByLwDefault);
        ++pocet;
    }
    return pocet;
}

// The layers of the host that came with the reference ("BLOCK|NAME") to colour 8.
void ZesedZavisleHladiny(Database& db, const std::string& nazevBloku) {
    const std::wstring predpona = VelkaPismena(Utf8NaWide(nazevBloku) + L"|");
    ObjectPtr<cad::db::SymbolTable> tabulka;
    if (cad::db::openObject(tabulka, db.layerTableId(), OpenMode::ForRead) != Status::Ok) return;
    for (const ObjectId& id : tabulka->records()) {
        ObjectPtr<cad::db::LayerTableRecord> hladina;
        if (cad::db::openObject(hladina, id, OpenMode::ForRead) != Status::Ok) continue;
        if (VelkaPismena(Utf8NaWide(hladina->name())).rfind(predpona, 0) != 0) continue;
        if (hladina.upgradeOpen() == Status::Ok) hladina->setColor(cad::db::Color::fromIndex(8));
    }
}

// The file of the reference: read, rescaled, greyed, saved; then the reference reloaded.
void UpravSouborReference(const VybranaReference& vybrana) {
    std::unique_ptr<Database> reference;
    if (cad::db::readDrawingFile(vybrana.soubor, reference) != Status::Ok || !reference) {
        TOR_THROW(L"Nelze otevřít XRef (zamčeno, neexistuje, verze, práva)");
    }
    Database& hostitel = PracovniVykres();
    try {
        const double faktor = FaktorReference(vybrana.meritkoX, *reference, hostitel);
        hostitel.setHeaderInt("$MSLTSCALE", 1);
        TorUZmenMeritkoLT zmena(*reference, faktor, Prepinace());
        const int entit = CTorCmd::ProjdiVykres(zmena, CTorCmd::kModelSpace | CTorCmd::kDefiniceBloku);
        const int hladin = ZesedHladiny(*reference);
        reference->setHeaderReal("$LTSCALE", 1.0);
        TiskniText(L"\nBylo změněno %i hladin a %i entit v referenci", hladin, entit);
        if (cad::db::saveDatabase(*reference, vybrana.soubor) != Status::Ok) {
            TOR_THROW(L"Nepovedlo se zapsat DWG Xrefu na disk (práva, sdílení...)");
        }
    } catch (const std::exception&) {
        ZobrazZpravu(L"Chyba při editaci souboru XRefu, příkaz nelze provést", cad::ui::Buttons::Ok,
                     cad::ui::Icon::Error);
        throw;
    }
    if (cad::db::reloadXref(hostitel, vybrana.blok) != Status::Ok) {
        TiskniText(L"\nNepodařilo ze znovu načíst XRef");
    }
    ZesedZavisleHladiny(hostitel, vybrana.nazevBloku);
}

void Lt1() {
    TiskniText(L"\nNastavuji LTScale na 1, MSLTScale na 1");
    Database& db = PracovniVykres();
    db.setHeaderReal("$LTSCALE", 1.0);
    db.setHeaderInt("$MSLTSCALE", 1);
    TorUZmenLTScaleNaJedna zmena(db, Prepinace());
    CTorCmd::ProjdiVykres(zmena, CTorCmd::kCelyVykres);
}

void Ssa() {
    double faktor = 0.0;
    if (Editor().getReal("\nZadej modifikátor pro úpravu měřítka typu čar:", faktor) != InputStatus::Normal) return;
    TorUZmenMeritkoLT zmena(PracovniVykres(), faktor, Prepinace());
    CTorCmd::ProjdiVykres(zmena, CTorCmd::kCelyVykres);
}

void Ss() {
    const std::optional<VybranaReference> vybrana = PripravReferenci();
    if (!vybrana) return;
    UpravSouborReference(*vybrana);
}

}  // namespace

int TorUZmenMeritkoLT::Proved(ObjectId id) {
    Entity* entita = OtevriProZapis(*this, id);
    if (!entita) return -1;
    entita->setLinetypeScale(entita->linetypeScale() * faktor_);
    NastavDleHladiny(*entita, prepinace_);
    return 1;
}

int TorUZmenLTScaleNaJedna::Proved(ObjectId id) {
    Entity* entita = OtevriProZapis(*this, id);
    if (!entita) return -1;
    entita->setLinetypeScale(1.0);
    NastavDleHladiny(*entita, prepinace_);
    return 1;
}

double FaktorReference(double meritkoX, Database& reference, Database& hostitel) {
    double faktor = meritkoX * reference.headerReal("$LTSCALE", 1.0);
    if (MsLtScaleZapnuto(reference)) {
        if (const auto pomer = PomerAnotacnihoMeritka(reference)) faktor /= *pomer;
    }
    if (const auto pomer = PomerAnotacnihoMeritka(hostitel)) faktor *= *pomer;
    return faktor;
}

void PrikazLt1() { ProvedSHlasenim(Lt1); }
void PrikazSsa() { ProvedSHlasenim(Ssa); }
void PrikazSs() { ProvedSHlasenim(Ss); }
