// TORU_HOME: where the host keeps its registry hives and the user-writable data, and
// the installation values that tell the module where its folders are.
//
//   TORU_HOME/registry/machine.reg, user.reg   the two hives
//   TORU_HOME/data/                             DataPath: the product's writable data
//   TORU_HOME/common/LIN/, common/Materialy/    CommonDataPath: linetypes, material files
//
// The shipped data folder (InstallPath, CommonInstallPath) is read-only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cad/registry/registry.h"

namespace cad::registry {

inline constexpr std::string_view kProductKey = "Software\\Vorkasteln\\Tarbenovy Vuvazoz\\";
inline constexpr std::string_view kSharedKey = "Software\\Vorkasteln\\";

struct Home {
    std::filesystem::path root;         // TORU_HOME, absolute
    std::filesystem::path shippedData;  // the data/ folder delivered with the program

    std::filesystem::path registryFolder() const { return root / "registry"; }
    std::filesystem::path dataFolder() const { return root / "data"; }
    std::filesystem::path commonFolder() const { return root / "common"; }
};

// TORU_HOME from the given environment values: TORU_HOME when set and not empty, else
// HOME/.config/toru; made absolute. Throws RegistryError when neither is set.
std::filesystem::path homeFolder(const char* toruHome, const char* userHome);
std::filesystem::path homeFolderFromEnvironment();

// The running program's file (/proc/self/exe).
std::filesystem::path executablePath();

// The shipped data folder: <prefix>/share/toru/data for a program installed as
// <prefix>/bin/toru when that folder exists, else SOURCEDATA (a build tree passes its
// source data/ folder) when given, else the installed place even though it is missing.
std::filesystem::path shippedDataFolder(const std::filesystem::path& executable,
                                        const std::filesystem::path& sourceData);

// Creates the folders of TORU_HOME and copies the shipped linetype files (data/LIN/*)
// that common/LIN/ lacks; never overwrites a file there. Answers warnings for what it
// could not do.
std::vector<std::string> prepareFolders(const Home& home);

// Writes into the machine hive those installation values that are missing (a value
// the user changed stays). Paths with "/" and a trailing "/". True when it wrote any.
bool seedInstallationValues(Registry& registry, const Home& home);

// The folder of installation path type 1 "InstallPath", 2 "DataPath" (product key),
// 3 "CommonInstallPath", 4 "CommonDataPath" (shared key): a text value read from the
// machine hive, else the user hive, with "/" appended when missing. An empty value
// counts as missing. Throws InstallationPathError when neither hive has it and
// std::invalid_argument for a type outside 1..4.
class InstallationPathError : public std::runtime_error {
public:
    InstallationPathError();
};
std::filesystem::path installationPath(const Registry& registry, int type);

// A host start: folders prepared, the registry read from TORU_HOME/registry, the
// installation values seeded (and saved when any was missing). Warnings of the
// folders and of damaged hive files set aside come in warnings.
struct HostStart {
    Registry registry;
    std::vector<std::string> warnings;
};
HostStart startHost(const Home& home);

}  // namespace cad::registry
