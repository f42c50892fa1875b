#include <filesystem>
#include <iostream>
#include <optional>

#include "app/commands.h"
#include "cad/db/database.h"
#include "cad/dxf/dxf_file.h"

namespace toru::app {

namespace {

struct RunOptions {
    std::vector<std::string> inputs;
    std::optional<std::string> output;
    cad::db::Units units = cad::db::Units::Millimeters;
};

bool parseUnits(const std::string& text, cad::db::Units& units) {
    if (text == "mm") units = cad::db::Units::Millimeters;
    else if (text == "cm") units = cad::db::Units::Centimeters;
    else if (text == "m") units = cad::db::Units::Meters;
    else return false;
    return true;
}

}  // namespace

void printUsage(std::ostream& out) {
    out << "usage:\n"
           "  toru run [IN.dxf] [-o OUT.dxf] [--units mm|cm|m]\n"
           "  toru info IN.dxf [--json]\n"
           "  toru reg list [HIVE\\KEY]\n"
           "  toru reg get HIVE\\KEY NAME\n"
           "  toru reg set HIVE\\KEY NAME TEXT | --binary HEX\n"
           "  toru reg delete HIVE\\KEY [NAME]\n";
}

int runCommand(const std::vector<std::string>& args) {
    RunOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "-o" && hasValue) {
            options.output = args[++i];
        } else if (arg == "--units" && hasValue) {
            if (!parseUnits(args[++i], options.units)) {
                std::cerr << "toru: --units takes mm, cm or m\n";
                return kExitUsage;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "toru: unknown option " << arg << "\n";
            printUsage(std::cerr);
            return kExitUsage;
        } else {
            options.inputs.push_back(arg);
        }
    }
    if (options.inputs.size() > 1) {
        std::cerr << "toru: one input drawing at a time\n";
        return kExitUsage;
    }

    std::unique_ptr<cad::db::Database> db;
    try {
        db = options.inputs.empty() ? cad::db::Database::createNew(options.units)
                                    : cad::dxf::readDxf(options.inputs.front());
    } catch (const std::exception& error) {
        std::cerr << "toru: " << (options.inputs.empty() ? "" : options.inputs.front() + ": ") << error.what() << "\n";
        return kExitFileError;
    }
    if (!options.output) return kExitOk;
    try {
        cad::dxf::writeDxf(*db, *options.output);
    } catch (const std::exception& error) {
        std::cerr << "toru: " << error.what() << "\n";
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace toru::app
