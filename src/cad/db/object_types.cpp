#include "cad/db/object_types.h"

namespace cad::db {

using dxf::Tag;

namespace {

std::function<std::unique_ptr<DbObject>()> plain(std::string_view type) {
    return [type] { return std::make_unique<DbObject>(std::string(type)); };
}

}  // namespace

void appendObjectTypes(std::vector<TypeRow>& rows) {
    appendEntityTypes(rows);
    appendStyleTypes(rows);
    appendLinetypeTypes(rows);
    rows.push_back({"LAYOUT", plain("LAYOUT"),
                    {Tag(100, "AcDbPlotSettings"), Tag(1, ""), Tag(2, "none_device"), Tag(4, "ISO_A3_(420.00_x_297.00_MM)"),
                     Tag(6, ""), Tag(40, 7.5), Tag(41, 20.0), Tag(42, 7.5), Tag(43, 20.0), Tag(44, 420.0), Tag(45, 297.0),
                     Tag(46, 0.0), Tag(47, 0.0), Tag(48, 0.0), Tag(49, 0.0), Tag(140, 0.0), Tag(141, 0.0),
                     Tag(142, 1.0), Tag(143, 1.0), Tag(70, 688), Tag(72, 1), Tag(73, 0), Tag(74, 5), Tag(7, ""),
                     Tag(75, 16), Tag(76, 0), Tag(77, 2), Tag(78, 300), Tag(147, 1.0), Tag(148, 0.0), Tag(149, 0.0),
                     Tag(100, "AcDbLayout"), Tag(1, ""), Tag(70, 0), Tag(71, 0), Tag(10, 0.0), Tag(20, 0.0),
                     Tag(11, 420.0), Tag(21, 297.0), Tag(12, 0.0), Tag(22, 0.0), Tag(32, 0.0), Tag(14, 1e20),
                     Tag(24, 1e20), Tag(34, 1e20), Tag(15, -1e20), Tag(25, -1e20), Tag(35, -1e20), Tag(146, 0.0),
                     Tag(13, 0.0), Tag(23, 0.0), Tag(33, 0.0), Tag(16, 1.0), Tag(26, 0.0), Tag(36, 0.0),
                     Tag(17, 0.0), Tag(27, 1.0), Tag(37, 0.0), Tag(76, 1), Tag(330, 0)}});
    // MLEADERSTYLE and TABLESTYLE rows: styles.cpp.
    rows.push_back({"SCALE", plain("SCALE"),
                    {Tag(100, "AcDbScale"), Tag(70, 0), Tag(300, "1:1"), Tag(140, 1.0), Tag(141, 1.0), Tag(290, 0)}});
}

}  // namespace cad::db
