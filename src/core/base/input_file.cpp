/*
 * Checks a path before it is read, in this order: it exists, it is not a folder, it is a regular
 * file, it can be opened; the first check that fails names the problem.
 */
#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

std::string InputFileProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return path + " does not exist";
    return path + " cannot be read: " + std::strerror(errno);
  }
  // stat follows links, so a link to a regular file passes.
  if (S_ISDIR(st.st_mode)) return path + " is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return path + " cannot be read: " + std::strerror(errno);
  ::close(fd);
  return "";
}

}  // namespace qv
