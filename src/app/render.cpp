// toru render: a drawing as an SVG picture.
//
//   toru render IN.dxf -o OUT.svg [--layout NAME] [--width PX]
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "cad/dxf/dxf_file.h"
#include "cad/render/svg_renderer.h"

namespace toru::app {

namespace {

struct RenderArguments {
    std::string input, output;
    cad::render::RenderOptions options;
};

int renderUsage(const std::string& what) {
    std::cerr << "toru render: " << what << "\n"
              << "usage: toru render IN.dxf -o OUT.svg [--layout NAME] [--width PX]\n";
    return kExitUsage;
}

std::optional<int> parseRender(const std::vector<std::string>& args, RenderArguments& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "-o" || arg == "--layout" || arg == "--width") {
            if (!hasValue) return renderUsage(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "-o") out.output = value;
            if (arg == "--layout") out.options.layout = value;
            if (arg == "--width") {
                try {
                    out.options.widthPx = std::stod(value);
                } catch (const std::exception&) {
                    out.options.widthPx = 0;
                }
                if (out.options.widthPx < 16 || out.options.widthPx > 100000) {
                    return renderUsage("--width takes a number of pixels from 16 to 100000");
                }
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return renderUsage("unknown option " + arg);
        } else if (out.input.empty()) {
            out.input = arg;
        } else {
            return renderUsage("one input drawing only");
        }
    }
    if (out.input.empty()) return renderUsage("an input drawing is needed");
    if (out.output.empty()) return renderUsage("-o OUT.svg is needed");
    return std::nullopt;
}

bool writeAtomically(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary);
        if (!(file << text) || !file.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

}  // namespace

int renderCommand(const std::vector<std::string>& args) {
    RenderArguments arguments;
    if (const auto failure = parseRender(args, arguments)) return *failure;
    std::unique_ptr<cad::db::Database> db;
    try {
        db = cad::dxf::readDxf(arguments.input);
    } catch (const std::exception& error) {
        std::cerr << "toru render: " << arguments.input << ": " << error.what() << "\n";
        return kExitFileError;
    }
    if (!db) {
        std::cerr << "toru render: " << arguments.input << " cannot be read\n";
        return kExitFileError;
    }
    const cad::render::RenderResult result = cad::render::renderSvg(*db, arguments.options);
    if (!result.error.empty()) {
        std::cerr << "toru render: " << result.error << "\n";
        return kExitFileError;
    }
    if (!result.leftOut.empty()) {
        std::cerr << "toru render: left out: " << cad::render::leftOutSummary(result.leftOut) << "\n";
    }
    if (!writeAtomically(arguments.output, result.svg)) {
        std::cerr << "toru render: " << arguments.output << " cannot be written\n";
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace toru::app
