// The subcommands of the toru tool.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace toru::app {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

void printUsage(std::ostream& out);
int runCommand(const std::vector<std::string>& args);
int shellCommand(const std::vector<std::string>& args);
int infoCommand(const std::vector<std::string>& args);
int regCommand(const std::vector<std::string>& args);
int materialsCommand(const std::vector<std::string>& args);
int renderCommand(const std::vector<std::string>& args);

}  // namespace toru::app
