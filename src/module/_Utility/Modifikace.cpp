#include "_Utility/Modifikace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorCmd.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorEntity.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorStyly.h"
#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/transaction.h"
#include "cad/editor/session.h"

namespace {

constexpr std::string_view kTorModule = "Modifikace";

using cad::db::Entity;
using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Point3d;
using cad::db::Status;
using cad::db::Vector3d;
using cad::editor::InputStatus;
using cad::editor::SelectionSet;
using cad::editor::Value;
using cad::editor::ValueList;

constexpr double kPi = std::numbers::pi;

// ------------------------------------------------------------------ selection

// Only entities of these DXF types; several types are an or-group.
ValueList Filtr(std::initializer_list<const char*> typy) {
    ValueList filtr;
    if (typy.size() > 1) filtr.push_back(Value::group(-4, "<or"));
    for (const char* typ : typy) filtr.push_back(Value::group(0, typ));
    if (typy.size() > 1) filtr.push_back(Value::group(-4, "or>"));
    return filtr;
}

// A selection with a filter: the first prompt, then the repeat prompt after each
// empty or missed reply; false on cancel.
bool VyberSOpakovanim(SelectionSet& vyber, const ValueList& filtr, const wchar_t* vyzva, const wchar_t* opakovani) {
    TiskniText(L"%ls", vyzva);
    while (true) {
        const InputStatus stav = Editor().select(vyber, "", {}, filtr);
        if (stav == InputStatus::Normal) return true;
        if (stav == InputStatus::Cancel || stav == InputStatus::Rejected) return false;
        TiskniText(L"%ls", opakovani);
    }
}

bool JeTyp(const cad::db::DbObject& objekt, std::string_view typ) { return objekt.dxfType() == typ; }

// -------------------------------------------------------------------- "ca"

struct Vzor {
    cad::db::Color barva;
    std::string hladina;
    std::string typCary;
    double meritkoCary = 1.0;
    int tloustka = cad::db::kLnWtByLayer;
    bool text = false;   // TEXT: style and width factor
    bool mtext = false;  // MTEXT: style
    std::string styl;
    double sirka = 1.0;
};

std::optional<Vzor> CtiVzor(ObjectId id) {
    ObjectPtr<Entity> entita;
    if (openObject(entita, id, OpenMode::ForRead) != Status::Ok) return std::nullopt;
    Vzor vzor;
    vzor.barva = entita->color();
    vzor.hladina = entita->layer();
    vzor.typCary = entita->linetype();
    vzor.meritkoCary = entita->linetypeScale();
    vzor.tloustka = entita->lineweight();
    if (JeTyp(*entita, "TEXT")) {
        const auto& text = static_cast<const cad::db::Text&>(*entita);
        vzor.text = true;
        vzor.styl = text.textStyleName();
        vzor.sirka = text.widthFactor();
    } else if (JeTyp(*entita, "MTEXT")) {
        vzor.mtext = true;
        vzor.styl = static_cast<const cad::db::MText&>(*entita).textStyleName();
    }
    return vzor;
}

void PouzijVzor(const Vzor& vzor, Entity& cil) {
    cil.setColorIndex(vzor.barva.index);
    cil.setLayer(vzor.hladina);
    cil.setLinetype(vzor.typCary);
    cil.setLinetypeScale(vzor.meritkoCary);
    cil.setLineweight(vzor.tloustka);
    if (!vzor.text && !vzor.mtext) return;
    if (JeTyp(cil, "MTEXT")) {
        static_cast<cad::db::MText&>(cil).setTextStyleName(vzor.styl);
    } else if (JeTyp(cil, "TEXT")) {
        auto& text = static_cast<cad::db::Text&>(cil);
        text.setTextStyleName(vzor.styl);
        // A multi-line pattern has no width factor to give.
        if (vzor.text) text.setWidthFactor(vzor.sirka);
    }
}

void Ca() {
    cad::editor::Editor& editor = Editor();
    SelectionSet cile;
    const bool predvybrano = editor.select(cile, "_I") == InputStatus::Normal;
    if (predvybrano) editor.clearPickFirst();

    ObjectId vzorId;
    Point3d bod;
    if (editor.entitySelect(WideNaUtf8(L"\nVyber vzor: "), vzorId, bod) != InputStatus::Normal) {
        TiskniText(L"\nNepodařilo se vybrat !!!");
        return;
    }
    const std::optional<Vzor> vzor = CtiVzor(vzorId);
    if (!vzor) {
        TiskniText(L"\nNeznámá chyba...");
        return;
    }
    if (!predvybrano) {
        TiskniText(L"\nVyberte měněné entity: ");
        editor.initGet(cad::editor::kNoNull);
        if (editor.select(cile) != InputStatus::Normal) {
            TiskniText(L"\nChyba při výběru");
            return;
        }
    }
    for (const ObjectId& id : cile.ids()) {
        ObjectPtr<Entity> cil;
        if (openObject(cil, id, OpenMode::ForWrite) != Status::Ok) {
            TiskniText(L"\nNeotevřena entita...");
            continue;
        }
        PouzijVzor(*vzor, *cil);
    }
    TiskniText(L"\nZměněno %i entit", static_cast<int>(cile.length()));
}

// --------------------------------------------------------------- "ra", "rak"

double UhelVektoru(const Vector3d& v) { return std::atan2(v.y, v.x); }

double VzdalenostOdUsecky(const Point3d& p, const Point3d& a, const Point3d& b) {
    const Vector3d ab = b - a;
    const double delka2 = ab.x * ab.x + ab.y * ab.y;
    double t = delka2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / delka2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + ab.x * t), p.y - (a.y + ab.y * t));
}

