// The drawing store: values kept as extension records in the drawing's "TORUTILS" dictionary.
#pragma once

#include <string>
#include <string_view>

#include "cad/db/database.h"
#include "cad/dxf/tag.h"

class CTorXRecord {
public:
    // Works on the given drawing; the default is the working drawing of the host.
    CTorXRecord();
    explicit CTorXRecord(cad::db::Database& drawing) : db_(drawing) {}

    // The record name: group, "_", key; the key alone without a group.
    static std::wstring NazevZaznamu(std::wstring_view group, std::wstring_view key);

    // Writes the value list under the record name, replacing a record of that name.
    // A failure is shown through the uniform reporter and answers false.
    bool Zapis(std::wstring_view group, std::wstring_view key, const cad::dxf::Tags& values);
    bool ZapisString(std::wstring_view group, std::wstring_view key, std::wstring_view value);
    bool ZapisPoint(std::wstring_view group, std::wstring_view key, const cad::db::Point3d& value);
    bool ZapisReal(std::wstring_view group, std::wstring_view key, double value);
    bool ZapisShort(std::wstring_view group, std::wstring_view key, int value);
    bool ZapisInt(std::wstring_view group, std::wstring_view key, long value);

    // Reads the value list of a record; false, without a message, when there is none.
    bool Cti(std::wstring_view recordName, cad::dxf::Tags& values) const;
    // Typed reads: false when the record is missing; a record of another type raises
    // "Očekávaný typ proměnné XRecord neodpovídá".
    bool CtiInt(std::wstring_view group, std::wstring_view key, long& value) const;
    bool CtiBool(std::wstring_view group, std::wstring_view key, bool& value) const;
    bool CtiString(std::wstring_view group, std::wstring_view key, std::wstring& value) const;
    bool CtiReal(std::wstring_view group, std::wstring_view key, double& value) const;
    bool CtiPoint(std::wstring_view group, std::wstring_view key, cad::db::Point3d& value) const;

    // Erases the dictionaries "TORUTILS" and "VORKASTEL" of the drawing.
    bool OdstranNastaveniZDwg();

private:
    const cad::dxf::Tag* PrvniHodnota(std::wstring_view group, std::wstring_view key, int code,
                                      cad::dxf::Tags& storage) const;

    cad::db::Database& db_;
};
