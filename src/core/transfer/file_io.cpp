/*
 * Reads whole files and writes them in one step: WriteFileReplacing gets an empty unique file from
 * TemporaryBeside, writes and flushes it, then hands it to RenameDurably, which renames it over
 * the target and flushes the folder with SyncToDisk. MakeWorkFolder makes scratch folders, and the
 * two Remove functions clear temporaries and work folders named after the same patterns, passing
 * the character that follows the fixed part of the name.
 */
#include "transfer/file_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/input_file.h"
#include "base/leftovers.h"

namespace qv::transfer {

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
  // A path InputFileProblem objects to is refused before it is opened.
  if (!InputFileProblem(path).empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() catches a read error that ended the copy early, which would otherwise return a short
  // file.
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::string> TemporaryBeside(const std::string& target) {
  const std::filesystem::path p(target);
  std::string pattern =
      (p.parent_path() / ("." + p.filename().string() + "." + std::to_string(::getpid()) + ".XXXXXX")).string();
  // mkstemp replaces the six X's and creates the file exclusively; the descriptor is closed and
  // the file reopened by name.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return pattern;
}

bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const auto temp = TemporaryBeside(path);
  if (!temp) return false;
  const int fd = ::open(temp->c_str(), O_WRONLY | O_TRUNC);
  bool ok = fd >= 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    // write may store fewer bytes than asked, so the loop continues from where it stopped; a zero
    // or negative return ends it with failure.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  if (fd >= 0) {
    // The data reaches the disk before the rename lets the final name point to it; a failing close
    // also counts as failure.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
  }
  if (ok) ok = RenameDurably(*temp, path);
  // Also runs when open failed, so the empty file TemporaryBeside created does not stay.
  if (!ok) std::remove(temp->c_str());
  return ok;
}

bool SyncToDisk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

bool RenameDurably(const std::string& temp, const std::string& target) {
  // On POSIX, rename replaces an existing target in one step, so readers see either the old file
  // or the new one.
  if (std::rename(temp.c_str(), target.c_str()) != 0) return false;
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (folder.empty()) folder = ".";
  // The rename is done; a folder that cannot be flushed (some file systems
  // refuse it) does not undo it.
  SyncToDisk(folder.string());
  return true;
}

std::optional<std::string> MakeWorkFolder(const std::string& stem) {
  std::error_code ec;
  std::string pattern =
      (std::filesystem::temp_directory_path(ec) / (stem + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp replaces the X's and creates the folder with access for its owner only.
  if (ec || !::mkdtemp(pattern.data())) return std::nullopt;
  return pattern;
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& target) {
  const std::filesystem::path p(target);
  const auto folder = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  // Matches the ".name." start of the names TemporaryBeside gives.
  return RemoveLeftovers(folder.string(), "." + p.filename().string() + ".", '.');
}

std::vector<std::string> RemoveStaleWorkFolders(const std::string& stem) {
  std::error_code ec;
  const auto folder = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  return RemoveLeftovers(folder.string(), stem + "-", '-');
}

}  // namespace qv::transfer
