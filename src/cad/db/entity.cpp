/*
 * Maps an entity's layer, color and linetype onto tagged fields of its subclass, and converts
 * those fields to and from Color values. Setters first pass checkWrite. When the entity belongs to
 * a database, layer and linetype names must already exist as table records. Color keeps an index
 * in group 62 and, for true color, a packed RGB value in group 420.
 */
#include "cad/db/entity.h"

#include "cad/db/database.h"
#include "cad/db/layer.h"

namespace cad::db {

Color Color::fromIndex(int aci) {
    if (aci == 0) return byBlock();
    // Indices below 0 or from 256 up fall back to ByLayer, so 300 yields byLayer().
    if (aci >= 256 || aci < 0) return byLayer();
    return {Method::Index, aci, 0};
}

Color Color::fromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Packs as 0xRRGGBB, so (255,128,0) gives 0xFF8000.
    return {Method::True, 256, (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b};
}

Status Entity::setLayer(std::string_view name) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (database() && database()->recordId(TableKind::Layer, name).isNull()) return Status::KeyNotFound;
    return setString({kEntitySubclass, 8}, name);
}

ObjectId Entity::layerId() const {
    return database() ? database()->recordId(TableKind::Layer, layer()) : ObjectId();
}

Color Entity::color() const {
    if (const dxf::Tag* rgb = find({kEntitySubclass, 420})) {
        Color c;
        c.method = Color::Method::True;
        c.rgb = static_cast<std::uint32_t>(rgb->integer()) & 0xFFFFFF;
        c.index = static_cast<int>(getInt({kEntitySubclass, 62}, 256));
        return c;
    }
    return Color::fromIndex(static_cast<int>(getInt({kEntitySubclass, 62}, 256)));
}

Status Entity::setColor(const Color& color) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (color.method == Color::Method::True) {
        // Indices outside 1..255 are written to group 62 as 7.
        setInt({kEntitySubclass, 62}, color.index >= 1 && color.index <= 255 ? color.index : 7);
        return setInt({kEntitySubclass, 420}, color.rgb);
    }
    // With 420 gone, color() reads the index from group 62 again.
    removeField({kEntitySubclass, 420});
    removeField({kEntitySubclass, 430});
    return setInt({kEntitySubclass, 62}, color.index);
}

Status Entity::setLinetype(std::string_view name) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (database() && database()->recordId(TableKind::Linetype, name).isNull()) return Status::KeyNotFound;
    return setString({kEntitySubclass, 6}, name);
}

Status Entity::checkOpenForWrite() const {
    const Database* db = database();
    // An entity with no database has no layer to check, so writing is allowed.
    if (!db) return Status::Ok;
    const auto* layer = dynamic_cast<const LayerTableRecord*>(db->objectAt(layerId()));
    return layer && layer->isLocked() ? Status::OnLockedLayer : Status::Ok;
}

}  // namespace cad::db
