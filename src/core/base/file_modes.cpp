#include "base/file_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "fmt/format.h"

namespace qv {
namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// Changes the mode when group or others hold any permission; a note for the log.
std::optional<std::string> Tighten(const std::string& path, mode_t wanted) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const mode_t current = st.st_mode & 07777;
  if ((current & 077) == 0) return std::nullopt;
  if (::chmod(path.c_str(), wanted) != 0)
    return fmt::format("{} is readable by others (mode {:04o}) and cannot be changed: {}", path, current,
                       std::strerror(errno));
  return fmt::format("tightened the permissions of {} from {:04o} to {:04o}", path, current, wanted);
}

}  // namespace

FolderOutcome MakePrivateFolder(const std::string& folder) {
  FolderOutcome out;
  std::error_code ec;
  const bool existed = std::filesystem::is_directory(folder, ec);
  if (!existed) {
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      out.error = fmt::format("Cannot create the folder {}: {}", folder, ec.message());
      return out;
    }
    // Created just now under whatever umask: no note is due.
    ::chmod(folder.c_str(), kPrivateFolder);
    return out;
  }
  if (auto note = Tighten(folder, kPrivateFolder)) out.notes.push_back(*note);
  return out;
}

std::optional<std::string> MakePrivateFile(const std::string& file) { return Tighten(file, kPrivateFile); }

bool CreatePrivateFile(const std::string& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFile);
  if (fd >= 0) {
    // The umask may have taken bits away, never added them; make it exact.
    ::fchmod(fd, kPrivateFile);
    ::close(fd);
    return true;
  }
  return errno == EEXIST;
}

}  // namespace qv
