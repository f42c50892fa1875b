// What a typed line means at a prompt: numbers, points, keywords. Pure
// functions, so that the editor's prompts and the tests share them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/db/geometry.h"

namespace cad::editor {

std::string_view trim(std::string_view text);
// ASCII upper case (command names, keywords and options are ASCII).
std::string upperAscii(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// The words of a line, split at spaces and tabs.
std::vector<std::string> splitWords(std::string_view text);

// A real as typed: "2.5", "-3", ".5", "1e3"; nothing else on the line.
std::optional<double> parseReal(std::string_view text);
// An integer as typed, any size; nullopt for "2.5" or text.
std::optional<std::int64_t> parseInteger(std::string_view text);

// A point typed at a point prompt, in the current UCS:
//   x,y  x,y,z    absolute
//   @dx,dy[,dz]   relative to the last point ("@" alone is the last point)
//   d<a  @d<a     polar: distance and angle in degrees from the UCS X axis
std::optional<db::Point3d> parsePoint(std::string_view text, const db::Point3d& lastPoint);

// The keywords of an input request as initGet gives them: "Ano Ne" (the
// capitals are the abbreviation), optionally followed by "_" and the global
// forms in the same order ("Ano Ne _Yes No").
class KeywordList {
public:
    KeywordList() = default;
    explicit KeywordList(std::string_view keywords);

    bool empty() const { return local_.empty(); }
    const std::vector<std::string>& local() const { return local_; }
    const std::vector<std::string>& global() const { return global_; }

    // The keyword an input names, in its global form: a local keyword by its
    // abbreviation, by any longer beginning of it or in full (any case), or
    // "_" and a global keyword the same way. nullopt when it names none.
    std::optional<std::string> match(std::string_view input) const;

    // "[Ano/Ne]": how a prompt offers the keywords.
    std::string bracketed() const;

private:
    std::vector<std::string> local_;
    std::vector<std::string> global_;
};

// True when the input names the keyword: its abbreviation (the capital
// letters and digits, "LT" of "LType", "X" of "eXit", "3" of "3point"), or a
// beginning of it at least as long as a leading abbreviation, or all of it.
bool keywordMatches(std::string_view input, std::string_view keyword);

}  // namespace cad::editor
