// The linetype conversion file: any bytes give a table whose every line has a
// standard name and at least one old name, and every old name maps to a standard one.
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "_Spolecny/CTorPrevod.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    std::map<std::wstring, std::vector<std::wstring>> conversion;
    NactiPrevodLT(conversion, file);
    for (const auto& [standard, old] : conversion) FUZZ_CHECK(!old.empty());
    for (const auto& [old, standard] : StareTypyCar(conversion)) FUZZ_CHECK(conversion.count(standard) == 1);
    return 0;
}
