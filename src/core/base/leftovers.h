#pragma once
// Temporary files and folders carry the id of the process that writes them
// (PREFIX + PID + SEPARATOR + anything). A run that is killed leaves them
// behind; the next run of the same command removes them.
#include <string>
#include <vector>

namespace qv {

// Removes the entries of `folder` named `prefix` + PID + `separator` + ...
// whose process has ended and that are older than the running process;
// those of a process that still runs are left alone. The paths removed.
std::vector<std::string> RemoveLeftovers(const std::string& folder, const std::string& prefix, char separator);

// The usual note about them; "" when nothing was removed.
std::string LeftoversNote(const std::vector<std::string>& removed);

}  // namespace qv
