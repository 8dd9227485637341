/*
 * Finds the temporary entries of one folder that are named by a process id, and removes those
 * whose process has ended and that were written before this process started; the removed paths are
 * listed for a note.
 */
#include "base/leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace qv {
namespace {

// When this process started, near enough: before any command it runs.
const std::filesystem::file_time_type kProcessStart = std::filesystem::file_time_type::clock::now();

bool LeftByEndedProcess(const std::filesystem::directory_entry& entry, const std::string& prefix, char separator) {
  const std::string name = entry.path().filename().string();
  if (!name.starts_with(prefix)) return false;
  // The id runs from the end of the prefix to the first separator: with prefix "qv-" and '.', the
  // name "qv-4711.tmp" yields "4711".
  const std::size_t end = name.find(separator, prefix.size());
  if (end == std::string::npos || end == prefix.size()) return false;
  const std::string digits = name.substr(prefix.size(), end - prefix.size());
  // Allowing at most nine digits keeps the number within the range of stol.
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const pid_t pid = static_cast<pid_t>(std::stol(digits));
  if (pid <= 0 || pid == ::getpid()) return false;
  // A process of that number still runs (whoever's it is): not stale.
  if (::kill(pid, 0) == 0 || errno == EPERM) return false;
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(entry.path(), ec);
  // An entry written after this run began is kept, and so is one whose time cannot be read.
  return !ec && written < kProcessStart;
}

}  // namespace

std::vector<std::string> RemoveLeftovers(const std::string& folder, const std::string& prefix, char separator) {
  std::vector<std::string> removed;
  std::error_code ec;
  // An empty folder means the working folder; a read error ends the scan, returning what was
  // removed so far.
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!LeftByEndedProcess(*it, prefix, separator)) continue;
    std::error_code gone;
    if (std::filesystem::remove_all(it->path(), gone) > 0 && !gone) removed.push_back(it->path().string());
  }
  return removed;
}

std::string LeftoversNote(const std::vector<std::string>& removed) {
  if (removed.empty()) return "";
  std::string note = "Removed what an interrupted earlier run left behind:";
  for (const auto& p : removed) note += "\n" + p;
  return note;
}

}  // namespace qv
