// OPEN, DOCS, SAVE, APPLOAD, ARX and QUIT.
#include <filesystem>

#include "cad/db/side_database.h"
#include "cad/editor/host_command_support.h"

namespace cad::editor::detail {

namespace {

// A path or name typed at a prompt; nullopt when the prompt was cancelled.
std::optional<std::string> pathLine(Editor& editor, const std::string& prompt) {
    // Any status other than Normal gives nullopt; callers using value_or("") therefore treat a
    // cancel the same as empty input.
    std::string text;
    if (editor.getString(prompt, text, true) != InputStatus::Normal) return std::nullopt;
    return std::string(trim(text));
}

// ---------------------------------------------------------------------- OPEN

void openCommand(Session& session) {
    Editor& editor = session.editor();
    const std::string path = pathLine(editor, "\nEnter name of drawing to open: ").value_or("");
    if (path.empty()) return;
    // A drawing that is already open is made current instead of being opened a second time;
    // findDocument decides what counts as the same drawing.
    if (Document* open = session.findDocument(path)) {
        session.makeCurrent(*open);
        editor.print("\n" + open->name() + " is open already; it is the current drawing now.");
        return;
    }
    std::string error;
    // On failure openDocument returns null and fills error, which is shown with the path as typed.
    Document* document = session.openDocument(path, error);
    if (!document) {
        editor.print("\nCannot open \"" + path + "\": " + error);
        return;
    }
    session.makeCurrent(*document);
    editor.print("\nOpened " + document->name() + ".");
}

// ---------------------------------------------------------------------- DOCS

void docsCommand(Session& session) {
    Editor& editor = session.editor();
    // The listing numbers are 1-based positions in this vector, and the numeric choice below
    // indexes the same vector.
    const std::vector<Document*> documents = session.documents();
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const Document* document = documents[i];
        // The path is printed only when it exists and differs from the name. For example, a
        // document named "plan.dxf" with path "/work/plan.dxf" shows both.
        const bool showPath = !document->path().empty() && document->path().string() != document->name();
        editor.print("\n  " + std::to_string(i + 1) + "  " + document->name() +
                     (showPath ? "  " + document->path().string() : std::string()) +
                     (document == session.currentDocument() ? "  (current)" : ""));
    }
    // With no open drawings nothing is listed and no choice is asked for.
    if (documents.empty()) return;
    const std::string choice = pathLine(editor, "\nEnter number or name of the drawing to make current <current>: ").value_or("");
    if (choice.empty()) return;
    // A number from 1 to the count picks that listing row, so "2" selects documents[1]. An
    // out-of-range number such as "0" falls through to the name match and usually ends with the
    // not-found message.
    if (const auto number = parseInteger(choice); number && *number >= 1 && *number <= static_cast<long>(documents.size())) {
        session.makeCurrent(*documents[static_cast<std::size_t>(*number - 1)]);
        return;
    }
    // The name comparison ignores ASCII case and accepts either the full name or the name without
    // its extension, so "plan" selects "PLAN.dxf"; the first matching document wins.
    for (Document* document : documents) {
        if (equalsIgnoreCase(document->name(), choice) ||
            equalsIgnoreCase(std::filesystem::path(document->name()).stem().string(), choice)) {
            session.makeCurrent(*document);
            return;
        }
    }
    editor.print("\nNo open drawing \"" + choice + "\".");
}

// ---------------------------------------------------------------------- SAVE

void saveCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    Document& document = context->document;
    // The default target is the document's path, or its bare name when it has not been saved yet.
    const std::filesystem::path current = document.path().empty() ? std::filesystem::path(document.name()) : document.path();
    const auto typed = pathLine(editor, "\nSave drawing as <" + current.string() + ">: ");
    // Only a cancel ends the command here; an empty reply saves to the default shown in the
    // prompt.
    if (!typed) return;
    std::filesystem::path path = typed->empty() ? current : std::filesystem::path(*typed);
    // The extension is added only when none is present: "plan" becomes "plan.dxf", while
    // "plan.bak" is kept as typed.
    if (!path.has_extension()) path += ".dxf";
    std::string why;
    const db::Status status = db::saveDatabase(context->db, path, &why);
    if (status != db::Status::Ok) {
        // The save function's own reason is preferred, and the status name is the fallback when it
        // left why empty.
        editor.print("\nCannot save \"" + path.string() + "\": " + (why.empty() ? db::statusName(status) : why));
        return;
    }
    // The document path and database filename change only after a successful save, so a failed
    // save keeps the old target. The error_code overload of absolute does not throw and gives an
    // empty path if it fails.
    document.setPath(path);
    std::error_code ec;
    context->db.setFilename(std::filesystem::absolute(path, ec));
    editor.print("\nSaved " + path.string() + ".");
}

// ----------------------------------------------------------- APPLOAD and ARX

void loadModule(Session& session, const std::string& path) {
    // An empty path, from a cancel or a blank reply, does nothing and prints nothing.
    if (path.empty()) return;
    std::string error;
    if (session.modules().load(path, error)) {
        session.editor().print("\n" + std::filesystem::path(path).filename().string() + " loaded.");
    } else {
        session.editor().print("\nCannot load \"" + path + "\": " + error);
    }
}

void apploadCommand(Session& session) {
    loadModule(session, pathLine(session.editor(), "\nEnter name of file to load: ").value_or(""));
}

void arxCommand(Session& session) {
    Editor& editor = session.editor();
    // The keywords set here limit getKeyword to these four options; "?" has no capitals, so it
    // must be typed exactly.
    editor.initGet(0, "? Load Unload Commands");
    std::string option;
    if (editor.getKeyword("\nEnter an option [?/Load/Unload/Commands]: ", option) != InputStatus::Normal) return;
    if (option == "Load") {
        loadModule(session, pathLine(editor, "\nEnter ARX/DBX file name: ").value_or(""));
    } else if (option == "Unload") {
        const std::string name = pathLine(editor, "\nEnter ARX/DBX file name to unload: ").value_or("");
        if (name.empty()) return;
        std::string error;
        // On failure only the module registry's error text is printed, without the name.
        editor.print(session.modules().unload(name, error) ? "\n" + name + " unloaded." : "\n" + error);
    } else if (option == "?") {
        const auto modules = session.modules().modules();
        if (modules.empty()) editor.print("\nNo modules are loaded.");
        for (const Module* module : modules) editor.print("\n  " + module->path().string());
    } else {
        // Every keyword except Load, Unload and "?" lands here, which in practice is Commands:
        // each group is printed with the global names of its commands.
        for (const std::string& group : session.commands().groups()) {
            editor.print("\n" + group + ":");
            for (const CommandEntry* entry : session.commands().commands(group)) {
                editor.print(" " + entry->globalName);
            }
        }
    }
}

// Only asks the session to quit; what happens to open drawings is up to the session.
void quitCommand(Session& session) { session.requestQuit(); }

}  // namespace

void registerFileCommands(Session& session) {
    CommandStack& commands = session.commands();
    // Each command uses its name as both the local and global name and is registered as modal in
    // the host group. The callback holds the session by reference, so the session must outlive the
    // command stack's use of it.
    const auto add = [&](std::string_view name, void (*command)(Session&)) {
        commands.addCommand(kHostCommandGroup, name, name, kCommandModal, [&session, command] { command(session); });
    };
    add("OPEN", openCommand);
    add("DOCS", docsCommand);
    add("SAVE", saveCommand);
    add("APPLOAD", apploadCommand);
    add("ARX", arxCommand);
    add("QUIT", quitCommand);
}

}  // namespace cad::editor::detail
