// toru_kacena_block: writes the delivered elevation marker drawing
// data/BLOKY/tr_kacena.dxf, so that the file is made from this source.
//
//   toru_kacena_block OUT.dxf          writes the drawing
//   toru_kacena_block --check FILE     exit 1 when FILE is not what it would write
//
// The drawing holds the dynamic block "tr_kacena" (the module copies it into a
// drawing with its parameters) and one reference of it in model space, so that
// the file shows the marker when opened. The block is drawn in millimetres of
// paper (it is made annotative where it is used), its insertion point is the
// marked point:
//
//            +1.500                  height "VYSKA" above the line
//   ____ ___________________         the line along the top of the triangle
//         \▌ /   1.NP                description "POPIS" under the line
//          \/
//   -------*                         the leader "ODKAZ" (shown "S odkazem")
//   ^ insertion point
//
// As drawn the marker stands at the end of a leader of kOdkaz units. The
// parameters act in this order (their axes in the block's coordinates):
//   ODKAZ            visibility: "S odkazem" shows the leader, "Bez odkazu" not;
//   ZRC_TEXTU        turns both texts over the line (height below, description above);
//   ZRC_VERT         mirrors the marker about the marked level: the triangle
//                    points up and the line lies under the level; with ZRC_TEXTU
//                    the height stays above the line;
//   ZRC_HORIZ        mirrors the marker about the triangle's axis: the line and
//                    the texts go to the left;
//   DL_ODKAZU        the leader length: stretches the leader, moves the marker
//                    (everything beyond kPrah from the insertion point);
//   ZRC_HORIZ_ODKAZU mirrors leader and marker about the insertion point (a leader
//                    to the left).
// kOdkaz is long enough that the marker, also when mirrored by ZRC_HORIZ, lies
// wholly beyond kPrah, so DL_ODKAZU moves all of it and keeps the leader's start.
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "cad/db/block.h"
#include "cad/db/dynamic_block.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/side_database.h"
#include "cad/dxf/dxf_file.h"

