// Dynamic blocks: block definitions with named parameters, and references that
// show the definition as their property values make it.
//
// A definition becomes dynamic when it has parameters. They are kept, as this
// host's own data, in an XRECORD under the block record's extension dictionary
// (key "TORU_DYNAMIC_BLOCK"). A reference keeps its property values in an
// XRECORD under its own extension dictionary (key "TORU_DYNAMIC_PROPERTIES").
//
// Evaluating a reference stores it the way CAD programs store evaluated
// dynamic block references, so that every DXF reader shows the right thing:
// the INSERT points at an anonymous block "*U<n>" holding the definition's
// entities, filtered by the visibility states and moved, stretched and
// mirrored by the other parameters. The anonymous block record carries the
// XDATA "AcDbBlockRepBTag" (1070 1, 1005 the handle of the definition's block
// record). References in the same state share one anonymous block; a reference
// whose values are all the defaults points at the definition itself.
//
// Parameters act in the order they were added: add the stretches and moves
// before the flips that should carry their result along. Base points, axes
// and directions are in the definition's coordinates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cad/db/database.h"
#include "cad/db/geometry.h"

namespace cad::db {

inline constexpr std::string_view kDynamicBlockKey = "TORU_DYNAMIC_BLOCK";
inline constexpr std::string_view kDynamicPropertiesKey = "TORU_DYNAMIC_PROPERTIES";
// The XDATA application of an anonymous block that shows a dynamic block.
inline constexpr std::string_view kBlockRepresentationApp = "AcDbBlockRepBTag";

enum class ParameterKind { Visibility, Linear, Flip };
// The type of a property's value: text (visibility), real (linear), short (flip).
enum class PropertyType { Text, Real, Short };
using PropertyValue = std::variant<std::string, double, std::int16_t>;

PropertyType propertyTypeOf(ParameterKind kind);
PropertyType propertyTypeOf(const PropertyValue& value);

// What an action acts on: entities of the definition by id (attribute
// definitions among them), and attribute definitions by tag. The attributes
// of a reference follow the attribute definitions either way.
struct ParameterMembers {
    std::vector<ObjectId> entities;
    std::vector<std::string> attributeTags;
};

// Shows a part of the definition per state. An entity listed in some state is
// shown only in the states that list it; an entity no state lists is always
// shown. Hidden attribute definitions make the reference's attributes invisible.
struct VisibilityState {
    std::string name;
    std::vector<ObjectId> visible;
};
struct VisibilityParameter {
    std::string name;
    std::vector<VisibilityState> states;
    std::string defaultState;
};

// A length along a direction; the value moves the members by (value - default)
// along the direction.
//   Stretch: the points of lines, lightweight polylines, solids and 3D faces
//     whose projection on the direction, measured from the base point, lies
//     beyond stretchOffset move; other entities (texts, attribute definitions,
//     circles, arcs, block references, ...) move whole when their insertion
//     point or centre lies beyond it.
//   Move: the members move whole.
enum class LinearAction { Stretch = 0, Move = 1 };
struct LinearParameter {
    std::string name;
    double defaultValue = 0.0;
    std::optional<double> minimum, maximum;
    Point3d basePoint;
    Vector3d direction{1, 0, 0};
    LinearAction action = LinearAction::Stretch;
    double stretchOffset = 0.0;
    ParameterMembers members;
};

// State 1 mirrors the members about the axis through the base point (in the XY
// plane). Texts, attribute definitions and attributes stay readable: their
// insertion and alignment points are mirrored and their justification changes
// instead of their glyphs being mirrored.
struct FlipParameter {
    std::string name;
    std::int16_t defaultState = 0;
    Point3d basePoint;
    Vector3d axis{1, 0, 0};
    ParameterMembers members;
};

using BlockParameter = std::variant<VisibilityParameter, LinearParameter, FlipParameter>;

const std::string& parameterName(const BlockParameter& parameter);
ParameterKind parameterKind(const BlockParameter& parameter);

// A parameter as a property: its type, default and the values it allows
// (the states of a visibility, 0 and 1 of a flip, none listed for a length).
struct PropertyDescription {
    std::string name;
    ParameterKind kind = ParameterKind::Linear;
    PropertyType type = PropertyType::Real;
    PropertyValue defaultValue;
    std::vector<PropertyValue> allowedValues;
    std::optional<double> minimum, maximum;
};
PropertyDescription describeParameter(const BlockParameter& parameter);

// A property of a reference: its description and its current value.
struct DynamicProperty : PropertyDescription {
    PropertyValue value;
};

// True when the block record has dynamic parameters.
bool isDynamicBlock(const Database& db, ObjectId blockId);

// The parameters of a block definition.
class DynamicBlockDefinition {
public:
    explicit DynamicBlockDefinition(ObjectId blockId) : blockId_(blockId) {}
    ObjectId blockId() const { return blockId_; }
    bool isDynamic() const;

    // Adds a parameter after the others. DuplicateRecordName when the name is
    // taken; InvalidInput when it is incomplete (no name, no states, a default
    // the parameter does not allow, a null direction) or a member is not an
    // entity of this block or a tag no attribute definition of it has.
    Status addParameter(const BlockParameter& parameter);
    // KeyNotFound when there is no parameter of that name.
    Status removeParameter(std::string_view name);
    Status parameters(std::vector<BlockParameter>& out) const;
    std::vector<BlockParameter> parameters() const;
    std::vector<PropertyDescription> describe() const;

    // Evaluates every reference of the definition again (after the definition
    // or its parameters changed).
    Status updateReferences() const;

private:
    ObjectId blockId_;
};

// The dynamic properties of a block reference (INSERT).
class DynamicBlockReference {
public:
    explicit DynamicBlockReference(ObjectId insertId) : insertId_(insertId) {}
    ObjectId insertId() const { return insertId_; }

    bool isDynamic() const;
    // The dynamic definition, also when the reference shows it through an anonymous block.
    ObjectId dynamicBlockId() const;
    // The properties in the order of the definition's parameters, with the
    // stored values (the defaults where none is stored). Empty when not dynamic.
    std::vector<DynamicProperty> properties() const;
    // KeyNotFound when there is no property of that name.
    Status property(std::string_view name, DynamicProperty& out) const;

    // Sets a value and evaluates the reference. KeyNotFound for a wrong name,
    // InvalidInput for a value of the wrong type or one the property does not
    // allow; NotApplicable when the reference is not dynamic.
    Status setProperty(std::string_view name, const PropertyValue& value);
    // Several values checked first and evaluated once; nothing changes when one fails.
    Status setProperties(const std::vector<std::pair<std::string, PropertyValue>>& values);
    // All values back to the defaults.
    Status resetProperties();
    // Evaluates the reference with its stored values: its block and its attributes.
    Status applyProperties();

private:
    ObjectId insertId_;
};

}  // namespace cad::db
