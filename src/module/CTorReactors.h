// The window-message filter: a double-click on a drawing frame opens the frame edit.
#pragma once

#include "cad/editor/module_host.h"

// Answers true when the message was a double-click on a frame and was consumed.
bool FiltrZprav(const cad::editor::WindowMessage& zprava);
