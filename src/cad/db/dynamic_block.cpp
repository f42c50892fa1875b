/*
 * Dynamic blocks: a block definition keeps its parameters (visibility, linear, flip) in an XRECORD
 * under its extension dictionary, and each reference keeps its chosen values in an XRECORD of its
 * own. Evaluating a reference loads both into an Evaluation and checks the values against the
 * parameters. Unless the values leave the definition exactly as drawn, it finds or builds an
 * anonymous block whose XDATA holds a fingerprint of the definition and the values, with the shown
 * entities copied and then moved, stretched or mirrored. The reference is then pointed at that
 * block, its attributes are placed to match, and an anonymous block it no longer uses is erased
 * once nothing refers to it. The public DynamicBlockDefinition and DynamicBlockReference methods
 * run these steps inside a transaction.
 */
#include "cad/db/dynamic_block.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_set>

#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/entities.h"
#include "cad/db/factory.h"
#include "cad/db/names.h"
#include "cad/db/side_database.h"
#include "cad/db/symbol_table.h"
#include "cad/db/transaction.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

namespace {

// One tolerance for every geometric test in this file: normals kept by a mirror, the stretch
// threshold, the minimum length of a direction or axis, and whether a mirrored direction still
// points forward.
constexpr double kTolerance = 1e-9;

// --- Access -------------------------------------------------------------------

// An object for reading or writing: used as it is when the caller already has
// it open that way (or obtained it in a transaction), otherwise opened here for
// the lifetime of the guard.
template <class T>
class Access {
public:
    // The checks run in order: no database or no object leaves the status at NullObjectId; an
    // erased object gives WasErased; an object already open in the wanted mode is only cast;
    // anything else is opened through openObject.
    Access(ObjectId id, OpenMode mode) {
        DbObject* raw = id.database() ? id.database()->objectAt(id) : nullptr;
        if (!raw) return;
        if (raw->isErased()) {
            status_ = Status::WasErased;
            return;
        }
        // An object already open for write counts as ready only for writing, and one open for read
        // only for reading, so opening it again is skipped only when the current mode already fits
        // the request.
        const bool ready = mode == OpenMode::ForWrite ? raw->isWriteEnabled() : raw->isReadEnabled();
        if (ready) {
            object_ = dynamic_cast<T*>(raw);
            // No open happens on this path, so ptr_ stays empty and the guard never closes an
            // object the caller opened.
            status_ = object_ ? Status::Ok : Status::WrongObjectType;
            return;
        }
        // ptr_ keeps the object open until the guard is destroyed, so callers end the guard's
        // scope before they open the next object.
        status_ = openObject(ptr_, id, mode);
        object_ = ptr_.get();
    }
    Status status() const { return status_; }
    // Callers test this and return status() as their own failure when it is false.
    explicit operator bool() const { return object_ != nullptr; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }

private:
    // Owns the open only when this guard performed it; empty when the object was already open.
    ObjectPtr<T> ptr_;
    T* object_ = nullptr;
    // The default status covers the early return when the id has no database or no object behind
    // it.
    Status status_ = Status::NullObjectId;
};

// Shorthands used throughout the file, so a call site states only the class and the mode.
template <class T>
Access<T> reading(ObjectId id) {
    return Access<T>(id, OpenMode::ForRead);
}
template <class T>
Access<T> writing(ObjectId id) {
    return Access<T>(id, OpenMode::ForWrite);
}

// Entities the host does not model cannot be moved; they stay where they are.
Status tolerated(Status s) { return s == Status::NotApplicable ? Status::Ok : s; }

// --- Records under extension dictionaries ---------------------------------------

// The data of the XRECORD under the object's extension dictionary; KeyNotFound when there is none.
Status readRecord(ObjectId owner, std::string_view key, Tags& data) {
    // Cleared first, so every failure return leaves the list empty; fingerprint ignores the status
    // and relies on this.
    data.clear();
    ObjectId dictionaryId;
    {
        // The object's guard ends with this scope, before the dictionary is opened.
        auto object = reading<DbObject>(owner);
        if (!object) return object.status();
        dictionaryId = object->extensionDictionary();
    }
    // A missing dictionary is reported exactly like a missing key, so callers treat both as "no
    // record".
    if (dictionaryId.isNull() || dictionaryId.isErased()) return Status::KeyNotFound;
    ObjectId recordId;
    {
        auto dictionary = reading<Dictionary>(dictionaryId);
        if (!dictionary) return dictionary.status();
        // The lookup status is passed on unchanged, KeyNotFound included.
        if (const Status s = dictionary->lookup(key, recordId); s != Status::Ok) return s;
    }
    auto record = reading<Xrecord>(recordId);
    if (!record) return record.status();
    data = record->data();
    return Status::Ok;
}

// Writes the data into the XRECORD under the object's extension dictionary, making both when missing.
Status writeRecord(ObjectId owner, std::string_view key, const Tags& data) {
    ObjectId dictionaryId;
    {
        auto object = writing<DbObject>(owner);
        if (!object) return object.status();
        // Called whether or not a dictionary exists yet; any status other than Ok stops the write
        // before anything is stored.
        if (const Status s = object->createExtensionDictionary(); s != Status::Ok) return s;
        dictionaryId = object->extensionDictionary();
    }
    auto dictionary = writing<Dictionary>(dictionaryId);
    if (!dictionary) return dictionary.status();
    ObjectId recordId;
    // An existing record is overwritten in place and keeps its id; otherwise a new XRECORD is
    // filled and handed to the dictionary under the key.
    if (dictionary->lookup(key, recordId) == Status::Ok) {
        auto record = writing<Xrecord>(recordId);
        if (!record) return record.status();
        return record->setData(data);
    }
    auto record = std::make_unique<Xrecord>();
    if (const Status s = record->setData(data); s != Status::Ok) return s;
    return dictionary->setAt(key, std::move(record));
}

// --- Parameter records ------------------------------------------------------------
//
// The XRECORD of a definition: 90 the format version, then each parameter from
// its kind (1) on: its fields (below), its members (331 entity handles, 304
// attribute tags) and for a visibility its states (303 a state's name, 332 the
// handles of the entities it shows).

constexpr int kFormatCode = 90;
// Written first into both the parameter record and a reference's values record; the parameter
// decoder skips every tag before the first kind tag, this one included.
constexpr int kFormatVersion = 1;
constexpr int kKindCode = 1;
constexpr int kMemberCode = 331;
constexpr int kAttributeTagCode = 304;
constexpr int kStateCode = 303;
constexpr int kStateMemberCode = 332;

// One row per parameter kind: the keyword written under code 1 and the type of value the property
// takes.
struct KindRow {
    ParameterKind kind;
    std::string_view keyword;
    PropertyType type;
};
constexpr KindRow kKinds[] = {
    {ParameterKind::Visibility, "VISIBILITY", PropertyType::Text},
    {ParameterKind::Linear, "LINEAR", PropertyType::Real},
    {ParameterKind::Flip, "FLIP", PropertyType::Short},
};

// Linear search of kKinds; a kind without a row gets the first row.
const KindRow& kindRow(ParameterKind kind) {
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) return row;
    }
    return kKinds[0];
}

// The scalar fields of each kind and their group codes: the one table both the
// reader and the writer of the record go through.
template <class P, class F>
void parameterFields(P& p, F&& field) {
    using Plain = std::remove_const_t<P>;
    // P is const for the writer and non-const for the reader. Both sides make the same calls in
    // the same order, so a field added here is written and read alike. Code 70 means an action for
    // a linear and a default state for a flip; this does not clash, because only the fields of the
    // parameter's own kind are offered a tag.
    field(300, p.name);
    if constexpr (std::is_same_v<Plain, VisibilityParameter>) {
        field(302, p.defaultState);
    } else if constexpr (std::is_same_v<Plain, LinearParameter>) {
        field(40, p.defaultValue);
        field(41, p.minimum);
        field(42, p.maximum);
        // Point and vector fields take three codes: 10 expands to 10, 20 and 30, and 11 to 11, 21
        // and 31.
        field(10, p.basePoint);
        field(11, p.direction);
        field(70, p.action);
        field(43, p.stretchOffset);
    } else {
        field(70, p.defaultState);
        field(10, p.basePoint);
        field(11, p.axis);
    }
}

// Turns each field into tags and appends them to out, in the order parameterFields calls it.
struct FieldWriter {
    Tags& out;
    template <class T>
    void operator()(int code, const T& value) const {
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, double>) {
            out.emplace_back(code, value);
        } else if constexpr (std::is_same_v<T, std::optional<double>>) {
            // An empty optional writes nothing, so a linear parameter with no minimum has no 41
            // tag and reads back without one.
            if (value) out.emplace_back(code, *value);
        } else if constexpr (std::is_same_v<T, Point3d> || std::is_same_v<T, Vector3d>) {
            // For example a base point (1, 2, 3) under code 10 is written as 10:1, 20:2 and 30:3.
            out.emplace_back(code, value.x);
            out.emplace_back(code + 10, value.y);
            out.emplace_back(code + 20, value.z);
        } else {
            // Shorts and enumerations are both widened to int, and the reader casts the integer
            // back to the field's type.
            out.emplace_back(code, static_cast<int>(value));  // shorts and enumerations
        }
    }
};

// Reads the field whose code the tag at `at` has; points take their y and z from the next tags.
struct FieldReader {
    // The tags being decoded and the index of the tag under test; matched turns true once any
    // field takes it.
    const Tags& tags;
    std::size_t at;
    bool matched = false;

