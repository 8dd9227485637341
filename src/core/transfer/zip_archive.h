#pragma once
// ZIP archives through libzip: writing files as entries (deflate level 9,
// traditional PKWARE encryption, an archive comment) and reading an archive
// from a file or from bytes in memory, entry by entry, every read checked
// against the entry's CRC.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

struct zip;
struct zip_file;

namespace qv::transfer {

struct ZipInput {
  std::string entry_name;  // without folder
  std::string file;        // file on disk whose bytes go in
};

// Writes `path` (replacing it) from the files; `progress` gets the share
// done (0..1) while libzip compresses. An error with libzip's reason.
Result<void> WriteZip(const std::string& path, const std::vector<ZipInput>& inputs, const std::string& comment,
                      const std::string& password, const std::function<void(double)>& progress = {});

class ZipReader;

// One entry being read; Read returns the bytes read, 0 at the end, -1 on a
// fault (a damaged entry: CRC, inflate or encryption), with error() the reason.
class ZipEntryStream {
 public:
  ~ZipEntryStream();
  long long Read(std::uint8_t* buffer, std::size_t size);
  const std::string& error() const { return error_; }

 private:
  friend class ZipReader;
  explicit ZipEntryStream(zip_file* file) : file_(file) {}
  zip_file* file_;
  std::string error_;
};

class ZipReader {
 public:
  // Opens with the consistency checks of the central directory; an error
  // with libzip's reason when the archive cannot be opened.
  static Result<std::unique_ptr<ZipReader>> OpenFile(const std::string& path, const std::string& password);
  // Reads from bytes the caller keeps alive while the reader lives.
  static Result<std::unique_ptr<ZipReader>> OpenMemory(std::span<const std::uint8_t> bytes,
                                                       const std::string& password);
  ~ZipReader();

  const std::vector<std::string>& names() const { return names_; }
  const std::string& comment() const { return comment_; }
  // Index of the entry of that name compared without regard to case; -1 when absent.
  int Find(const std::string& name) const;
  Result<std::unique_ptr<ZipEntryStream>> Open(int index);
  // Reads the whole entry to its end, which checks its CRC; the reason of a fault.
  Result<void> Test(int index);

 private:
  explicit ZipReader(zip* archive);
  zip* archive_;
  std::vector<std::string> names_;
  std::string comment_;
};

}  // namespace qv::transfer