// The direction of the polyline's segment nearest to the point (block coordinates).
std::optional<double> UhelSegmentu(const cad::db::LwPolyline& polyline, const Point3d& bod) {
    const std::size_t pocet = polyline.numVerts();
    if (pocet < 2) return std::nullopt;
    const std::size_t segmentu = polyline.isClosed() ? pocet : pocet - 1;
    double nejmensi = std::numeric_limits<double>::max();
    std::optional<double> uhel;
    for (std::size_t i = 0; i < segmentu; ++i) {
        const Point3d a = polyline.pointAt(i), b = polyline.pointAt((i + 1) % pocet);
        const double d = VzdalenostOdUsecky(bod, a, b);
        if (d < nejmensi && !(a == b)) {
            nejmensi = d;
            uhel = UhelVektoru(b - a);
        }
    }
    return uhel;
}

// The direction of a line, TEXT, MTEXT or multileader; none for anything else.
std::optional<double> UhelEntity(const Entity& entita) {
    if (JeTyp(entita, "LINE")) {
        const auto& usecka = static_cast<const cad::db::Line&>(entita);
        return UhelVektoru(usecka.getEndPoint() - usecka.getStartPoint());
    }
    if (JeTyp(entita, "TEXT")) return static_cast<const cad::db::Text&>(entita).rotation();
    if (JeTyp(entita, "MTEXT")) return UhelVektoru(static_cast<const cad::db::MText&>(entita).direction());
    if (JeTyp(entita, "MULTILEADER")) return UhelVektoru(static_cast<const cad::db::MLeader&>(entita).textDirection());
    return std::nullopt;
}

std::optional<double> UhelOdkazu(const cad::editor::NestedPick& vyber) {
    cad::db::Database* db = vyber.entity.database();
    const auto* entita = db ? dynamic_cast<const Entity*>(db->objectAt(vyber.entity)) : nullptr;
    if (!entita) return std::nullopt;
    std::optional<double> uhel = UhelEntity(*entita);
    if (!uhel && JeTyp(*entita, "LWPOLYLINE")) {
        const Point3d vBloku = vyber.transform.inverse().apply(vyber.pickPoint);
        uhel = UhelSegmentu(static_cast<const cad::db::LwPolyline&>(*entita), vBloku);
    }
    if (!uhel || vyber.containers.empty()) return uhel;
    // Found inside a block: the picked (outermost) reference's rotation is added.
    ObjectPtr<cad::db::BlockReference> reference;
    if (openObject(reference, vyber.containers.back(), OpenMode::ForRead) != Status::Ok) return std::nullopt;
    return *uhel + reference->rotation();
}