    // Only the next two tags are searched for y and z, and a missing coordinate reads as 0. For
    // example 10:1 followed by 30:3 reads as (1, 0, 3).
    double coordinate(int code) const {
        for (std::size_t i = at + 1; i < tags.size() && i <= at + 2; ++i) {
            if (tags[i].code == code) return tags[i].real();
        }
        return 0.0;
    }
    template <class T>
    void operator()(int code, T& value) {
        const Tag& tag = tags[at];
        // Every field is offered the same tag; only the field whose code matches assigns it.
        if (tag.code != code) return;
        matched = true;
        if constexpr (std::is_same_v<T, std::string>) {
            value = tag.text();
        } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>) {
            // Assigning to an optional makes it present, so a 41 tag restores a minimum.
            value = tag.real();
        } else if constexpr (std::is_same_v<T, Point3d> || std::is_same_v<T, Vector3d>) {
            value = {tag.real(), coordinate(code + 10), coordinate(code + 20)};
        } else {
            // Covers shorts and enumerations, the mirror image of the writer's int widening.
            value = static_cast<T>(tag.integer());
        }
    }
};

// Entity members are stored as handles under 331 and attribute members as tag strings under 304;
// handles are resolved again on read.
void writeMembers(const ParameterMembers& members, Tags& out) {
    for (const ObjectId& id : members.entities) out.emplace_back(kMemberCode, static_cast<std::int64_t>(id.handle()));
    for (const std::string& tag : members.attributeTags) out.emplace_back(kAttributeTagCode, tag);
}

// Parameters keep their order. Each starts with its kind keyword under code 1, then its fields,
// then its lists. A visibility writes each state's name under 303 followed by the handles of its
// entities under 332, so the reader can hang each 332 on the state read last.
Tags encodeParameters(const std::vector<BlockParameter>& parameters) {
    Tags out{Tag(kFormatCode, kFormatVersion)};
    for (const BlockParameter& parameter : parameters) {
        out.emplace_back(kKindCode, std::string(kindRow(parameterKind(parameter)).keyword));
        std::visit(
            [&out](const auto& p) {
                parameterFields(p, FieldWriter{out});
                using P = std::decay_t<decltype(p)>;
                if constexpr (std::is_same_v<P, VisibilityParameter>) {
                    for (const VisibilityState& state : p.states) {
                        out.emplace_back(kStateCode, state.name);
                        for (const ObjectId& id : state.visible) {
                            out.emplace_back(kStateMemberCode, static_cast<std::int64_t>(id.handle()));
                        }
                    }
                } else {
                    writeMembers(p.members, out);
                }
            },
            parameter);
    }
    return out;
}

// Builds an empty parameter of the kind a keyword names, for the decoder to fill; an unknown
// keyword gives nothing and adds no parameter.
std::optional<BlockParameter> newParameter(std::string_view keyword) {
    for (const KindRow& row : kKinds) {
        if (row.keyword != keyword) continue;
        switch (row.kind) {
            case ParameterKind::Visibility: return VisibilityParameter{};
            case ParameterKind::Linear: return LinearParameter{};
            case ParameterKind::Flip: return FlipParameter{};
        }
    }
    return std::nullopt;
}

// Reads the list entries (members, states) a field did not take.
template <class P>
void readListTag(P& p, const Tag& tag, const Database& db) {
    // A handle that resolves to nothing or to an erased object is dropped, so entities erased from
    // the definition quietly leave the parameter when it is read.
    const auto live = [&db](const Tag& t) {
        const ObjectId id = db.idFromHandle(static_cast<std::uint64_t>(t.integer()));
        return id.isNull() || id.isErased() ? std::optional<ObjectId>() : std::optional<ObjectId>(id);
    };
    if constexpr (std::is_same_v<P, VisibilityParameter>) {
        // A 303 opens a new state with no entities, and a 332 joins the state opened last; a 332
        // that comes before any 303 is ignored.
        if (tag.code == kStateCode) p.states.push_back({tag.text(), {}});
        if (tag.code == kStateMemberCode && !p.states.empty()) {
            if (const auto id = live(tag)) p.states.back().visible.push_back(*id);
        }
    } else {
        if (tag.code == kMemberCode) {
            if (const auto id = live(tag)) p.members.entities.push_back(*id);
        }
        if (tag.code == kAttributeTagCode) p.members.attributeTags.push_back(tag.text());
    }
}

// Each tag belongs to the parameter read last: it is first offered to that parameter's fields,
// then to its lists. For example 1:LINEAR, 300:Width, 40:10, 10:0, 20:0, 30:0, 331:h gives a
// linear parameter named Width with default 10 and base point (0, 0, 0), with the entity of h as
// its member; the 20 and 30 tags reach readListTag, which ignores them.
std::vector<BlockParameter> decodeParameters(const Tags& data, const Database& db) {
    std::vector<BlockParameter> result;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i].code == kKindCode) {
            if (auto parameter = newParameter(data[i].text())) result.push_back(std::move(*parameter));
            continue;
        }
        // Tags before the first kind tag, the format version among them, belong to no parameter.
        if (result.empty()) continue;
        std::visit(
            [&](auto& p) {
                // A fresh reader per tag, so matched describes this tag only.
                FieldReader reader{data, i};
                parameterFields(p, reader);
                if (!reader.matched) readListTag(p, data[i], db);
            },
            result.back());
    }
    return result;
}

// A block with no parameter record is a plain block, not an error: the status is Ok and the list
// is empty.
Status readParameters(ObjectId blockId, std::vector<BlockParameter>& out) {
    out.clear();
    if (!blockId.database()) return Status::NullObjectId;
    Tags data;
    const Status s = readRecord(blockId, kDynamicBlockKey, data);
    if (s == Status::KeyNotFound) return Status::Ok;
    if (s != Status::Ok) return s;
    out = decodeParameters(data, *blockId.database());
    return Status::Ok;
}

// --- Values -------------------------------------------------------------------

// How a value is written into the record of a reference and into the XDATA of an anonymous block.
struct TypeRow {
    PropertyType type;
    int recordCode;
    int xdataCode;
};
constexpr TypeRow kTypeCodes[] = {
    {PropertyType::Text, 301, 1000},
    {PropertyType::Real, 40, 1040},
    {PropertyType::Short, 70, 1070},
};

// Shorts are widened to int; the code comes from the row that matches the alternative. For example
// a flip state 1 gives 1070:1 in XDATA, and a length of 12.5 gives 40:12.5 in a record.
Tag valueTag(const PropertyValue& value, bool xdata) {
    const TypeRow& row = kTypeCodes[value.index()];
    const int code = xdata ? row.xdataCode : row.recordCode;
    return std::visit(
        [code](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::int16_t>) return Tag(code, static_cast<int>(v));
            else return Tag(code, v);
        },
        value);
}

// The reverse of valueTag for record codes only: 301 gives text, 40 a real and 70 a short; any
// other code gives nothing, and loadEvaluation then skips that pair.
std::optional<PropertyValue> recordValue(const Tag& tag) {
    for (const TypeRow& row : kTypeCodes) {
        if (row.recordCode != tag.code) continue;
        switch (row.type) {
            case PropertyType::Text: return PropertyValue(tag.text());
            case PropertyType::Real: return PropertyValue(tag.real());
            case PropertyType::Short: return PropertyValue(static_cast<std::int16_t>(tag.integer()));
        }
    }
    return std::nullopt;
}

// In a reference's values record each value follows its parameter's name under 300, and the
// definition's handle sits under 331; this is a different record from the parameter record, where
// 331 marks members.
constexpr int kNameCode = 300;
constexpr int kDefinitionCode = 331;

// The value a reference shows until a value is set: a visibility's default state name, a linear's
// default real or a flip's default short.
PropertyValue defaultValueOf(const BlockParameter& parameter) {
    return std::visit(
        [](const auto& p) -> PropertyValue {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, VisibilityParameter>) return p.defaultState;
            else if constexpr (std::is_same_v<P, LinearParameter>) return p.defaultValue;
            else return p.defaultState;
        },
        parameter);
}

// The value as the parameter allows it (a state's own spelling); nothing when it is not allowed.
std::optional<PropertyValue> allowedValue(const BlockParameter& parameter, const PropertyValue& value) {
    // Rejects a value of the wrong type first, for example a real offered to a visibility, so the
    // std::get calls below always find their alternative.
    if (propertyTypeOf(value) != propertyTypeOf(parameterKind(parameter))) return std::nullopt;
    if (const auto* visibility = std::get_if<VisibilityParameter>(&parameter)) {
        for (const VisibilityState& state : visibility->states) {
            // Returns the state's stored spelling rather than the caller's, so values kept on
            // references match the state names exactly.
            if (sameName(state.name, std::get<std::string>(value))) return PropertyValue(state.name);
        }
        return std::nullopt;
    }
    if (const auto* linear = std::get_if<LinearParameter>(&parameter)) {
        const double v = std::get<double>(value);
        // NaN and infinities are rejected, and both bounds are inclusive: with minimum 5 and
        // maximum 20, the value 20 passes and 20.5 fails.
        if (!std::isfinite(v)) return std::nullopt;
        if (linear->minimum && v < *linear->minimum) return std::nullopt;
        if (linear->maximum && v > *linear->maximum) return std::nullopt;
        return value;
    }
    const std::int16_t state = std::get<std::int16_t>(value);
    // A flip accepts only 0 (as drawn) and 1 (mirrored).
    return state == 0 || state == 1 ? std::optional<PropertyValue>(value) : std::nullopt;
}

// --- Evaluation -----------------------------------------------------------------

