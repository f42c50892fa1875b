#include "cad/db/layer.h"

#include <cstdlib>

namespace cad::db {

using dxf::Tag;

Color LayerTableRecord::color() const {
    const int aci = std::abs(static_cast<int>(getInt(field(62), 7)));
    if (const Tag* rgb = find(field(420))) {
        Color c;
        c.method = Color::Method::True;
        c.index = aci;
        c.rgb = static_cast<std::uint32_t>(rgb->integer()) & 0xFFFFFF;
        return c;
    }
    return Color::fromIndex(aci == 0 ? 7 : aci);
}

Status LayerTableRecord::setColor(const Color& color) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const bool off = isOff();
    int aci = color.index;
    if (color.method != Color::Method::Index && color.method != Color::Method::True) return Status::InvalidInput;
    if (aci < 1 || aci > 255) aci = 7;
    if (color.method == Color::Method::True) {
        setInt(field(420), color.rgb);
    } else {
        removeField(field(420));
    }
    return setInt(field(62), off ? -aci : aci);
}

Status LayerTableRecord::setIsOff(bool off) {
    const int aci = std::abs(static_cast<int>(getInt(field(62), 7)));
    return setInt(field(62), off ? -aci : aci);
}

Status LayerTableRecord::setLinetype(std::string_view name) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (database() && database()->recordId(TableKind::Linetype, name).isNull()) return Status::KeyNotFound;
    return setString(field(6), name);
}

std::string LayerTableRecord::description() const {
    const dxf::Tags data = xdata("AcAecLayerStandard");
    // 1001 AcAecLayerStandard, 1000 (empty), 1000 description
    return data.size() >= 3 ? data[2].text() : std::string();
}

Status LayerTableRecord::setDescription(std::string_view text) {
    if (text.empty()) return setXData({Tag(1001, "AcAecLayerStandard")});
    return setXData({Tag(1001, "AcAecLayerStandard"), Tag(1000, ""), Tag(1000, std::string(text))});
}

}  // namespace cad::db
