#include "cad/db/linetype.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cad/db/object_types.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

bool always(const LinetypeDash&) { return true; }
bool complexOnly(const LinetypeDash& d) { return d.isComplex(); }
bool textOnly(const LinetypeDash& d) { return d.isText(); }

// One group code of a dash: when it is written, its value, and how it is read.
// Reading and writing both walk this table, in the order the codes are written.
struct DashCode {
    int code;
    bool (*present)(const LinetypeDash&);
    Tag (*write)(const LinetypeDash&);
    void (*read)(LinetypeDash&, const Tag&, const Database*);
};

const DashCode kDashCodes[] = {
    {49, always, [](const LinetypeDash& d) { return Tag(49, d.length); },
     [](LinetypeDash& d, const Tag& t, const Database*) { d.length = t.real(); }},
    {74, always, [](const LinetypeDash& d) { return Tag(74, d.flags); },
     [](LinetypeDash& d, const Tag& t, const Database*) { d.flags = static_cast<int>(t.integer()); }},
    // A text element writes 0 as its shape number.
    {75, complexOnly, [](const LinetypeDash& d) { return Tag(75, d.isShape() ? d.shapeNumber : 0); },
     [](LinetypeDash& d, const Tag& t, const Database*) { d.shapeNumber = static_cast<int>(t.integer()); }},
    {340, complexOnly, [](const LinetypeDash& d) { return Tag(340, static_cast<std::int64_t>(d.styleId.handle())); },
     [](LinetypeDash& d, const Tag& t, const Database* db) {
         d.styleId = db ? db->idFromHandle(static_cast<std::uint64_t>(t.integer())) : ObjectId();
     }},
    {46, complexOnly, [](const LinetypeDash& d) { return Tag(46, d.scale); },
     [](LinetypeDash& d, const Tag& t, const Database*) { d.scale = t.real(); }},
    // Degrees in the file, radians in the API.
    {50, complexOnly, [](const LinetypeDash& d) { return Tag(50, d.rotation * kDegreesPerRadian); },
     [](LinetypeDash& d, const Tag& t, const Database*) { d.rotation = t.real() / kDegreesPerRadian; }},
    {44, complexOnly, [](const LinetypeDash& d) { return Tag(44, d.xOffset); },
     [](LinetypeDash& d, const Tag& t, const Database*) { d.xOffset = t.real(); }},
    {45, complexOnly, [](const LinetypeDash& d) { return Tag(45, d.yOffset); },
     [](LinetypeDash& d, const Tag& t, const Database*) { d.yOffset = t.real(); }},
    {9, textOnly, [](const LinetypeDash& d) { return Tag(9, d.text); },
     [](LinetypeDash& d, const Tag& t, const Database*) { d.text = t.text(); }},
};

const DashCode* dashCode(int code) {
    for (const DashCode& row : kDashCodes) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

}  // namespace

std::vector<LinetypeDash> LinetypeTableRecord::dashes() const {
    std::vector<LinetypeDash> result;
    const auto [first, last] = sectionRange(recordSubclass());
    for (std::size_t i = first; i < last; ++i) {
        const Tag& tag = tags()[i];
        if (tag.code == 49) result.emplace_back();
        const DashCode* row = dashCode(tag.code);
        if (row && !result.empty()) row->read(result.back(), tag, database());
    }
    return result;
}

Status LinetypeTableRecord::setDashes(const std::vector<LinetypeDash>& dashes) {
    // The count and the length come before the dashes: set them first, so a missing one lands there.
    if (const Status s = setInt(field(73), static_cast<std::int64_t>(dashes.size())); s != Status::Ok) return s;
    if (!has(field(40))) setReal(field(40), patternLengthOf(dashes));
    Tags* tags = mutableTags();
    auto [first, last] = sectionRange(recordSubclass());
    const auto begin = tags->begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = tags->begin() + static_cast<std::ptrdiff_t>(last);
    const auto kept = std::remove_if(begin, end, [](const Tag& t) { return dashCode(t.code) != nullptr; });
    last -= static_cast<std::size_t>(end - kept);
    tags->erase(kept, end);

    Tags written;
    for (const LinetypeDash& dash : dashes) {
        for (const DashCode& row : kDashCodes) {
            if (row.present(dash)) written.push_back(row.write(dash));
        }
    }
    tags->insert(tags->begin() + static_cast<std::ptrdiff_t>(last), written.begin(), written.end());
    return Status::Ok;
}

double LinetypeTableRecord::patternLengthOf(const std::vector<LinetypeDash>& dashes) {
    double sum = 0.0;
    for (const LinetypeDash& dash : dashes) sum += std::fabs(dash.length);
    return sum;
}

bool LinetypeTableRecord::isComplex() const {
    const auto all = dashes();
    return std::any_of(all.begin(), all.end(), [](const LinetypeDash& d) { return d.isComplex(); });
}

void appendLinetypeTypes(std::vector<TypeRow>& rows) {
    rows.push_back({"LTYPE", make<LinetypeTableRecord>,
                    recordTags("AcDbLinetypeTableRecord", {Tag(3, ""), Tag(72, 65), Tag(73, 0), Tag(40, 0.0)})});
}

}  // namespace cad::db
