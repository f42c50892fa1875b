#include "cad/db/styles.h"

#include <cmath>
#include <numbers>

#include "cad/db/annotation.h"
#include "cad/db/arrows.h"
#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/factory.h"
#include "cad/db/names.h"
#include "cad/db/object_types.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

namespace {

constexpr std::int64_t kItalicBit = 0x1000000;
constexpr std::int64_t kBoldBit = 0x2000000;

bool isFiniteAtLeast(double value, double least) { return std::isfinite(value) && value >= least; }
bool isFinitePositive(double value) { return std::isfinite(value) && value > 0; }

// The record type a pointer kind points at.
std::string_view pointerTarget(DimKind kind) {
    switch (kind) {
        case DimKind::TextStyle: return "STYLE";
        case DimKind::Block: return "BLOCK_RECORD";
        case DimKind::Linetype: return "LTYPE";
        default: return {};
    }
}

TableKind pointerTable(DimKind kind) {
    switch (kind) {
        case DimKind::TextStyle: return TableKind::TextStyle;
        case DimKind::Linetype: return TableKind::Linetype;
        default: return TableKind::Block;
    }
}

bool isPointer(DimKind kind) { return !pointerTarget(kind).empty(); }

// Before R2000 a style named its arrow blocks with codes 5, 6 and 7.
int legacyNameCode(DimVar var) {
    switch (var) {
        case DimVar::DIMBLK: return 5;
        case DimVar::DIMBLK1: return 6;
        case DimVar::DIMBLK2: return 7;
        default: return 0;
    }
}

std::string recordName(const Database* db, ObjectId id) {
    const auto* record = db ? dynamic_cast<const SymbolTableRecord*>(db->objectAt(id)) : nullptr;
    return record && !record->isErased() ? record->name() : std::string();
}

// A pointer variable's record by name. A block name may be a standard arrow,
// defined on demand. "" means no record (for a block the closed filled arrow,
// for a text style the default); a block also takes "." for it.
Status resolvePointerName(Database& db, DimKind kind, std::string_view name, ObjectId& out) {
    out = {};
    if (name.empty() || (kind == DimKind::Block && name == ".")) return Status::Ok;
    if (kind == DimKind::Block) {
        out = ensureArrowBlock(db, name);
    } else {
        out = db.recordId(pointerTable(kind), name);
    }
    return out.isNull() ? Status::KeyNotFound : Status::Ok;
}

Status checkPointerId(const Database* db, DimKind kind, ObjectId id) {
    if (id.isNull()) return Status::Ok;
    // A style not yet added to a drawing takes the records of the drawing it is made for.
    if (!db) db = id.database();
    if (id.database() != db || id.isErased()) return Status::WrongObjectType;
    return id.objectType() == pointerTarget(kind) ? Status::Ok : Status::WrongObjectType;
}

// A numeric value of a variant as the kind wants it; false for text and ids.
bool numberOf(const DimValue& value, double& out) {
    if (const auto* d = std::get_if<double>(&value)) {
        out = *d;
        return std::isfinite(out);
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        out = static_cast<double>(*i);
        return true;
    }
    return false;
}

bool integerOf(const DimValue& value, std::int64_t& out) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        out = *i;
        return true;
    }
    const auto* d = std::get_if<double>(&value);
    if (!d || !std::isfinite(*d) || *d != std::floor(*d)) return false;
    out = static_cast<std::int64_t>(*d);
    return true;
}

DimValue defaultValue(const DimVarInfo& info) {
    switch (info.kind) {
        case DimKind::Real: return info.defaultNumber;
        case DimKind::Int: return static_cast<std::int64_t>(info.defaultNumber);
        default: return std::string(info.defaultText);
    }
}

std::string headerName(const DimVarInfo& info) { return "$" + std::string(info.name); }

const Dictionary* namedDictionary(const Database& db, std::string_view key) {
    return dynamic_cast<const Dictionary*>(db.objectAt(db.namedObject(key)));
}

std::string keyInOwner(const DbObject& object) {
    const Database* db = object.database();
    const auto* owner = db ? dynamic_cast<const Dictionary*>(db->objectAt(object.ownerId())) : nullptr;
    return owner ? owner->keyOf(object.id()) : std::string();
}

}  // namespace

// ------------------------------------------------------------- text styles

std::int64_t packFontFlags(const FontDescriptor& font) {
    std::int64_t flags = (font.pitchAndFamily & 0xFF) | ((font.charset & 0xFF) << 8);
    if (font.italic) flags |= kItalicBit;
    if (font.bold) flags |= kBoldBit;
    return flags;
}

