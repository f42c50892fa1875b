// DXF reading: any bytes are read or refused with DxfError, never crash; a drawing
// that was read is written, and what we write reads back and writes the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cad/dxf/dxf_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string written;
    try {
        written = cad::dxf::writeDxfText(*cad::dxf::readDxfText(text));
    } catch (const cad::dxf::DxfError&) {
        return 0;
    }
    const std::string again = cad::dxf::writeDxfText(*cad::dxf::readDxfText(written));
    FUZZ_CHECK(again == written);
    return 0;
}
