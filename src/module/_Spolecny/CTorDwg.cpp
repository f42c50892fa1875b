#include "_Spolecny/CTorDwg.h"

#include <cstring>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"

void ZobrazVyjimku(const std::exception& e) {
    const char* text = e.what();
    if (!text || std::strlen(text) == 0) return;
    if (!cad::editor::hasHost()) return;
    ZobrazZpravu(Utf8NaWide(text), cad::ui::Buttons::Ok, cad::ui::Icon::Error, L"Program vyvolal výjimku");
}

bool ProvedSHlasenim(const std::function<void()>& prace) {
    try {
        prace();
        return true;
    } catch (const CTorEasyExcept& e) {
        TiskniText(L"\n%ls", e.Text().c_str());
    } catch (const std::exception& e) {
        ZobrazVyjimku(e);
    }
    return false;
}
