#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

namespace bg {

namespace {

[[noreturn]] void fail(int err, const std::string& what) { throw std::system_error(err, std::generic_category(), what); }

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void writeAll(int fd, const std::vector<std::uint8_t>& bytes, const std::string& what) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, what);
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string what = "Could not write " + path;
  // The temporary file must live in the target's folder: rename only replaces atomically
  // within one file system.
  std::string tmp = path + ".tmp-XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) fail(errno, what);
  bool open = true;
  try {
    writeAll(fd, bytes, what);
    if (::fsync(fd) != 0) fail(errno, what);
    open = false;
    // close can report a write the kernel deferred; the descriptor is gone either way.
    if (::close(fd) != 0) fail(errno, what);
  } catch (...) {
    if (open) ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    fail(err, what);
  }
  // Without syncing the folder a crash could still bring back the old directory entry.
  const std::string folder = folderOf(path);
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) fail(errno, "Could not sync the folder " + folder);
  const int synced = ::fsync(dfd);
  const int err = errno;
  ::close(dfd);
  if (synced != 0) fail(err, "Could not sync the folder " + folder);
}

std::vector<std::uint8_t> encodeSaveRecord(const SaveEntries& entries) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  for (const auto& [key, value] : entries) record[key] = value;
  return nlohmann::ordered_json::to_cbor(record);
}

void writeSaveFile(const std::string& path, const SaveEntries& entries) {
  writeFileAtomically(path, encodeSaveRecord(entries));
}

}  // namespace bg