// The parameters of a definition with one value each.
struct Evaluation {
    // values[i] belongs to parameters[i]; loadEvaluation and assignValue admit only allowed
    // values, so each value's type matches its parameter's kind.
    ObjectId definition;
    std::vector<BlockParameter> parameters;
    std::vector<PropertyValue> values;
};

// An entity is a member when its id is listed, or when it is an attribute definition whose tag
// matches one of the listed attribute tags.
bool isMember(const ParameterMembers& members, const DbObject& source) {
    if (std::find(members.entities.begin(), members.entities.end(), source.id()) != members.entities.end()) return true;
    const auto* definition = dynamic_cast<const AttributeDefinition*>(&source);
    if (!definition) return false;
    const std::string tag = definition->tag();
    return std::any_of(members.attributeTags.begin(), members.attributeTags.end(),
                       [&tag](const std::string& t) { return sameName(t, tag); });
}

// The entities the visibility states hide.
std::unordered_set<ObjectId> hiddenEntities(const Evaluation& ev) {
    // For each visibility, an entity named by any state but not by the current state is hidden;
    // entities named by no state always show. For example, with states A {e1, e2} and B {e2, e3}
    // and A current, only e3 is hidden. Results from several visibility parameters are joined.
    std::unordered_set<ObjectId> hidden;
    for (std::size_t i = 0; i < ev.parameters.size(); ++i) {
        const auto* visibility = std::get_if<VisibilityParameter>(&ev.parameters[i]);
        if (!visibility) continue;
        // The string alternative is certain here, because the value was admitted against this
        // visibility parameter.
        const std::string& current = std::get<std::string>(ev.values[i]);
        std::unordered_set<ObjectId> governed, shown;
        for (const VisibilityState& state : visibility->states) {
            governed.insert(state.visible.begin(), state.visible.end());
            if (sameName(state.name, current)) shown.insert(state.visible.begin(), state.visible.end());
        }
        for (const ObjectId& id : governed) {
            if (!shown.count(id)) hidden.insert(id);
        }
    }
    return hidden;
}

// The reflection about a line of the XY plane; z stays.
Matrix3d mirrorAbout(const Point3d& base, const Vector3d& axis) {
    // The axis is projected onto XY and made unit length; validParameter rejects a flip whose axis
    // has no XY part, so this normal is never taken of a zero vector.
    const Vector3d u = Vector3d{axis.x, axis.y, 0}.normal();
    Matrix3d m;
    // A reflection across the line through the origin along u, to which the translation below then
    // adds the base point.
    m.m[0] = {2 * u.x * u.x - 1, 2 * u.x * u.y, 0, 0};
    m.m[1] = {2 * u.x * u.y, 2 * u.y * u.y - 1, 0, 0};
    // The translation is the base point minus its image, so the base point maps onto itself. For
    // example, base (1, 0) with axis (0, 1) maps (x, y) to (2 − x, y), a mirror about the line x =
    // 1.
    const Point3d image = m.apply(base);
    m.m[0][3] = base.x - image.x;
    m.m[1][3] = base.y - image.y;
    return m;
}

// What one parameter does to one entity.
struct Action {
    // Translate moves the whole entity, Stretch moves only what lies beyond the offset along the
    // direction, and Mirror applies the matrix.
    enum class Kind { Translate, Stretch, Mirror };
    Kind kind = Kind::Translate;
    Vector3d shift;                  // Translate, Stretch
    Point3d base;                    // Stretch: projections are measured from here
    Vector3d direction;              //   along this unit vector
    double offset = 0.0;             //   and points beyond this move
    Matrix3d mirror;                 // Mirror
};

// Walks the parameters in order, so the actions apply in parameter order. For example, a linear
// with default 10, value 14 and direction (2, 0, 0) gives direction (1, 0, 0) and shift (4, 0, 0).
std::vector<Action> actionsFor(const Evaluation& ev, const DbObject& source) {
    std::vector<Action> actions;
    for (std::size_t i = 0; i < ev.parameters.size(); ++i) {
        if (const auto* linear = std::get_if<LinearParameter>(&ev.parameters[i])) {
            const double delta = std::get<double>(ev.values[i]) - linear->defaultValue;
            // An unchanged length or an entity that is not a member gets no action from this
            // parameter.
            if (delta == 0.0 || !isMember(linear->members, source)) continue;
            Action action;
            action.direction = linear->direction.normal();
            action.shift = action.direction * delta;
            // Every action other than Move becomes a stretch.
            action.kind = linear->action == LinearAction::Move ? Action::Kind::Translate : Action::Kind::Stretch;
            action.base = linear->basePoint;
            action.offset = linear->stretchOffset;
            actions.push_back(action);
        } else if (const auto* flip = std::get_if<FlipParameter>(&ev.parameters[i])) {
            // Only a flip set to 1 mirrors its members.
            if (std::get<std::int16_t>(ev.values[i]) != 1 || !isMember(flip->members, source)) continue;
            Action action;
            action.kind = Action::Kind::Mirror;
            action.mirror = mirrorAbout(flip->basePoint, flip->axis);
            actions.push_back(action);
        }
    }
    return actions;
}

// True when the values make the definition show exactly as drawn.
bool isIdentity(const Evaluation& ev) {
    // Checks every linear and flip value, members or not. When this returns true, the reference
    // uses the definition itself rather than an anonymous block.
    if (!hiddenEntities(ev).empty()) return false;
    for (std::size_t i = 0; i < ev.parameters.size(); ++i) {
        if (const auto* linear = std::get_if<LinearParameter>(&ev.parameters[i])) {
            if (std::get<double>(ev.values[i]) != linear->defaultValue) return false;
        } else if (std::holds_alternative<FlipParameter>(ev.parameters[i])) {
            if (std::get<std::int16_t>(ev.values[i]) != 0) return false;
        }
    }
    return true;
}

// --- Geometry of the actions ---------------------------------------------------------

bool keepsNormal(const Matrix3d& m, const Vector3d& normal) {
    // A mirror in the XY plane keeps a normal along z, so text, arcs and polylines in the XY plane
    // take the special handling; a tilted normal fails the test and the caller falls back to
    // transformBy.
    return (m.applyVector(normal) - normal).length() < kTolerance;
}

double angleIn(const Vector3d& wcsDirection, const Vector3d& normal) {
    // The world direction is turned into the OCS of the normal before its angle is taken, so the
    // result suits setRotation.
    const Vector3d v = wcsToOcsVector(wcsDirection, normal);
    return normalizeAngle(std::atan2(v.y, v.x));
}

