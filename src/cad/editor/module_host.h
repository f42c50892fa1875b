// Modules: shared libraries loaded into the host, spoken to through their
// exported entry point with lifecycle messages. What a module registers (its
// AutoLISP functions per drawing and its window-message filters) is kept here
// too, so that unloading it leaves nothing of it behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cad/editor/values.h"

namespace cad::editor {

class Document;
class Session;

// The lifecycle messages, numbered as the module expects them.
enum ModuleMessage : int {
    kInitModule = 1,       // loaded: register commands, filters
    kUnloadModule = 2,     // about to be unloaded: remove them
    kLoadDrawing = 3,      // a drawing became current for the first time (data: the Document)
    kUnloadDrawing = 4,    // a drawing is being closed (data: the Document)
    kInvokeFunction = 5,   // one of the module's AutoLISP functions was called
};
inline constexpr int kModuleOk = 0;
inline constexpr int kModuleError = 1;

// The exported entry of a module: extern "C" int acrxEntryPoint(int message, void* data).
using ModuleEntryPoint = int (*)(int message, void* data);
inline constexpr const char* kEntryPointName = "acrxEntryPoint";
// The module the toru program loads from its own folder at start.
inline constexpr std::string_view kDefaultModuleFile = "TorUtility_Bcs_2022_x64.brx";

// A loaded module.
class Module {
public:
    const std::filesystem::path& path() const { return path_; }
    std::string name() const { return path_.filename().string(); }

private:
    friend class ModuleHost;
    std::filesystem::path path_;
    void* handle_ = nullptr;
    ModuleEntryPoint entry_ = nullptr;
    std::set<const Document*> drawings_;  // drawings that got the load-drawing message
};

// A window message as the host's window would receive it.
struct WindowMessage {
    std::uintptr_t window = 0;  // the document window
    unsigned message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;

    // The pixel position packed in lParam: low and high words, signed.
    int x() const { return static_cast<std::int16_t>(lParam & 0xFFFF); }
    int y() const { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }
    static std::int64_t packPoint(int x, int y) {
        return static_cast<std::int64_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                                         static_cast<std::uint16_t>(x));
    }
};
inline constexpr unsigned kLeftButtonDoubleClick = 0x203;
inline constexpr std::uint64_t kLeftButtonDown = 0x0001;  // wParam: MK_LBUTTON

// A filter answers true when it consumed the message.
using WindowMessageFilter = std::function<bool(const WindowMessage&)>;

class ModuleHost {
public:
    explicit ModuleHost(Session& session) : session_(session) {}
    ~ModuleHost();
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    // Loads a module: opens the library, finds its entry, sends the
    // initialisation and then load-drawing for the current drawing. False
    // with the reason in `error` (nothing stays loaded then). A module that
    // is loaded already is not loaded twice.
    bool load(const std::filesystem::path& path, std::string& error);
    // Unloads a module named by its path, file name or file stem (any case):
    // unload-drawing for each of its drawings, the unload message, then
    // whatever it left registered is removed and the library closed.
    bool unload(std::string_view name, std::string& error);
    void unloadAll();
    const Module* find(std::string_view name) const;
    std::vector<const Module*> modules() const;

    // The module whose code runs now (a message, a command, a filter); null for the host.
    const Module* current() const { return current_; }

    // The session calls these as drawings come and go.
    void drawingBecameCurrent(Document& document);
    void drawingClosing(Document& document);

    // Runs module code with `module` as the current one.
    void runAs(const Module* module, const std::function<void()>& code);
    // Sends a message to a module's entry; its answer.
    int send(const Module& module, int message, void* data);

    // ---- AutoLISP functions, per drawing
    // Defines a function in the current drawing for the current module; false
    // without a drawing or for an empty name. Defining a name again replaces it.
    bool defineFunction(std::string_view name, int code);
    // Removes the function of that name and code from the current drawing.
    bool undefineFunction(std::string_view name, int code);
    // The code and the arguments of the call in progress.
    int functionCode() const;
    const ValueList& functionArguments() const;
    // The result of the call in progress; a function that gives none returns nil.
    void returnNil();
    void returnT();
    void returnInt(std::int64_t value);
    void returnReal(double value);
    void returnString(std::string_view text);
    void returnPoint(const db::Point3d& point);
    void returnValues(ValueList values);
    // Calls a function of the current drawing (message 5 to its module). False
    // with a message when no such function is defined.
    bool callFunction(std::string_view name, const ValueList& arguments, ValueList& result, std::string& error);
    // Names of the functions defined in the current drawing, in upper case.
    std::vector<std::string> functionNames() const;
    // How many definitions of that name the current drawing has (0 or 1).
    int countFunctions(std::string_view name) const;
    // The session forgets a closed drawing.
    void forgetDrawing(const Document& document);

    // ---- window-message filters
    // Registers a filter for the current module; the id removes it again.
    int registerFilter(WindowMessageFilter filter);
    bool removeFilter(int id);
    // Removes the filters the current module registered (a module that keeps no id).
    int removeFiltersOfCurrentModule();
    int filterCount() const { return static_cast<int>(filters_.size()); }
    // Offers the message to the filters, the latest first; true when one consumed it.
    bool dispatch(const WindowMessage& message);

private:
    struct Function {
        int code = 0;
        const Module* module = nullptr;
    };
    struct Call {
        int code = 0;
        ValueList arguments;
        ValueList result;
    };
    struct Filter {
        int id = 0;
        WindowMessageFilter filter;
        const Module* module = nullptr;
    };

    Module* findMutable(std::string_view name);
    void unloadModule(Module& module);
    void removeLeftovers(const Module& module);
    std::map<std::string, Function>* currentFunctions();

    Session& session_;
    std::vector<std::unique_ptr<Module>> modules_;
    const Module* current_ = nullptr;
    std::map<const Document*, std::map<std::string, Function>> functions_;
    std::vector<Call> calls_;  // nested calls: innermost last
    std::vector<Filter> filters_;
    int nextFilterId_ = 1;
};

}  // namespace cad::editor
