// The settings file and the values of it the program parses.
#include "base/settings.h"
#include "base/text.h"
#include "connection/connection.h"
#include "fuzz_input.h"

// The input becomes the settings file. The server name, the four remembered numbers and the data
// folder are parsed from it and their results dropped, so each run looks for crashes, not wrong
// values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qv::Settings settings(qv::fuzz::ScratchFile(data, size, ".conf"));
  (void)qv::accounting::ParseServerName(settings.Get(qv::setting::kServerName, ""));
  for (const char* key :
       {qv::setting::kLastOrganisation, qv::setting::kLastOffice, qv::setting::kLastYear, qv::setting::kCliYear})
    (void)qv::text::ParseInt(settings.Get(key, ""));
  (void)qv::DefaultDataFolder(settings);
  return 0;
}
