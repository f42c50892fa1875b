// toru shell: the host at the keyboard.
#include <iostream>

#include "app/commands.h"
#include "app/host_setup.h"
#include "cad/editor/console.h"
#include "cad/editor/session.h"

namespace toru::app {

int shellCommand(const std::vector<std::string>& args) {
    std::vector<std::string> inputs;
    cad::db::Units units = cad::db::Units::Millimeters;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--units" && i + 1 < args.size()) {
            if (!parseUnits(args[++i], units)) {
                std::cerr << "toru: --units takes mm, cm or m\n";
                return kExitUsage;
            }
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            std::cerr << "toru: unknown option " << args[i] << "\n";
            printUsage(std::cerr);
            return kExitUsage;
        } else {
            inputs.push_back(args[i]);
        }
    }
    if (inputs.size() > 1) {
        std::cerr << "toru: the shell opens one drawing; OPEN opens more\n";
        return kExitUsage;
    }
    cad::editor::TerminalConsole console(std::cin, std::cout);
    cad::editor::Session session(console, startRegistry());
    cad::editor::Document* document = nullptr;
    if (inputs.empty()) {
        document = &session.newDocument(units);
    } else {
        std::string error;
        document = session.openDocument(inputs.front(), error);
        if (!document) {
            std::cerr << "toru: " << inputs.front() << ": " << error << "\n";
            return kExitFileError;
        }
    }
    session.makeCurrent(*document);
    loadStartModule(session);
    session.run();
    finishSession(session);
    return kExitOk;
}

}  // namespace toru::app
