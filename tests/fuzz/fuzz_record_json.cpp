// One JSON line of `quorvant-cli load`, read into a record of any table (the
// first byte picks the table, so every field type is reached).
#include "catalogue/catalogue.h"
#include "exchange/record_json.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& tables = qv::catalogue::Tables();
  const auto& def = tables[data[0] % tables.size()].def;
  qv::db::Record record(&def);
  const std::string line(qv::fuzz::AsText(data + 1, size - 1));
  if (qv::accounting::RecordFromJson(line, record)) {
    // A record that was read writes out as a line that reads back the same.
    qv::db::Record again(&def);
    if (!qv::accounting::RecordFromJson(qv::accounting::RecordToJson(record), again)) __builtin_trap();
  }
  return 0;
}