// The reference direction, picked until a line, text, multi-line text or multileader is found.
std::optional<double> VyberSmer() {
    const ValueList filtr = Filtr({"LINE", "LWPOLYLINE", "INSERT", "MULTILEADER", "TEXT", "MTEXT"});
    const wchar_t* vyzva = L"\nVyber úsečku, polyline, text nebo Mtext (i v bloku nebo v referenci), nebo multiodkaz: ";
    while (true) {
        TiskniText(L"%ls", vyzva);
        SelectionSet vyber;
        const InputStatus stav = Editor().select(vyber, "_:N:S", {}, filtr);
        if (stav == InputStatus::Cancel) {
            TiskniText(L"\nChyba výběru úsečky nebo textu");
            return std::nullopt;
        }
        if (stav != InputStatus::Normal) {
            vyzva = L"\nMusíte vybrat úsečku, polyline, text nebo Mtext!!!: ";
            continue;
        }
        const cad::editor::NestedPick* pick = vyber.nested(0);
        std::optional<double> uhel;
        if (pick) {
            uhel = UhelOdkazu(*pick);
        } else {
            ObjectPtr<Entity> entita;
            if (openObject(entita, vyber.name(0), OpenMode::ForRead) == Status::Ok) uhel = UhelEntity(*entita);
        }
        if (uhel) return uhel;
        TiskniText(L"\nNebyla vybrána úsečka, text nebo Mtext, nebo MLeader byť jako součást bloku !!");
    }
}

void OtocAtributy(cad::db::BlockReference& reference, double puvodni, double uhel) {
    const Point3d vlozeni = reference.position();
    const cad::db::Matrix3d otoceni = cad::db::Matrix3d::rotationZ(uhel - puvodni, vlozeni);
    const auto naNulu = [](Point3d p) {
        p.z = 0.0;
        return p;
    };
    for (const ObjectId& id : reference.attributeIds()) {
        ObjectPtr<cad::db::Attribute> atribut;
        if (openObject(atribut, id, OpenMode::ForWrite) != Status::Ok) continue;
        const bool zarovnany = atribut->horizontalMode() != cad::db::TextHorzMode::Left ||
                               atribut->verticalMode() != cad::db::TextVertMode::Base;
        const Point3d zarovnani = atribut->alignmentPoint();
        atribut->setPosition(naNulu(otoceni.apply(atribut->position())));
        if (zarovnany) atribut->setAlignmentPoint(naNulu(otoceni.apply(zarovnani)));
        atribut->setRotation(uhel);
    }
}

bool JeZReference(ObjectId blok) {
    ObjectPtr<cad::db::BlockTableRecord> definice;
    return openObject(definice, blok, OpenMode::ForRead) == Status::Ok && definice->isFromExternalReference();
}

void Otoc(ObjectId id, double uhel, const Vector3d& smer) {
    ObjectPtr<Entity> entita;
    if (openObject(entita, id, OpenMode::ForWrite) != Status::Ok) return;
    if (JeTyp(*entita, "MULTILEADER")) {
        static_cast<cad::db::MLeader&>(*entita).setTextDirection(smer);
    } else if (JeTyp(*entita, "TEXT")) {
        static_cast<cad::db::Text&>(*entita).setRotation(uhel);
    } else if (JeTyp(*entita, "MTEXT")) {
        static_cast<cad::db::MText&>(*entita).setDirection(smer);
    } else if (JeTyp(*entita, "INSERT")) {
        auto& reference = static_cast<cad::db::BlockReference&>(*entita);
        if (JeZReference(reference.blockTableRecord())) return;
        const double puvodni = reference.rotation();
        Point3d vlozeni = reference.position();
        vlozeni.z = 0.0;
        reference.setRotation(uhel);
        reference.setPosition(vlozeni);
        OtocAtributy(reference, puvodni, uhel);
    }
}

