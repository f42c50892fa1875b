// -ATTDEF, -INSERT and -XREF.
#include <filesystem>

#include "cad/db/block.h"
#include "cad/db/factory.h"
#include "cad/db/side_database.h"
#include "cad/db/symbol_table.h"
#include "cad/db/xref.h"
#include "cad/editor/host_command_support.h"
#include "cad/editor/selection_filter.h"

namespace cad::editor::detail {

namespace {

// -------------------------------------------------------------------- -ATTDEF

struct AttributeModes {
    bool invisible = false;
    bool constant = false;
    bool verify = false;
    // The modes -ATTDEF starts from and toggles: lock position alone begins on. Each mode but lock
    // position becomes an attribute flag bit, and lock position has its own setter.
    bool preset = false;
    bool lockPosition = true;
};

// The "Y"/"N" text of one mode in the current-modes line.
std::string yesNo(bool on) { return on ? "Y" : "N"; }

void attdefCommand(Session& session) {
    // Questions come in a fixed order: modes, tag, prompt, value, placement. Only then is the
    // ATTDEF made. Any answer whose status is not Normal leaves the command before anything is
    // created, except Enter at the mode question, which ends that loop.
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    AttributeModes modes;
    // Each pass shows the modes and toggles one of them. Enter (None) ends the loop and goes on to
    // the tag, while any other status that is not Normal leaves the command. Annotative and
    // Multiple lines are always printed as N and cannot be changed.
    while (true) {
        editor.print("\nCurrent attribute modes: Invisible=" + yesNo(modes.invisible) + " Constant=" +
                     yesNo(modes.constant) + " Verify=" + yesNo(modes.verify) + " Preset=" + yesNo(modes.preset) +
                     " Lock position=" + yesNo(modes.lockPosition) + " Annotative=N Multiple lines=N");
        editor.initGet(0, "Invisible Constant Verify Preset Lock");
        std::string keyword;
        const InputStatus status = editor.getKeyword(
            "\nEnter an option to change [Invisible/Constant/Verify/Preset/Lock position] <done>: ", keyword);
        if (status == InputStatus::None) break;
        if (status != InputStatus::Normal) return;
        // Each option flips its mode, so choosing the same option twice puts it back as it was.
        if (keyword == "Invisible") modes.invisible = !modes.invisible;
        if (keyword == "Constant") modes.constant = !modes.constant;
        if (keyword == "Verify") modes.verify = !modes.verify;
        if (keyword == "Preset") modes.preset = !modes.preset;
        if (keyword == "Lock") modes.lockPosition = !modes.lockPosition;
    }
    std::string tag;
    // An empty tag asks again instead of ending the command; only a status other than Normal
    // leaves.
    while (tag.empty()) {
        if (editor.getString("\nEnter attribute tag name: ", tag) != InputStatus::Normal) return;
        if (tag.empty()) editor.print("\nAn attribute needs a tag.");
    }
    std::string prompt;
    // A constant definition skips the prompt question, so its prompt stays empty, and the value
    // question below is worded for a fixed value instead of a default.
    if (!modes.constant && editor.getString("\nEnter attribute prompt: ", prompt, true) != InputStatus::Normal) return;
    std::string value;
    if (editor.getString(modes.constant ? "\nEnter attribute value: " : "\nEnter default attribute value: ", value,
                         true) != InputStatus::Normal) {
        return;
    }
    TextPlacement placement;
    if (askTextPlacement(*context, placement) != InputStatus::Normal) return;
    auto definition = db::createNew<db::AttributeDefinition>("ATTDEF");
    // createNew can give null; then nothing is added and the answers are dropped.
    if (!definition) return;
    applyTextPlacement(*context, *definition, placement);
    definition->setTag(tag);
    definition->setPrompt(prompt);
    definition->setDefaultValue(value);
    // Flags are built only from the four modes; lock position is not a bit here but is set by the
    // separate call below.
    int flags = 0;
    if (modes.invisible) flags |= db::AttributeBase::kInvisible;
    if (modes.constant) flags |= db::AttributeBase::kConstant;
    if (modes.verify) flags |= db::AttributeBase::kVerify;
    if (modes.preset) flags |= db::AttributeBase::kPreset;
    definition->setAttributeFlags(flags);
    definition->setLockPositionInBlock(modes.lockPosition);
    addEntity(*context, std::move(definition));
}

// -------------------------------------------------------------------- -INSERT

bool hasDxfExtension(const std::filesystem::path& path) {
    // The test ignores case, so "plan.DXF" counts as a DXF file.
    return equalsIgnoreCase(path.extension().string(), ".dxf");
}

// Where the drawing of a block named without a path is: the current folder,
// then the folder of the current drawing.
std::filesystem::path findDrawingFile(const CommandContext& context, std::filesystem::path file) {
    // ".dxf" is appended when the extension is missing or different, e.g. "door" becomes
    // "door.dxf" and "plan.v2" becomes "plan.v2.dxf".
    if (!hasDxfExtension(file)) file += ".dxf";
    // The error_code overloads make a filesystem error count as "not there" instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return file;
    // The drawing's folder is tried only for relative names and only when the document has a path.
    if (file.is_relative() && !context.document.path().empty()) {
        const std::filesystem::path beside = context.document.path().parent_path() / file;
        if (std::filesystem::exists(beside, ec)) return beside;
    }
    // An empty path means not found; the caller tests empty().
    return {};
}

// The block of the name given at the -INSERT prompt: a block of the drawing,
// "name=file" or a file, inserted from its drawing.
db::ObjectId blockForInsert(CommandContext& context, const std::string& typed, std::string& blockName) {
    Editor& editor = context.editor;
    std::string name = typed;
    std::filesystem::path file;
    // With "name=file", the text before '=' names the block and the text after it names the file,
    // both trimmed. For example, "DOOR = parts/door2" gives block "DOOR" and file "parts/door2",
    // and findDrawingFile then adds ".dxf".
    if (const std::size_t equals = typed.find('='); equals != std::string::npos) {
        name = std::string(trim(std::string_view(typed).substr(0, equals)));
        file = std::string(trim(std::string_view(typed).substr(equals + 1)));
    } else if (hasDxfExtension(typed) || typed.find('/') != std::string::npos) {
        file = typed;
        name = std::filesystem::path(typed).stem().string();
    }
    // blockName is set before any lookup, so it holds the resolved name even when the result is
    // null.
    blockName = name;
    const db::ObjectId existing = context.db.recordId(db::TableKind::Block, name);
    // A block already in the drawing always wins. With no file it is returned silently, and with a
    // file a notice is printed and the file is not read.
    if (!existing.isNull() && file.empty()) return existing;
    if (!existing.isNull()) {
        editor.print("\nBlock \"" + name + "\" is defined already; the drawing's definition is used.");
        return existing;
    }
    // With no file part, the block name itself is tried as a file, so a name the drawing does not
    // know is looked for as "name.dxf".
    const std::filesystem::path found = findDrawingFile(context, file.empty() ? std::filesystem::path(name) : file);
    if (found.empty()) {
        editor.print("\nBlock \"" + name + "\" not found.");
        return {};
    }
    std::unique_ptr<db::Database> source;
    std::string why;
    if (db::readDrawingFile(found, source, &why) != db::Status::Ok) {
        editor.print("\nCannot read \"" + found.string() + "\": " + why);
        return {};
    }
    db::ObjectId blockId;
    // DuplicateRecordName is handled like Ok, and blockId is returned as insertAsBlock left it.
    const db::Status status = db::insertAsBlock(context.db, *source, name, blockId);
    if (status != db::Status::Ok && status != db::Status::DuplicateRecordName) {
        editor.print("\nCannot insert \"" + found.string() + "\": " + db::statusName(status));
        return {};
    }
    return blockId;
}

// The attribute definitions of a block that references ask values for.
std::vector<db::ObjectId> attributeDefinitions(const db::Database& db, db::ObjectId blockId) {
    // Constant definitions are left out because their value is fixed and nothing is asked for
    // them. The result is empty when blockId is not a block record.
    std::vector<db::ObjectId> result;
    const auto* block = dynamic_cast<const db::BlockTableRecord*>(db.objectAt(blockId));
    if (!block) return result;
    // The order of entityIds is kept, so the attribute questions follow it.
    for (const db::ObjectId& id : block->entityIds()) {
        const auto* definition = dynamic_cast<const db::AttributeDefinition*>(db.objectAt(id));
        if (definition && !definition->isConstant()) result.push_back(id);
    }
    return result;
}

// An attribute made from its definition and placed with the reference.
std::unique_ptr<db::Attribute> attributeFrom(const db::AttributeDefinition& definition, const db::Matrix3d& transform,
                                             const std::string& value) {
    auto attribute = db::createNew<db::Attribute>("ATTRIB");
    if (!attribute) return nullptr;
    attribute->setLayer(definition.layer());
    attribute->setColor(definition.color());
    attribute->setLinetype(definition.linetype());
    attribute->setTextStyleName(definition.textStyleName());
    attribute->setHeight(definition.height());
    attribute->setWidthFactor(definition.widthFactor());
    attribute->setOblique(definition.oblique());
    attribute->setRotation(definition.rotation());
    attribute->setPosition(definition.position());
    // The justification and alignment point are copied only when the definition is not Left/Base;
    // for left-baseline text the position alone places it.
    if (definition.horizontalMode() != db::TextHorzMode::Left || definition.verticalMode() != db::TextVertMode::Base) {
        attribute->setHorizontalMode(definition.horizontalMode());
        attribute->setVerticalMode(definition.verticalMode());
        attribute->setAlignmentPoint(definition.alignmentPoint());
    }
    attribute->setTag(definition.tag());
    attribute->setAttributeFlags(definition.attributeFlags());
    attribute->setLockPositionInBlock(definition.lockPositionInBlock());
    attribute->setTextString(value);
    // The transform is applied last, after every property is copied, so the definition's
    // block-space geometry moves with the reference's placement.
    attribute->transformBy(transform);
    return attribute;
}

// The typed point is in the UCS and is turned into world coordinates. The UCS rotation is added so
// the angle is measured in the UCS. A null id comes back when the reference cannot be created.
db::ObjectId addReference(CommandContext& context, db::ObjectId blockId, const Placement& placement) {
    auto reference = db::createNew<db::BlockReference>("INSERT");
    if (!reference) return {};
    reference->setBlockTableRecord(blockId);
    reference->setPosition(context.editor.ucsToWorld(placement.point));
    reference->setScaleFactors(placement.scale);
    reference->setRotation(placement.rotation + ucsRotation(context.editor));
    return addEntity(context, std::move(reference));
}

void insertCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    // "insert.block" holds the last block name inserted and is offered as the default in angle
    // brackets.
    const std::string last = session.memory()["insert.block"];
    std::string typed;
    if (editor.getString("\nEnter block name or [?]" + (last.empty() ? std::string() : " <" + last + ">") + ": ", typed,
                         true) != InputStatus::Normal) {
        return;
    }
    // The answer is trimmed, and an empty answer takes the remembered name; with neither, the
    // command ends.
    typed = std::string(trim(typed));
    if (typed.empty()) typed = last;
    if (typed.empty()) return;
    // "?" lists the named blocks, skipping layouts, anonymous blocks and model space, and inserts
    // nothing.
    if (typed == "?") {
        const auto* table = dynamic_cast<const db::SymbolTable*>(context->db.objectAt(context->db.blockTableId()));
        for (const db::ObjectId& id : table ? table->records() : std::vector<db::ObjectId>{}) {
            const auto* block = dynamic_cast<const db::BlockTableRecord*>(context->db.objectAt(id));
            if (block && !block->isLayout() && !block->isAnonymous() && id != context->db.modelSpaceId()) {
                editor.print("\n  " + block->name());
            }
        }
        return;
    }
    std::string blockName;
    const db::ObjectId blockId = blockForInsert(*context, typed, blockName);
    if (blockId.isNull()) return;
    // The name is remembered as soon as the block resolves, before placement, so it stays even if
    // placement is then cancelled.
    session.memory()["insert.block"] = blockName;
    Placement placement;
    if (askPlacement(*context, placement) != InputStatus::Normal) return;
    const db::ObjectId referenceId = addReference(*context, blockId, placement);
    if (referenceId.isNull()) return;