FontDescriptor unpackFontFlags(std::string_view typeface, std::int64_t flags) {
    FontDescriptor font;
    font.typeface = typeface;
    font.pitchAndFamily = static_cast<int>(flags & 0xFF);
    font.charset = static_cast<int>((flags >> 8) & 0xFF);
    font.italic = (flags & kItalicBit) != 0;
    font.bold = (flags & kBoldBit) != 0;
    return font;
}

FontDescriptor TextStyleTableRecord::font() const {
    std::string typeface;
    std::int64_t flags = 0;
    for (const Tag& tag : xdata("ACAD")) {
        if (tag.code == 1000 && typeface.empty()) typeface = tag.text();
        if (tag.code == 1071) {
            flags = tag.integer();
            break;
        }
    }
    return unpackFontFlags(typeface, flags);
}

Status TextStyleTableRecord::setFont(const FontDescriptor& font) {
    if (font.charset < 0 || font.charset > 255 || font.pitchAndFamily < 0 || font.pitchAndFamily > 255) {
        return Status::InvalidInput;
    }
    if (font.typeface.empty()) return setXData({Tag(1001, "ACAD")});
    return setXData({Tag(1001, "ACAD"), Tag(1000, font.typeface), Tag(1071, packFontFlags(font))});
}

Status TextStyleTableRecord::setTextSize(double size) {
    if (!isFiniteAtLeast(size, 0.0)) return Status::InvalidInput;
    return setReal(field(40), size);
}

Status TextStyleTableRecord::setXScale(double factor) {
    if (!isFinitePositive(factor)) return Status::InvalidInput;
    return setReal(field(41), factor);
}

double TextStyleTableRecord::obliquingAngle() const {
    double degrees = getReal(field(50), 0.0);
    // CAD programs write a negative angle as its complement to 360°.
    if (degrees > 180.0) degrees -= 360.0;
    return degrees * std::numbers::pi / 180.0;
}

Status TextStyleTableRecord::setObliquingAngle(double radians) {
    double degrees = radians * 180.0 / std::numbers::pi;
    if (!std::isfinite(degrees) || std::abs(degrees) > 85.0 + 1e-9) return Status::InvalidInput;
    if (degrees < 0) degrees += 360.0;
    return setReal(field(50), degrees);
}

Status TextStyleTableRecord::setPriorSize(double size) {
    if (!isFiniteAtLeast(size, 0.0)) return Status::InvalidInput;
    return setReal(field(42), size);
}

Status TextStyleTableRecord::setFlagBits(int bits) {
    if ((bits & ~6) != 0) return Status::InvalidInput;
    return setInt(field(71), bits);
}

// -------------------------------------------------------- dimension styles

namespace {

constexpr DimVarInfo kDimVariables[] = {
#define TORU_DIM_ROW(name, code, kind, number, text) {DimVar::name, #name, code, DimKind::kind, number, text},
    TORU_DIM_VARIABLES(TORU_DIM_ROW)
#undef TORU_DIM_ROW
};

}  // namespace

int DimVarInfo::headerCode() const {
    switch (kind) {
        case DimKind::Text: return 1;
        case DimKind::Real: return 40;
        case DimKind::Int: return 70;
        case DimKind::TextStyle: return 7;
        case DimKind::Block: return 1;
        case DimKind::Linetype: return 6;
    }
    return 1;
}

std::span<const DimVarInfo> dimVariables() { return kDimVariables; }

const DimVarInfo& dimVariable(DimVar var) { return kDimVariables[static_cast<int>(var)]; }

const DimVarInfo* findDimVariable(std::string_view name) {
    if (!name.empty() && name.front() == '$') name.remove_prefix(1);
    for (const DimVarInfo& info : kDimVariables) {
        if (sameName(info.name, name)) return &info;
    }
    return nullptr;
}

bool DimStyleTableRecord::holdsDimValue(DimVar var) const {
    if (has(field(dimVariable(var).code))) return true;
    const int legacy = legacyNameCode(var);
    return legacy != 0 && !getString(field(legacy)).empty();
}