void NatocTexty(bool kolmo) {
    SelectionSet vyber;
    const bool vice = NastaveniModulu().Prepinac(kVicenasobnyVyber);
    if (!VyberEntitu(vyber, true, vice, kDruhVse)) {
        TiskniText(L"\nChyba výběru textu");
        return;
    }
    const std::optional<double> smer = VyberSmer();
    if (!smer) return;
    double uhel = *smer + (kolmo ? kPi / 2.0 : 0.0);
    uhel = CitelnyUhel(uhel, UhelVektoru(Editor().ucs().xAxis));
    const Vector3d vektor{100.0 * std::cos(uhel), 100.0 * std::sin(uhel), 0.0};
    for (const ObjectId& id : vyber.ids()) Otoc(id, uhel, vektor);
}

// -------------------------------------------------------------------- "mat"

// A TEXT of the attribute definition's tag with its look and place.
std::unique_ptr<cad::db::Text> TextZAtributu(const cad::db::AttributeDefinition& atribut) {
    auto text = cad::db::createNew<cad::db::Text>("TEXT");
    const cad::db::TextHorzMode vodorovne = atribut.horizontalMode();
    const cad::db::TextVertMode svisle = atribut.verticalMode();
    if (!text || text->setTextString(atribut.tag()) != Status::Ok || text->setHeight(atribut.height()) != Status::Ok ||
        text->setRotation(atribut.rotation()) != Status::Ok || text->setWidthFactor(atribut.widthFactor()) != Status::Ok ||
        text->setHorizontalMode(vodorovne) != Status::Ok || text->setVerticalMode(svisle) != Status::Ok ||
        text->setLayer(atribut.layer()) != Status::Ok || text->setTextStyleName(atribut.textStyleName()) != Status::Ok ||
        text->setPosition(atribut.position()) != Status::Ok) {
        TOR_THROW(L"Nelze vytvořit text z definice atributu");
    }
    using cad::db::TextHorzMode;
    const bool podlePolohy = (vodorovne == TextHorzMode::Left || vodorovne == TextHorzMode::Aligned ||
                              vodorovne == TextHorzMode::Fit) &&
                             svisle == cad::db::TextVertMode::Base;
    if (!podlePolohy && text->setAlignmentPoint(atribut.alignmentPoint()) != Status::Ok) {
        TOR_THROW(L"Nelze vytvořit text z definice atributu");
    }
    return text;
}

void Mat() {
    cad::editor::Editor& editor = Editor();
    const ValueList filtr = Filtr({"ATTDEF"});
    SelectionSet vyber;
    if (editor.select(vyber, "_I", {}, filtr) == InputStatus::Normal) {
        editor.clearPickFirst();
    } else if (!VyberSOpakovanim(vyber, filtr, L"\nVyber DEFINICI ATRIBUTU: ", L"\nMusíte vybrat DEFINICI ATRIBUTU!!!: ")) {
        TiskniText(L"\nChyba výběru atributu");
        return;
    }
    cad::db::Database& db = PracovniVykres();
    for (const ObjectId& id : vyber.ids()) {
        ObjectPtr<cad::db::AttributeDefinition> atribut;
        if (openObject(atribut, id, OpenMode::ForWrite) != Status::Ok) {
            TiskniText(L"\n**ERROR**Neotevřena entita Atributu...");
            continue;
        }
        std::unique_ptr<cad::db::Text> text = TextZAtributu(*atribut);
        {
            ObjectPtr<cad::db::BlockTableRecord> model;
            if (openObject(model, db.modelSpaceId(), OpenMode::ForWrite) != Status::Ok ||
                model->appendEntity(std::move(text)) != Status::Ok) {
                TOR_THROW(L"Nelze přidat text do modelového prostoru");
            }
        }
        atribut->erase();
    }
}

// -------------------------------------------------------------- "z0", "kub"

// Moves lines, polylines, circles, arcs, texts and block references to Z = 0; flat ones stay untouched.
class TorUPrevodZNaNulu : public CTorCmd::ProjdiDwgFce {
public:
    using ProjdiDwgFce::ProjdiDwgFce;

