// Layer table records.
#pragma once

#include "cad/db/entity.h"
#include "cad/db/symbol_table.h"

namespace cad::db {

class LayerTableRecord : public SymbolTableRecord {
public:
    LayerTableRecord() : SymbolTableRecord("LAYER", "AcDbLayerTableRecord") {}

    // The colour index; negative in the file when the layer is off.
    Color color() const;
    Status setColor(const Color& color);
    bool isOff() const { return getInt(field(62), 7) < 0; }
    Status setIsOff(bool off);
    bool isFrozen() const { return (flags() & 1) != 0; }
    Status setIsFrozen(bool frozen) { return setFlag(1, frozen); }
    bool isLocked() const { return (flags() & 4) != 0; }
    Status setIsLocked(bool locked) { return setFlag(4, locked); }

    std::string linetype() const { return getString(field(6), "Continuous"); }
    Status setLinetype(std::string_view name);
    int lineweight() const { return static_cast<int>(getInt(field(370), kLnWtByLwDefault)); }
    Status setLineweight(int weight) { return setInt(field(370), weight); }
    bool isPlottable() const { return getInt(field(290), 1) != 0; }
    Status setIsPlottable(bool plot) { return setInt(field(290), plot ? 1 : 0); }

    // The description CAD programs keep in the layer's "AcAecLayerStandard" XDATA.
    std::string description() const;
    Status setDescription(std::string_view text);

private:
    Status setFlag(int bit, bool on) { return setFlags(on ? (flags() | bit) : (flags() & ~bit)); }
};

}  // namespace cad::db
