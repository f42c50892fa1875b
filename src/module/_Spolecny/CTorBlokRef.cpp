#include "_Spolecny/CTorBlokRef.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorAnno.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorSet.h"
#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/dynamic_block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"

namespace {

constexpr std::string_view kTorModule = "CTorBlokRef";

using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Status;

// The embedded MTEXT's attachment (1 top left .. 9 bottom right) of a text's justification.
int PripojeniTextu(const cad::db::Text& text) {
    const int sloupec = std::min(static_cast<int>(text.horizontalMode()), 2);
    int radek = 2;
    if (text.verticalMode() == cad::db::TextVertMode::Top) radek = 0;
    if (text.verticalMode() == cad::db::TextVertMode::Middle) radek = 1;
    return radek * 3 + sloupec + 1;
}

void PridejBod(cad::dxf::Tags& tags, int kod, const cad::db::Point3d& bod) {
    tags.emplace_back(kod, bod.x);
    tags.emplace_back(kod + 10, bod.y);
    tags.emplace_back(kod + 20, bod.z);
}

// Makes the attribute (open for write) a multi-line one: an embedded MTEXT with the
// attribute's text, placed and justified as the attribute.
void PrevedNaViceradkovy(cad::db::Attribute& atribut) {
    if (atribut.isMTextAttribute()) return;
    const bool zarovnany = atribut.horizontalMode() != cad::db::TextHorzMode::Left ||
                           atribut.verticalMode() != cad::db::TextVertMode::Base;
    const cad::db::Point3d misto = zarovnany ? atribut.alignmentPoint() : atribut.position();
    const std::string text = atribut.textString();
    cad::dxf::Tags* tags = atribut.mutableTags();
    if (!tags) TOR_THROW(L"Atribut nelze převést na víceřádkový");
    tags->emplace_back(101, std::string("Embedded Object"));
    PridejBod(*tags, 10, misto);
    tags->emplace_back(40, atribut.height());
    tags->emplace_back(41, 0.0);
    tags->emplace_back(46, 0.0);
    tags->emplace_back(71, static_cast<std::int64_t>(PripojeniTextu(atribut)));
    tags->emplace_back(72, static_cast<std::int64_t>(5));
    std::size_t od = 0;
    for (; text.size() - od > 250; od += 250) tags->emplace_back(3, text.substr(od, 250));
    tags->emplace_back(1, text.substr(od));
    PridejBod(*tags, 11, {std::cos(atribut.rotation()), std::sin(atribut.rotation()), 0.0});
    tags->emplace_back(73, static_cast<std::int64_t>(1));
    tags->emplace_back(44, 1.0);
}

// Places the embedded MTEXT of a multi-line attribute (open for write) where the
// attribute stands, justified as it is: after the attribute was moved or turned over.
void SrovnejVlozenyText(cad::db::Attribute& atribut) {
    if (!atribut.isMTextAttribute()) return;
    const bool zarovnany = atribut.horizontalMode() != cad::db::TextHorzMode::Left ||
                           atribut.verticalMode() != cad::db::TextVertMode::Base;
    const cad::db::Point3d misto = zarovnany ? atribut.alignmentPoint() : atribut.position();
    const int pripojeni = PripojeniTextu(atribut);
    const double uhel = atribut.rotation();
    cad::dxf::Tags& tags = *atribut.mutableTags();
    std::size_t i = 0;
    while (i < tags.size() && tags[i].code != 101) ++i;
    for (; i < tags.size(); ++i) {
        const int kod = tags[i].code;
        if ((kod == 10 || kod == 11) && i + 2 < tags.size()) {
            const cad::db::Point3d bod = kod == 10 ? misto : cad::db::Point3d{std::cos(uhel), std::sin(uhel), 0.0};
            tags[i] = cad::dxf::Tag(kod, bod.x);
            tags[i + 1] = cad::dxf::Tag(kod + 10, bod.y);
            tags[i + 2] = cad::dxf::Tag(kod + 20, bod.z);
            i += 2;
        } else if (kod == 71) {
            tags[i] = cad::dxf::Tag(71, static_cast<std::int64_t>(pripojeni));
        }
    }
}

std::optional<ObjectId> AktualniMeritko(cad::db::Database& db) {
    cad::db::ScaleList seznam(db);
    const std::optional<cad::db::AnnotationScale> meritko = seznam.find(seznam.currentScale());
    if (!meritko) return std::nullopt;
    return meritko->id;
}

const CTorAtribText* NajdiAtribut(const std::map<std::wstring, CTorAtribText>& atributy, const std::string& tag) {
    const std::wstring hledany = VelkaPismena(Utf8NaWide(tag));
    for (const auto& [klic, hodnota] : atributy) {
        if (VelkaPismena(klic) == hledany) return &hodnota;
    }
    return nullptr;
}

// A new attribute from its definition, placed with the reference's transform.
std::unique_ptr<cad::db::Attribute> AtributZDefinice(const cad::db::AttributeDefinition& definice,
                                                     const cad::db::Matrix3d& transformace, const CTorAtribText* text) {
    auto atribut = cad::db::createNew<cad::db::Attribute>("ATTRIB");
    if (!atribut) TOR_THROW(L"Nelze vytvořit atribut bloku");
    atribut->setLayer(definice.layer());
    atribut->setColor(cad::db::Color::byBlock());
    atribut->setLinetype("ByBlock");
    atribut->setLineweight(cad::db::kLnWtByBlock);
    atribut->setTextStyleName(definice.textStyleName());
    atribut->setHeight(definice.height());
    atribut->setWidthFactor(definice.widthFactor());
    atribut->setOblique(definice.oblique());
    atribut->setRotation(definice.rotation());
    atribut->setPosition(definice.position());
    atribut->setHorizontalMode(definice.horizontalMode());
    atribut->setVerticalMode(definice.verticalMode());
    atribut->setAlignmentPoint(definice.alignmentPoint());
    if (text && text->horizontalni != -1) {
        atribut->setHorizontalMode(static_cast<cad::db::TextHorzMode>(text->horizontalni));
    }
    if (text && text->vertikalni != -1) atribut->setVerticalMode(static_cast<cad::db::TextVertMode>(text->vertikalni));
    atribut->setTag(definice.tag());
    atribut->setAttributeFlags(definice.attributeFlags());
    atribut->setLockPositionInBlock(definice.lockPositionInBlock());
    atribut->setTextString(text ? WideNaUtf8(text->text) : definice.defaultValue());
    atribut->transformBy(transformace);
    return atribut;
}

cad::db::PropertyValue HodnotaVlastnosti(const CTorDynProp& vlastnost) {
    switch (vlastnost.typ) {
        case CTorDynProp::kReal: return vlastnost.realHodnota;
        case CTorDynProp::kShort: return static_cast<std::int16_t>(vlastnost.shortHodnota);
        case CTorDynProp::kText: return WideNaUtf8(vlastnost.textHodnota);
        default: TOR_THROW(L"Špatné nastavení třídy CTorDynProp");
    }
}

}  // namespace