    int Proved(ObjectId id) override {
        cad::db::TransactionManager& tm = *Transakce();
        Entity* entita = nullptr;
        if (tm.getObject(entita, id, OpenMode::ForRead) != Status::Ok) return -1;
        const std::optional<double> z = Vyska(*entita);
        if (!z || *z == 0.0) return 0;
        if (tm.getObject(entita, id, OpenMode::ForWrite) != Status::Ok) return -1;
        if (JeTyp(*entita, "LINE")) {
            auto& usecka = static_cast<cad::db::Line&>(*entita);
            Point3d a = usecka.getStartPoint(), b = usecka.getEndPoint();
            a.z = b.z = 0.0;
            return usecka.setStartPoint(a) == Status::Ok && usecka.setEndPoint(b) == Status::Ok ? 1 : -1;
        }
        if (JeTyp(*entita, "LWPOLYLINE")) {
            return static_cast<cad::db::LwPolyline&>(*entita).setElevation(0.0) == Status::Ok ? 1 : -1;
        }
        // Moved straight down: X and Y stay, and what hangs on the entity (alignment points, attributes) moves along.
        return entita->transformBy(cad::db::Matrix3d::translation({0.0, 0.0, -*z})) == Status::Ok ? 1 : -1;
    }

private:
    // The Z that decides (nonzero: to be moved), or none for other entities.
    static std::optional<double> Vyska(const Entity& e) {
        if (JeTyp(e, "LINE")) {
            const auto& usecka = static_cast<const cad::db::Line&>(e);
            const double z1 = usecka.getStartPoint().z, z2 = usecka.getEndPoint().z;
            return z1 != 0.0 ? z1 : z2;
        }
        if (JeTyp(e, "LWPOLYLINE")) return static_cast<const cad::db::LwPolyline&>(e).elevation();
        if (JeTyp(e, "CIRCLE")) return static_cast<const cad::db::Circle&>(e).center().z;
        if (JeTyp(e, "ARC")) return static_cast<const cad::db::Arc&>(e).center().z;
        if (JeTyp(e, "TEXT")) return static_cast<const cad::db::Text&>(e).position().z;
        if (JeTyp(e, "MTEXT")) return static_cast<const cad::db::MText&>(e).location().z;
        if (JeTyp(e, "INSERT")) return static_cast<const cad::db::BlockReference&>(e).position().z;
        return std::nullopt;
    }
};

// Repairs the Czech letters of every multi-line text.
class TorUPrevodnikHacku : public CTorCmd::ProjdiDwgFce {
public:
    using ProjdiDwgFce::ProjdiDwgFce;

    int Proved(ObjectId id) override {
        cad::db::TransactionManager& tm = *Transakce();
        Entity* entita = nullptr;
        if (tm.getObject(entita, id, OpenMode::ForRead) != Status::Ok) return -1;
        if (!JeTyp(*entita, "MTEXT")) return 0;
        auto* text = static_cast<cad::db::MText*>(entita);
        const std::string puvodni = text->contents();
        const std::string opraveny = WideNaUtf8(OpravHacky(Utf8NaWide(puvodni)));
        if (opraveny == puvodni) return 0;
        if (tm.getObject(text, id, OpenMode::ForWrite) != Status::Ok) return -1;
        return text->setContents(opraveny) == Status::Ok ? 1 : -1;
    }
};

void Z0() {
    TorUPrevodZNaNulu fce(PracovniVykres());
    CTorCmd::ProjdiVykres(fce, CTorCmd::kCelyVykres, true, 1);
}

void Kub() {
    TorUPrevodnikHacku fce(PracovniVykres());
    CTorCmd::ProjdiVykres(fce, CTorCmd::kCelyVykres, true, 1);
}

// --------------------------------------------------------------- "tv", "mtcf"

