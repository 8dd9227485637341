// The organisation profile file: parsed, then checked as an import would.
#include "fuzz_input.h"
#include "profiles/profile.h"
#include "profiles/profile_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto profile = qv::accounting::ParseProfile(qv::fuzz::AsText(data, size));
  if (profile) {
    (void)qv::accounting::ValidateProfile(*profile);
    // What is accepted must write out and read back.
    auto again = qv::accounting::ParseProfile(qv::accounting::WriteProfile(*profile));
    if (!again) __builtin_trap();
  }
  return 0;
}