std::size_t characterCount(std::string_view utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", two bytes long,
    // counts as one character.
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

TextHorzMode swappedHorizontally(TextHorzMode mode) {
    // Left and right swap; every other mode, Center, Mid, Aligned and Fit among them, is returned
    // unchanged.
    if (mode == TextHorzMode::Left) return TextHorzMode::Right;
    if (mode == TextHorzMode::Right) return TextHorzMode::Left;
    return mode;
}

TextVertMode swappedVertically(TextVertMode mode) {
    // Base and Bottom both become Top, Top becomes Bottom, and Middle stays.
    switch (mode) {
        case TextVertMode::Base:
        case TextVertMode::Bottom: return TextVertMode::Top;
        case TextVertMode::Top: return TextVertMode::Bottom;
        default: return mode;
    }
}

// Where the alignment point lies along the text's width and height, as shares of them.
double horizontalShare(TextHorzMode mode) {
    // Center and Mid give 0.5 and Right gives 1; the left-based modes give 0.
    switch (mode) {
        case TextHorzMode::Center:
        case TextHorzMode::Mid: return 0.5;
        case TextHorzMode::Right: return 1.0;
        default: return 0.0;
    }
}
double verticalShare(TextVertMode mode, TextHorzMode horizontal) {
    if (horizontal == TextHorzMode::Mid) return 0.5;
    switch (mode) {
        case TextVertMode::Bottom: return -0.2;
        case TextVertMode::Middle: return 0.5;
        case TextVertMode::Top: return 1.0;
        default: return 0.0;
    }
}

// Mirrors a single-line text (TEXT, ATTDEF, ATTRIB) so that it stays readable:
// the box the text fills is mirrored, the glyphs are not. When the mirror keeps
// the reading direction roughly (an axis along the text) the text turns over
// vertically: its vertical justification swaps; otherwise it turns over
// horizontally: left and right justification swap.
Status mirrorText(Text& text, const Matrix3d& m) {
    // A normal the mirror does not keep gets an ordinary transform, so only text in the plane of
    // the mirror takes the readable-text path.
    const Vector3d n = text.normal();
    if (!keepsNormal(m, n)) return text.transformBy(m);
    const double rotation = text.rotation();
    // The reading direction comes from the rotation in the text's OCS; up is the normal crossed
    // with it.
    const Vector3d direction = ocsToWcsVector({std::cos(rotation), std::sin(rotation), 0}, n).normal();
    const Vector3d up = n.cross(direction);
    const Vector3d mirroredDirection = m.applyVector(direction), mirroredUp = m.applyVector(up);
    // Decides the kind of turn. A mirror about a line along the text keeps the direction (dot
    // product 1), so the text turns vertically; a mirror about a line across the text reverses it
    // (dot product −1), so the text turns horizontally.
    const bool turnVertically = mirroredDirection.dot(direction) >= -kTolerance;
    // Under a horizontal turn the mirrored direction is negated, so the text still reads forward
    // rather than backwards.
    const Vector3d newDirection = turnVertically ? mirroredDirection : -mirroredDirection;
    const Vector3d newUp = n.cross(newDirection);
    // These values are read before any setter runs, because the steps below need the values from
    // before the mirror.
    const double height = text.height();
    const TextHorzMode horizontal = text.horizontalMode();
    const TextVertMode vertical = text.verticalMode();
    const Point3d first = text.position(), second = text.alignmentPoint();
    Status s = text.setRotation(angleIn(newDirection, n));
    if (s != Status::Ok) return s;

    if (horizontal == TextHorzMode::Aligned || horizontal == TextHorzMode::Fit) {
        // Fitted between its points: the base line moves to the other side of the box, or its ends swap.
        const Vector3d lift = mirroredUp * height;
        // For example, a base line from (0, 0) to (10, 0) with height 2, mirrored about the
        // x-axis: the mirrored up is (0, −1), so the new base line starts at (0, −2), at the
        // bottom of the mirrored box. Under a horizontal turn the mirrored ends swap places.
        if ((s = text.setPosition(turnVertically ? m.apply(first) + lift : m.apply(second))) != Status::Ok) return s;
        return text.setAlignmentPoint(turnVertically ? m.apply(second) + lift : m.apply(first));
    }
    // The same test as referencePoint: every justification except left on the base line is placed
    // by its alignment point.
    const bool justified = horizontal != TextHorzMode::Left || vertical != TextVertMode::Base;
    const TextHorzMode newHorizontal = turnVertically ? horizontal : swappedHorizontally(horizontal);
    // Mid keeps its vertical mode, because verticalShare ignores it for Mid.
    const TextVertMode newVertical =
        turnVertically && horizontal != TextHorzMode::Mid ? swappedVertically(vertical) : vertical;
    // The mirrored alignment point for justified text, the mirrored start otherwise; it is stored
    // as the alignment point below.
    const Point3d anchor = m.apply(justified ? second : first);
    // Readers place justified text by its alignment point; the start of the base
    // line is exact only for left base-line text and estimated otherwise.
    const double width = height * text.widthFactor() * 0.6 * static_cast<double>(characterCount(text.textString()));
    // For example, Right/Top text turned vertically becomes Right/Bottom; with height 2 and width
    // 6 the start is the anchor minus 6 along the new direction plus 0.4 along the new up.
    const Point3d start = anchor - newDirection * (width * horizontalShare(newHorizontal)) -
                          newUp * (height * verticalShare(newVertical, newHorizontal));
    // The modes are set before the points, and any failing setter ends the mirror with its status.
    if ((s = text.setHorizontalMode(newHorizontal)) != Status::Ok) return s;
    if ((s = text.setVerticalMode(newVertical)) != Status::Ok) return s;
    if ((s = text.setPosition(start)) != Status::Ok) return s;
    return text.setAlignmentPoint(anchor);
}

// MTEXT the same way: the attachment point is mirrored, its row or column swaps.
Status mirrorMText(MText& text, const Matrix3d& m) {
    // Any tilted normal falls back to an ordinary transform, as for single-line text.
    const Vector3d n = text.normal();
    if (!keepsNormal(m, n)) return text.transformBy(m);
    const Vector3d direction = text.direction();
    const Vector3d mirroredDirection = m.applyVector(direction);
    const bool turnVertically = mirroredDirection.dot(direction) >= -kTolerance;
    // The attachment a is read as a cell of a three-by-three grid: row (a − 1) / 3 and column (a −
    // 1) % 3. A vertical turn flips the row and a horizontal turn flips the column, so 1 becomes 7
    // under a vertical turn, and 3 becomes 1 under a horizontal one.
    int row = (text.attachment() - 1) / 3, column = (text.attachment() - 1) % 3;
    (turnVertically ? row : column) = 2 - (turnVertically ? row : column);
    if (const Status s = text.setLocation(m.apply(text.location())); s != Status::Ok) return s;
    if (const Status s = text.setDirection(turnVertically ? mirroredDirection : -mirroredDirection); s != Status::Ok) return s;
    return text.setAttachment(row * 3 + column + 1);
}

// Lightweight polylines and arcs keep their normal, so that every reader draws them
// (a mirrored normal is valid DXF but not every program follows it).
Status mirrorPolyline(LwPolyline& polyline, const Matrix3d& m) {
    // The normal stays as it is, and only the vertices in its OCS change.
    const Vector3d n = polyline.normal();
    if (!keepsNormal(m, n)) return polyline.transformBy(m);
    std::vector<LwVertex> vertices = polyline.vertices();
    for (LwVertex& v : vertices) {
        // Each vertex goes to world coordinates at the polyline's elevation, is mirrored, and
        // comes back into the same OCS; the image's OCS z is dropped, so the elevation does not
        // change.
        const Point3d image = wcsToOcsPoint(m.apply(ocsToWcsPoint({v.x, v.y, polyline.elevation()}, n)), n);
        v.x = image.x;
        v.y = image.y;
        // A mirror reverses the turning sense of every arc segment, so each bulge changes sign.
        v.bulge = -v.bulge;
    }
    return polyline.setVertices(vertices);
}

Status mirrorArc(Arc& arc, const Matrix3d& m) {
    const Vector3d n = arc.normal();
    if (!keepsNormal(m, n)) return arc.transformBy(m);
    // The radius is not touched, since a mirror keeps distances.
    const Point3d center = m.apply(arc.center());
    // Counter-clockwise stays so: the mirrored end is the new start.
    const Point3d start = m.apply(arc.getEndPoint()), end = m.apply(arc.getStartPoint());
    if (const Status s = arc.setCenter(center); s != Status::Ok) return s;
    const Point3d c = wcsToOcsPoint(center, n);
    // Angles are measured in the OCS around the new center, the frame in which setStartAngle and
    // setEndAngle take them.
    const auto angleOf = [&](const Point3d& p) {
        const Point3d q = wcsToOcsPoint(p, n);
        return std::atan2(q.y - c.y, q.x - c.x);
    };
    if (const Status s = arc.setStartAngle(angleOf(start)); s != Status::Ok) return s;
    return arc.setEndAngle(angleOf(end));
}

Status mirrorEntity(Entity& entity, const Matrix3d& m) {
    // Each class takes the first matching branch; a circle with a kept normal only moves its
    // center, and everything else gets a general transform in which NotApplicable counts as
    // success.
    if (auto* text = dynamic_cast<Text*>(&entity)) return mirrorText(*text, m);
    if (auto* mtext = dynamic_cast<MText*>(&entity)) return mirrorMText(*mtext, m);
    if (auto* polyline = dynamic_cast<LwPolyline*>(&entity)) return mirrorPolyline(*polyline, m);
    if (auto* arc = dynamic_cast<Arc*>(&entity)) return mirrorArc(*arc, m);
    if (auto* circle = dynamic_cast<Circle*>(&entity); circle && keepsNormal(m, circle->normal())) {
        return circle->setCenter(m.apply(circle->center()));
    }
    return tolerated(entity.transformBy(m));
}

// Stretches the points of entities made of points; false for the others.
bool stretchPoints(Entity& entity, const Action& a, Status& status) {
    // A point moves when its projection on the direction, measured from the base, exceeds the
    // offset. For example, with base (0, 0), direction (1, 0), offset 5 and shift (3, 0), the
    // point (7, 2) moves to (10, 2) and the point (4, 0) stays.
    const auto beyond = [&a](const Point3d& p) { return (p - a.base).dot(a.direction) > a.offset + kTolerance; };
    const auto moved = [&](const Point3d& p) { return beyond(p) ? p + a.shift : p; };
    status = Status::Ok;
    if (auto* line = dynamic_cast<Line*>(&entity)) {
        const Point3d start = moved(line->getStartPoint()), end = moved(line->getEndPoint());
        if ((status = line->setStartPoint(start)) == Status::Ok) status = line->setEndPoint(end);
        // Returns true even when a setter failed; the caller takes the result from status.
        return true;
    }
    if (auto* polyline = dynamic_cast<LwPolyline*>(&entity)) {
        std::vector<LwVertex> vertices = polyline->vertices();
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            // pointAt gives each vertex in world coordinates; the moved point is turned back into
            // the polyline's OCS before it is stored.
            const Point3d p = wcsToOcsPoint(moved(polyline->pointAt(i)), polyline->normal());
            vertices[i].x = p.x;
            vertices[i].y = p.y;
        }
        status = polyline->setVertices(vertices);
        return true;
    }
    if (auto* solid = dynamic_cast<Solid*>(&entity)) {
        // Stops at the first corner that fails to set.
        for (int i = 0; i < 4 && status == Status::Ok; ++i) status = solid->setPointAt(i, moved(solid->pointAt(i)));
        return true;
    }
    if (auto* face = dynamic_cast<Face*>(&entity)) {
        for (int i = 0; i < 4 && status == Status::Ok; ++i) status = face->setVertexAt(i, moved(face->vertexAt(i)));
        return true;
    }
    return false;
}

// The point that decides whether a stretch moves an entity that is not made of points.
std::optional<Point3d> referencePoint(const Entity& entity) {
    // Types are tested in order and the first match decides. An entity that matches none, and is
    // not a curve, is judged by the center of its extents, and by nothing when its extents cannot
    // be read.
    if (const auto* text = dynamic_cast<const Text*>(&entity)) {
        const bool justified = text->horizontalMode() != TextHorzMode::Left || text->verticalMode() != TextVertMode::Base;
        return justified ? text->alignmentPoint() : text->position();
    }
    if (const auto* mtext = dynamic_cast<const MText*>(&entity)) return mtext->location();
    if (const auto* reference = dynamic_cast<const BlockReference*>(&entity)) return reference->position();
    if (const auto* circle = dynamic_cast<const Circle*>(&entity)) return circle->center();
    if (const auto* arc = dynamic_cast<const Arc*>(&entity)) return arc->center();
    if (const auto* ellipse = dynamic_cast<const Ellipse*>(&entity)) return ellipse->center();
    if (const auto* point = dynamic_cast<const PointEntity*>(&entity)) return point->position();
    if (const auto* curve = dynamic_cast<const Curve*>(&entity)) return curve->getStartPoint();
    Extents extents;
    if (entity.extents(extents) != Status::Ok || !extents.valid()) return std::nullopt;
    return Point3d{(extents.min.x + extents.max.x) / 2, (extents.min.y + extents.max.y) / 2,
                   (extents.min.z + extents.max.z) / 2};
}

