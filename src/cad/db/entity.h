// The base of every entity: the properties all entities share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cad/db/object.h"

namespace cad::db {

// An entity colour: by layer, by block, an ACI index or a true colour.
struct Color {
    enum class Method { ByLayer, ByBlock, Index, True };
    Method method = Method::ByLayer;
    int index = 256;          // 0 by block, 1..255, 256 by layer
    std::uint32_t rgb = 0;    // 0xRRGGBB for a true colour

    static Color byLayer() { return {}; }
    static Color byBlock() { return {Method::ByBlock, 0, 0}; }
    static Color fromIndex(int aci);
    static Color fromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    bool operator==(const Color&) const = default;
};

// Lineweights in hundredths of a millimetre; the negative ones are the logical kinds.
enum Lineweight : int { kLnWtByLayer = -1, kLnWtByBlock = -2, kLnWtByLwDefault = -3 };

inline constexpr std::string_view kEntitySubclass = "AcDbEntity";

class Entity : public DbObject {
public:
    explicit Entity(std::string dxfType) : DbObject(std::move(dxfType)) {}
    ObjectKind kind() const override { return ObjectKind::Entity; }

    // The block (model space, a layout or a block definition) that owns the entity.
    ObjectId blockId() const { return ownerId(); }

    std::string layer() const { return getString({kEntitySubclass, 8}, "0"); }
    // The layer must exist in the entity's drawing (KeyNotFound otherwise).
    Status setLayer(std::string_view name);
    ObjectId layerId() const;

    Color color() const;
    Status setColor(const Color& color);
    Status setColorIndex(int aci) { return setColor(Color::fromIndex(aci)); }

    std::string linetype() const { return getString({kEntitySubclass, 6}, "ByLayer"); }
    Status setLinetype(std::string_view name);
    double linetypeScale() const { return getReal({kEntitySubclass, 48}, 1.0); }
    Status setLinetypeScale(double scale) { return setReal({kEntitySubclass, 48}, scale); }
    int lineweight() const { return static_cast<int>(getInt({kEntitySubclass, 370}, kLnWtByLayer)); }
    Status setLineweight(int weight) { return setInt({kEntitySubclass, 370}, weight); }
    bool isVisible() const { return getInt({kEntitySubclass, 60}, 0) == 0; }
    Status setVisible(bool visible) { return setInt({kEntitySubclass, 60}, visible ? 0 : 1); }

    // Entities on a locked layer are not opened for write.
    Status checkOpenForWrite() const override;

    // Geometry (entities.h implements it per type; entities the host does not
    // model have none). Extents are in WCS; a hit passes within aperture of the
    // point in the XY plane; transformBy needs the entity open for write.
    virtual Status extents(Extents& out) const { (void)out; return Status::NotApplicable; }
    virtual bool hitTest(const Point3d& wcsPoint, double aperture) const { return false; }
    virtual Status transformBy(const Matrix3d& transform) { return Status::NotApplicable; }
};

// The BLOCK and ENDBLK markers around a block definition, and SEQEND.
class BlockBegin : public Entity {
public:
    BlockBegin() : Entity("BLOCK") {}
};
class BlockEnd : public Entity {
public:
    BlockEnd() : Entity("ENDBLK") {}
};
class SequenceEnd : public Entity {
public:
    SequenceEnd() : Entity("SEQEND") {}
};

}  // namespace cad::db
