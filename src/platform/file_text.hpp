#pragma once
// Whole small files read into memory with a bound on their size, telling apart why one could not be
// read: the game's scene files, build list, table of modes and scenario scripts all come this way.
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace bg {

/// How reading a file went: Read, or why it could not be read whole.
enum class FileRead { Read, Missing, Folder, NotRegular, Unopenable, Unreadable, TooLarge };

/// No bound on a file's size: for files the game ships or writes itself.
inline constexpr std::size_t kAnyFileSize = std::numeric_limits<std::size_t>::max();

/// Reads the file at path into text. A file over maxBytes gives TooLarge after reading one byte past
/// the bound (a device or pipe may never end). Pipes and devices are read like files unless
/// regularOnly, which refuses them with NotRegular.
FileRead readFileText(const std::string& path, std::string& text, std::size_t maxBytes = kAnyFileSize,
                      bool regularOnly = false);

/// Why in a few words, for messages: "no such file", "it is a folder", "it is not a regular file",
/// "permission denied", "it cannot be read", "it is too large" ("" for Read).
const char* fileReadProblem(FileRead result);

/// Reads and parses a JSON file. nullopt when it cannot, with why in error (fileReadProblem's words
/// or "not valid JSON: ...").
std::optional<nlohmann::json> readJsonFile(const std::string& path, std::string& error,
                                           std::size_t maxBytes = kAnyFileSize);

}  // namespace bg