    const std::vector<db::ObjectId> definitions = attributeDefinitions(context->db, blockId);
    if (definitions.empty()) return;
    // ATTREQ set to 0 skips the questions and uses each default value; an unset ATTREQ counts as
    // 1.
    const bool ask = editor.intVar("ATTREQ").value_or(1) != 0;
    if (ask) editor.print("\nEnter attribute values");
    db::ObjectPtr<db::BlockReference> reference;
    // The reference is opened for write to take its attributes; if that fails, it stays in the
    // drawing with none.
    if (db::openObject(reference, referenceId, db::OpenMode::ForWrite) != db::Status::Ok) return;
    // One block transform from the reference places every attribute.
    const db::Matrix3d transform = reference->blockTransform();
    for (const db::ObjectId& id : definitions) {
        const auto* definition = dynamic_cast<const db::AttributeDefinition*>(context->db.objectAt(id));
        if (!definition) continue;
        std::string value = definition->defaultValue();
        if (ask) {
            const std::string prompt = definition->prompt().empty() ? definition->tag() : definition->prompt();
            std::string answer;
            const InputStatus status = editor.getString("\n" + prompt + " <" + value + ">: ", answer, true);
            if (status == InputStatus::Cancel) {
                // A cancelled insert leaves nothing behind.
                reference->erase();
                return;
            }
            // Statuses other than Cancel go on, and an empty answer keeps the default.
            if (!answer.empty()) value = answer;
        }
        reference->appendAttribute(attributeFrom(*definition, transform, value));
    }
}

// ---------------------------------------------------------------------- -XREF

void attachCommand(CommandContext& context, bool overlay) {
    Editor& editor = context.editor;
    std::string path;
    if (editor.getString(overlay ? "\nEnter name of file to overlay: " : "\nEnter name of file to attach: ", path,
                         true) != InputStatus::Normal) {
        return;
    }
    path = std::string(trim(path));
    if (path.empty()) return;
    // The xref is named by the file's stem, e.g. "site/plan.dxf" gives "plan".
    const std::string name = std::filesystem::path(path).stem().string();
    db::ObjectId blockId;
    std::string why;
    const db::Status status = db::attachXref(context.db, path, name, overlay, blockId, {}, &why);
    // A duplicate name with a block id counts as already loaded, and that block is still placed. A
    // duplicate with no id falls to the error branch and ends the command.
    if (status == db::Status::DuplicateRecordName && !blockId.isNull()) {
        editor.print("\nXref \"" + name + "\" has already been loaded.");
    } else if (status != db::Status::Ok) {
        editor.print("\nCannot attach \"" + path + "\": " + (why.empty() ? db::statusName(status) : why));
        return;
    } else {
        editor.print(std::string(overlay ? "\nOverlay Xref \"" : "\nAttach Xref \"") + name + "\": " + path);
        editor.print("\n\"" + name + "\" loaded.");
    }
    // Placement is asked after the attach, so cancelling here leaves the xref block attached with
    // no reference to it.
    Placement placement;
    if (askPlacement(context, placement) != InputStatus::Normal) return;
    addReference(context, blockId, placement);
}

void reloadCommand(CommandContext& context) {
    Editor& editor = context.editor;
    std::string names;
    // The answer is a wildcard pattern matched against every xref block name, so one answer can
    // reload several xrefs.
    if (editor.getString("\nEnter xref name(s) to reload: ", names, true) != InputStatus::Normal) return;
    names = std::string(trim(names));
    if (names.empty()) return;
    int reloaded = 0;
    for (const db::ObjectId& blockId : db::xrefBlockIds(context.db)) {
        const auto* block = dynamic_cast<const db::BlockTableRecord*>(context.db.objectAt(blockId));
        if (!block || !wildcardMatch(block->name(), names)) continue;
        editor.print("\nReloading Xref \"" + block->name() + "\": " + block->pathName());
        std::string why;
        const db::Status status = db::reloadXref(context.db, blockId, {}, &why);
        editor.print(status == db::Status::Ok ? "\n\"" + block->name() + "\" loaded."
                                              : "\n\"" + block->name() + "\" could not be loaded: " +
                                                    (why.empty() ? db::statusName(status) : why));
        // A match counts whether or not its reload succeeded; the count only decides whether "No
        // matching" is printed.
        ++reloaded;
    }
    if (reloaded == 0) editor.print("\nNo matching xref names found.");
}

void xrefCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    editor.initGet(0, "Attach Overlay Reload");
    std::string option;
    // Enter picks Attach. Any keyword other than Reload attaches, and Overlay attaches as an
    // overlay.
    const InputStatus status = editor.getKeyword("\nEnter an option [Attach/Overlay/Reload] <Attach>: ", option);
    if (status == InputStatus::None) option = "Attach";
    else if (status != InputStatus::Normal) return;
    if (option == "Reload") reloadCommand(*context);
    else attachCommand(*context, option == "Overlay");
}

}  // namespace

// Each command goes into the host group under the same global and local name, as a modal command.
// The stored lambda refers to session by reference, so the Session must outlive these entries.
void registerBlockCommands(Session& session) {
    CommandStack& commands = session.commands();
    const auto add = [&](std::string_view name, void (*command)(Session&)) {
        commands.addCommand(kHostCommandGroup, name, name, kCommandModal, [&session, command] { command(session); });
    };
    add("-ATTDEF", attdefCommand);
    add("-INSERT", insertCommand);
    add("-XREF", xrefCommand);
}

}  // namespace cad::editor::detail