DimValue DimStyleTableRecord::dimValue(DimVar var) const {
    const DimVarInfo& info = dimVariable(var);
    const Tag* tag = find(field(info.code));
    switch (info.kind) {
        case DimKind::Text: return tag ? tag->text() : std::string(info.defaultText);
        case DimKind::Real: return tag ? tag->real() : info.defaultNumber;
        case DimKind::Int: return tag ? tag->integer() : static_cast<std::int64_t>(info.defaultNumber);
        default: break;
    }
    const Database* db = database();
    if (!db) return ObjectId();
    if (tag) return db->idFromHandle(static_cast<std::uint64_t>(tag->integer()));
    if (const int legacy = legacyNameCode(var); legacy != 0) {
        const std::string name = getString(field(legacy));
        if (!name.empty()) return db->recordId(TableKind::Block, name);
    }
    if (info.defaultText.empty()) return ObjectId();
    return db->recordId(pointerTable(info.kind), info.defaultText);
}

Status DimStyleTableRecord::setDimValue(DimVar var, const DimValue& value) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const DimVarInfo& info = dimVariable(var);
    const Field at = field(info.code);
    if (info.kind == DimKind::Text) {
        const auto* text = std::get_if<std::string>(&value);
        return text ? setString(at, *text) : Status::InvalidInput;
    }
    if (info.kind == DimKind::Real) {
        double number = 0;
        return numberOf(value, number) ? setReal(at, number) : Status::InvalidInput;
    }
    if (info.kind == DimKind::Int) {
        std::int64_t number = 0;
        return integerOf(value, number) ? setInt(at, number) : Status::InvalidInput;
    }
    ObjectId target;
    if (const auto* id = std::get_if<ObjectId>(&value)) {
        target = *id;
    } else if (const auto* name = std::get_if<std::string>(&value)) {
        if (!database()) return Status::NotInDatabase;
        if (const Status s = resolvePointerName(*database(), info.kind, *name, target); s != Status::Ok) return s;
    } else {
        return Status::InvalidInput;
    }
    if (const Status s = checkPointerId(database(), info.kind, target); s != Status::Ok) return s;
    if (const int legacy = legacyNameCode(var); legacy != 0) removeField(field(legacy));
    if (target.isNull()) {
        removeField(at);
        return Status::Ok;
    }
    return setId(at, target);
}

Status DimStyleTableRecord::resetDimValue(DimVar var) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    removeField(field(dimVariable(var).code));
    if (const int legacy = legacyNameCode(var); legacy != 0) removeField(field(legacy));
    return Status::Ok;
}

double DimStyleTableRecord::dimReal(DimVar var) const {
    double number = 0;
    return numberOf(dimValue(var), number) ? number : 0.0;
}

std::int64_t DimStyleTableRecord::dimInt(DimVar var) const {
    const DimValue value = dimValue(var);
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) return static_cast<std::int64_t>(std::llround(*d));
    return 0;
}

std::string DimStyleTableRecord::dimString(DimVar var) const {
    const DimValue value = dimValue(var);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* id = std::get_if<ObjectId>(&value)) return recordName(database(), *id);
    if (const auto* d = std::get_if<double>(&value)) return dxf::formatReal(*d);
    return std::to_string(std::get<std::int64_t>(value));
}

ObjectId DimStyleTableRecord::dimId(DimVar var) const {
    const DimValue value = dimValue(var);
    const auto* id = std::get_if<ObjectId>(&value);
    return id ? *id : ObjectId();
}

DimValue dimVariableInHeader(const Database& db, DimVar var) {
    const DimVarInfo& info = dimVariable(var);
    const Tags* values = db.headerVariable(headerName(info));
    if (!values || values->empty()) return defaultValue(info);
    const Tag& tag = values->front();
    switch (info.kind) {
        case DimKind::Real: return tag.real();
        case DimKind::Int: return tag.integer();
        default: return tag.text();
    }
}

std::optional<DimValue> dimVariableInHeader(const Database& db, std::string_view name) {
    const DimVarInfo* info = findDimVariable(name);
    if (!info) return std::nullopt;
    return dimVariableInHeader(db, info->var);
}

Status setDimVariableInHeader(Database& db, DimVar var, const DimValue& value) {
    const DimVarInfo& info = dimVariable(var);
    const std::string name = headerName(info);
    if (info.kind == DimKind::Text) {
        const auto* text = std::get_if<std::string>(&value);
        if (!text) return Status::InvalidInput;
        db.setHeaderString(name, *text, info.headerCode());
        return Status::Ok;
    }
    if (info.kind == DimKind::Real) {
        double number = 0;
        if (!numberOf(value, number)) return Status::InvalidInput;
        db.setHeaderReal(name, number, info.headerCode());
        return Status::Ok;
    }
    if (info.kind == DimKind::Int) {
        std::int64_t number = 0;
        if (!integerOf(value, number)) return Status::InvalidInput;
        db.setHeaderInt(name, number, info.headerCode());
        return Status::Ok;
    }
    // The header names the record; resolving the name checks it and defines a standard arrow.
    ObjectId target;
    if (const auto* id = std::get_if<ObjectId>(&value)) {
        target = *id;
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        if (const Status s = resolvePointerName(db, info.kind, *text, target); s != Status::Ok) return s;
    } else {
        return Status::InvalidInput;
    }
    if (const Status s = checkPointerId(&db, info.kind, target); s != Status::Ok) return s;
    db.setHeaderString(name, recordName(&db, target), info.headerCode());
    return Status::Ok;
}

