#pragma once
// Whole files in and out of the transfer code. Output goes to a temporary
// name beside the target and is renamed over it only when complete, so an
// interrupted write never leaves a partial file under the final name.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::transfer {

// The whole file; nullopt when it is no regular file or cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);

// A temporary name in the target's folder that nothing else uses
// (".name.PID.XXXXXX", PID the writing process's id); the file exists, empty,
// when this returns. nullopt when the folder cannot be written.
std::optional<std::string> TemporaryBeside(const std::string& target);

// Writes `bytes` to a temporary name beside `path`, flushes it to disk and
// renames it over `path`. False (and no file left behind) on any failure.
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Flushes a written file, or a folder's entries after a rename, to disk.
// False when it cannot be opened or the flush fails.
bool SyncToDisk(const std::string& path);

// Renames a complete, flushed temporary file over `target` and flushes the
// folder, so the new name survives a power cut. False on failure.
bool RenameDurably(const std::string& temp, const std::string& target);

// A fresh empty folder below the system's temporary folder
// ("stem-PID-XXXXXX"); nullopt when it cannot be made.
std::optional<std::string> MakeWorkFolder(const std::string& stem);

// A run that was killed leaves its temporaries behind. These remove those of
// `target` (beside it) or the work folders named from `stem` that an ended
// process left (RemoveLeftovers); they return the paths removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& target);
std::vector<std::string> RemoveStaleWorkFolders(const std::string& stem);

}  // namespace qv::transfer
