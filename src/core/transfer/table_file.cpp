/*
 * Writes and reads the table file format: a magic, the table name and serialized structure as
 * length-prefixed bytes, a record count, then each record as one tagged value per field.
 * TableFileWriter encodes rows into a buffer that goes to its sink in chunks of about 64 KiB.
 * TableFileReader pulls bytes from its source into a buffer it compacts as it goes. ReadHeader
 * must run before Next, since Next decodes by the structure and count it stores. Both sides keep
 * an FNV-1a digest over the record bytes only, the reader over its own re-encoding of each decoded
 * record, so equal records give equal digests.
 */
#include "transfer/table_file.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "base/text.h"
#include "db/database.h"
#include "db/record.h"

namespace qv::transfer {
namespace {

// Flush threshold for the writer, and the least a reader asks its source for at once.
constexpr std::size_t kChunk = 1 << 16;
// Caps checked before a header length is used to allocate: the name may have at most 64 bytes and
// the structure at most 64 KiB.
constexpr std::uint64_t kMaxName = 64;
constexpr std::uint64_t kMaxStructure = 1 << 16;
// Byte limit for a text field whose size is 0, which is 1 MiB.
constexpr std::uint64_t kMaxUnsizedText = 1 << 20;

// Little-endian base-128 uses seven bits per byte, with the high bit set on every byte but the
// last, so 300 becomes 0xAC 0x02.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

// Zigzag mapping keeps small negatives short: 0, -1, 1 and -2 become 0, 1, 2 and 3 before the
// varint.
void PutSigned(std::vector<std::uint8_t>& out, std::int64_t v) {
  PutVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

// Writes the length as a varint, then the raw bytes; the reader's Take undoes it.
void PutBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t n) {
  PutVarint(out, n);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}

// One value: a tag byte (0 null, 1 present), then the value in its type's form.
void PutValue(std::vector<std::uint8_t>& out, db::FieldType type, const db::Value& v) {
  using db::FieldType;
  if (db::IsNull(v)) {
    out.push_back(0);
    return;
  }
  out.push_back(1);
  switch (type) {
    case FieldType::Bool: out.push_back(std::get<bool>(v) ? 1 : 0); break;
    case FieldType::F64: {
      // A double goes as its eight IEEE bits, least significant byte first, so -0 and NaN payloads
      // come back bit for bit.
      const auto bits = std::bit_cast<std::uint64_t>(std::get<double>(v));
      for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
      break;
    }
    case FieldType::Date: PutSigned(out, std::get<db::Date>(v).time_since_epoch().count()); break;
    case FieldType::DateTime: PutSigned(out, std::get<db::DateTime>(v).time_since_epoch().count()); break;
    case FieldType::Str:
    case FieldType::Name:
    case FieldType::ZStr: {
      const auto& s = std::get<std::string>(v);
      PutBytes(out, s.data(), s.size());
      break;
    }
    case FieldType::Bytes: {
      const auto& b = std::get<db::Bytes>(v);
      PutBytes(out, b.data(), b.size());
      break;
    }
    // Every remaining type is taken from the value as an int64 and written zigzag.
    default: PutSigned(out, std::get<std::int64_t>(v));
  }
}

// Dates and times from the year 1 to 9999, the span the program reads and
// writes (as `load` takes them), finite numbers and UTF-8 texts: anything
// else would be stored, and then break every read of the table or be
// changed by the engine.
constexpr std::int64_t kFirstDay = -719162;  // 0001-01-01
constexpr std::int64_t kLastDay = 2932896;   // 9999-12-31

// Returns an empty text when the value is acceptable, otherwise a reason for the error message; a
// null always passes.
std::string ReadableValueProblem(const db::FieldDef& field, const db::Value& value) {
  using db::FieldType;
  if (db::IsNull(value)) return "";
  switch (field.type) {
    case FieldType::Date: {
      const auto day = std::get<db::Date>(value).time_since_epoch().count();
      if (day < kFirstDay || day > kLastDay)
        return fmt::format("the date (day {} from 1970) is outside the years 1 to 9999", day);
      return "";
    }
    case FieldType::DateTime: {
      const auto seconds = std::get<db::DateTime>(value).time_since_epoch().count();
      // The upper bound is exclusive, so the last second allowed is 86399 seconds into day
      // kLastDay.
      if (seconds < kFirstDay * 86400 || seconds >= (kLastDay + 1) * 86400)
        return fmt::format("the time ({} seconds from 1970) is outside the years 1 to 9999", seconds);
      return "";
    }
    case FieldType::F64:
      if (!std::isfinite(std::get<double>(value))) return "the number is not finite";
      return "";
    case FieldType::Str:
    case FieldType::Name:
    case FieldType::ZStr:
      if (const auto at = text::InvalidUtf8At(std::get<std::string>(value)))
        return fmt::format("the text is not valid UTF-8 (byte {})", *at + 1);
      return "";
    default: return "";
  }
}

// Does one FNV-1a step per byte, xor then multiply, continuing from h so that the digest runs
// across rows and chunks.
std::uint64_t Fnv(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h;
}

}  // namespace

// def is kept by reference and must outlive the writer. digested_ marks the end of the header, so
// the digest starts at the first record.
TableFileWriter::TableFileWriter(Sink sink, const std::string& table, const db::TableDef& def, std::uint64_t records)
    : sink_(std::move(sink)), def_(def) {
  // Sized before the first bytes go in: GCC 12 takes an insert into an empty
  // vector for an overflow of a zero-sized region.
  buffer_.reserve(kChunk + sizeof kTableFileMagic);
  buffer_.assign(std::begin(kTableFileMagic), std::end(kTableFileMagic));
  PutBytes(buffer_, table.data(), table.size());
  const std::string structure = db::SerializeTableDef(def);
  PutBytes(buffer_, structure.data(), structure.size());
  PutVarint(buffer_, records);
  digested_ = buffer_.size();
}

void TableFileWriter::Row(const std::vector<db::Value>& values) {
  // values is indexed against def_.fields, so it must not have more entries than the table has
  // fields.
  for (std::size_t i = 0; i < values.size(); ++i) PutValue(buffer_, def_.fields[i].type, values[i]);
  // Only the bytes this row added, those after digested_, are hashed.
  digest_ = Fnv(digest_, buffer_.data() + digested_, buffer_.size() - digested_);
  if (buffer_.size() >= kChunk) Flush();
  // This is set after Flush, which may have emptied the buffer; the next row then hashes from
  // offset 0.
  digested_ = buffer_.size();
}

void TableFileWriter::Flush() {
  // Once the sink has failed, later chunks are dropped but still cleared, so the buffer stays
  // bounded and Finish reports false.
  if (ok_ && !buffer_.empty()) ok_ = sink_(buffer_.data(), buffer_.size());
  buffer_.clear();
}

bool TableFileWriter::Finish() {
  Flush();
  return ok_;
}

// Makes at least need unread bytes available at pos_. Consumed bytes are erased first, and each
// read asks for at least kChunk: with need 8 and 3 bytes held, it asks for 65536. A source result
// of 0 or less stops with false. A negative result also sets failed_, after which any later
// shortfall fails without calling the source.
bool TableFileReader::Fill(std::size_t need) {
  if (buffer_.size() - pos_ >= need) return true;
  if (failed_) return false;
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
  pos_ = 0;
  while (buffer_.size() < need) {
    const std::size_t have = buffer_.size();
    const std::size_t want = std::max(kChunk, need - have);
    buffer_.resize(have + want);
    const long long n = source_(buffer_.data() + have, want);
    if (n < 0) failed_ = true;
    // Shrinks back to the bytes actually delivered, dropping the unused tail of the request.
    buffer_.resize(have + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n <= 0) return false;
  }
  return true;
}

Result<std::uint64_t> TableFileReader::Varint() {
  std::uint64_t v = 0;
  // At most ten bytes, at shifts 0 to 63, are taken before it gives up.
  for (int shift = 0; shift < 64; shift += 7) {
    if (!Fill(1)) return Error{"the file ends inside a number"};
    const std::uint8_t b = buffer_[pos_++];
    v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
    if (!(b & 0x80)) return v;
  }
  return Error{"a number is longer than ten bytes"};
}

Result<std::int64_t> TableFileReader::SignedVarint() {
  auto u = Varint();
  if (!u) return Error{u.error()};
  // Undoes the zigzag: an odd u gives an all-ones mask, so 3 becomes 1 ^ ~0 = -2.
  return static_cast<std::int64_t>((*u >> 1) ^ (~(*u & 1) + 1));
}

Result<void> TableFileReader::Take(std::size_t n, std::string* into) {
  if (!Fill(n)) return Error{fmt::format("the file ends inside a value of {} bytes", n)};
  into->assign(reinterpret_cast<const char*>(buffer_.data() + pos_), n);
  pos_ += n;
  return {};
}

// Each length is checked against its cap before Take allocates it. A damaged structure is returned
// as an error rather than thrown, and a table with no fields is refused. The record count is
// stored as announced.
Result<void> TableFileReader::ReadHeader() {
  std::string magic;
  if (!Take(sizeof kTableFileMagic, &magic) || std::memcmp(magic.data(), kTableFileMagic, sizeof kTableFileMagic) != 0)
    return Error{"not a table file"};
  auto name_size = Varint();
  if (!name_size || *name_size > kMaxName) return Error{"the table name is damaged"};
  if (auto r = Take(*name_size, &table_); !r) return r;
  auto structure_size = Varint();
  if (!structure_size || *structure_size > kMaxStructure) return Error{"the table structure is damaged"};
  std::string structure;
  if (auto r = Take(*structure_size, &structure); !r) return r;
  try {
    def_ = db::ParseTableDef(structure);
  } catch (const EngineError& e) {
    return Error{std::string("the table structure is damaged: ") + e.what()};
  }
  if (def_.fields.empty()) return Error{"the table structure has no fields"};
  auto count = Varint();
  if (!count) return Error{count.error()};
  records_ = *count;
  return {};
}

Result<bool> TableFileReader::Next(std::vector<db::Value>& values) {
  using db::FieldType;
  // After the announced count, the source must be at its end. Any further byte is an error, and
  // failed_ tells a read error apart from a clean end.
  if (read_ == records_) {
    if (Fill(1)) return Error{fmt::format("more data follows the {} records the file announces", records_)};
    if (failed_) return Error{"the file cannot be read to its end"};
    return false;
  }
  // On an error, values may hold the fields decoded so far.
  values.resize(def_.fields.size());
  std::string bytes;
  for (std::size_t i = 0; i < def_.fields.size(); ++i) {
    const auto& field = def_.fields[i];
    if (!Fill(1)) return Error{fmt::format("the file ends in record {}", read_ + 1)};
    const std::uint8_t tag = buffer_[pos_++];
    if (tag == 0) {
      values[i] = db::Value{};
      continue;
    }
    if (tag != 1) return Error{fmt::format("record {}, field {}: damaged value", read_ + 1, field.name)};
    switch (field.type) {
      case FieldType::Bool:
        // A bool byte must be exactly 0 or 1.
        if (!Fill(1) || buffer_[pos_] > 1)
          return Error{fmt::format("record {}, field {}: damaged value", read_ + 1, field.name)};
        values[i] = buffer_[pos_++] == 1;
        break;
      case FieldType::F64: {
        if (!Fill(8)) return Error{fmt::format("the file ends in record {}", read_ + 1)};
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(buffer_[pos_ + k]) << (8 * k);
        pos_ += 8;
        values[i] = std::bit_cast<double>(bits);
        break;
      }
      case FieldType::Str:
      case FieldType::Name:
      case FieldType::ZStr:
      case FieldType::Bytes: {
        auto n = Varint();
        // Bytes fields allow their size in bytes. Sized texts allow four bytes per character, the
        // most UTF-8 needs, so a text of size 30 may take 120 bytes. Unsized texts get
        // kMaxUnsizedText.
        const std::uint64_t limit = field.type == FieldType::Bytes ? static_cast<std::uint64_t>(field.size)
                                    : field.size > 0               ? 4ULL * static_cast<std::uint64_t>(field.size)
                                                                   : kMaxUnsizedText;
        if (!n || *n > limit) return Error{fmt::format("record {}, field {}: damaged length", read_ + 1, field.name)};
        if (auto r = Take(*n, &bytes); !r) return Error{r.error()};
        if (field.type == FieldType::Bytes) values[i] = db::Bytes(bytes.begin(), bytes.end());
        else values[i] = bytes;
        break;
      }
      // Integers, dates (as days) and date-times (as seconds) all arrive as zigzag varints.
      default: {
        auto n = SignedVarint();
        if (!n) return Error{fmt::format("record {}, field {}: {}", read_ + 1, field.name, n.error())};
        if (field.type == FieldType::Date) values[i] = db::Date(std::chrono::days(*n));
        else if (field.type == FieldType::DateTime) values[i] = db::DateTime(std::chrono::seconds(*n));
        else values[i] = *n;
      }
    }
    // Each value must pass the engine's fit check and the readable-value check before the next
    // field is read.
    try {
      db::CheckFits(field, values[i], table_);
    } catch (const EngineError& e) {
      return Error{fmt::format("record {}: {}", read_ + 1, e.what())};
    }
    if (auto problem = ReadableValueProblem(field, values[i]); !problem.empty())
      return Error{fmt::format("record {}, field {}: {}", read_ + 1, field.name, problem)};
  }
  // The digest is taken over a fresh encoding of the decoded values, which are the same bytes the
  // writer hashed for that row.
  std::vector<std::uint8_t> encoded;
  for (std::size_t i = 0; i < values.size(); ++i) PutValue(encoded, def_.fields[i].type, values[i]);
  digest_ = Fnv(digest_, encoded.data(), encoded.size());
  ++read_;
  return true;
}

}  // namespace qv::transfer
