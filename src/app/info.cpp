#include <iostream>

#include "app/commands.h"

namespace toru::app {

int infoCommand(const std::vector<std::string>& args) {
    (void)args;
    std::cerr << "toru: info is not built yet\n";
    return kExitUsage;
}

}  // namespace toru::app
