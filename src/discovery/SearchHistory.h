#pragma once

#include <optional>
#include <string>
#include <vector>

// The search history: "searchHistory.plist" in the caches folder, an XML property list whose root is
// an array of strings, newest first, at most eight after any search, always written whole and
// atomically.
namespace search_history {

inline constexpr std::size_t kMaxEntries = 8;

std::string plistPath();

// The history in the file: nothing when there is no file. A file that does not read as an array
// reads as an empty history and is kept aside as "<path>.unreadable-<time>" (ns::moveAside), so
// that the next search starts a new file instead of writing over the user's bytes; an array's
// entries that are not strings are left out.
std::optional<std::vector<std::string>> read(const std::string& path);
// Replaces the file by `entries`. A file in the way that does not read as an array is kept aside
// first; false, and nothing written, when it cannot be.
bool write(const std::string& path, const std::vector<std::string>& entries);

// Puts a searched text at the top: an entry equal to it moves up (every copy goes), a new one is
// added; the oldest entry drops when there are more than eight.
void record(std::vector<std::string>& entries, const std::string& text);

}  // namespace search_history
