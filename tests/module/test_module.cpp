// A small module for the tests of the module host: it registers a command
// group, AutoLISP functions per drawing and a double-click filter through the
// host's public headers, as the real module does, and prints each lifecycle
// message it gets (but the function calls) so that a transcript shows their order.
#include <string>

#include "cad/db/entities.h"
#include "cad/editor/session.h"

namespace {

using cad::editor::host;
using cad::editor::InputStatus;
using cad::editor::Value;

constexpr const char* kGroup = "TEST_GROUP";
int g_filter = 0;

std::string describe(const Value& value) {
    std::string text = std::to_string(value.type) + ":";
    switch (value.type) {
        case cad::editor::kString: return text + value.text();
        case cad::editor::kShort:
        case cad::editor::kLong: return text + std::to_string(value.integer());
        case cad::editor::kReal: return text + std::to_string(value.realValue()).substr(0, 4);
        case cad::editor::kPoint2d:
        case cad::editor::kPoint3d: {
            const auto& p = value.pointValue();
            return text + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + "," + std::to_string(int(p.z));
        }
        default: return text;
    }
}

// "HELLO": counts what it was given to work on (the pick-first set, else a selection).
void hello() {
    auto& editor = host().editor();
    cad::editor::SelectionSet set;
    InputStatus status = editor.select(set, "_I");
    const bool implied = status == InputStatus::Normal;
    if (!implied) status = editor.select(set);
    editor.printf(L"\nHELLO %ls: %i %ls", L"test", static_cast<int>(set.length()), implied ? L"picked first" : L"selected");
}

// A double-click on a block reference whose block name contains "TORU_RAMECEK" is consumed.
bool onDoubleClick(const cad::editor::WindowMessage& message) {
    if (message.message != cad::editor::kLeftButtonDoubleClick) return false;
    auto& editor = host().editor();
    cad::db::Point3d world;
    editor.trans(editor.pixelToWorld(message.x(), message.y()), cad::editor::kDisplay, cad::editor::kWorld, false, world);
    cad::editor::SelectionSet set;
    const cad::db::Point3d ucs = editor.worldToUcs(world);
    if (editor.select(set, "_:n", {&ucs, 1}) != InputStatus::Normal) return false;
    cad::db::ObjectPtr<cad::db::BlockReference> reference;
    if (cad::db::openObject(reference, set.name(0), cad::db::OpenMode::ForRead) != cad::db::Status::Ok) return false;
    const std::string name = reference->blockName();
    if (name.find("TORU_RAMECEK") == std::string::npos) return false;
    editor.print("\nframe double-clicked: " + name);
    return true;
}

void invoke() {
    auto& modules = host().modules();
    const auto& arguments = modules.functionArguments();
    switch (modules.functionCode()) {
        case 0: {  // test_echo: the arguments with their types
            std::string text;
            for (const Value& value : arguments) text += (text.empty() ? "" : " ") + describe(value);
            modules.returnString(text);
            return;
        }
        case 1: {  // test_sum: integers give an integer, anything real a real
            double sum = 0;
            bool real = false;
            for (const Value& value : arguments) {
                real = real || value.type == cad::editor::kReal;
                sum += value.realValue();
            }
            if (real) modules.returnReal(sum);
            else modules.returnInt(static_cast<long>(sum));
            return;
        }
        case 2:  // test_point: the point given, as a 3D point
            if (!arguments.empty() && (arguments[0].type == cad::editor::kPoint2d || arguments[0].type == cad::editor::kPoint3d)) {
                modules.returnPoint(arguments[0].pointValue());
            }
            return;  // nothing returned: nil
        case 3:  // test_true
            modules.returnT();
            return;
        default: return;
    }
}

constexpr const char* kFunctions[] = {"test_echo", "test_sum", "test_point", "test_true"};

}  // namespace

extern "C" __attribute__((visibility("default"))) int acrxEntryPoint(int message, void* data) {
    (void)data;
    auto& session = host();
    if (message == 3 || message == 4) {
        // Which drawing is the working one while it hears of a drawing.
        session.editor().printf(L"\n[test module] message %i (%s)", message, session.currentDocument()->name().c_str());
    } else if (message != 5) {
        session.editor().printf(L"\n[test module] message %i", message);
    }
    switch (message) {
        case 1:
            session.commands().addCommand(kGroup, "HELLO", "AHOJ", cad::editor::kCommandUsePickSet, hello);
            g_filter = session.modules().registerFilter(onDoubleClick);
            break;
        case 2:
            session.modules().removeFilter(g_filter);
            session.commands().removeGroup(kGroup);
            break;
        case 3:
            for (int code = 0; code < 4; ++code) session.modules().defineFunction(kFunctions[code], code);
            break;
        case 4:
            for (int code = 0; code < 4; ++code) session.modules().undefineFunction(kFunctions[code], code);
            break;
        case 5:
            invoke();
            break;
        default: break;
    }
    return 0;
}
