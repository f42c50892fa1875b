// toru run: the host with its module, fed a script, on one drawing or several.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/commands.h"
#include "app/host_setup.h"
#include "cad/db/side_database.h"
#include "cad/editor/console.h"
#include "cad/editor/session.h"
#include "cad/registry/home.h"

namespace toru::app {

namespace {

namespace fs = std::filesystem;
using cad::editor::Document;
using cad::editor::ScriptConsole;
using cad::editor::Session;

// Script lines in the order the options give them.
struct ScriptPart {
    enum class Kind { File, StandardInput, Line } kind;
    std::string text;
};

struct RunOptions {
    std::vector<std::string> inputs;
    std::vector<ScriptPart> script;
    std::optional<std::string> output;
    std::optional<std::string> outDir;
    cad::db::Units units = cad::db::Units::Millimeters;
};

int usageError(const std::string& message) {
    std::cerr << "toru: " << message << "\n";
    printUsage(std::cerr);
    return kExitUsage;
}

// Parses the options; an exit status when they are wrong.
std::optional<int> parseOptions(const std::vector<std::string>& args, RunOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "-s" || arg == "-c" || arg == "-o" || arg == "--out-dir" || arg == "--units") {
            if (!hasValue) return usageError(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "-s") {
                options.script.push_back({value == "-" ? ScriptPart::Kind::StandardInput : ScriptPart::Kind::File, value});
            } else if (arg == "-c") {
                options.script.push_back({ScriptPart::Kind::Line, value});
            } else if (arg == "-o") {
                options.output = value;
            } else if (arg == "--out-dir") {
                options.outDir = value;
            } else if (!parseUnits(value, options.units)) {
                return usageError("--units takes mm, cm or m");
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else {
            options.inputs.push_back(arg);
        }
    }
    if (options.output && options.outDir) return usageError("-o and --out-dir cannot be used together");
    if (options.inputs.size() > 1 && !options.outDir) return usageError("several drawings need --out-dir DIR");
    if (options.outDir && options.inputs.empty()) return usageError("--out-dir needs input drawings");
    return std::nullopt;
}

// Fills the console; false (reported) when a script file cannot be read.
bool loadScript(const RunOptions& options, ScriptConsole& console) {
    for (const ScriptPart& part : options.script) {
        switch (part.kind) {
            case ScriptPart::Kind::Line: console.addLine(part.text); break;
            case ScriptPart::Kind::StandardInput: console.addLines(std::cin); break;
            case ScriptPart::Kind::File: {
                std::ifstream file(part.text, std::ios::binary);
                if (!file) {
                    std::cerr << "toru: cannot read the script " << part.text << "\n";
                    return false;
                }
                console.addLines(file);
                break;
            }
        }
    }
    return true;
}

bool writeDrawing(const Document& document, const fs::path& path) {
    std::string why;
    const cad::db::Status status = cad::db::saveDatabase(document.database(), path, &why);
    if (status == cad::db::Status::Ok) return true;
    std::cerr << "toru: cannot write " << path.string() << ": " << (why.empty() ? cad::db::statusName(status) : why)
              << "\n";
    return false;
}

Document* openInput(Session& session, const std::string& input) {
    std::string error;
    Document* document = session.openDocument(input, error);
    if (!document) std::cerr << "toru: " << input << ": " << error << "\n";
    return document;
}

int runOne(Session& session, const RunOptions& options) {
    Document* document = options.inputs.empty() ? &session.newDocument(options.units)
                                                : openInput(session, options.inputs.front());
    if (!document) return kExitFileError;
    session.makeCurrent(*document);
    loadStartModule(session);
    session.run();
    finishSession(session);
    if (!options.output) return kExitOk;
    // The run's drawing, unless the script closed it.
    const std::vector<Document*> open = session.documents();
    const bool stillOpen = std::find(open.begin(), open.end(), document) != open.end();
    const Document* result = stillOpen ? document : session.currentDocument();
    if (!result) {
        std::cerr << "toru: no drawing is open to write " << *options.output << "\n";
        return kExitFileError;
    }
    return writeDrawing(*result, *options.output) ? kExitOk : kExitFileError;
}

int runMany(Session& session, ScriptConsole& console, const RunOptions& options) {
    std::error_code ec;
    fs::create_directories(*options.outDir, ec);
    if (!fs::is_directory(*options.outDir)) {
        std::cerr << "toru: cannot make the folder " << *options.outDir << "\n";
        return kExitFileError;
    }
    int status = kExitOk;
    bool moduleLoaded = false;
    for (const std::string& input : options.inputs) {
        Document* document = openInput(session, input);
        if (!document) {
            status = kExitFileError;
            continue;
        }
        session.makeCurrent(*document);
        if (!moduleLoaded) {
            loadStartModule(session);
            moduleLoaded = true;
        }
        console.rewind();
        session.run();
        if (!writeDrawing(*document, fs::path(*options.outDir) / fs::path(input).filename())) status = kExitFileError;
        const std::vector<Document*> open = session.documents();
        if (std::find(open.begin(), open.end(), document) != open.end()) session.closeDocument(*document);
    }
    finishSession(session);
    return status;
}

}  // namespace

bool parseUnits(const std::string& text, cad::db::Units& units) {
    if (text == "mm") units = cad::db::Units::Millimeters;
    else if (text == "cm") units = cad::db::Units::Centimeters;
    else if (text == "m") units = cad::db::Units::Meters;
    else return false;
    return true;
}

cad::registry::Registry startRegistry() {
    try {
        const fs::path executable = cad::registry::executablePath();
        const cad::registry::Home home{cad::registry::homeFolderFromEnvironment(),
                                       cad::registry::shippedDataFolder(executable, TORU_SOURCE_DATA_DIR)};
        cad::registry::HostStart start = cad::registry::startHost(home);
        for (const std::string& warning : start.warnings) std::cerr << "toru: " << warning << "\n";
        return std::move(start.registry);
    } catch (const std::exception& error) {
        std::cerr << "toru: the registry of TORU_HOME cannot be used (" << error.what()
                  << "); settings are kept for this run only\n";
        return cad::registry::Registry();
    }
}

std::optional<fs::path> startModulePath() {
    if (const char* chosen = std::getenv("TORU_MODULE")) {
        if (*chosen == '\0') return std::nullopt;
        return fs::path(chosen);
    }
    std::error_code ec;
    const fs::path beside = cad::registry::executablePath().parent_path() / cad::editor::kDefaultModuleFile;
    if (fs::exists(beside, ec)) return beside;
    return std::nullopt;
}

void loadStartModule(Session& session) {
    const auto path = startModulePath();
    if (!path) return;
    std::string error;
    if (!session.modules().load(*path, error)) std::cerr << "toru: the module was not loaded: " << error << "\n";
}

void finishSession(Session& session) {
    try {
        session.shutdown();
    } catch (const std::exception& error) {
        std::cerr << "toru: the registry could not be saved: " << error.what() << "\n";
    }
}

void printUsage(std::ostream& out) {
    out << "usage:\n"
           "  toru run [IN.dxf] [-s SCRIPT | -s -] [-c LINE]... [-o OUT.dxf] [--units mm|cm|m]\n"
           "  toru run IN1.dxf IN2.dxf ... [-s SCRIPT] [-c LINE]... --out-dir DIR\n"
           "  toru shell [IN.dxf] [--units mm|cm|m]\n"
           "  toru info IN.dxf [--json]\n"
           "  toru reg list [HIVE\\KEY]\n"
           "  toru reg get HIVE\\KEY NAME\n"
           "  toru reg set HIVE\\KEY NAME TEXT | --binary HEX\n"
           "  toru reg delete HIVE\\KEY [NAME]\n"
           "  toru materials list|show NAME|export OUT.json|import IN.json [--file F.trp]\n"
           "  toru render IN.dxf -o OUT.svg [--layout NAME] [--width PX]\n";
}

int runCommand(const std::vector<std::string>& args) {
    RunOptions options;
    if (const auto failure = parseOptions(args, options)) return *failure;
    ScriptConsole console(std::cout);
    if (!loadScript(options, console)) return kExitFileError;
    Session session(console, startRegistry());
    return options.outDir ? runMany(session, console, options) : runOne(session, options);
}

}  // namespace toru::app
