/*
 * Gives a drawing's display name, from its file or its untitled number.
 */
#include "cad/editor/document.h"

namespace cad::editor {

std::string Document::name() const {
    if (path_.empty()) return "Drawing" + std::to_string(untitledNumber_) + ".dxf";
    return path_.filename().string();
}

}  // namespace cad::editor