// Applies an action to an entity and the attributes it carries.
Status applyAction(Entity& entity, const std::vector<Entity*>& attributes, const Action& action) {
    // A Stretch either moves individual points or, for entities without points to move, turns into
    // a whole move when the reference point lies beyond the offset; only a Mirror reaches the code
    // after the whole-move branch.
    bool whole = action.kind == Action::Kind::Translate;
    if (action.kind == Action::Kind::Stretch) {
        Status s = Status::Ok;
        if (stretchPoints(entity, action, s)) return s;
        const auto point = referencePoint(entity);
        // An entity with no reference point is never moved by a stretch.
        whole = point && (*point - action.base).dot(action.direction) > action.offset + kTolerance;
        if (!whole) return Status::Ok;
    }
    if (whole) {
        const Matrix3d move = Matrix3d::translation(action.shift);
        // Attributes carried by the entity move with it by the same shift; NotApplicable from
        // either counts as success.
        if (const Status s = tolerated(entity.transformBy(move)); s != Status::Ok) return s;
        for (Entity* attribute : attributes) {
            if (const Status s = tolerated(attribute->transformBy(move)); s != Status::Ok) return s;
        }
        return Status::Ok;
    }
    if (const Status s = mirrorEntity(entity, action.mirror); s != Status::Ok) return s;
    for (Entity* attribute : attributes) {
        if (const Status s = mirrorEntity(*attribute, action.mirror); s != Status::Ok) return s;
    }
    return Status::Ok;
}

// --- Copies of the definition's entities ------------------------------------------------

std::unique_ptr<Entity> copyOf(const DbObject& source) {
    // A new object of the source's DXF type comes from the factory and takes a copy of the
    // source's raw tags and XDATA; a type that is not an entity gives null.
    std::unique_ptr<DbObject> object = createObject(source.dxfType(), true);
    auto* entity = dynamic_cast<Entity*>(object.get());
    if (!entity) return nullptr;
    // Ownership passes from the DbObject pointer to the Entity pointer without freeing the object.
    object.release();
    std::unique_ptr<Entity> copy(entity);
    copy->rawState().tags = source.tags();
    copy->rawState().xdata = source.allXData();
    return copy;
}

// An entity copied out of the definition, not yet resident: its tags, XDATA,
// attributes or vertices and end marker (extension dictionaries and reactors
// stay with the original).
struct EntityCopy {
    // The entity itself, its children (attributes or vertices), and its end marker.
    std::unique_ptr<Entity> entity;
    std::vector<std::unique_ptr<Entity>> children;
    std::unique_ptr<Entity> tail;
    // Vertices of old-style polylines hang on their polyline: those move once resident.
    bool residentTransform = false;
    std::vector<Action> pending;
};

// The copy keeps the source's tags and XDATA but is not resident; children that cannot be read are
// skipped, and an erased end marker is not copied.
Status copyEntity(ObjectId sourceId, EntityCopy& out) {
    auto source = reading<Entity>(sourceId);
    if (!source) return source.status();
    out.entity = copyOf(*source);
    if (!out.entity) return Status::WrongObjectType;
    const ObjectState& state = source->state();
    for (const ObjectId& childId : state.children) {
        auto child = reading<Entity>(childId);
        if (!child) continue;
        if (auto copy = copyOf(*child)) out.children.push_back(std::move(copy));
    }
    if (!state.tail.isNull() && !state.tail.isErased()) {
        auto tail = reading<Entity>(state.tail);
        if (tail) out.tail = copyOf(*tail);
    }
    // Any entity with children that is not a block reference, meaning an old-style polyline with
    // its vertices, is transformed only after it is appended.
    out.residentTransform = !out.children.empty() && !dynamic_cast<BlockReference*>(out.entity.get());
    return Status::Ok;
}

Status applyActions(EntityCopy& copy, const std::vector<Action>& actions) {
    // Actions only queue up here, and appendCopy applies them once the copy is resident.
    if (copy.residentTransform) {
        copy.pending.insert(copy.pending.end(), actions.begin(), actions.end());
        return Status::Ok;
    }
    std::vector<Entity*> attributes;
    // A block reference's attribute copies go through every action together with the reference.
    for (const auto& child : copy.children) attributes.push_back(child.get());
    for (const Action& action : actions) {
        if (const Status s = applyAction(*copy.entity, attributes, action); s != Status::Ok) return s;
    }
    return Status::Ok;
}

// Makes the copy resident at the end of the block (open for write).
Status appendCopy(BlockTableRecord& block, EntityCopy copy) {
    // The entity moves into the block first, so its new id can own the children and the end marker
    // added next.
    Database& db = *block.database();
    ObjectId id;
    if (const Status s = block.appendEntity(std::move(copy.entity), &id); s != Status::Ok) return s;
    // New inside this evaluation: wiring what it owns needs no undo record.
    DbObject& added = *db.objectAt(id);
    for (auto& child : copy.children) {
        ObjectId childId;
        if (const Status s = db.addObject(std::move(child), id, &childId); s != Status::Ok) return s;
        added.rawState().children.push_back(childId);
    }
    if (copy.tail) {
        ObjectId tailId;
        if (const Status s = db.addObject(std::move(copy.tail), id, &tailId); s != Status::Ok) return s;
        added.rawState().tail = tailId;
    }
    // Only copies that deferred their actions open the resident entity again.
    if (copy.pending.empty()) return Status::Ok;
    auto entity = writing<Entity>(id);
    if (!entity) return entity.status();
    for (const Action& action : copy.pending) {
        // Called with no attributes: the deferred actions go to the resident entity alone.
        if (const Status s = applyAction(*entity, {}, action); s != Status::Ok) return s;
    }
    return Status::Ok;
}

// --- Anonymous blocks ---------------------------------------------------------------

