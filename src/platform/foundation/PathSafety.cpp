/*
 * Implements the two path checks. liesStrictlyInside resolves both paths with
 * std::filesystem::weakly_canonical and compares them one component at a time. isSafePathComponent
 * tests a single name for separators, NUL and "..".
 */
#include "platform/foundation/PathSafety.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace ns {

bool liesStrictlyInside(const std::string& inner, const std::string& outer) {
    std::error_code error;
    // Any resolution error gives false. The one error_code is reused because the error_code
    // overloads clear it on success.
    const fs::path resolvedInner = fs::weakly_canonical(fs::path(inner), error);
    if (error) {
        return false;
    }
    const fs::path resolvedOuter = fs::weakly_canonical(fs::path(outer), error);
    if (error) {
        return false;
    }
    auto innerPart = resolvedInner.begin();
    // Every non-empty component of outer must match inner's, in order. For example, outer /a/b
    // against inner /a/bc fails at "bc" != "b", so sharing a prefix of characters is not enough.
    for (auto outerPart = resolvedOuter.begin(); outerPart != resolvedOuter.end(); ++outerPart) {
        if (outerPart->empty()) {
            continue;  // the trailing "" of a path that ends in "/"
        }
        if (innerPart == resolvedInner.end() || *innerPart != *outerPart) {
            return false;
        }
        ++innerPart;
    }
    // Something below the outer folder must remain, and it must not be "" (the folder itself).
    for (; innerPart != resolvedInner.end(); ++innerPart) {
        if (!innerPart->empty()) {
            return true;
        }
    }
    return false;
}

bool isSafePathComponent(std::string_view name) {
    if (name.empty() || name == ".") {
        return false;
    }
    // The explicit length 3 puts the NUL in the set, where a plain literal would end at it. Any
    // "..", even inside a name such as "a..b", is refused.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

}  // namespace ns