Status setDimVariableInHeader(Database& db, std::string_view name, const DimValue& value) {
    const DimVarInfo* info = findDimVariable(name);
    return info ? setDimVariableInHeader(db, info->var, value) : Status::InvalidInput;
}

Status setCurrentDimStyle(Database& db, ObjectId dimStyle) {
    ObjectPtr<DimStyleTableRecord> style;
    if (const Status s = openObject(style, dimStyle, OpenMode::ForRead); s != Status::Ok) return s;
    if (style->database() != &db) return Status::WrongObjectType;
    for (const DimVarInfo& info : kDimVariables) {
        const DimValue value = isPointer(info.kind) ? DimValue(style->dimString(info.var)) : style->dimValue(info.var);
        if (const Status s = setDimVariableInHeader(db, info.var, value); s != Status::Ok) return s;
    }
    db.setHeaderString("$DIMSTYLE", style->name(), 2);
    return Status::Ok;
}

// ------------------------------------------------------ multileader styles

std::string MLeaderStyle::name() const { return keyInOwner(*this); }

Status MLeaderStyle::setName(std::string_view name) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (name.empty()) return Status::InvalidInput;
    if (!database()) return Status::NotInDatabase;
    ObjectPtr<Dictionary> owner;
    if (const Status s = openObject(owner, ownerId(), OpenMode::ForWrite); s != Status::Ok) return s;
    ObjectId existing;
    if (owner->lookup(name, existing) == Status::Ok && existing != id()) return Status::DuplicateRecordName;
    const std::string old = owner->keyOf(id());
    if (!old.empty()) owner->remove(old);
    return owner->setAt(name, id());
}

Status MLeaderStyle::setTextStyleId(ObjectId style) {
    if (const Status s = checkPointerId(database(), DimKind::TextStyle, style); s != Status::Ok) return s;
    return setId(f(342), style);
}

Status MLeaderStyle::setTextHeight(double height) {
    if (!isFinitePositive(height)) return Status::InvalidInput;
    return setReal(f(45), height);
}

namespace {

int attachmentCode(LeaderDirection direction) {
    switch (direction) {
        case LeaderDirection::Left: return 174;
        case LeaderDirection::Right: return 178;
        case LeaderDirection::Top: return 273;
        case LeaderDirection::Bottom: return 272;
    }
    return 174;
}

bool isVertical(LeaderDirection direction) {
    return direction == LeaderDirection::Top || direction == LeaderDirection::Bottom;
}

}  // namespace

TextAttachment MLeaderStyle::textAttachmentType(LeaderDirection direction) const {
    const std::int64_t fallback = isVertical(direction) ? 9 : 1;
    return static_cast<TextAttachment>(getInt(f(attachmentCode(direction)), fallback));
}

Status MLeaderStyle::setTextAttachmentType(TextAttachment type, LeaderDirection direction) {
    const int value = static_cast<int>(type);
    const bool vertical = value >= static_cast<int>(TextAttachment::Center);
    if (value < 0 || value > static_cast<int>(TextAttachment::OverlineAndCenter) || vertical != isVertical(direction)) {
        return Status::InvalidInput;
    }
    return setInt(f(attachmentCode(direction)), value);
}

Status MLeaderStyle::setArrowSize(double size) {
    if (!isFiniteAtLeast(size, 0.0)) return Status::InvalidInput;
    return setReal(f(44), size);
}

Status MLeaderStyle::setArrowSymbolId(ObjectId block) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (const Status s = checkPointerId(database(), DimKind::Block, block); s != Status::Ok) return s;
    if (block.isNull()) {
        removeField(f(341));
        return Status::Ok;
    }
    return setId(f(341), block);
}

Status MLeaderStyle::setArrowSymbol(std::string_view name) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (!database()) return Status::NotInDatabase;
    ObjectId block;
    if (const Status s = resolvePointerName(*database(), DimKind::Block, name, block); s != Status::Ok) return s;
    return setArrowSymbolId(block);
}

