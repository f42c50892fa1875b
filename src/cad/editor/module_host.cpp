/*
 * Loads shared-library modules with dlopen, resolves their entry point and talks to them only
 * through send, which makes the module current for the duration and turns any thrown exception
 * into a console error and kModuleError. The current module is the state everything shares:
 * defineFunction and registerFilter tag what they register with it, and removeLeftovers later
 * erases everything carrying that tag before the library is closed. Each module's drawings_ set
 * records which documents received load-drawing, so unload-drawing goes once to exactly those.
 * AutoLISP calls push a Call record; while handling message 5 the module reads the code and
 * arguments and writes its result through the return functions.
 */
#include "cad/editor/module_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <exception>

#include "cad/editor/input_text.h"
#include "cad/editor/session.h"

namespace cad::editor {

namespace {

// Restores the current module when module code returns (or throws).
class CurrentModuleScope {
public:
    // The previous value is saved rather than reset to null, so a nested scope (a filter run
    // during a message) restores the outer module.
    CurrentModuleScope(const Module*& slot, const Module* module) : slot_(slot), saved_(slot) { slot_ = module; }
    ~CurrentModuleScope() { slot_ = saved_; }
    CurrentModuleScope(const CurrentModuleScope&) = delete;
    CurrentModuleScope& operator=(const CurrentModuleScope&) = delete;

private:
    // Refers to the host's slot, so a scope must not outlive the host.
    const Module*& slot_;
    const Module* saved_;
};

// A name with a directory part is compared by file identity; equivalent fails when either path is
// missing, so a missing path never matches. Otherwise "tools" or "TOOLS.brx" both match
// /x/tools.brx through the file name or the stem.
bool namesModule(const Module& module, std::string_view name) {
    const std::filesystem::path given(name);
    if (given.has_parent_path()) {
        std::error_code error;
        return std::filesystem::equivalent(given, module.path(), error);
    }
    return equalsIgnoreCase(module.path().filename().string(), name) ||
           equalsIgnoreCase(module.path().stem().string(), name);
}

}  // namespace

// Unloading here lets each module receive its unload messages while the session is still
// reachable; modules go in reverse load order.
ModuleHost::~ModuleHost() { unloadAll(); }

// ------------------------------------------------------------------- modules

Module* ModuleHost::findMutable(std::string_view name) {
    // The first match in load order wins, since one stem can match several loaded files.
    for (const auto& module : modules_) {
        if (namesModule(*module, name)) return module.get();
    }
    return nullptr;
}

const Module* ModuleHost::find(std::string_view name) const {
    // findMutable changes nothing, so the const_cast only reuses the lookup.
    return const_cast<ModuleHost*>(this)->findMutable(name);
}

std::vector<const Module*> ModuleHost::modules() const {
    std::vector<const Module*> result;
    for (const auto& module : modules_) result.push_back(module.get());
    return result;
}

// The scope restores the previous module even if code throws; unlike send, exceptions reach the
// caller.
void ModuleHost::runAs(const Module* module, const std::function<void()>& code) {
    const CurrentModuleScope scope(current_, module);
    code();
}

// The module is current before its entry runs, so anything it registers during the message is
// tagged with it. Exceptions never leave send; callers see only the returned code.
int ModuleHost::send(const Module& module, int message, void* data) {
    const CurrentModuleScope scope(current_, &module);
    try {
        return module.entry_(message, data);
    } catch (const std::exception& error) {
        session_.console().write("\n; error: " + module.name() + ": " + error.what());
    } catch (...) {
        session_.console().write("\n; error: " + module.name() + " failed on message " + std::to_string(message));
    }
    return kModuleError;
}

bool ModuleHost::load(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!std::filesystem::exists(absolute, ec)) {
        error = "file not found: " + path.string();
        return false;
    }
    // File identity rather than path text, so the same library reached through a relative path or
    // a link is refused.
    for (const auto& module : modules_) {
        if (std::filesystem::equivalent(module->path(), absolute, ec)) {
            error = module->name() + " is loaded already";
            return false;
        }
    }
    // RTLD_NOW resolves every symbol at load, so an unresolved symbol fails here instead of in the
    // middle of a message; RTLD_LOCAL keeps the module's symbols out of the global namespace, and
    // dlsym on this handle finds this module's own entry.
    void* handle = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        // dlerror can return null, hence the fallback text.
        error = why ? why : "cannot load " + path.string();
        return false;
    }
    const auto entry = reinterpret_cast<ModuleEntryPoint>(dlsym(handle, kEntryPointName));
    if (!entry) {
        dlclose(handle);
        error = path.filename().string() + " has no entry point " + kEntryPointName;
        return false;
    }
    auto module = std::make_unique<Module>();
    module->path_ = absolute;
    module->handle_ = handle;
    module->entry_ = entry;
    // The reference stays valid after the move because the unique_ptr keeps the object's address.
    Module& loaded = *module;
    // Pushed before initialisation so the module already counts as loaded while it runs its init
    // code; callFunction, for one, checks modules_.
    modules_.push_back(std::move(module));
    // Any answer other than kModuleOk, including a thrown exception mapped to kModuleError, is a
    // refusal; what init registered is removed before the code is closed.
    if (send(loaded, kInitModule, nullptr) != kModuleOk) {
        removeLeftovers(loaded);
        dlclose(handle);
        modules_.pop_back();
        error = loaded.name() + " refused to load";
        return false;
    }
    // Only the current drawing gets load-drawing now; other drawings get it when they become
    // current.
    if (Document* document = session_.currentDocument()) drawingBecameCurrent(*document);
    return true;
}

