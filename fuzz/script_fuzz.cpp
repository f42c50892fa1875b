// Scripts: the lines of a `toru run` script, fed to a session with the module
// loaded on a new drawing. Whatever they do, the session ends, and the drawing
// they leave is saved as DXF that reads back. The run works in a folder of its
// own, so files a script writes land there.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "cad/dxf/dxf_file.h"
#include "cad/editor/console.h"
#include "cad/editor/module_host.h"
#include "cad/editor/session.h"
#include "cad/registry/home.h"
#include "cad/registry/typed_values.h"
#include "fuzz_check.h"

namespace {

namespace fs = std::filesystem;
namespace reg = cad::registry;

const reg::Home& home() {
    static const reg::Home folders = [] {
        const fs::path root = fs::temp_directory_path() / ("toru-script-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(root);
        const reg::Home made{root / "home", TORU_FUZZ_DATA_DIR};
        reg::prepareFolders(made);
        fs::create_directories(root / "work");
        fs::current_path(root / "work");
        std::atexit([] {
            std::error_code ignored;
            fs::current_path(fs::temp_directory_path(), ignored);
            fs::remove_all(fs::temp_directory_path() / ("toru-script-fuzz-" + std::to_string(::getpid())), ignored);
        });
        return made;
    }();
    return folders;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    home();
    // The module stays mapped when a session unloads it: libFuzzer keeps counting
    // coverage in the module's counters, which must outlive each run.
    if (!::dlopen(TORU_FUZZ_MODULE_FILE, RTLD_NOW | RTLD_NODELETE)) {
        std::fprintf(stderr, "cannot load the module: %s\n", ::dlerror());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ostringstream transcript;
    cad::editor::ScriptConsole console(transcript);
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    console.addLines(script);
    cad::editor::Session session(console);
    reg::seedInstallationValues(session.registry(), home());
    reg::writeBool(session.registry(), reg::Hive::User, "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni",
                   "NASTAVENO", true);
    std::string error;
    FUZZ_CHECK(session.modules().load(TORU_FUZZ_MODULE_FILE, error));
    session.makeCurrent(session.newDocument());
    session.run();
    if (const cad::db::Database* drawing = session.workingDatabase()) {
        const std::string written = cad::dxf::writeDxfText(*drawing);
        cad::dxf::readDxfText(written);
    }
    session.modules().unloadAll();
    return 0;
}