Status MLeaderStyle::setDoglegLength(double length) {
    if (!isFiniteAtLeast(length, 0.0)) return Status::InvalidInput;
    return setReal(f(43), length);
}

Status MLeaderStyle::setLandingGap(double gap) {
    if (!isFiniteAtLeast(gap, 0.0)) return Status::InvalidInput;
    return setReal(f(42), gap);
}

Status MLeaderStyle::setAlignSpace(double space) {
    if (!isFiniteAtLeast(space, 0.0)) return Status::InvalidInput;
    return setReal(f(46), space);
}

std::string TableStyle::name() const { return keyInOwner(*this); }

ObjectId mleaderStyleId(const Database& db, std::string_view name) {
    const Dictionary* styles = namedDictionary(db, "ACAD_MLEADERSTYLE");
    ObjectId id;
    return styles && styles->lookup(name, id) == Status::Ok ? id : ObjectId();
}

ObjectId tableStyleId(const Database& db, std::string_view name) {
    const Dictionary* styles = namedDictionary(db, "ACAD_TABLESTYLE");
    ObjectId id;
    return styles && styles->lookup(name, id) == Status::Ok ? id : ObjectId();
}

Status addMLeaderStyle(Database& db, std::string_view name, ObjectId* id) {
    if (name.empty()) return Status::InvalidInput;
    ObjectId stylesId;
    if (const Status s = getOrCreateDictionary(db.namedObjectsDictionaryId(), "ACAD_MLEADERSTYLE", true, stylesId);
        s != Status::Ok) {
        return s;
    }
    ObjectPtr<Dictionary> styles;
    if (const Status s = openObject(styles, stylesId, OpenMode::ForWrite); s != Status::Ok) return s;
    if (styles->has(name)) return Status::DuplicateRecordName;
    auto style = createNew<MLeaderStyle>("MLEADERSTYLE");
    if (!style) return Status::WrongObjectType;
    // A new style draws its leaders ByBlock with the Standard text style, as "Standard" does.
    style->setId(Field{MLeaderStyle::kSubclass, 340}, db.recordId(TableKind::Linetype, "ByBlock"));
    style->setTextStyleId(db.recordId(TableKind::TextStyle, "Standard"));
    style->setDescription(name);
    return styles->setAt(name, std::move(style), id);
}

// -------------------------------------------------------------- type rows

void appendStyleTypes(std::vector<TypeRow>& rows) {
    rows.push_back({"STYLE", make<TextStyleTableRecord>,
                    recordTags("AcDbTextStyleTableRecord", {Tag(40, 0.0), Tag(41, 1.0), Tag(50, 0.0), Tag(71, 0),
                                                            Tag(42, 2.5), Tag(3, "txt"), Tag(4, "")})});
    rows.push_back({"DIMSTYLE", make<DimStyleTableRecord>, recordTags("AcDbDimStyleTableRecord", {})});
    rows.push_back({"MLEADERSTYLE", make<MLeaderStyle>,
                    {Tag(100, "AcDbMLeaderStyle"), Tag(179, 2), Tag(170, 2), Tag(171, 1), Tag(172, 0), Tag(90, 2),
                     Tag(40, 0.0), Tag(41, 0.0), Tag(173, 1), Tag(91, -1056964608), Tag(340, 0), Tag(92, -2),
                     Tag(290, 1), Tag(42, 2.0), Tag(291, 1), Tag(43, 8.0), Tag(3, "Standard"), Tag(44, 4.0),
                     Tag(300, ""), Tag(342, 0), Tag(174, 1), Tag(178, 1), Tag(175, 1), Tag(176, 0),
                     Tag(93, -1056964608), Tag(45, 4.0), Tag(292, 0), Tag(297, 0), Tag(46, 4.0), Tag(94, -1056964608),
                     Tag(47, 1.0), Tag(49, 1.0), Tag(140, 1.0), Tag(293, 1), Tag(141, 0.0), Tag(294, 1), Tag(177, 0),
                     Tag(142, 1.0), Tag(295, 0), Tag(296, 0), Tag(143, 3.75), Tag(271, 0), Tag(272, 9), Tag(273, 9)}});
    rows.push_back({"TABLESTYLE", make<TableStyle>,
                    {Tag(100, "AcDbTableStyle"), Tag(280, 0), Tag(3, "Standard"), Tag(70, 0), Tag(71, 0),
                     Tag(40, 1.5), Tag(41, 1.5), Tag(280, 0), Tag(281, 0)}});
    appendAnnotationTypes(rows);
}

}  // namespace cad::db