CTorDynProp CTorDynProp::Real(double hodnota) {
    CTorDynProp vlastnost;
    vlastnost.typ = kReal;
    vlastnost.realHodnota = hodnota;
    return vlastnost;
}

CTorDynProp CTorDynProp::Short(short hodnota) {
    CTorDynProp vlastnost;
    vlastnost.typ = kShort;
    vlastnost.shortHodnota = hodnota;
    return vlastnost;
}

CTorDynProp CTorDynProp::Text(std::wstring hodnota) {
    CTorDynProp vlastnost;
    vlastnost.typ = kText;
    vlastnost.textHodnota = std::move(hodnota);
    return vlastnost;
}

bool JeUcsRovinne() {
    const cad::editor::Ucs ucs = Editor().ucs();
    return ucs.origin.z == 0.0 && ucs.xAxis.z == 0.0 && ucs.yAxis.z == 0.0;
}

CTorBlokRef::CTorBlokRef(std::wstring_view nazevBloku, std::wstring_view klicHladiny, const cad::db::Point3d& bodWcs)
    : bod(bodWcs), nazevBloku_(nazevBloku), nazevHladiny_(klicHladiny) {
    hladina_ = NastavStdHladinu(nazevHladiny_, false);
    if (hladina_.isNull()) TOR_THROW(L"Nepodařilo se založit standardní hladinu");
    blok_ = PracovniVykres().recordId(cad::db::TableKind::Block, WideNaUtf8(nazevBloku_));
    if (blok_.isNull()) TOR_THROW(L"Nepodařilo se najít definici bloku");
}

void CTorBlokRef::NastavMeritko(double x, double y) {
    if (x == 0.0) TOR_THROW(L"Měřítko bloku nelze nastavit na 0");
    meritkoX_ = x;
    meritkoY_ = y == 0.0 ? x : y;
}