namespace {

using namespace cad::db;

constexpr double kOdkaz = 20.0;            // leader length as drawn
constexpr double kPrah = 1.0;              // DL_ODKAZU moves what lies beyond this
constexpr double kTrojuhelnik = 2.5;       // triangle height = the line's height above the level
const double kPolosirka = kTrojuhelnik / std::sqrt(3.0);  // equilateral triangle
constexpr double kCara = 14.0;             // the line reaches this far right of the triangle's axis
constexpr double kOdsazeniTextu = 2.0;     // texts start this far right of the axis
constexpr double kMezera = 0.75;           // gap between the line and the texts
constexpr double kVyskaTextu = 2.5;
constexpr double kVyskaPopisu = 2.0;

template <class T>
ObjectId pridej(ObjectId blockId, std::unique_ptr<T> entity) {
    ObjectPtr<BlockTableRecord> block;
    ObjectId id;
    if (openObject(block, blockId, OpenMode::ForWrite) != Status::Ok) return id;
    entity->setLayer("0");
    block->appendEntity(std::move(entity), &id);
    return id;
}

ObjectId cara(ObjectId blockId, const Point3d& a, const Point3d& b) {
    auto line = createNew<Line>("LINE");
    line->setStartPoint(a);
    line->setEndPoint(b);
    return pridej(blockId, std::move(line));
}

ObjectId atribut(ObjectId blockId, std::string_view tag, std::string_view prompt, std::string_view value,
                 const Point3d& at, double height, TextVertMode vertical) {
    auto definition = createNew<AttributeDefinition>("ATTDEF");
    definition->setTag(tag);
    definition->setPrompt(prompt);
    definition->setDefaultValue(value);
    definition->setHeight(height);
    definition->setPosition(at);
    definition->setHorizontalMode(TextHorzMode::Left);
    definition->setVerticalMode(vertical);
    definition->setAlignmentPoint(at);
    return pridej(blockId, std::move(definition));
}

struct Kacena {
    ObjectId block, odkaz, trojuhelnik, vypln, cara;
};

bool pridejParametry(const Kacena& k) {
    DynamicBlockDefinition definition(k.block);
    const ParameterMembers znacka{{k.trojuhelnik, k.vypln, k.cara}, {"VYSKA", "POPIS"}};
    const ParameterMembers vse{{k.odkaz, k.trojuhelnik, k.vypln, k.cara}, {"VYSKA", "POPIS"}};
    const BlockParameter parametry[] = {
        VisibilityParameter{"ODKAZ", {{"S odkazem", {k.odkaz}}, {"Bez odkazu", {}}}, "S odkazem"},
        FlipParameter{"ZRC_TEXTU", 0, {kOdkaz, kTrojuhelnik, 0}, {1, 0, 0}, {{}, {"VYSKA", "POPIS"}}},
        FlipParameter{"ZRC_VERT", 0, {0, 0, 0}, {1, 0, 0}, znacka},
        FlipParameter{"ZRC_HORIZ", 0, {kOdkaz, 0, 0}, {0, 1, 0}, znacka},
        LinearParameter{"DL_ODKAZU", kOdkaz, 0.0, std::nullopt, {0, 0, 0}, {1, 0, 0}, LinearAction::Stretch, kPrah, vse},
        FlipParameter{"ZRC_HORIZ_ODKAZU", 0, {0, 0, 0}, {0, 1, 0}, vse},
    };
    for (const BlockParameter& parametr : parametry) {
        if (definition.addParameter(parametr) != Status::Ok) {
            std::cerr << "toru_kacena_block: parameter " << parameterName(parametr) << " refused\n";
            return false;
        }
    }
    return true;
}

bool nakresli(Database& db, Kacena& k) {
    if (addBlockDefinition(db, "tr_kacena", kBlockHasAttributes, {}, k.block) != Status::Ok) return false;
    if (ObjectPtr<BlockTableRecord> block; openObject(block, k.block, OpenMode::ForWrite) == Status::Ok) {
        block->setBlockInsertUnits(static_cast<int>(Units::Millimeters));
    }
    const Point3d vrchol{kOdkaz, 0, 0};
    const Point3d levy{kOdkaz - kPolosirka, kTrojuhelnik, 0};
    const Point3d stred{kOdkaz, kTrojuhelnik, 0};
    k.odkaz = cara(k.block, {0, 0, 0}, vrchol);
    auto trojuhelnik = createNew<LwPolyline>("LWPOLYLINE");
    trojuhelnik->setVertices({{vrchol.x, vrchol.y}, {levy.x, levy.y}, {kOdkaz + kPolosirka, kTrojuhelnik}});
    trojuhelnik->setClosed(true);
    k.trojuhelnik = pridej(k.block, std::move(trojuhelnik));
    // The left half filled, as Czech drawings show the marker.
    auto vypln = createNew<Solid>("SOLID");
    vypln->setPointAt(0, vrchol);
    vypln->setPointAt(1, levy);
    vypln->setPointAt(2, stred);
    vypln->setPointAt(3, stred);
    k.vypln = pridej(k.block, std::move(vypln));
    k.cara = cara(k.block, levy, {kOdkaz + kCara, kTrojuhelnik, 0});
    const double x = kOdkaz + kOdsazeniTextu;
    atribut(k.block, "VYSKA", "Výška", "%%p0.000", {x, kTrojuhelnik + kMezera, 0}, kVyskaTextu, TextVertMode::Bottom);
    atribut(k.block, "POPIS", "Popis pod čarou", "", {x, kTrojuhelnik - kMezera, 0}, kVyskaPopisu, TextVertMode::Top);
    return !k.odkaz.isNull() && !k.trojuhelnik.isNull() && !k.vypln.isNull() && !k.cara.isNull() && pridejParametry(k);
}

// One reference in model space, showing the block as drawn, with its attributes.
bool vlozUkazku(Database& db, ObjectId blockId) {
    auto reference = createNew<BlockReference>("INSERT");
    reference->setBlockTableRecord(blockId);
    reference->setLayer("0");
    const ObjectId id = pridej(db.modelSpaceId(), std::move(reference));
    ObjectPtr<BlockReference> resident;
    if (id.isNull() || openObject(resident, id, OpenMode::ForWrite) != Status::Ok) return false;
    const auto* block = dynamic_cast<const BlockTableRecord*>(db.objectAt(blockId));
    if (!block) return false;
    for (const ObjectId& entityId : block->entityIds()) {
        const auto* definition = dynamic_cast<const AttributeDefinition*>(db.objectAt(entityId));
        if (!definition) continue;
        auto attribute = createNew<Attribute>("ATTRIB");
        attribute->setLayer("0");
        attribute->setTag(definition->tag());
        attribute->setTextString(definition->defaultValue());
        attribute->setHeight(definition->height());
        attribute->setPosition(definition->position());
        attribute->setHorizontalMode(definition->horizontalMode());
        attribute->setVerticalMode(definition->verticalMode());
        attribute->setAlignmentPoint(definition->alignmentPoint());
        if (resident->appendAttribute(std::move(attribute)) != Status::Ok) return false;
    }
    resident.close();
    return DynamicBlockReference(id).applyProperties() == Status::Ok;
}

std::string vykres() {
    auto db = Database::createNew(Units::Millimeters);
    // Fixed identities, so that the same source gives the same file.
    db->setHeaderString("$FINGERPRINTGUID", "{6E0C8A35-4B8E-4C2B-9D3A-7A1F2C5B0D11}", 2);
    db->setHeaderString("$VERSIONGUID", "{6E0C8A35-4B8E-4C2B-9D3A-7A1F2C5B0D12}", 2);
    Kacena k;
    if (!nakresli(*db, k) || !vlozUkazku(*db, k.block)) return {};
    return cad::dxf::writeDxfText(*db);
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::cerr << "usage: toru_kacena_block OUT.dxf | --check FILE\n";
        return 2;
    }
    const std::string text = vykres();
    if (text.empty()) {
        std::cerr << "toru_kacena_block: the block could not be made\n";
        return 1;
    }
    if (check) {
        std::ifstream in(argv[2], std::ios::binary);
        std::stringstream stored;
        stored << in.rdbuf();
        if (stored.str() == text) return 0;
        std::cerr << "toru_kacena_block: " << argv[2] << " differs from what the tool writes; rebuild it\n";
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    return out ? 0 : 1;
}