// FNV-1a over the definition as drawn and its parameters: an anonymous block
// made from an older state of the definition is not reused.
std::string fingerprint(ObjectId definitionId) {
    // The standard FNV-1a basis and prime, as the comment above says.
    std::uint64_t hash = 1469598103934665603ULL;
    const auto add = [&hash](std::string_view text) {
        for (const unsigned char c : text) {
            hash ^= c;
            hash *= 1099511628211ULL;
        }
        // A separator byte ends each piece, so "ab" followed by "c" hashes differently from "a"
        // followed by "bc".
        hash ^= 0xFF;
        hash *= 1099511628211ULL;
    };
    const auto addObject = [&add](const DbObject& object) {
        add(object.dxfType());
        for (const Tag& tag : object.tags()) {
            add(std::to_string(tag.code));
            add(dxf::formatTagValue(tag));
        }
    };
    Tags parameters;
    // The status is ignored: on any failure the list is empty and nothing is added.
    readRecord(definitionId, kDynamicBlockKey, parameters);
    for (const Tag& tag : parameters) add(dxf::formatTagValue(tag));
    auto block = reading<BlockTableRecord>(definitionId);
    // An unreadable definition gives an empty fingerprint.
    if (!block) return {};
    const Point3d origin = block->origin();
    add(dxf::formatReal(origin.x) + "," + dxf::formatReal(origin.y) + "," + dxf::formatReal(origin.z));
    for (const ObjectId& id : block->entityIds()) {
        auto entity = reading<Entity>(id);
        if (!entity) continue;
        addObject(*entity);
        for (const ObjectId& child : entity->state().children) {
            if (auto part = reading<Entity>(child)) addObject(*part);
        }
    }
    // Sixteen zero-padded hex digits and the terminating NUL fill the seventeen characters.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The XDATA that names the state an anonymous block shows.
Tags stateXData(const Evaluation& ev, const std::string& print) {
    // The fingerprint, then each parameter's name and value under XDATA codes. findRepresentation
    // compares this list exactly, so a change to the definition or to any value misses the
    // existing blocks and leads to a new one.
    Tags tags{Tag(1001, std::string(kDynamicBlockKey)), Tag(1000, print)};
    for (std::size_t i = 0; i < ev.parameters.size(); ++i) {
        tags.emplace_back(1000, parameterName(ev.parameters[i]));
        tags.push_back(valueTag(ev.values[i], true));
    }
    return tags;
}

Tags representationXData(ObjectId definitionId) {
    // Marks an anonymous block as showing the definition whose handle is stored under 1005;
    // representedDefinition reads that handle back.
    return {Tag(1001, std::string(kBlockRepresentationApp)), Tag(1070, 1),
            Tag(1005, static_cast<std::int64_t>(definitionId.handle()))};
}

// The dynamic definition an anonymous block shows; null for other blocks.
ObjectId representedDefinition(const BlockTableRecord& block) {
    // Only anonymous blocks qualify; the first 1005 tag under the representation application
    // decides.
    if (!block.isAnonymous() || !block.database()) return {};
    for (const Tag& tag : block.xdata(kBlockRepresentationApp)) {
        if (tag.code == 1005) return block.database()->idFromHandle(static_cast<std::uint64_t>(tag.integer()));
    }
    return {};
}

// Scans every block record and keeps those whose representation XDATA names this definition.
std::vector<ObjectId> representations(Database& db, ObjectId definitionId) {
    std::vector<ObjectId> result;
    auto table = reading<SymbolTable>(db.blockTableId());
    if (!table) return result;
    for (const ObjectId& id : table->records()) {
        auto block = reading<BlockTableRecord>(id);
        if (block && representedDefinition(*block) == definitionId) result.push_back(id);
    }
    return result;
}

// Returns the first anonymous block of this definition whose state XDATA equals the given state
// tag for tag; a null id when none does.
ObjectId findRepresentation(Database& db, const Evaluation& ev, const Tags& state) {
    for (const ObjectId& id : representations(db, ev.definition)) {
        auto block = reading<BlockTableRecord>(id);
        if (block && block->xdata(kDynamicBlockKey) == state) return id;
    }
    return {};
}

// A name no block has had in this session, so that undoing an erase never meets a namesake.
std::string freeAnonymousName(Database& db) {
    auto table = reading<SymbolTable>(db.blockTableId());
    // Counts up from *U1 until the lookup fails: with *U1 and *U2 taken, *U3 is returned. An
    // unreadable table gives *U1.
    for (int n = 1;; ++n) {
        const std::string name = "*U" + std::to_string(n);
        ObjectId id;
        if (!table || table->lookup(name, id, true) != Status::Ok) return name;
    }
}

Status buildRepresentation(Database& db, const Evaluation& ev, const Tags& state, ObjectId& out) {
    // The visibility decision is made once, against the definition's original ids.
    const std::unordered_set<ObjectId> hidden = hiddenEntities(ev);
    std::vector<ObjectId> shown;
    Point3d origin;
    int units = 0;
    {
        // Everything needed from the definition is gathered under one read guard, which ends
        // before the new block is opened for write.
        auto definition = reading<BlockTableRecord>(ev.definition);
        if (!definition) return definition.status();
        origin = definition->origin();
        units = definition->blockInsertUnits();
        for (const ObjectId& id : definition->entityIds()) {
            if (!hidden.count(id)) shown.push_back(id);
        }
    }
    // The new block is flagged as having attributes only when an attribute definition survives
    // visibility.
    const bool attributes = std::any_of(shown.begin(), shown.end(), [](ObjectId id) { return id.objectType() == "ATTDEF"; });
    const int flags = kBlockAnonymous | (attributes ? kBlockHasAttributes : 0);
    if (const Status s = addBlockDefinition(db, freeAnonymousName(db), flags, origin, out); s != Status::Ok) return s;
    auto block = writing<BlockTableRecord>(out);
    if (!block) return block.status();
    if (const Status s = block->setBlockInsertUnits(units); s != Status::Ok) return s;
    if (const Status s = block->setXData(representationXData(ev.definition)); s != Status::Ok) return s;
    // Two XDATA applications: one links the block to its definition, the other holds the state
    // that findRepresentation compares.
    if (const Status s = block->setXData(state); s != Status::Ok) return s;
    for (const ObjectId& id : shown) {
        std::vector<Action> actions;
        // Actions are computed from the original entity in the definition, since membership is
        // recorded by the original ids; an unreadable source gets no actions, and copyEntity then
        // reports the failure.
        if (auto source = reading<Entity>(id)) actions = actionsFor(ev, *source);
        EntityCopy copy;
        if (const Status s = copyEntity(id, copy); s != Status::Ok) return s;
        if (const Status s = applyActions(copy, actions); s != Status::Ok) return s;
        if (const Status s = appendCopy(*block, std::move(copy)); s != Status::Ok) return s;
    }
    return Status::Ok;
}

// Erases an anonymous block nothing refers to any more. The writer leaves out
// an erased block with everything in it, so entities that cannot be opened for
// write (on a locked layer) may stay behind in memory.
Status eraseIfOrphan(ObjectId blockId) {
    // A block that some reference still uses is left alone and Ok is returned.
    auto block = writing<BlockTableRecord>(blockId);
    if (!block) return block.status();
    if (!block->blockReferenceIds().empty()) return Status::Ok;
    for (const ObjectId& id : block->entityIds()) {
        // Entities that cannot be opened for write are skipped without a status.
        if (auto entity = writing<Entity>(id)) entity->erase();
    }
    return block->erase();
}

// --- Attributes of a reference ----------------------------------------------------------

// The single-line text fields of an attribute that the evaluation sets, as the
// evaluated attribute definition has them.
enum class FieldKind { Point, Real, Int };
struct TextField {
    int code;
    FieldKind kind;
};
// The listed text group codes copied from an evaluated attribute definition onto an attribute; the
// kind tells which getter and setter to use.
constexpr TextField kAttributeGeometry[] = {
    {10, FieldKind::Point}, {11, FieldKind::Point}, {210, FieldKind::Point}, {40, FieldKind::Real},
    {41, FieldKind::Real},  {50, FieldKind::Real},  {51, FieldKind::Real},   {71, FieldKind::Int},
    {72, FieldKind::Int},
};

// A field the definition lacks is removed from the attribute, so no earlier value survives. The
// vertical mode is set last because the table does not list it.
Status copyTextGeometry(const AttributeDefinition& from, Attribute& to) {
    for (const TextField& row : kAttributeGeometry) {
        const Field field{Text::kSubclass, row.code};
        Status s = Status::Ok;
        if (!from.has(field)) {
            if (to.has(field)) s = to.removeField(field);
        } else if (row.kind == FieldKind::Point) {
            s = to.setPoint(field, from.getPoint(field));
        } else if (row.kind == FieldKind::Real) {
            s = to.setReal(field, from.getReal(field));
        } else {
            s = to.setInt(field, from.getInt(field));
        }
        if (s != Status::Ok) return s;
    }
    return to.setVerticalMode(from.verticalMode());
}

// The members of a parameter with an action; none for a visibility.
const ParameterMembers* membersOf(const BlockParameter& parameter) {
    // Null only for a visibility parameter, which names its entities through its states.
    if (const auto* linear = std::get_if<LinearParameter>(&parameter)) return &linear->members;
    if (const auto* flip = std::get_if<FlipParameter>(&parameter)) return &flip->members;
    return nullptr;
}

// True when some parameter acts on the attribute definition (or shows and hides it).
bool actsOn(const Evaluation& ev, const DbObject& definition) {
    // Since membersOf is null only for a visibility parameter, the std::get below always finds
    // one.
    for (const BlockParameter& parameter : ev.parameters) {
        if (const ParameterMembers* members = membersOf(parameter)) {
            if (isMember(*members, definition)) return true;
            continue;
        }
        for (const VisibilityState& state : std::get<VisibilityParameter>(parameter).states) {
            if (std::find(state.visible.begin(), state.visible.end(), definition.id()) != state.visible.end()) return true;
        }
    }
    return false;
}

// An attribute definition as the values make it, in block coordinates.
struct EvaluatedAttribute {
    // The definition after the actions, still in block coordinates; hidden is true when a
    // visibility state hides it.
    std::unique_ptr<AttributeDefinition> definition;
    bool hidden = false;
};

// Only attribute definitions that some parameter acts on are evaluated, so attributes of the
// others keep their placement on the reference.
Status evaluatedAttributes(const Evaluation& ev, std::vector<EvaluatedAttribute>& out) {
    const std::unordered_set<ObjectId> hidden = hiddenEntities(ev);
    std::vector<ObjectId> definitions;
    {
        auto block = reading<BlockTableRecord>(ev.definition);
        if (!block) return block.status();
        for (const ObjectId& id : block->entityIds()) {
            if (id.objectType() == "ATTDEF") definitions.push_back(id);
        }
    }
    for (const ObjectId& id : definitions) {
        auto source = reading<AttributeDefinition>(id);
        if (!source || !actsOn(ev, *source)) continue;
        EntityCopy copy;
        if (const Status s = copyEntity(id, copy); s != Status::Ok) return s;
        if (const Status s = applyActions(copy, actionsFor(ev, *source)); s != Status::Ok) return s;
        EvaluatedAttribute evaluated;
        // The evaluated copy is never made resident; its entity is kept as an attribute definition
        // for its tag and geometry.
        evaluated.definition.reset(static_cast<AttributeDefinition*>(copy.entity.release()));
        evaluated.hidden = hidden.count(id) != 0;
        out.push_back(std::move(evaluated));
    }
    return Status::Ok;
}

// Places the reference's attributes whose definitions the parameters act on
// where the evaluated definitions are, and hides those of hidden definitions.
Status updateAttributes(const BlockReference& reference, const Evaluation& ev) {
    // Returns early when no parameter acts on any attribute definition, so references without such
    // attributes are not opened for write.
    std::vector<EvaluatedAttribute> evaluated;
    if (const Status s = evaluatedAttributes(ev, evaluated); s != Status::Ok) return s;
    if (evaluated.empty()) return Status::Ok;
    const Matrix3d toWorld = reference.blockTransform();
    // Attributes are matched to evaluated definitions by tag, and unmatched attributes are left
    // unchanged.
    for (const ObjectId& id : reference.attributeIds()) {
        auto attribute = writing<Attribute>(id);
        if (!attribute) continue;
        const std::string tag = attribute->tag();
        const auto match = std::find_if(evaluated.begin(), evaluated.end(), [&tag](const EvaluatedAttribute& e) {
            return sameName(e.definition->tag(), tag);
        });
        if (match == evaluated.end()) continue;
        // The geometry is copied in block coordinates and then moved into world space by the
        // reference's transform; in the other order the placement would be lost.
        if (const Status s = copyTextGeometry(*match->definition, *attribute); s != Status::Ok) return s;
        if (const Status s = tolerated(attribute->transformBy(toWorld)); s != Status::Ok) return s;
        // An attribute is invisible when visibility hides its definition or the definition itself
        // is invisible.
        if (const Status s = attribute->setInvisible(match->hidden || match->definition->isInvisible()); s != Status::Ok) {
            return s;
        }
    }
    return Status::Ok;
}

// --- References ---------------------------------------------------------------------

ObjectId definitionOf(const BlockReference& reference) {
    // Three paths, tried in order: the block the reference uses is dynamic itself; it is an
    // anonymous block showing a live definition; or the values record on the reference names a
    // block record under 331. For example, a reference to *U3 whose 1005 handle names the
    // definition leads to that definition.
    Database* db = reference.database();
    if (!db) return {};
    const ObjectId blockId = reference.blockTableRecord();
    if (!blockId.isNull()) {
        if (isDynamicBlock(*db, blockId)) return blockId;
        auto block = reading<BlockTableRecord>(blockId);
        if (block) {
            const ObjectId represented = representedDefinition(*block);
            if (!represented.isNull() && !represented.isErased()) return represented;
        }
    }
    Tags data;
    if (readRecord(reference.id(), kDynamicPropertiesKey, data) != Status::Ok) return {};
    for (const Tag& tag : data) {
        if (tag.code != kDefinitionCode) continue;
        const ObjectId id = db->idFromHandle(static_cast<std::uint64_t>(tag.integer()));
        // Only a live block record qualifies; a handle to anything else is passed over.
        if (!id.isNull() && !id.isErased() && id.objectType() == "BLOCK_RECORD") return id;
    }
    return {};
}

// The parameters of the reference's definition with the stored values (defaults where missing or no longer allowed).
Status loadEvaluation(ObjectId insertId, Evaluation& ev) {
    {
        auto reference = reading<BlockReference>(insertId);
        if (!reference) return reference.status();
        ev.definition = definitionOf(*reference);
    }
    // References to plain blocks and to definitions without parameters give NotApplicable, which
    // updateReferences tolerates.
    if (ev.definition.isNull()) return Status::NotApplicable;
    if (const Status s = readParameters(ev.definition, ev.parameters); s != Status::Ok) return s;
    if (ev.parameters.empty()) return Status::NotApplicable;
    ev.values.clear();
    // Every value starts at its default, so a missing record or a missing pair leaves the default.
    for (const BlockParameter& parameter : ev.parameters) ev.values.push_back(defaultValueOf(parameter));
    Tags data;
    if (readRecord(insertId, kDynamicPropertiesKey, data) != Status::Ok) return Status::Ok;
    // The i + 1 bound guarantees a value tag after each name. A stored value that is no longer
    // allowed keeps the default: with a maximum of 20, a stored 25 gives way to the default.
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i].code != kNameCode) continue;
        const auto value = recordValue(data[i + 1]);
        if (!value) continue;
        for (std::size_t p = 0; p < ev.parameters.size(); ++p) {
            if (!sameName(parameterName(ev.parameters[p]), data[i].text())) continue;
            if (const auto allowed = allowedValue(ev.parameters[p], *value)) ev.values[p] = *allowed;
        }
    }
    return Status::Ok;
}

