#pragma once
// Files the program reads as input (posting files, budget files, filter
// files, transfer files, archives, master-data files, table dumps) must be
// regular files that can be opened: a folder, a device or a pipe is refused
// with a clear message instead of being read as an empty or endless file.
#include <string>

namespace qv {

// "" when `path` is a regular file that can be opened for reading; otherwise
// why not: "PATH does not exist", "PATH is a folder, not a file", "PATH is
// not a regular file" or "PATH cannot be read: REASON".
std::string InputFileProblem(const std::string& path);

}  // namespace qv
