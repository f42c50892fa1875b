// A host session with the module loaded as `toru` loads it: a fresh TORU_HOME
// of this process (registry seeded, linetype files copied from the staged
// data), a new current drawing, initialisation and load-drawing sent. Script
// lines queued with `feed` answer the prompts, boxes and dialogs that follow.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "cad/dxf/dxf_file.h"
#include "cad/editor/console.h"
#include "cad/editor/session.h"
#include "cad/registry/home.h"
#include "cad/registry/typed_values.h"

namespace toru_test {

inline std::filesystem::path processTempFolder(std::string_view name) {
    return std::filesystem::temp_directory_path() /
           ("toru-" + std::string(name) + "-" + std::to_string(::getpid()));
}

// Writes the drawing with our writer into FOLDER and runs a Python script on it
// with ezdxf after an audit (`doc` is the read drawing). "" when the script
// passed, else what it printed.
inline std::string checkWithEzdxf(const cad::db::Database& drawing, const std::filesystem::path& folder,
                                  const std::string& script) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "check.dxf";
    const std::filesystem::path program = folder / "check.py";
    const std::filesystem::path output = folder / "check.out";
    cad::dxf::writeDxf(drawing, file);
    std::ofstream(program) << "import sys\nimport ezdxf\ndoc = ezdxf.readfile(sys.argv[1])\n"
                           << "auditor = doc.audit()\n"
                           << "assert not auditor.has_errors, [e.message for e in auditor.errors]\n"
                           << script;
    const std::string command =
        "/usr/bin/python3 '" + program.string() + "' '" + file.string() + "' > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    return text.str() + "(failed)";
}

struct ModuleHost {
    std::filesystem::path home = processTempFolder("module-home");
    std::ostringstream out;
    cad::editor::ScriptConsole console{out};
    cad::editor::Session session{console};
    cad::editor::Document& document;

    explicit ModuleHost(cad::db::Units units = cad::db::Units::Millimeters) : document(session.newDocument(units)) {
        namespace reg = cad::registry;
        std::filesystem::remove_all(home);
        const reg::Home folders{home, TORU_TEST_DATA_DIR};
        reg::prepareFolders(folders);
        reg::seedInstallationValues(session.registry(), folders);
        // Settings done: no first-run question.
        reg::writeBool(session.registry(), reg::Hive::User, "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni",
                       "NASTAVENO", true);
        std::string error;
        const bool loaded = session.modules().load(TORU_MODULE_FILE, error);
        EXPECT_TRUE(loaded) << error;
        session.makeCurrent(document);
    }
    ~ModuleHost() {
        session.modules().unloadAll();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    cad::db::Database& db() { return document.database(); }

    // Queues answers for what comes next.
    void feed(std::initializer_list<std::string_view> lines) {
        for (std::string_view line : lines) console.addLine(std::string(line));
    }
    // Runs one command-prompt line (a command, an AutoLISP call) and returns
    // what the command line showed meanwhile.
    std::string execute(std::string_view line) {
        const std::size_t from = out.str().size();
        session.executeLine(line);
        return out.str().substr(from);
    }
    std::string transcript() const { return out.str(); }
};

}  // namespace toru_test
