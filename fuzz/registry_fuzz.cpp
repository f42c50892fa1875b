// Registry hive files: any text is taken or refused with RegistryFileError (the hive
// then unchanged); a hive that was taken exports a text that imports to the same hive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cad/registry/registry.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using cad::registry::Hive;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    cad::registry::Registry store;
    store.setValue(Hive::User, "Software\\Before", "kept", cad::registry::Value::text("yes"));
    const std::string before = store.exportText(Hive::User);
    try {
        store.importText(Hive::User, text, "user.reg");
    } catch (const cad::registry::RegistryFileError&) {
        FUZZ_CHECK(store.exportText(Hive::User) == before);
        return 0;
    }
    const std::string exported = store.exportText(Hive::User);
    cad::registry::Registry copy;
    copy.importText(Hive::User, exported, "exported");
    FUZZ_CHECK(copy.exportText(Hive::User) == exported);
    return 0;
}