// Rewrites the text of a TEXT, an MTEXT or a multileader with MTEXT content; false for other entities.
bool PrepisText(Entity& entita, const std::function<std::wstring(std::wstring_view)>& zmena) {
    const auto prepis = [&](const std::string& text) { return WideNaUtf8(zmena(Utf8NaWide(text))); };
    if (JeTyp(entita, "TEXT")) {
        auto& text = static_cast<cad::db::Text&>(entita);
        return text.setTextString(prepis(text.textString())) == Status::Ok;
    }
    if (JeTyp(entita, "MTEXT")) {
        auto& text = static_cast<cad::db::MText&>(entita);
        return text.setContents(prepis(text.contents())) == Status::Ok;
    }
    if (JeTyp(entita, "MULTILEADER")) {
        auto& odkaz = static_cast<cad::db::MLeader&>(entita);
        if (odkaz.contentType() != cad::db::MLeader::kMTextContent) return false;
        return odkaz.setTextContents(prepis(odkaz.textContents())) == Status::Ok;
    }
    return false;
}

void Tv() {
    SelectionSet vyber;
    if (!VyberEntitu(vyber, false, false, kDruhTextyAOdkazy)) return;
    ObjectPtr<Entity> entita;
    if (openObject(entita, vyber.name(0), OpenMode::ForWrite) != Status::Ok) return;
    PrepisText(*entita, VelkaPismena);
}

void Mtcf() {
    SelectionSet vyber;
    if (!VyberSOpakovanim(vyber, Filtr({"MTEXT", "MULTILEADER"}), L"\nVyber MText nebo MLeader ",
                          L"\nMusíte vybrat TEXT nebo MTEXT!!!: ")) {
        return;
    }
    for (const ObjectId& id : vyber.ids()) {
        ObjectPtr<Entity> entita;
        if (openObject(entita, id, OpenMode::ForWrite) != Status::Ok) continue;
        PrepisText(*entita, OdstranFormatovani);
    }
}

// -------------------------------------------------------------------- "ed"

void Ed() {
    cad::editor::NestedPick vyber;
    if (Editor().nestedEntitySelect(WideNaUtf8(L"\nVyber text nebo Mtext, multiodkaz mebo atribut v bloku: "), vyber) !=
        InputStatus::Normal) {
        TiskniText(L"\nChyba výběru textu nebo atributu nebo odkazu");
        return;
    }
    cad::db::Database* db = vyber.entity.database();
    const auto* entita = db ? dynamic_cast<const Entity*>(db->objectAt(vyber.entity)) : nullptr;
    const bool znamy = entita && (JeTyp(*entita, "TEXT") || JeTyp(*entita, "MTEXT") ||
                                  JeTyp(*entita, "MULTILEADER") || JeTyp(*entita, "ATTRIB"));
    if (!znamy) {
        TiskniText(L"\nNeznámá chyba - vrácený objekt není úsečka nebo text nebo mleader nebo blockref...");
    }
}

// -------------------------------------------------------------------- "cmm"

struct PuvodniText {
    std::string text;
    Point3d poloha;
};

bool JeText(ObjectId id) {
    ObjectPtr<Entity> entita;
    return openObject(entita, id, OpenMode::ForRead) == Status::Ok && (JeTyp(*entita, "TEXT") || JeTyp(*entita, "MTEXT"));
}

PuvodniText VezmiText(ObjectId id) {
    ObjectPtr<Entity> entita;
    if (openObject(entita, id, OpenMode::ForWrite) != Status::Ok) {
        TOR_THROW(L"Nepodařilo se otevřít vybranou entitu - text");
    }
    PuvodniText puvodni;
    if (JeTyp(*entita, "MTEXT")) {
        const auto& text = static_cast<const cad::db::MText&>(*entita);
        puvodni = {text.contents(), text.location()};
    } else {
        const auto& text = static_cast<const cad::db::Text&>(*entita);
        puvodni = {text.textString(), text.position()};
    }
    entita->erase();
    return puvodni;
}

// The text height at paper size 2.0 in drawing units of the current annotation scale.
double VyskaTextuOdkazu() {
    const cad::db::ScaleList meritka(PracovniVykres());
    const std::optional<cad::db::AnnotationScale> aktualni = meritka.find(meritka.currentScale());
    if (!aktualni || aktualni->factor() <= 0.0) TOR_THROW(L"Nelze získat aktuální měřítko(annotaton scale)");
    return 2.0 / aktualni->factor();
}