Tags valuesRecord(const Evaluation& ev) {
    // The definition handle is written here so that definitionOf can find the definition even when
    // the block the reference uses names nothing.
    Tags data{Tag(kFormatCode, kFormatVersion), Tag(kDefinitionCode, static_cast<std::int64_t>(ev.definition.handle()))};
    for (std::size_t i = 0; i < ev.parameters.size(); ++i) {
        data.emplace_back(kNameCode, parameterName(ev.parameters[i]));
        data.push_back(valueTag(ev.values[i], false));
    }
    return data;
}

// Stores the values on the reference and points it at the block that shows them.
Status evaluateReference(ObjectId insertId, const Evaluation& ev) {
    Database& db = *insertId.database();
    // The values are stored before the target block is chosen.
    if (const Status s = writeRecord(insertId, kDynamicPropertiesKey, valuesRecord(ev)); s != Status::Ok) return s;
    ObjectId target = ev.definition;
    // Values that leave the definition as drawn point the reference straight at the definition;
    // others reuse an anonymous block with the same state or build one.
    if (!isIdentity(ev)) {
        const Tags state = stateXData(ev, fingerprint(ev.definition));
        target = findRepresentation(db, ev, state);
        if (target.isNull()) {
            if (const Status s = buildRepresentation(db, ev, state, target); s != Status::Ok) return s;
        }
    }
    ObjectId previous;
    {
        // The reference's guard ends with this scope, before the previous block is opened.
        auto reference = writing<BlockReference>(insertId);
        if (!reference) return reference.status();
        previous = reference->blockTableRecord();
        if (previous != target) {
            if (const Status s = reference->setBlockTableRecord(target); s != Status::Ok) return s;
        }
        if (const Status s = updateAttributes(*reference, ev); s != Status::Ok) return s;
    }
    // Nothing to tidy when the block has not changed or the reference had none.
    if (previous == target || previous.isNull()) return Status::Ok;
    {
        auto block = reading<BlockTableRecord>(previous);
        // Only an anonymous block of this same definition may be erased; the definition itself and
        // unrelated blocks are kept.
        if (!block || representedDefinition(*block) != ev.definition) return Status::Ok;
    }
    return eraseIfOrphan(previous);
}

// Checks a value against the properties and files it among the values; nothing changes on failure.
Status assignValue(Evaluation& ev, std::string_view name, const PropertyValue& value) {
    // The first parameter with a matching name takes the value. A disallowed value gives
    // InvalidInput and an unknown name KeyNotFound, and in both cases the values stay as they
    // were.
    for (std::size_t i = 0; i < ev.parameters.size(); ++i) {
        if (!sameName(parameterName(ev.parameters[i]), name)) continue;
        const auto allowed = allowedValue(ev.parameters[i], value);
        if (!allowed) return Status::InvalidInput;
        ev.values[i] = *allowed;
        return Status::Ok;
    }
    return Status::KeyNotFound;
}

// --- Checks of a new parameter ---------------------------------------------------------

bool isEntityOf(ObjectId id, ObjectId blockId) {
    // True only for a live entity of the same database whose owner is this block.
    if (id.isNull() || id.database() != blockId.database() || id.isErased()) return false;
    const DbObject* object = blockId.database()->objectAt(id);
    return object && object->kind() == ObjectKind::Entity && object->ownerId() == blockId;
}

bool hasAttributeDefinition(ObjectId blockId, std::string_view tag) {
    auto block = reading<BlockTableRecord>(blockId);
    if (!block) return false;
    for (const ObjectId& id : block->entityIds()) {
        // Skips every entity that is not an attribute definition before opening any, then compares
        // tags.
        if (id.objectType() != "ATTDEF") continue;
        auto definition = reading<AttributeDefinition>(id);
        if (definition && sameName(definition->tag(), tag)) return true;
    }
    return false;
}

// Every entity and every attribute tag must be found in the block; an empty member list passes.
bool validMembers(const ParameterMembers& members, ObjectId blockId) {
    for (const ObjectId& id : members.entities) {
        if (!isEntityOf(id, blockId)) return false;
    }
    for (const std::string& tag : members.attributeTags) {
        if (!hasAttributeDefinition(blockId, tag)) return false;
    }
    return true;
}

// True when all three components are finite.
bool finite(const Vector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool validParameter(const VisibilityParameter& p, ObjectId blockId) {
    // A visibility needs at least one state. Names must be non-empty and distinct under sameName,
    // each state's entities must belong to the block, and the default must name a state.
    if (p.states.empty()) return false;
    for (std::size_t i = 0; i < p.states.size(); ++i) {
        if (p.states[i].name.empty()) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (sameName(p.states[i].name, p.states[j].name)) return false;
        }
        if (!validMembers({p.states[i].visible, {}}, blockId)) return false;
    }
    return std::any_of(p.states.begin(), p.states.end(),
                       [&p](const VisibilityState& s) { return sameName(s.name, p.defaultState); });
}

bool validParameter(const LinearParameter& p, ObjectId blockId) {
    // Every number must be finite, the direction must have a length, the bounds must be ordered,
    // and the default must lie within them.
    if (!std::isfinite(p.defaultValue) || !std::isfinite(p.stretchOffset) || !finite(p.basePoint.asVector())) return false;
    if (!finite(p.direction) || p.direction.length() < kTolerance) return false;
    if (p.minimum && p.maximum && *p.minimum > *p.maximum) return false;
    if (p.minimum && p.defaultValue < *p.minimum) return false;
    if (p.maximum && p.defaultValue > *p.maximum) return false;
    return validMembers(p.members, blockId);
}

bool validParameter(const FlipParameter& p, ObjectId blockId) {
    if (p.defaultState != 0 && p.defaultState != 1) return false;
    // The axis needs a part in the XY plane, because mirrorAbout normalizes its XY projection; for
    // example (0, 0, 1) is rejected.
    if (!finite(p.axis) || !finite(p.basePoint.asVector()) || std::hypot(p.axis.x, p.axis.y) < kTolerance) return false;
    return validMembers(p.members, blockId);
}

// The parameter as stored: the default state spelt as its state is.
BlockParameter normalized(BlockParameter parameter) {
    // A default that matches a state's name takes that state's stored spelling.
    if (auto* visibility = std::get_if<VisibilityParameter>(&parameter)) {
        for (const VisibilityState& state : visibility->states) {
            if (sameName(state.name, visibility->defaultState)) visibility->defaultState = state.name;
        }
    }
    return parameter;
}

