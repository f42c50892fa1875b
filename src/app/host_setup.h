// What `toru run` and `toru shell` share: the registry of TORU_HOME and the module.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cad/db/database.h"
#include "cad/editor/session.h"
#include "cad/registry/registry.h"

namespace toru::app {

// The registry of TORU_HOME, its folders prepared and installation values
// seeded; warnings go to standard error. An in-memory registry when TORU_HOME
// cannot be used.
cad::registry::Registry startRegistry();

// The module loaded at start: TORU_MODULE when set (empty: none), else
// TorUtility_Bcs_2022_x64.brx beside the executable when it exists.
std::optional<std::filesystem::path> startModulePath();

// Loads the start module into the session, reporting a failure on standard error.
void loadStartModule(cad::editor::Session& session);

// Unloads the modules and saves the registry, reporting failures on standard error.
void finishSession(cad::editor::Session& session);

bool parseUnits(const std::string& text, cad::db::Units& units);

}  // namespace toru::app
