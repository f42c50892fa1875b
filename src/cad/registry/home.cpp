/*
 * Locates the host's home folder and shipped data, prepares the folder tree under it and keeps the
 * four installation path values in the registry. startHost runs the steps in order: folders first,
 * so the registry folder exists; then the registry read from it; then missing installation values
 * seeded into the machine hive and saved only when something was written. installationPath later
 * reads those values back, machine hive before user hive, through the same key and name table that
 * seeding uses. File operation failures become warning texts, while a missing home or an
 * unreadable installation path throws.
 */
#include "cad/registry/home.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "cad/registry/typed_values.h"

namespace cad::registry {

namespace fs = std::filesystem;

namespace {

struct InstallationValue {
    int type;
    std::string_view key;
    std::string_view name;
};

// installationPath indexes this table as type - 1, so the rows must stay in type order 1 to 4.
constexpr InstallationValue kInstallationValues[] = {
    {1, kProductKey, "InstallPath"},
    {2, kProductKey, "DataPath"},
    {3, kSharedKey, "CommonInstallPath"},
    {4, kSharedKey, "CommonDataPath"},
};

// The folder each installation value names on a fresh TORU_HOME.
fs::path seededFolder(int type, const Home& home) {
    // Types 1 and 3 point at the read-only shipped data, 2 at the writable data folder, and any
    // other type, which in the table is only 4, at the common folder.
    switch (type) {
        case 1:
        case 3: return home.shippedData;
        case 2: return home.dataFolder();
        default: return home.commonFolder();
    }
}

std::string withTrailingSlash(std::string path) {
    // An empty path becomes "/", and a path already ending in "/" is left alone, so "a" and "a/"
    // both give "a/".
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

void makeFolder(const fs::path& folder, std::vector<std::string>& warnings) {
    std::error_code error;
    // create_directories does not treat existing folders as an error, so this can run at every
    // start.
    fs::create_directories(folder, error);
    if (error) warnings.push_back("cannot create " + folder.string() + ": " + error.message());
}

void copyMissingFiles(const fs::path& from, const fs::path& to, std::vector<std::string>& warnings) {
    std::error_code error;
    // A missing shipped folder is skipped without a warning.
    if (!fs::is_directory(from, error)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        if (!entry.is_regular_file()) continue;
        const fs::path target = to / entry.path().filename();
        // Files already present are kept, so a linetype file the user edited survives restarts.
        if (fs::exists(target)) continue;
        std::error_code copied;
        fs::copy_file(entry.path(), target, copied);
        if (copied) warnings.push_back("cannot copy " + entry.path().string() + " to " + target.string() + ": " + copied.message());
    }
    // A failed listing gives the loop no entries; its error is reported once here.
    if (error) warnings.push_back("cannot list " + from.string() + ": " + error.message());
}

}  // namespace

fs::path homeFolder(const char* toruHome, const char* userHome) {
    // An empty variable counts as unset: TORU_HOME="" falls through to HOME, and HOME=/home/u
    // gives /home/u/.config/toru.
    if (toruHome && *toruHome) return fs::absolute(toruHome);
    if (userHome && *userHome) return fs::absolute(fs::path(userHome) / ".config" / "toru");
    throw RegistryError("neither TORU_HOME nor HOME is set: nowhere to keep the registry store", ENOENT);
}

fs::path homeFolderFromEnvironment() { return homeFolder(std::getenv("TORU_HOME"), std::getenv("HOME")); }

fs::path executablePath() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // The result is empty when the link cannot be read, for example where /proc is absent;
    // shippedDataFolder then skips the installed location.
    return error ? fs::path() : self;
}

fs::path shippedDataFolder(const fs::path& executable, const fs::path& sourceData) {
    // Two levels up from the program file: /usr/local/bin/toru gives /usr/local/share/toru/data.
    const fs::path installed = executable.parent_path().parent_path() / "share" / "toru" / "data";
    std::error_code error;
    if (!executable.empty() && fs::is_directory(installed, error)) return installed;
    if (!sourceData.empty()) return sourceData;
    // With no other choice left, the installed path is returned even though it is not a folder.
    return installed;
}

std::vector<std::string> prepareFolders(const Home& home) {
    std::vector<std::string> warnings;
    makeFolder(home.registryFolder(), warnings);
    makeFolder(home.dataFolder(), warnings);
    makeFolder(home.commonFolder() / "Materialy", warnings);
    makeFolder(home.commonFolder() / "LIN", warnings);
    // This runs after common/LIN is created, so the copies have a target folder.
    copyMissingFiles(home.shippedData / "LIN", home.commonFolder() / "LIN", warnings);
    return warnings;
}

bool seedInstallationValues(Registry& registry, const Home& home) {
    bool wrote = false;
    for (const InstallationValue& row : kInstallationValues) {
        // Any value under the name, whatever its type, counts as present and keeps what the user
        // set.
        if (registry.value(Hive::Machine, row.key, row.name)) continue;
        writeString(registry, Hive::Machine, row.key, row.name,
                    withTrailingSlash(fs::absolute(seededFolder(row.type, home)).lexically_normal().generic_string()));
        wrote = true;
    }
    return wrote;
}

InstallationPathError::InstallationPathError()
    : std::runtime_error("Nelze načíst Install/Data Path z registru Windows (z HKLM ani z HKCU), chyba instalace programu") {}

fs::path installationPath(const Registry& registry, int type) {
    if (type < 1 || type > 4) throw std::invalid_argument("installation path type must be 1 to 4");
    const InstallationValue& row = kInstallationValues[type - 1];
    // The machine hive is read first; an empty text there falls through to the user hive.
    for (const Hive hive : {Hive::Machine, Hive::User}) {
        const std::optional<std::string> path = readString(registry, hive, row.key, row.name);
        if (path && !path->empty()) return withTrailingSlash(*path);
    }
    throw InstallationPathError();
}

HostStart startHost(const Home& home) {
    std::vector<std::string> warnings = prepareFolders(home);
    // The registry is opened only after prepareFolders, so its folder exists; its own load
    // warnings are appended to the folder warnings.
    Registry registry(home.registryFolder());
    warnings.insert(warnings.end(), registry.warnings().begin(), registry.warnings().end());
    if (seedInstallationValues(registry, home)) {
        // The host still runs with the values in memory; the user is told why they did not persist.
        try {
            registry.save();
        } catch (const RegistryError& error) {
            warnings.push_back(error.what());
        }
    }
    return HostStart{std::move(registry), std::move(warnings)};
}

}  // namespace cad::registry
