#pragma once
// One table as a file of its own, the same whichever engine wrote or reads
// it (the format is described in docs/archive-format.md): a magic line, the
// table's name and stored structure, the record count, then every record's
// values in field order.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/types.h"

namespace qv::transfer {

inline constexpr char kTableFileMagic[8] = {'Q', 'V', 'T', 'A', 'B', 'L', 'E', '1'};

// Writes a table file to `out` (a sink called with each chunk of bytes).
// Values must already be of their fields' types.
class TableFileWriter {
 public:
  using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;
  TableFileWriter(Sink sink, const std::string& table, const db::TableDef& def, std::uint64_t records);
  void Row(const std::vector<db::Value>& values);
  // Hands the rest to the sink; false when the sink failed at any point.
  bool Finish();
  // Running FNV-1a over the bytes of the records, to compare two copies.
  std::uint64_t digest() const { return digest_; }

 private:
  void Flush();
  Sink sink_;
  const db::TableDef& def_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t digest_ = 0xcbf29ce484222325ULL;
  std::size_t digested_ = 0;
  bool ok_ = true;
};

// Reads a table file from a source: `read(buffer, size)` fills up to size
// bytes and returns how many (0 at the end, -1 on a read error). Every
// length is checked before it is used; a value that does not fit its field
// (range, width, byte count) is refused, so a file that reads is loadable.
class TableFileReader {
 public:
  using Source = std::function<long long(std::uint8_t* buffer, std::size_t size)>;
  explicit TableFileReader(Source source) : source_(std::move(source)) {}

  // Reads the name, structure and count; an error naming what is wrong.
  Result<void> ReadHeader();
  const std::string& table() const { return table_; }
  const db::TableDef& def() const { return def_; }
  std::uint64_t records() const { return records_; }

  // The next record's values; false after the last (then the file must end).
  Result<bool> Next(std::vector<db::Value>& values);
  std::uint64_t digest() const { return digest_; }

 private:
  bool Fill(std::size_t need);
  Result<std::uint64_t> Varint();
  Result<std::int64_t> SignedVarint();
  Result<void> Take(std::size_t n, std::string* into);

  Source source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  std::string table_;
  db::TableDef def_;
  std::uint64_t records_ = 0;
  std::uint64_t read_ = 0;
  std::uint64_t digest_ = 0xcbf29ce484222325ULL;
};

}  // namespace qv::transfer
