/*
 * Runs the process-wide Session. The constructor builds the editor, variables, user interface and
 * module host, then registers itself as the global that host() returns, refusing a second session.
 * documents_ owns each open drawing together with its working layout block and CVPORT. current_
 * points into documents_ and changes in makeCurrent, closeDocument and withWorkingDocument. A
 * typed line goes from run to executeLine, then runCommand, then runEntry, which runs a copy of
 * the entry through the module host. commandActive_ is set during that run, so a command called
 * meanwhile is refused. The current-space queries combine $TILEMODE from the current drawing's
 * header with the record's viewport.
 */
#include "cad/editor/session.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "cad/db/block.h"
#include "cad/db/layer.h"
#include "cad/db/side_database.h"
#include "cad/editor/input_text.h"
#include "cad/editor/lisp.h"

namespace cad::editor {

namespace {

// The one session of the process (see host()).
Session* g_session = nullptr;

}  // namespace

Session& host() {
    // Calling host() when no session exists throws instead of returning a dangling reference.
    if (!g_session) throw std::logic_error("no host session is running");
    return *g_session;
}

bool hasHost() { return g_session != nullptr; }

Session::Session(Console& console, registry::Registry registry)
    : console_(console), registry_(std::move(registry)) {
    // A second session is refused before the editor and modules are built.
    if (g_session) throw std::logic_error("a host session is running already");
    editor_ = std::make_unique<Editor>(*this);
    variables_ = std::make_unique<SystemVariables>(*this);
    ui_ = std::make_unique<ui::UserInterface>(console_);
    modules_ = std::make_unique<ModuleHost>(*this);
    // The global is set before the host commands register, so host() already works during that
    // registration.
    g_session = this;
    registerHostCommands(*this);
}

Session::~Session() {
    // Modules are unloaded first, then drawings close from the last one; each close removes its
    // record, which ends the loop.
    modules_->unloadAll();
    while (!documents_.empty()) closeDocument(*documents_.back().document);
    modules_.reset();
    g_session = nullptr;
}

void Session::shutdown() {
    modules_->unloadAll();
    registry_.save();
}

// ------------------------------------------------------------------ drawings

Session::DocumentRecord* Session::record(const Document* document) {
    for (DocumentRecord& r : documents_) {
        if (r.document.get() == document) return &r;
    }
    return nullptr;
}

const Session::DocumentRecord* Session::record(const Document* document) const {
    return const_cast<Session*>(this)->record(document);
}

Document& Session::addDocument(std::unique_ptr<db::Database> database, std::filesystem::path path) {
    auto document = std::make_unique<Document>(std::move(database), std::move(path));
    // Only unnamed drawings get a number. The count rises for the whole session and is never
    // reused.
    if (document->path().empty()) document->setUntitledNumber(++untitledCount_);
    Document& added = *document;
    // A new record starts with a null layout block and viewport 2.
    documents_.push_back({std::move(document), {}, 2});
    return added;
}

Document& Session::newDocument(db::Units units) { return addDocument(db::Database::createNew(units), {}); }

Document* Session::openDocument(const std::filesystem::path& path, std::string& error) {
    std::unique_ptr<db::Database> database;
    std::string why;
    const db::Status status = db::readDrawingFile(path, database, &why);
    if (status != db::Status::Ok || !database) {
        error = why.empty() ? db::statusName(status) : why;
        return nullptr;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // The database keeps the absolute filename when it can be formed, while the document keeps the
    // path as given.
    database->setFilename(ec ? path : absolute);
    return &addDocument(std::move(database), path);
}

Document* Session::findDocument(const std::filesystem::path& path) const {
    std::error_code ec;
    for (const DocumentRecord& r : documents_) {
        const auto& own = r.document->path();
        // Unnamed drawings are skipped. equivalent compares the actual files, and an error counts
        // as no match.
        if (!own.empty() && std::filesystem::equivalent(own, path, ec)) return r.document.get();
    }
    return nullptr;
}

void Session::makeCurrent(Document& document) {
    // A document this session does not hold is ignored.
    if (!record(&document)) return;
    current_ = &document;
    modules_->drawingBecameCurrent(document);
}

void Session::closeDocument(Document& document) {
    const auto it = std::find_if(documents_.begin(), documents_.end(),
                                 [&](const DocumentRecord& r) { return r.document.get() == &document; });
    if (it == documents_.end()) return;
    // The drawing is the working one while the modules hear of its closing.
    withWorkingDocument(document, [&] { modules_->drawingClosing(document); });
    modules_->forgetDrawing(document);
    // The index is taken before erase so the drawing opened before it can be found, and the
    // Document lives on in closing so the comparison with current_ stays valid.
    const std::size_t index = static_cast<std::size_t>(it - documents_.begin());
    std::unique_ptr<Document> closing = std::move(it->document);
    documents_.erase(it);
    if (current_ != closing.get()) return;
    current_ = nullptr;
    // Closing the third of three drawings makes the second current; closing the first makes the
    // new first current.
    if (!documents_.empty()) makeCurrent(*documents_[index > 0 ? index - 1 : 0].document);
}

void Session::withWorkingDocument(Document& document, const std::function<void()>& code) {
    if (!record(&document)) return;
    Document* const previous = current_;
    current_ = &document;
    try {
        code();
    } catch (...) {
        // The previous drawing is restored even when the code throws, and the exception then
        // continues.
        current_ = previous;
        throw;
    }
    current_ = previous;
}

std::vector<Document*> Session::documents() const {
    std::vector<Document*> result;
    for (const DocumentRecord& r : documents_) result.push_back(r.document.get());
    return result;
}

std::uintptr_t Session::documentWindow() const {
    for (std::size_t i = 0; i < documents_.size(); ++i) {
        // The window is 0x1000 plus the record's index, so the second drawing gets 0x1001; closing
        // an earlier drawing shifts the value.
        if (documents_[i].document.get() == current_) return 0x1000 + i;
    }
    return 0;
}

// ------------------------------------------------------------ current space

db::ObjectId Session::currentLayoutBlock() const {
    const DocumentRecord* r = record(current_);
    if (!r) return {};
    // A null or erased layout block falls back to the drawing's paper space.
    if (!r->layoutBlock.isNull() && !r->layoutBlock.isErased()) return r->layoutBlock;
    return current_->database().paperSpaceId();
}

void Session::setCurrentLayoutBlock(db::ObjectId block) {
    if (DocumentRecord* r = record(current_)) r->layoutBlock = block;
}

int Session::currentViewport() const {
    const DocumentRecord* r = record(current_);
    if (!r) return 2;
    const bool tiled = current_->database().headerInt("$TILEMODE", 1) != 0;
    // When $TILEMODE is missing it counts as 1, and tiled mode always reports viewport 2.
    return tiled ? 2 : r->viewport;
}

void Session::setCurrentViewport(int viewport) {
    if (DocumentRecord* r = record(current_)) r->viewport = viewport;
}

bool Session::inPaperSpace() const {
    if (!current_) return false;
    return current_->database().headerInt("$TILEMODE", 1) == 0 && currentViewport() == 1;
}

db::ObjectId Session::currentSpaceId() const {
    if (!current_) return {};
    return inPaperSpace() ? currentLayoutBlock() : current_->database().modelSpaceId();
}

// ------------------------------------------------------------------ commands

void Session::run() {
    // quit_ is reset so run can be entered again. The loop ends on requestQuit or when readLine
    // returns nothing at the end of input.
    quit_ = false;
    while (!quit_) {
        const auto line = console_.readLine("\nCommand: ");
        if (!line) return;
        executeLine(*line);
    }
}

void Session::executeLine(std::string_view line) {
    const std::string_view text = trim(line);
    if (text.empty()) {
        // At the keyboard Enter repeats the last command; a script's empty line does nothing.
        if (console_.isInteractive() && !lastCommand_.empty()) runCommand(lastCommand_);
        return;
    }
    if (text == "^C") {
        console_.write("*Cancel*");
        return;
    }
    // A leading "(" sends the line to AutoLISP instead of the command table.
    if (text.front() == '(') {
        callLisp(text);
        return;
    }
    const std::vector<std::string> words = splitWords(text);
    const std::string first = upperAscii(words.front());
    const std::string_view rest = trim(text.substr(words.front().size()));
    if (first == "PICKFIRST") {
        // pickfirst is ignored when no drawing is current.
        if (!current_) return;
        const int found = editor_->pickFirstReply(rest);
        console_.write("\n" + std::to_string(found) + " found");
        return;
    }
    if (first == "DBLCLICK") {
        const auto point = parsePoint(rest, editor_->lastPoint());
        if (!point) {
            console_.write("\nA double-click needs a point: dblclick x,y");
            return;
        }
        doubleClick(*point);
        return;
    }
    if (runCommand(words.front())) return;
    console_.write("\nUnknown command \"" + upperAscii(words.front()) + "\".  Press F1 for help.");
}

bool Session::runCommand(std::string_view typedName) {
    const CommandEntry* entry = commands_.lookup(typedName);
    if (!entry) {
        // A variable name typed as a command: SETVAR for that variable.
        if (!variables_->exists(trim(typedName))) return false;
        // The typed variable name is left in memory_ under "setvar.name" before the dotted
        // ".SETVAR" entry is looked up.
        memory_["setvar.name"] = upperAscii(trim(typedName));
        entry = commands_.lookup(".SETVAR");
        if (!entry) return false;
    }
    if (commandActive_) {
        // A nested call is refused but still returns true, so it is not reported as an unknown
        // command.
        console_.write("\n** That command may not be invoked now **");
        return true;
    }
    // Only a command that starts is remembered, and an empty line at the keyboard repeats it.
    lastCommand_ = std::string(trim(typedName));
    runEntry(*entry);
    return true;
}

void Session::runEntry(const CommandEntry& entry) {
    // The entry may go away while it runs (a command that unloads a module):
    // run a copy.
    const std::function<void()> run = entry.run;
    const Module* module = entry.module;
    const bool usesPickSet = (entry.flags & kCommandUsePickSet) != 0;
    // A command that does not use the pick set has it cleared before it runs.
    if (!usesPickSet) editor_->clearPickFirst();
    commandActive_ = true;
    try {
        modules_->runAs(module, run);
    } catch (const std::exception& error) {
        console_.write(std::string("\n; error: ") + error.what());
    } catch (...) {
        console_.write("\n; error: the command failed");
    }
    // commandActive_ is reset after both success and a caught exception, so a failed command does
    // not block the next one.
    commandActive_ = false;
    // What was picked before the command was the command's to use.
    if (usesPickSet) editor_->clearPickFirst();
}

void Session::callLisp(std::string_view line) {
    LispCall call;
    std::string error;
    if (!parseLispCall(line, call, error)) {
        console_.write("\n; error: " + error);
        return;
    }
    ValueList result;
    // Parse errors and call errors are printed the same way, each after "; error:".
    if (!modules_->callFunction(call.name, call.arguments, result, error)) {
        console_.write("\n; error: " + error);
        return;
    }
    console_.write("\n" + formatLispResult(result));
}

bool Session::doubleClick(const db::Point3d& ucsPoint) {
    if (!current_) return false;
    // The UCS point is taken to world coordinates, then to pixels of the current drawing's window.
    const Pixel pixel = editor_->worldToPixel(editor_->ucsToWorld(ucsPoint));
    WindowMessage message;
    message.window = documentWindow();
    message.message = kLeftButtonDoubleClick;
    message.wParam = kLeftButtonDown;
    message.lParam = WindowMessage::packPoint(pixel.x, pixel.y);
    // Returns true only when a module filter consumed the message.
    return modules_->dispatch(message);
}

}  // namespace cad::editor