void ModuleHost::unloadModule(Module& module) {
    // Unload-drawing for each drawing in the order they were opened, each made the working one for its message.
    for (Document* document : session_.documents()) {
        if (!module.drawings_.count(document)) continue;
        session_.withWorkingDocument(*document, [&] { send(module, kUnloadDrawing, document); });
    }
    // Cleared so no drawing is still counted as loaded for this module.
    module.drawings_.clear();
    // The answer is ignored: a module cannot refuse to be unloaded.
    send(module, kUnloadModule, nullptr);
    // Nothing of the module may outlive its code.
    removeLeftovers(module);
    // Closed only after removeLeftovers, since registered commands, functions and filters may
    // point into the library's code.
    dlclose(module.handle_);
    module.handle_ = nullptr;
}

bool ModuleHost::unload(std::string_view name, std::string& error) {
    Module* module = findMutable(name);
    if (!module) {
        error = std::string(name) + " is not loaded";
        return false;
    }
    unloadModule(*module);
    // The pointer is compared as an address only, so it is never dereferenced after unloading.
    std::erase_if(modules_, [&](const auto& m) { return m.get() == module; });
    return true;
}

void ModuleHost::unloadAll() {
    // Back to front, so modules are unloaded in reverse load order and each entry is dropped right
    // after its unload.
    while (!modules_.empty()) {
        unloadModule(*modules_.back());
        modules_.pop_back();
    }
}

void ModuleHost::removeLeftovers(const Module& module) {
    session_.commands().removeModule(&module);
    // Functions are purged from the table of every drawing, not only the current one.
    for (auto& [document, table] : functions_) {
        std::erase_if(table, [&](const auto& item) { return item.second.module == &module; });
    }
    std::erase_if(filters_, [&](const Filter& f) { return f.module == &module; });
}

void ModuleHost::drawingBecameCurrent(Document& document) {
    for (const auto& module : modules_) {
        // insert reports true only the first time, so a drawing that becomes current again does
        // not get load-drawing twice.
        if (module->drawings_.insert(&document).second) send(*module, kLoadDrawing, &document);
    }
}

void ModuleHost::drawingClosing(Document& document) {
    for (const auto& module : modules_) {
        // Only modules that received load-drawing for this document get unload-drawing.
        if (module->drawings_.erase(&document) > 0) send(*module, kUnloadDrawing, &document);
    }
}

// ------------------------------------------------------------------ AutoLISP

std::map<std::string, ModuleHost::Function>* ModuleHost::currentFunctions() {
    const Document* document = session_.currentDocument();
    // operator[] creates an empty table the first time a drawing is used; null without a current
    // drawing.
    return document ? &functions_[document] : nullptr;
}

bool ModuleHost::defineFunction(std::string_view name, int code) {
    auto* table = currentFunctions();
    if (!table || trim(name).empty()) return false;
    (*table)[upperAscii(trim(name))] = {code, current_};
    return true;
}

bool ModuleHost::undefineFunction(std::string_view name, int code) {
    auto* table = currentFunctions();
    if (!table) return false;
    const auto it = table->find(upperAscii(trim(name)));
    // The code must match too, so removing a name that was redefined under another code fails.
    if (it == table->end() || it->second.code != code) return false;
    table->erase(it);
    return true;
}

// -1 outside any call.
int ModuleHost::functionCode() const { return calls_.empty() ? -1 : calls_.back().code; }

const ValueList& ModuleHost::functionArguments() const {
    // A static empty list gives a valid reference even when no call is in progress.
    static const ValueList kNone;
    return calls_.empty() ? kNone : calls_.back().arguments;
}

