// Material files: any bytes are read or refused with CTorArchivChyba or
// CTorException, keeping what was read before; whatever the list then holds is
// written, reads back, and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "_Spolecny/CTorException.h"
#include "_Spolecny/_Materialy/CTorArchiv.h"
#include "_Spolecny/_Materialy/CTorSezMaterialu.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CTorSezMaterialu list;
    try {
        list.NactiBajty(std::span<const std::uint8_t>(data, size));
    } catch (const CTorArchivChyba&) {
    } catch (const CTorException&) {
    }
    const std::vector<std::uint8_t> written = list.Bajty();
    CTorSezMaterialu copy;
    copy.NactiBajty(written);
    FUZZ_CHECK(copy.Pocet() == list.Pocet());
    FUZZ_CHECK(copy.Bajty() == written);
    return 0;
}
