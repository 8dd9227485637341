#pragma once
// Whole files in and out of the transfer code. Output goes to a temporary
// name beside the target and is renamed over it only when complete, so an
// interrupted write never leaves a partial file under the final name.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::transfer {

// The whole file; nullopt when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);

// A temporary name in the target's folder that nothing else uses
// (".name.XXXXXX"); the file exists, empty, when this returns. nullopt when
// the folder cannot be written.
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

// A fresh empty folder below the system's temporary folder; nullopt when it
// cannot be made.
std::optional<std::string> MakeWorkFolder(const std::string& stem);

}  // namespace qv::transfer
