// The AutoLISP functions of the module: their table and the call dispatch.
#pragma once

#include <string_view>
#include <vector>

struct LispFunkce {
    std::string_view jmeno;
    void (*obsluha)();
};

// The functions in table order: a function's position is its function code.
const std::vector<LispFunkce>& LispFunkceUtilit();

// Calls the function of a code; a code outside the table does nothing.
void VolejLispFunkci(int kod);