ObjectId CTorBlokRef::Vloz(ObjectId cil) const {
    if (!JeUcsRovinne()) TOR_THROW(L"\nNastavené Ucs je ve 3d prostoru (není 2d), nelze vyttvořit entitu");
    cad::db::Database& db = PracovniVykres();
    if (cil.isNull()) cil = db.modelSpaceId();

    auto reference = cad::db::createNew<cad::db::BlockReference>("INSERT");
    if (!reference) TOR_THROW(L"Nelze vytvořit referenci bloku");
    reference->setBlockTableRecord(blok_);
    reference->setPosition(bod);
    reference->setNormal({0, 0, 1});
    reference->setRotation(rotace);
    reference->setScaleFactors({meritkoX_, meritkoY_, meritkoX_});
    reference->setLayer(WideNaUtf8(nazevHladiny_));
    ObjectId id;
    {
        ObjectPtr<cad::db::BlockTableRecord> prostor;
        if (cad::db::openObject(prostor, cil, OpenMode::ForWrite) != Status::Ok) {
            TOR_THROW(L"Nelze otevřít pBlockTableRecord Layoutu");
        }
        if (const Status s = prostor->appendEntity(std::move(reference), &id); s != Status::Ok) {
            TOR_THROW_CODE(L"Referenci bloku nelze přidat do výkresu", s);
        }
    }

    ObjectPtr<cad::db::BlockTableRecord> definice;
    if (cad::db::openObject(definice, blok_, OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít definici bloku pro čtení");
    }
    const bool anotativni = cad::db::isAnnotative(*definice);
    const std::optional<ObjectId> meritko = anotativni ? AktualniMeritko(db) : std::nullopt;
    ObjectPtr<cad::db::BlockReference> vlozena;
    if (cad::db::openObject(vlozena, id, OpenMode::ForWrite) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít entitu pro zápis");
    }
    if (meritko) PridejMeritkoEntite(vlozena.get(), *meritko);
    const cad::db::Matrix3d transformace = vlozena->blockTransform();
    for (const ObjectId& entita : definice->entityIds()) {
        const auto* atributDef = dynamic_cast<const cad::db::AttributeDefinition*>(db.objectAt(entita));
        if (!atributDef || atributDef->isConstant()) continue;
        const CTorAtribText* text = NajdiAtribut(atributy, atributDef->tag());
        ObjectId atributId;
        if (const Status s = vlozena->appendAttribute(AtributZDefinice(*atributDef, transformace, text), &atributId);
            s != Status::Ok) {
            TOR_THROW_CODE(L"Atribut nelze přidat k referenci bloku", s);
        }
        ObjectPtr<cad::db::Attribute> atribut;
        if (cad::db::openObject(atribut, atributId, OpenMode::ForWrite) != Status::Ok) continue;
        if (meritko) PridejMeritkoEntite(atribut.get(), *meritko);
        if (text && text->viceradkovy) PrevedNaViceradkovy(*atribut);
    }
    return id;
}

void CTorBlokRef::NastavDynVlastnosti(ObjectId reference, const std::map<std::wstring, CTorDynProp>& vlastnosti) {
    cad::db::DynamicBlockReference dynamicka(reference);
    if (!dynamicka.isDynamic()) TOR_THROW(L"\nStandardní blok utilit není dynamický blok - porušená instalace utilit");
    std::vector<std::pair<std::string, cad::db::PropertyValue>> hodnoty;
    for (const cad::db::DynamicProperty& vlastnost : dynamicka.properties()) {
        const auto it = vlastnosti.find(Utf8NaWide(vlastnost.name));
        if (it != vlastnosti.end()) hodnoty.emplace_back(vlastnost.name, HodnotaVlastnosti(it->second));
    }
    if (const Status s = dynamicka.setProperties(hodnoty); s != Status::Ok) {
        TOR_THROW_CODE(L"Nelze nastavit dynamické vlastnosti bloku", s);
    }
    // The evaluation places attributes by their definitions; multi-line ones carry
    // their embedded text along.
    ObjectPtr<cad::db::BlockReference> vlozena;
    if (cad::db::openObject(vlozena, reference, OpenMode::ForRead) != Status::Ok) return;
    for (const ObjectId& id : vlozena->attributeIds()) {
        ObjectPtr<cad::db::Attribute> atribut;
        if (cad::db::openObject(atribut, id, OpenMode::ForWrite) == Status::Ok) SrovnejVlozenyText(*atribut);
    }
}
