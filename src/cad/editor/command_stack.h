// The command stack: groups of commands by global and local name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cad::editor {

class Module;

// Command flags, numbered as the module gives them.
enum CommandFlags : int {
    kCommandModal = 0,
    kCommandTransparent = 1,
    kCommandUsePickSet = 2,  // the objects picked before the command are its selection ("_I")
    kCommandRedraw = 4,
};

// The group of the host's own commands (LINE, CIRCLE, ...).
inline constexpr std::string_view kHostCommandGroup = "ACAD_MAIN";

struct CommandEntry {
    std::string group;
    std::string globalName;
    std::string localName;
    int flags = kCommandModal;
    std::function<void()> run;
    const Module* module = nullptr;  // the module that registered it; null for the host's own
};

class CommandStack {
public:
    // Adds a command to a group (the group is made when missing). False when
    // the group has a command of either name already (any case) or a name is empty.
    bool addCommand(std::string_view group, std::string_view globalName, std::string_view localName, int flags,
                    std::function<void()> run, const Module* module = nullptr);
    bool removeCommand(std::string_view group, std::string_view name);
    // Removes a group with its commands; false when there is no such group.
    bool removeGroup(std::string_view group);
    // Removes everything a module registered (it is being unloaded).
    void removeModule(const Module* module);

    // The command a typed name starts: the most recently added group first;
    // local or global name, any case. A leading "_" asks for a global name, a
    // leading "." for the host's own command (both may be combined). Null when
    // there is none.
    const CommandEntry* lookup(std::string_view typed) const;

    std::vector<std::string> groups() const;
    // The commands of a group in order of registration; empty for an unknown group.
    std::vector<const CommandEntry*> commands(std::string_view group) const;
    // How many commands of all groups answer to the name (local or global, any case).
    int countNamed(std::string_view name) const;

private:
    struct Group {
        std::string name;
        std::vector<CommandEntry> commands;
    };
    Group* findGroup(std::string_view name);
    const Group* findGroup(std::string_view name) const;

    std::vector<Group> groups_;  // in order of registration
};

}  // namespace cad::editor
