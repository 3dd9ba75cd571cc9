#pragma once

#include <string>
#include <string_view>

// The sandbox of the application, laid out as an iOS application container:
//   <home>/Library, <home>/Library/Caches, <home>/Library/Preferences, <home>/Documents, <home>/tmp.
// <home> is $MOYE_HOME when set, else ~/.local/share/moye. $MOYE_HOME is read at every call, so a
// test may change it; the folders are created the first time a home is used.
namespace ns {

std::string homeDirectory();
std::string libraryDirectory();
std::string cachesDirectory();
std::string preferencesDirectory();
std::string documentsDirectory();
std::string temporaryDirectory();

// NSString's path helpers.
// "a/b" + "c" → "a/b/c" (one separator, however the parts end or start).
std::string appendingPathComponent(std::string_view path, std::string_view component);
// "a/b/c.txt" → "c.txt"; "a/b/" → "b".
std::string lastPathComponent(std::string_view path);
// "a/b/c.txt" → "a/b"; "c.txt" → "".
std::string deletingLastPathComponent(std::string_view path);
// "c.txt" → "txt"; "c" → "".
std::string pathExtension(std::string_view path);
// "a/c.txt" → "a/c".
std::string deletingPathExtension(std::string_view path);
// "a/c" + "txt" → "a/c.txt".
std::string appendingPathExtension(std::string_view path, std::string_view extension);

}  // namespace ns