void PridejOdkaz(const Point3d& sipka, const PuvodniText& puvodni, ObjectId stylOdkazu, ObjectId stylTextu) {
    cad::db::Database& db = PracovniVykres();
    const double vyska = VyskaTextuOdkazu();
    auto odkaz = cad::db::createNew<cad::db::MLeader>("MULTILEADER");
    if (!odkaz || odkaz->setDatabaseDefaults(db) != Status::Ok) TOR_THROW(L"Nelze vytvořit multiodkaz");
    if (odkaz->setTextContents(puvodni.text) != Status::Ok || odkaz->setTextHeight(vyska) != Status::Ok ||
        odkaz->setTextStyleId(stylTextu) != Status::Ok) {
        TOR_THROW(L"Neočekávaná chyba při nastavování textu");
    }
    // Built before it is added: a failure here leaves nothing behind.
    if (odkaz->setStyleId(stylOdkazu) != Status::Ok || odkaz->setLeader({sipka, puvodni.poloha}) != Status::Ok ||
        odkaz->setTextLocation(puvodni.poloha) != Status::Ok) {
        TOR_THROW(L"Nelze vytvořit multiodkaz");
    }
    ObjectPtr<cad::db::BlockTableRecord> model;
    if (openObject(model, db.modelSpaceId(), OpenMode::ForWrite) != Status::Ok ||
        model->appendEntity(std::move(odkaz)) != Status::Ok) {
        TOR_THROW(L"Nelze přidat multiodkaz do modelového prostoru");
    }
}

void Cmm() {
    Point3d bod;
    if (Editor().getPoint(WideNaUtf8(L"\nZadej bod odkazu: "), bod) != InputStatus::Normal) return;
    const Point3d sipka = Editor().ucsToWorld(bod);
    SelectionSet vyber;
    // The pick-first set may hold anything: only a TEXT or an MTEXT will do.
    if (!VyberEntitu(vyber, false, false, kDruhTexty) || !JeText(vyber.name(0))) {
        TiskniText(L"\nChyba výběru...");
        return;
    }
    // One change: a failure later gives the erased text back.
    cad::db::Transaction transakce(PracovniVykres());
    const PuvodniText puvodni = VezmiText(vyber.name(0));
    const ObjectId stylOdkazu = NastavMLStyl(L"TR_SIPKA");
    const ObjectId stylTextu = NastavTextStyl(L"TR_TXT_MALY");
    if (stylOdkazu.isNull() || stylTextu.isNull()) TOR_THROW(L"Nelze nastavit ML nebo TXT style");
    PridejOdkaz(sipka, puvodni, stylOdkazu, stylTextu);
    if (transakce.commit() != Status::Ok) TOR_THROW(L"Transakci nelze dokončit");
}

// -------------------------------------------------------------------- "pro"

void Pro() {
    TiskniText(L"\nVyber úsečky nebo polyline: ");
    SelectionSet vyber;
    const ValueList filtr =
        Filtr({"LINE", "LWPOLYLINE", "CIRCLE", "ARC", "SPLINE", "ELLIPSE", "POLYLINE", "3DPOLYLINE", "RAY"});
    if (Editor().select(vyber, "", {}, filtr) != InputStatus::Normal) return;
    for (const ObjectId& id : vyber.ids()) {
        ObjectPtr<Entity> entita;
        if (openObject(entita, id, OpenMode::ForWrite) != Status::Ok) {
            TiskniText(L"\nNepodařilo se otevřít entitu ke čtení");
            continue;
        }
        // A ray has no end to start from: it stays as it is.
        if (auto* krivka = dynamic_cast<cad::db::Curve*>(entita.get())) krivka->reverseCurve();
    }
}

// ------------------------------------------------------------- "CISTIVYSKY"