void ModuleHost::returnValues(ValueList values) {
    // Ignored outside a call; a later return in the same call replaces an earlier one.
    if (!calls_.empty()) calls_.back().result = std::move(values);
}
void ModuleHost::returnNil() { returnValues({Value::nil()}); }
void ModuleHost::returnT() { returnValues({Value::t()}); }
void ModuleHost::returnInt(std::int64_t value) {
    // Values in the 16-bit range become short integers, others long: -32768 is short, 40000 is
    // long.
    returnValues({(value >= -32768 && value <= 32767) ? Value::shortInt(static_cast<int>(value)) : Value::longInt(value)});
}
void ModuleHost::returnReal(double value) { returnValues({Value::real(value)}); }
void ModuleHost::returnString(std::string_view text) { returnValues({Value::string(std::string(text))}); }
void ModuleHost::returnPoint(const db::Point3d& point) { returnValues({Value::point(point)}); }

bool ModuleHost::callFunction(std::string_view name, const ValueList& arguments, ValueList& result,
                              std::string& error) {
    auto* table = currentFunctions();
    // A value-initialised iterator when there is no table; the !table test below keeps it from
    // being compared.
    const auto it = table ? table->find(upperAscii(trim(name))) : decltype(table->end()){};
    if (!table || it == table->end()) {
        error = "no function definition: " + upperAscii(trim(name));
        return false;
    }
    // Copied, because the module may undefine or redefine the name during the call, which would
    // invalidate the iterator.
    const Function function = it->second;
    const Module* module = function.module;
    // A function whose module is not in the loaded list, including one defined while no module was
    // current, is reported as undefined.
    const bool loaded = std::any_of(modules_.begin(), modules_.end(), [&](const auto& m) { return m.get() == module; });
    if (!loaded) {
        error = "no function definition: " + upperAscii(trim(name));
        return false;
    }
    // The result starts as nil, so a function that returns nothing yields nil; nested calls from
    // inside the module stack above this record.
    calls_.push_back({function.code, arguments, {Value::nil()}});
    // The module's answer is ignored: even on failure the call succeeds with whatever result was
    // set.
    send(*module, kInvokeFunction, nullptr);
    // back() is this call's record again, because every nested call pops its own.
    result = std::move(calls_.back().result);
    calls_.pop_back();
    return true;
}

std::vector<std::string> ModuleHost::functionNames() const {
    std::vector<std::string> names;
    const Document* document = session_.currentDocument();
    // find rather than operator[], so asking never creates a table.
    const auto it = functions_.find(document);
    if (it == functions_.end()) return names;
    for (const auto& [name, function] : it->second) names.push_back(name);
    return names;
}

int ModuleHost::countFunctions(std::string_view name) const {
    const auto it = functions_.find(session_.currentDocument());
    if (it == functions_.end()) return 0;
    // A map holds each key once, so the count is 0 or 1.
    return static_cast<int>(it->second.count(upperAscii(trim(name))));
}

void ModuleHost::forgetDrawing(const Document& document) {
    // Drops the drawing without sending unload-drawing to anyone.
    functions_.erase(&document);
    for (const auto& module : modules_) module->drawings_.erase(&document);
}

// ------------------------------------------------------------------- filters

int ModuleHost::registerFilter(WindowMessageFilter filter) {
    // An empty function is refused with 0; ids start at 1, so 0 never names a filter.
    if (!filter) return 0;
    const int id = nextFilterId_++;
    // Tagged with the current module so its filters can be removed with it.
    filters_.push_back({id, std::move(filter), current_});
    return id;
}

bool ModuleHost::removeFilter(int id) {
    const auto before = filters_.size();
    // Ids are never reused, so at most one filter goes.
    std::erase_if(filters_, [&](const Filter& f) { return f.id == id; });
    return filters_.size() != before;
}

int ModuleHost::removeFiltersOfCurrentModule() {
    const auto before = filters_.size();
    // With no module current, this removes the filters the host registered.
    std::erase_if(filters_, [&](const Filter& f) { return f.module == current_; });
    return static_cast<int>(before - filters_.size());
}

bool ModuleHost::dispatch(const WindowMessage& message) {
    // A copy: a filter may register or remove filters while it runs.
    const std::vector<Filter> filters = filters_;
    // Latest registration first; the first filter that consumes the message ends the dispatch.
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        // Each filter runs as the module that registered it.
        const CurrentModuleScope scope(current_, it->module);
        try {
            if (it->filter(message)) return true;
        } catch (const std::exception& error) {
            // A std::exception is reported and the next filter is tried; other exceptions
            // propagate.
            session_.console().write(std::string("\n; error: ") + error.what());
        }
    }
    return false;
}

}  // namespace cad::editor
