/*
 * Holds named groups of commands and finds the command a typed name runs. Group and command names
 * compare without regard to case. A new command must not share a global or local name with any
 * entry of its own group. Lookup searches groups from the last added to the first, so a later
 * group hides an earlier one with the same name. Each entry records its module, so removeModule
 * can drop all of a module's commands together with the groups it empties.
 */
#include "cad/editor/command_stack.h"

#include <algorithm>

#include "cad/editor/input_text.h"

namespace cad::editor {

namespace {

// With globalOnly, the local name is not tested.
bool answersTo(const CommandEntry& entry, std::string_view name, bool globalOnly) {
    return equalsIgnoreCase(entry.globalName, name) || (!globalOnly && equalsIgnoreCase(entry.localName, name));
}

}  // namespace

CommandStack::Group* CommandStack::findGroup(std::string_view name) {
    for (Group& group : groups_) {
        if (equalsIgnoreCase(group.name, name)) return &group;
    }
    return nullptr;
}

const CommandStack::Group* CommandStack::findGroup(std::string_view name) const {
    // The const overload reuses the other one; findGroup itself changes nothing.
    return const_cast<CommandStack*>(this)->findGroup(name);
}

bool CommandStack::addCommand(std::string_view group, std::string_view globalName, std::string_view localName,
                              int flags, std::function<void()> run, const Module* module) {
    // An empty group or global name is refused; an empty local name becomes the global name.
    if (globalName.empty() || group.empty()) return false;
    if (localName.empty()) localName = globalName;
    Group* target = findGroup(group);
    // A new group is added at the end, so lookup searches it first. It stays even when the
    // duplicate check below refuses the command.
    if (!target) {
        groups_.push_back({std::string(group), {}});
        target = &groups_.back();
    }
    // Both new names are checked against both names of each entry in this group only; the same
    // name in another group is accepted.
    for (const CommandEntry& entry : target->commands) {
        if (answersTo(entry, globalName, false) || answersTo(entry, localName, false)) return false;
    }
    target->commands.push_back(
        {std::string(group), std::string(globalName), std::string(localName), flags, std::move(run), module});
    return true;
}

bool CommandStack::removeCommand(std::string_view group, std::string_view name) {
    Group* target = findGroup(group);
    if (!target) return false;
    auto& commands = target->commands;
    // Either name of an entry matches, and only the first matching entry is removed.
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [&](const CommandEntry& entry) { return answersTo(entry, name, false); });
    if (it == commands.end()) return false;
    commands.erase(it);
    return true;
}

bool CommandStack::removeGroup(std::string_view group) {
    const auto it = std::find_if(groups_.begin(), groups_.end(),
                                 [&](const Group& g) { return equalsIgnoreCase(g.name, group); });
    if (it == groups_.end()) return false;
    groups_.erase(it);
    return true;
}

void CommandStack::removeModule(const Module* module) {
    for (Group& group : groups_) {
        // Entries whose module pointer equals the one given are removed, which for a null argument
        // means the entries stored with a null module.
        std::erase_if(group.commands, [&](const CommandEntry& entry) { return entry.module == module; });
    }
    // Every group left empty is removed, including groups that were already empty.
    std::erase_if(groups_, [](const Group& group) { return group.commands.empty(); });
}

const CommandEntry* CommandStack::lookup(std::string_view typed) const {
    bool globalOnly = false;
    bool hostOnly = false;
    // Any mix of leading '_' and '.' is taken. For example, "._LINE" searches the host group only
    // and matches global names only.
    while (!typed.empty() && (typed.front() == '_' || typed.front() == '.')) {
        (typed.front() == '_' ? globalOnly : hostOnly) = true;
        typed.remove_prefix(1);
    }
    // Text made only of prefixes finds nothing.
    if (typed.empty()) return nullptr;
    for (auto group = groups_.rbegin(); group != groups_.rend(); ++group) {
        if (hostOnly && !equalsIgnoreCase(group->name, kHostCommandGroup)) continue;
        for (const CommandEntry& entry : group->commands) {
            if (answersTo(entry, typed, globalOnly)) return &entry;
        }
    }
    return nullptr;
}

std::vector<std::string> CommandStack::groups() const {
    std::vector<std::string> names;
    for (const Group& group : groups_) names.push_back(group.name);
    return names;
}

std::vector<const CommandEntry*> CommandStack::commands(std::string_view group) const {
    std::vector<const CommandEntry*> result;
    if (const Group* found = findGroup(group)) {
        for (const CommandEntry& entry : found->commands) result.push_back(&entry);
    }
    return result;
}

// Counts over all groups, one for each entry whose global or local name matches.
int CommandStack::countNamed(std::string_view name) const {
    int count = 0;
    for (const Group& group : groups_) {
        for (const CommandEntry& entry : group.commands) {
            if (answersTo(entry, name, false)) ++count;
        }
    }
    return count;
}

}  // namespace cad::editor
