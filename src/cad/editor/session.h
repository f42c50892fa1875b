// The running host: its console, open drawings, command stack, editor,
// modules, user interface and registry, and the command loop.
//
// A module reaches all of it through host(): the one session of the process,
// set by the Session constructor and cleared by its destructor.
//
//   host().commands().addCommand(group, global, local, flags, handler)
//   host().modules().defineFunction(name, code), functionCode(), functionArguments(),
//       returnT() ..., registerFilter(filter), removeFilter(id)
//   host().editor().getPoint(...), select(...), getVar(...), printf(...)
//   host().workingDatabase(), host().currentDocument(), host().ui(), host().registry()
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/db/database.h"
#include "cad/editor/command_stack.h"
#include "cad/editor/console.h"
#include "cad/editor/document.h"
#include "cad/editor/editor.h"
#include "cad/editor/module_host.h"
#include "cad/editor/system_variables.h"
#include "cad/registry/registry.h"
#include "cad/ui/user_interface.h"

namespace cad::editor {

class Session {
public:
    explicit Session(Console& console, registry::Registry registry = registry::Registry());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Console& console() { return console_; }
    Editor& editor() { return *editor_; }
    CommandStack& commands() { return commands_; }
    ModuleHost& modules() { return *modules_; }
    SystemVariables& variables() { return *variables_; }
    ui::UserInterface& ui() { return *ui_; }
    registry::Registry& registry() { return registry_; }

    // ---- drawings
    // A new drawing (not yet current).
    Document& newDocument(db::Units units = db::Units::Millimeters);
    // Reads a drawing (not yet current); null with the reason when it cannot be read.
    Document* openDocument(const std::filesystem::path& path, std::string& error);
    Document& addDocument(std::unique_ptr<db::Database> database, std::filesystem::path path);
    // The open drawing of that file; null when it is not open.
    Document* findDocument(const std::filesystem::path& path) const;
    // Makes a drawing current; the first time, each module gets load-drawing.
    void makeCurrent(Document& document);
    // Closes a drawing (each module that loaded it gets unload-drawing); the
    // drawing opened before it becomes current when it was the current one.
    void closeDocument(Document& document);
    std::vector<Document*> documents() const;
    Document* currentDocument() const { return current_; }
    db::Database* workingDatabase() const { return current_ ? &current_->database() : nullptr; }
    // The window of the current drawing; 0 without one.
    std::uintptr_t documentWindow() const;
    // Runs code with an open drawing as the working one (a module hearing of
    // that drawing's closing), the current drawing restored afterwards.
    void withWorkingDocument(Document& document, const std::function<void()>& code);

    // ---- the current space of the current drawing
    // Model space, or with TILEMODE 0 and CVPORT 1 the current layout's paper space.
    db::ObjectId currentSpaceId() const;
    bool inPaperSpace() const;
    // The layout block worked in when in paper space.
    db::ObjectId currentLayoutBlock() const;
    void setCurrentLayoutBlock(db::ObjectId block);
    // CVPORT: 1 paper space, 2 and more a model space viewport.
    int currentViewport() const;
    void setCurrentViewport(int viewport);

    // Session-wide memory of the host's own commands: the last block inserted, ...
    std::map<std::string, std::string>& memory() { return memory_; }

    // ---- commands
    // Reads lines at the "Command:" prompt until the input ends (or QUIT).
    void run();
    // One line at the command prompt: a command name, "(name args...)",
    // "pickfirst SELECTION", "dblclick x,y", "^C" or nothing.
    void executeLine(std::string_view line);
    // Runs a command by a typed name; false when there is no such command.
    bool runCommand(std::string_view typedName);
    bool commandActive() const { return commandActive_; }
    void requestQuit() { quit_ = true; }
    // Unloads the modules and saves the registry (RegistryError when it cannot).
    void shutdown();

    // A left double-click at a point of the drawing (UCS): offered to the
    // module filters as a window message; true when one consumed it.
    bool doubleClick(const db::Point3d& ucsPoint);
    // An AutoLISP call "(name args...)": the result printed, or why it failed.
    void callLisp(std::string_view line);

private:
    struct DocumentRecord {
        std::unique_ptr<Document> document;
        db::ObjectId layoutBlock;  // paper space worked in
        int viewport = 2;          // CVPORT
    };
    DocumentRecord* record(const Document* document);
    const DocumentRecord* record(const Document* document) const;
    void runEntry(const CommandEntry& entry);

    Console& console_;
    registry::Registry registry_;
    CommandStack commands_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<SystemVariables> variables_;
    std::unique_ptr<ui::UserInterface> ui_;
    std::unique_ptr<ModuleHost> modules_;
    std::vector<DocumentRecord> documents_;
    Document* current_ = nullptr;
    int untitledCount_ = 0;
    bool commandActive_ = false;
    bool quit_ = false;
    std::string lastCommand_;
    std::map<std::string, std::string> memory_;
};

// The running session; hasHost() tells whether there is one.
Session& host();
bool hasHost();

// Registers the host's own commands (host_commands.cpp).
void registerHostCommands(Session& session);

}  // namespace cad::editor
