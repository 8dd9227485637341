#pragma once
// The shared register of transaction texts (`tblTransTxt`) and its purge.
// One instance lives in each Accounting (Accounting::text_register()).
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv::accounting {

class Accounting;

class TextRegister {
 public:
  // `acc` is not owned and outlives the service.
  explicit TextRegister(Accounting& acc) : acc_(acc) {}

  // The number of a text: trimmed, first letter upper-cased, found on
  // "idxText" (no regard to case) or appended with No = FFLastVacantNo(...,1),
  // Used = 0. An empty text gives 0 and stores nothing; so does a text not yet
  // stored when the logged-in user may not enter vouchers (rights below 2).
  std::int64_t TextNumberFor(std::string_view text);
  // The text of a number, or "".
  std::string TextOfNumber(std::int64_t number);
  // Recounts Used of every text from all transactions, offers to erase the
  // unused ones (asked through Messages) and reports the result text followed
  // by `closing_text` (Information). Returns the number of texts erased.
  // Needs administration rights (an error otherwise, nothing changed).
  Result<int> PurgeTransactionTexts(const std::string& closing_text);

 private:
  Accounting& acc_;
};

}  // namespace qv::accounting
