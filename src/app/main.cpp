// toru: the embedded CAD host on the command line.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/commands.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        toru::app::printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "run") return toru::app::runCommand(rest);
    if (command == "shell") return toru::app::shellCommand(rest);
    if (command == "info") return toru::app::infoCommand(rest);
    if (command == "reg") return toru::app::regCommand(rest);
    if (command == "materials") return toru::app::materialsCommand(rest);
    if (command == "render") return toru::app::renderCommand(rest);
    std::cerr << "toru: unknown command \"" << command << "\"\n";
    toru::app::printUsage(std::cerr);
    return 2;
}
