#include "_Spolecny/CTorAc.h"

#include <cstdarg>

#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"

namespace {
constexpr std::string_view kTorModule = "CTorAc";
}

cad::db::Database& PracovniVykres() {
    cad::db::Database* db = cad::editor::hasHost() ? cad::editor::host().workingDatabase() : nullptr;
    if (!db) TOR_THROW(L"Není otevřen žádný výkres");
    return *db;
}

cad::editor::Editor& Editor() { return cad::editor::host().editor(); }

void TiskniText(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    Editor().vprintf(format, args);
    va_end(args);
}

long CtiIntPromennou(std::wstring_view name) {
    cad::editor::Value value;
    if (Editor().getVar(WideNaUtf8(name), value) != cad::editor::InputStatus::Normal) {
        TOR_THROW(L"Neznámá chyba při čtení systémové proměné");
    }
    if (value.type != cad::editor::kShort && value.type != cad::editor::kLong) {
        TOR_THROW(L"Neočekávaný typ při čtení systémové proměné");
    }
    return static_cast<long>(value.integer());
}

int ZobrazZpravu(std::wstring_view text, cad::ui::Buttons buttons, cad::ui::Icon icon, std::wstring_view caption) {
    return cad::editor::host().ui().messageBox(WideNaUtf8(text), WideNaUtf8(caption), buttons, icon);
}
