#pragma once
// Files that hold the books (the embedded database with its password hashes
// and every figure, the settings, the lock files) are for their owner alone:
// folders 0700, files 0600. Whatever was made looser earlier, by an older
// version or a permissive umask, is tightened when the program starts, and
// each change is reported as a note for the log.
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Creates `folder` and its missing parents; the folder itself ends up 0700.
// An existing looser folder is tightened, with a note; `error` says why a
// folder could not be created.
struct FolderOutcome {
  std::vector<std::string> notes;
  std::string error;  // empty on success
};
FolderOutcome MakePrivateFolder(const std::string& folder);

// Tightens an existing file that group or others may use to 0600 and says so;
// nullopt when it was private already or does not exist.
std::optional<std::string> MakePrivateFile(const std::string& file);

// Creates `file` empty with mode 0600 when it does not exist, so that a
// program that then opens it never makes it readable to others for a moment.
// Returns false when it cannot be created.
bool CreatePrivateFile(const std::string& file);

}  // namespace qv
