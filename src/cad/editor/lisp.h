// The AutoLISP side of the host: a call typed at the command prompt, its
// arguments typed as the module expects them, and results printed the way
// AutoLISP prints them.
#pragma once

#include <string>
#include <string_view>

#include "cad/editor/values.h"

namespace cad::editor {

struct LispCall {
    std::string name;
    ValueList arguments;
};

// Parses "(name arg ...)". Arguments: "text" (with \" \\ \n \t escapes),
// integers (-32768..32767 short, else long), reals (with a decimal point or
// an exponent), '(x y) a 2D point, '(x y z) a 3D point, nil and T. False with
// a message in `error` for anything else.
bool parseLispCall(std::string_view line, LispCall& call, std::string& error);

// A value as AutoLISP prints it: T, nil, 5, 2.5, "text", (1.0 2.0 0.0),
// <Entity name: 2a>. A list of several values is printed in parentheses.
std::string formatLispValue(const Value& value);
std::string formatLispResult(const ValueList& result);
// A real as AutoLISP prints it: six significant digits, always a decimal point.
std::string formatLispReal(double value);

}  // namespace cad::editor