Status writeParameters(ObjectId blockId, const std::vector<BlockParameter>& parameters) {
    Transaction transaction(*blockId.database());
    // The whole list is written again in one record.
    if (const Status s = writeRecord(blockId, kDynamicBlockKey, encodeParameters(parameters)); s != Status::Ok) return s;
    return transaction.commit();
}

}  // namespace

// --- Public functions -------------------------------------------------------------

PropertyType propertyTypeOf(ParameterKind kind) { return kindRow(kind).type; }

// Looks up kTypeCodes by the alternative index, the same table valueTag uses.
PropertyType propertyTypeOf(const PropertyValue& value) { return kTypeCodes[value.index()].type; }

const std::string& parameterName(const BlockParameter& parameter) {
    // Every alternative has a name, so the visit always returns a reference into the parameter
    // itself.
    return std::visit([](const auto& p) -> const std::string& { return p.name; }, parameter);
}

ParameterKind parameterKind(const BlockParameter& parameter) {
    // The alternative held decides the kind; the result is used to choose the keyword and the
    // property type.
    return std::visit(
        [](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, VisibilityParameter>) return ParameterKind::Visibility;
            else if constexpr (std::is_same_v<P, LinearParameter>) return ParameterKind::Linear;
            else return ParameterKind::Flip;
        },
        parameter);
}

// Allowed values are the state names for a visibility and 0 and 1 for a flip; a linear gives its
// optional bounds instead.
PropertyDescription describeParameter(const BlockParameter& parameter) {
    PropertyDescription d;
    d.name = parameterName(parameter);
    d.kind = parameterKind(parameter);
    d.type = propertyTypeOf(d.kind);
    d.defaultValue = defaultValueOf(parameter);
    if (const auto* visibility = std::get_if<VisibilityParameter>(&parameter)) {
        for (const VisibilityState& state : visibility->states) d.allowedValues.emplace_back(state.name);
    } else if (const auto* linear = std::get_if<LinearParameter>(&parameter)) {
        d.minimum = linear->minimum;
        d.maximum = linear->maximum;
    } else {
        d.allowedValues = {PropertyValue(std::int16_t{0}), PropertyValue(std::int16_t{1})};
    }
    return d;
}

bool isDynamicBlock(const Database& db, ObjectId blockId) {
    // A block record of this database counts as dynamic only when its record can be read and holds
    // at least one parameter.
    if (blockId.database() != &db || blockId.objectType() != "BLOCK_RECORD") return false;
    std::vector<BlockParameter> parameters;
    return readParameters(blockId, parameters) == Status::Ok && !parameters.empty();
}

// --- DynamicBlockDefinition ----------------------------------------------------------

bool DynamicBlockDefinition::isDynamic() const {
    // False when the id has no database.
    return blockId_.database() && isDynamicBlock(*blockId_.database(), blockId_);
}

Status DynamicBlockDefinition::parameters(std::vector<BlockParameter>& out) const {
    // A null id gives NullObjectId and any other id that is not a block record gives
    // WrongObjectType.
    if (blockId_.objectType() != "BLOCK_RECORD") return blockId_.isNull() ? Status::NullObjectId : Status::WrongObjectType;
    return readParameters(blockId_, out);
}

// The status is dropped; a failure gives an empty list.
std::vector<BlockParameter> DynamicBlockDefinition::parameters() const {
    std::vector<BlockParameter> result;
    parameters(result);
    return result;
}

// One description per stored parameter, in stored order.
std::vector<PropertyDescription> DynamicBlockDefinition::describe() const {
    std::vector<PropertyDescription> result;
    for (const BlockParameter& parameter : parameters()) result.push_back(describeParameter(parameter));
    return result;
}

// The checks come in order: the block must be readable, a plain block (not a layout, not from an
// external reference); the name must be non-empty and not already used; and the parameter must be
// valid. Existing references are not re-evaluated here; updateReferences does that.
Status DynamicBlockDefinition::addParameter(const BlockParameter& parameter) {
    std::vector<BlockParameter> current;
    if (const Status s = parameters(current); s != Status::Ok) return s;
    {
        auto block = reading<BlockTableRecord>(blockId_);
        if (!block) return block.status();
        if (block->isLayout() || block->isFromExternalReference()) return Status::InvalidInput;
    }
    const std::string& name = parameterName(parameter);
    if (name.empty()) return Status::InvalidInput;
    for (const BlockParameter& existing : current) {
        if (sameName(parameterName(existing), name)) return Status::DuplicateRecordName;
    }
    const bool valid = std::visit([this](const auto& p) { return validParameter(p, blockId_); }, parameter);
    if (!valid) return Status::InvalidInput;
    current.push_back(normalized(parameter));
    return writeParameters(blockId_, current);
}

Status DynamicBlockDefinition::removeParameter(std::string_view name) {
    std::vector<BlockParameter> current;
    if (const Status s = parameters(current); s != Status::Ok) return s;
    const auto it = std::find_if(current.begin(), current.end(),
                                 [name](const BlockParameter& p) { return sameName(parameterName(p), name); });
    // An unknown name gives KeyNotFound and leaves the record as it was.
    if (it == current.end()) return Status::KeyNotFound;
    current.erase(it);
    return writeParameters(blockId_, current);
}

// All references are collected before any is evaluated, because evaluation can erase anonymous
// blocks that are still being scanned. References whose definition now has no parameters give
// NotApplicable and keep the block they use.
Status DynamicBlockDefinition::updateReferences() const {
    Database* db = blockId_.database();
    if (!db) return Status::NullObjectId;
    std::vector<ObjectId> references;
    {
        auto block = reading<BlockTableRecord>(blockId_);
        if (!block) return block.status();
        references = block->blockReferenceIds();
    }
    // References that show this definition through one of its anonymous blocks are included as
    // well.
    for (const ObjectId& representation : representations(*db, blockId_)) {
        auto block = reading<BlockTableRecord>(representation);
        if (!block) continue;
        const std::vector<ObjectId> more = block->blockReferenceIds();
        references.insert(references.end(), more.begin(), more.end());
    }
    Transaction transaction(*db);
    for (const ObjectId& id : references) {
        const Status s = DynamicBlockReference(id).applyProperties();
        if (s != Status::Ok && s != Status::NotApplicable) return s;
    }
    return transaction.commit();
}

// --- DynamicBlockReference ---------------------------------------------------------------

ObjectId DynamicBlockReference::dynamicBlockId() const {
    // A null id when the reference cannot be read or shows no definition.
    auto reference = reading<BlockReference>(insertId_);
    return reference ? definitionOf(*reference) : ObjectId();
}

bool DynamicBlockReference::isDynamic() const {
    const ObjectId definition = dynamicBlockId();
    // Checks that the definition still holds parameters, since definitionOf can find a block by
    // handle alone.
    return !definition.isNull() && isDynamicBlock(*definition.database(), definition);
}

std::vector<DynamicProperty> DynamicBlockReference::properties() const {
    std::vector<DynamicProperty> result;
    Evaluation ev;
    // A reference that is not dynamic, or cannot be read, gives an empty list.
    if (loadEvaluation(insertId_, ev) != Status::Ok) return result;
    for (std::size_t i = 0; i < ev.parameters.size(); ++i) {
        DynamicProperty property;
        static_cast<PropertyDescription&>(property) = describeParameter(ev.parameters[i]);
        property.value = ev.values[i];
        result.push_back(std::move(property));
    }
    return result;
}

Status DynamicBlockReference::property(std::string_view name, DynamicProperty& out) const {
    // properties() is a fresh list, so moving an entry out of it leaves nothing else affected.
    for (DynamicProperty& property : properties()) {
        if (!sameName(property.name, name)) continue;
        out = std::move(property);
        return Status::Ok;
    }
    return Status::KeyNotFound;
}

Status DynamicBlockReference::setProperty(std::string_view name, const PropertyValue& value) {
    // One name and value pair goes through the same checks as setProperties.
    return setProperties({{std::string(name), value}});
}

// Every value is checked before anything is written, so one bad value leaves the reference
// untouched.
Status DynamicBlockReference::setProperties(const std::vector<std::pair<std::string, PropertyValue>>& values) {
    Evaluation ev;
    if (const Status s = loadEvaluation(insertId_, ev); s != Status::Ok) return s;
    for (const auto& [name, value] : values) {
        if (const Status s = assignValue(ev, name, value); s != Status::Ok) return s;
    }
    Transaction transaction(*insertId_.database());
    if (const Status s = evaluateReference(insertId_, ev); s != Status::Ok) return s;
    return transaction.commit();
}

Status DynamicBlockReference::resetProperties() {
    Evaluation ev;
    if (const Status s = loadEvaluation(insertId_, ev); s != Status::Ok) return s;
    // Stored values are replaced by defaults, so evaluation can point the reference back at the
    // definition and erase an anonymous block it no longer needs.
    for (std::size_t i = 0; i < ev.parameters.size(); ++i) ev.values[i] = defaultValueOf(ev.parameters[i]);
    Transaction transaction(*insertId_.database());
    if (const Status s = evaluateReference(insertId_, ev); s != Status::Ok) return s;
    return transaction.commit();
}

// Evaluates again with the stored values, for example after the definition's parameters have
// changed.
Status DynamicBlockReference::applyProperties() {
    Evaluation ev;
    if (const Status s = loadEvaluation(insertId_, ev); s != Status::Ok) return s;
    Transaction transaction(*insertId_.database());
    if (const Status s = evaluateReference(insertId_, ev); s != Status::Ok) return s;
    return transaction.commit();
}

}  // namespace cad::db
