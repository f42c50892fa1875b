// System variables: one table of names and types, mapped onto the drawing's
// header variables where the drawing has them and otherwise kept by the
// session; a few are computed (LASTPOINT, the UCS, CTAB, the view, the
// drawing's name).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cad/editor/values.h"

namespace cad::editor {

class Session;

enum class VariableKind { Integer, Real, Text, Point };

class SystemVariables {
public:
    explicit SystemVariables(Session& session) : session_(session) {}

    // Normal with the value: integers as short (5003) when they fit, else long
    // (5010); reals 5001; texts 5005; points 5009. Error for an unknown name.
    InputStatus get(std::string_view name, Value& out);
    // Normal when set; Error for an unknown name; Rejected for a read-only
    // variable, a value of another type, or a value the variable does not take.
    InputStatus set(std::string_view name, const Value& value);

    bool exists(std::string_view name) const;
    bool isReadOnly(std::string_view name) const;
    // The kind of a variable; Text for an unknown one.
    VariableKind kind(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    InputStatus getComputed(const std::string& name, Value& out, bool& handled);
    InputStatus setComputed(const std::string& name, const Value& value, bool& handled);

    Session& session_;
    std::map<std::string, Value> kept_;  // values the drawings do not hold
};

// A value as the command line shows it (SETVAR's current value): "4", "2.5000", "0,0,0", "Standard".
std::string displayValue(const Value& value);

}  // namespace cad::editor
