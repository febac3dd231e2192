#pragma once
// Whole-file replacement: a reader or a crash sees either the old content or the new, never a mix.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bg {

/// Replaces the file at path with bytes: writes a temporary file in the same folder, syncs it,
/// renames it over path and syncs the folder. On failure the old file stays as it was, the
/// temporary file is removed, and std::system_error names the path and the cause.
void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

/// Text-to-text entries in their order, as a record of the save file.
using SaveEntries = std::vector<std::pair<std::string, std::string>>;

/// The save file's bytes: one dictionary holding the entries in order, in a compact
/// self-describing binary form (CBOR).
std::vector<std::uint8_t> encodeSaveRecord(const SaveEntries& entries);

/// Encodes the entries and replaces the file at path with them (see writeFileAtomically).
void writeSaveFile(const std::string& path, const SaveEntries& entries);

}  // namespace bg
