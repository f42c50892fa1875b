// Linetype files: any bytes give definitions and errors, never a crash, and every
// definition read has a name and finite lengths.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cad/db/lin_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const cad::db::LinFile file =
        cad::db::parseLinFile(cad::db::decodeTextFile(std::string_view(reinterpret_cast<const char*>(data), size)));
    for (const cad::db::LinDefinition& definition : file.definitions) {
        FUZZ_CHECK(!definition.name.empty());
        FUZZ_CHECK(file.find(definition.name) != nullptr);
        for (const cad::db::LinDash& dash : definition.dashes) {
            FUZZ_CHECK(std::isfinite(dash.length) && std::isfinite(dash.scale) && std::isfinite(dash.rotation));
        }
    }
    for (const cad::db::LinError& error : file.errors) FUZZ_CHECK(!error.message.empty());
    return 0;
}