void CistiVysky() {
    SelectionSet vyber;
    const InputStatus stav = Editor().select(vyber, "", {}, Filtr({"TEXT", "MTEXT"}));
    if (stav == InputStatus::None) {
        TiskniText(L"\nNebyl vybrán žádný objekt.");
        return;
    }
    if (stav != InputStatus::Normal) {
        TiskniText(L"\nVýběr byl zrušen nebo nebyly vybrány žádné TEXT/MTEXT objekty.");
        return;
    }
    for (const ObjectId& id : vyber.ids()) {
        ObjectPtr<Entity> entita;
        if (openObject(entita, id, OpenMode::ForWrite) != Status::Ok) continue;
        PrepisText(*entita, VycistiVysku);
    }
    TiskniText(L"\nÚprava dokončena pro %ld objekt(ů).", static_cast<long>(vyber.length()));
}

}  // namespace

// ------------------------------------------------------------- text rules

std::wstring OpravHacky(std::wstring text) {
    struct Zamena {
        wchar_t nalezeno;
        wchar_t nahrada;
    };
    // In the order of the repair: č, ď, ě, ľ, ň, ř, ť, ů, Č, Ľ, Ň, Ř, Ť, Ů, Ě, Ď.
    static constexpr std::array<Zamena, 16> kZameny{{{L'\u00E8', L'č'}, {L'\u00EF', L'ď'}, {L'\u00EC', L'ě'},
                                                     {L'\u00BE', L'ľ'}, {L'\u00F2', L'ň'}, {L'\u00F8', L'ř'},
                                                     {L'\u009D', L'ť'}, {L'\u00F9', L'ů'}, {L'\u00C8', L'Č'},
                                                     {L'\u00BC', L'Ľ'}, {L'\u00D2', L'Ň'}, {L'\u00D8', L'Ř'},
                                                     {L'\u008D', L'Ť'}, {L'\u00D9', L'Ů'}, {L'\u00CC', L'Ě'},
                                                     {L'\u00CF', L'Ď'}}};
    for (const Zamena& zamena : kZameny) {
        for (wchar_t& znak : text) {
            if (znak == zamena.nalezeno) znak = zamena.nahrada;
        }
    }
    return text;
}

std::wstring VycistiVysku(std::wstring_view text) {
    std::wstring vysledek;
    bool tecka = false;
    for (wchar_t znak : text) {
        if (znak == L' ' || znak == L',') znak = L'.';
        if (znak == L'.') {
            if (tecka) continue;
            tecka = true;
        }
        vysledek += znak;
    }
    return vysledek;
}

std::wstring OdstranFormatovani(std::wstring_view text) {
    std::wstring vysledek;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t znak = text[i];
        if (znak == L'{' || znak == L'}') continue;
        if (znak != L'\\' || i + 1 == text.size()) {
            vysledek += znak;
            continue;
        }
        const wchar_t kod = text[i + 1];
        if (std::wstring_view(L"CcFfHhQq").find(kod) != std::wstring_view::npos) {
            const std::size_t konec = text.find(L';', i + 2);
            // A code without its ";" runs to the end of the text.
            i = konec == std::wstring_view::npos ? text.size() : konec;
            continue;
        }
        vysledek += znak;
        vysledek += kod;
        ++i;
    }
    return vysledek;
}

double CitelnyUhel(double a, double u) {
    double d = std::fmod(a - u, 2.0 * kPi);
    if (d < 0.0) d += 2.0 * kPi;
    if (d > 1.7453292519943295 && d < 4.886921905584122) a += kPi;
    return a;
}

void PrikazCa() { ProvedSHlasenim(Ca); }
void PrikazRa() { ProvedSHlasenim([] { NatocTexty(false); }); }
void PrikazRak() { ProvedSHlasenim([] { NatocTexty(true); }); }
void PrikazMat() { ProvedSHlasenim(Mat); }
void PrikazZ0() { ProvedSHlasenim(Z0); }
void PrikazKub() { ProvedSHlasenim(Kub); }
void PrikazTv() { ProvedSHlasenim(Tv); }
void PrikazMtcf() { ProvedSHlasenim(Mtcf); }
void PrikazEd() { ProvedSHlasenim(Ed); }
void PrikazCmm() { ProvedSHlasenim(Cmm); }
void PrikazPro() { ProvedSHlasenim(Pro); }
void PrikazCistiVysky() { ProvedSHlasenim(CistiVysky); }
