/*
 * Converts between key texts and their stored integer forms: codes of up to four characters are
 * packed one byte each into an int32 and read back, and negative debtor/creditor numbers are shown
 * with a leading asterisk.
 */
#include "accounting/codes.h"

#include "base/text.h"

namespace qv::accounting {

std::int32_t PackCode(std::string_view code) {
  std::string upper = text::Upper(text::Trim(code));
  std::uint32_t packed = 0;
  int count = 0;
  // A multi-byte UTF-8 character counts as one of the four and is packed as a single '?', with its
  // continuation bytes skipped.
  for (size_t i = 0; i < upper.size() && count < 4; ++count) {
    auto b = static_cast<unsigned char>(upper[i]);
    if (b < 0x80) {
      packed = (packed << 8) | b;
      ++i;
    } else {
      packed = (packed << 8) | '?';
      ++i;
      while (i < upper.size() && (static_cast<unsigned char>(upper[i]) & 0xC0) == 0x80) ++i;
    }
  }
  // Every byte packed is below 0x80, so "ABCD" still gives a positive value.
  return static_cast<std::int32_t>(packed);
}

std::string UnpackCode(std::int32_t packed) {
  auto value = static_cast<std::uint32_t>(packed);
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    auto b = static_cast<unsigned char>((value >> shift) & 0xFF);
    // Skipping bytes of 32 or less drops the zero high bytes of a short code, so "AB" unpacks to
    // "AB".
    if (b > 32) out += static_cast<char>(b);
  }
  return text::Trim(out);
}

std::string AccountNumberText(std::int64_t number) {
  return number < 0 ? "*" + std::to_string(-number) : std::to_string(number);
}

}  // namespace qv::accounting
