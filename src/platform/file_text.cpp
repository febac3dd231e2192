/*
 * Loads a whole file into a string by checking what the path is, then reading in growing chunks
 * until a short read or the size limit. Each way of failing has its own result, which can be
 * turned into words for a message. The JSON reader builds on both and reports read and parse
 * failures through one error string.
 */
#include "platform/file_text.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace bg {

// After TooLarge or Unreadable, text still holds the bytes read so far; only Read means it is
// whole.
FileRead readFileText(const std::string& path, std::string& text, std::size_t maxBytes, bool regularOnly) {
  text.clear();
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return FileRead::Missing;
  if (std::filesystem::is_directory(status)) return FileRead::Folder;
  const bool regular = std::filesystem::is_regular_file(status);
  if (regularOnly && !regular) return FileRead::NotRegular;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileRead::Unopenable;
  // Read at most one byte past the limit. The buffer grows with what is read, starting from the
  // file's size, so a small file does not reserve the whole limit.
  const std::size_t want = maxBytes == kAnyFileSize ? kAnyFileSize : maxBytes + 1;
  const auto size = regular ? std::filesystem::file_size(path, ec) : 0;
  // The extra byte makes the first read of an unchanged file come up short, ending the loop in one
  // pass: 10 bytes are asked for as 11.
  std::size_t chunk = std::min<std::size_t>(want, ec || size == 0 ? 64u << 10 : static_cast<std::size_t>(size) + 1);
  while (text.size() < want) {
    const std::size_t at = text.size();
    const std::size_t n = std::min(chunk, want - at);
    text.resize(at + n);
    in.read(text.data() + at, static_cast<std::streamsize>(n));
    const auto got = static_cast<std::size_t>(in.gcount());
    text.resize(at + got);
    if (got < n) break;
    // With no known size the reads go 64, 64, 128, 256 KB, so long input needs few passes.
    chunk = std::max(chunk, text.size());
  }
  // Reaching the end sets the fail bit too, so only bad() marks a real error.
  if (in.bad()) return FileRead::Unreadable;
  if (text.size() > maxBytes) return FileRead::TooLarge;
  return FileRead::Read;
}

const char* fileReadProblem(FileRead result) {
  switch (result) {
    case FileRead::Read: return "";
    case FileRead::Missing: return "no such file";
    case FileRead::Folder: return "it is a folder";
    case FileRead::NotRegular: return "it is not a regular file";
    case FileRead::Unopenable: return "permission denied";
    case FileRead::Unreadable: return "it cannot be read";
    case FileRead::TooLarge: return "it is too large";
  }
  return "";
}

std::optional<nlohmann::json> readJsonFile(const std::string& path, std::string& error, std::size_t maxBytes) {
  std::string text;
  if (const FileRead r = readFileText(path, text, maxBytes); r != FileRead::Read) {
    error = fileReadProblem(r);
    return std::nullopt;
  }
  try {
    // An empty file reads fine and fails here, as invalid JSON.
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    error = std::string("not valid JSON: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace bg
