#pragma once
// Key conversions of the catalogue: packed alphanumeric codes and the
// asterisk form of debtor/creditor numbers.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::accounting {

// At most 4 characters, upper-cased, placed big-endian into the low bytes:
// "AB" -> 'A' * 256 + 'B'. Characters beyond the fourth are dropped; only
// single-byte characters are packed (others become '?').
std::int32_t PackCode(std::string_view code);
// Reads the four bytes from the most significant down, skipping every byte of
// value 32 or less, and trims.
std::string UnpackCode(std::int32_t packed);

// -1234 -> "*1234"; positive numbers as they are.
std::string AccountNumberText(std::int64_t number);

}  // namespace qv::accounting
