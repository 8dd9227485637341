// Fuzz entry of the archive reader: the ZIP layer (libzip with the archive
// password), the verification of the entries and every table file read to
// its end. Refusals are the documented outcome; crashes and reads outside
// the input are the faults sought.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/messages.h"
#include "transfer/archives.h"
#include "transfer/table_file.h"
#include "transfer/zip_archive.h"

namespace {

class Silent : public qv::Messages {
 public:
  void Information(const std::string&) override {}
  void Warning(const std::string&) override {}
  void Error(const std::string&) override {}
  bool Confirm(const std::string&) override { return false; }
  std::optional<std::string> Input(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto archive = qv::transfer::ZipReader::OpenMemory(std::span<const std::uint8_t>(data, size), "QvrLedgerArchive");
  if (!archive) return 0;
  auto& reader = **archive;
  Silent silent;
  (void)qv::transfer::VerifyArchive(reader, reader.names(), silent);
  for (int i = 0; i < static_cast<int>(reader.names().size()); ++i) {
    auto stream = reader.Open(i);
    if (!stream) continue;
    auto* raw = stream->get();
    qv::transfer::TableFileReader table([raw](std::uint8_t* b, std::size_t n) { return raw->Read(b, n); });
    if (!table.ReadHeader()) continue;
    std::vector<qv::db::Value> values;
    for (auto more = table.Next(values); more && *more; more = table.Next(values)) {
    }
  }
  return 0;
}
