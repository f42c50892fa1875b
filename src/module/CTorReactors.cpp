#include "CTorReactors.h"

#include "_Spolecny/CTorAc.h"
#include "_Utility/Ramecek.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/editor/selection.h"

namespace {

using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Status;

// The block name of a picked reference; empty when it is not a block reference or cannot be read.
std::string NazevBloku(ObjectId id) {
    ObjectPtr<cad::db::BlockReference> reference;
    if (openObject(reference, id, OpenMode::ForRead) != Status::Ok) return {};
    ObjectPtr<cad::db::BlockTableRecord> block;
    if (openObject(block, reference->blockTableRecord(), OpenMode::ForRead) != Status::Ok) return {};
    return block->name();
}

}  // namespace

bool FiltrZprav(const cad::editor::WindowMessage& zprava) {
    if (zprava.message != cad::editor::kLeftButtonDoubleClick) return false;
    cad::editor::Session& session = cad::editor::host();
    if (session.documentWindow() == 0) return false;
    try {
        const cad::db::Point3d world = Editor().pixelToWorld(zprava.x(), zprava.y());
        cad::db::Point3d ucs;
        if (!Editor().trans(world, 0, 1, false, ucs)) return false;
        cad::editor::SelectionSet vyber;
        if (Editor().select(vyber, "_:n", std::span<const cad::db::Point3d>(&ucs, 1)) != cad::editor::InputStatus::Normal ||
            vyber.empty()) {
            return false;
        }
        const ObjectId prvni = vyber.name(0);
        if (prvni.objectType() != "INSERT") return false;
        if (NazevBloku(prvni).find("TORU_RAMECEK") == std::string::npos) return false;
        return UpravRamecekPoklepem(prvni);
    } catch (const std::exception&) {
        return false;
    }
}
