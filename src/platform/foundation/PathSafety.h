#pragma once

#include <string>
#include <string_view>

// Checks for paths built from outside data (book names, catalogue lines, archive entries), so that
// nothing they name lies outside the folder it was meant for.
namespace ns {

// Whether `inner`, with "..", "." and links resolved as far as the path exists, lies strictly
// below `outer` resolved the same way (the folder itself is not inside).
bool liesStrictlyInside(const std::string& inner, const std::string& outer);

// Whether `name` can stand as one component of a path: not empty, not "." or "..", and holding
// no "/", "\", ".." or NUL.
bool isSafePathComponent(std::string_view name);

}  // namespace ns
