/*
 * Implements the two SQLite collations. Names are compared by an ICU collator at secondary
 * strength, and codes are compared by lower case in code-point order. RegisterCollations opens the
 * collator for a locale and hands it to SQLite, which closes it through CloseCollator. CompareName
 * and CompareCode are the callbacks SQLite calls with lengths and raw pointers. CompareCodes
 * compares byte by byte when both texts are ASCII and otherwise lower-cases both with ICU first.
 * CompareName falls back to CompareCodes for input the collator rejects.
 */
#include "db/sqlite/collations.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "base/error.h"
#include "fmt/format.h"

namespace qv::db::sqlite {
namespace {

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Only A to Z change, and bytes of 0x80 and above stay as they are. That is why CompareCodes uses
// this only when both texts are ASCII.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Root-locale full lower case of a UTF-8 text, back in UTF-8. Ill-formed
// sequences become U+FFFD, as they would on the server.
std::string LowerUtf8(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t wide_len = 0;
  // One UTF-16 unit per input byte is always enough, since no UTF-8 sequence takes fewer bytes
  // than the UTF-16 units it yields; the extra unit is spare.
  std::u16string wide(s.size() + 1, u'\0');
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wide_len, s.data(),
                       static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
  // On failure the original bytes are returned, so the comparison still yields an order.
  if (U_FAILURE(status)) return std::string(s);
  wide.resize(wide_len);
  // Lower case may grow a text (İ becomes i + combining dot): measure first.
  status = U_ZERO_ERROR;
  // Eight spare units cover most growth. When they do not, ICU reports the needed length in
  // lower_len, and the call is repeated with exactly that size.
  std::u16string lower(wide.size() + 8, u'\0');
  int32_t lower_len =
      u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(), wide_len, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    lower.assign(lower_len, u'\0');
    lower_len = u_strToLower(lower.data(), lower_len, wide.data(), wide_len, "", &status);
  }
  if (U_FAILURE(status)) return std::string(s);
  lower.resize(lower_len);
  status = U_ZERO_ERROR;
  int32_t out_len = 0;
  // With no buffer, ICU only measures the UTF-8 length, which then sizes out.
  u_strToUTF8(nullptr, 0, &out_len, lower.data(), lower_len, &status);
  std::string out(out_len, '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), out_len, &out_len, lower.data(), lower_len, &status);
  // Writing exactly out_len bytes leaves no room for a terminator, so the not-terminated warning
  // is expected and counts as success.
  return U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING ? std::string(s) : out;
}

// Maps any int to -1, 0 or 1.
int Sign(int v) { return (v > 0) - (v < 0); }

int CompareName(void* collator, int len_a, const void* a, int len_b, const void* b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a), len_a,
                                              static_cast<const char*>(b), len_b, &status);
  if (U_FAILURE(status)) {
    // Only ill-formed input gets here; any total order keeps an index sound.
    return CompareCodes({static_cast<const char*>(a), static_cast<size_t>(len_a)},
                        {static_cast<const char*>(b), static_cast<size_t>(len_b)});
  }
  // ICU's results are -1, 0 and 1, which SQLite reads as the sign of the comparison.
  return static_cast<int>(r);
}

int CompareCode(void*, int len_a, const void* a, int len_b, const void* b) {
  return CompareCodes({static_cast<const char*>(a), static_cast<size_t>(len_a)},
                      {static_cast<const char*>(b), static_cast<size_t>(len_b)});
}

// SQLite calls this when the collation is replaced or the connection closes.
void CloseCollator(void* collator) { ucol_close(static_cast<UCollator*>(collator)); }

}  // namespace

int CompareCodes(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      // Example: "abc" against "ABD" compares 'c' with 'd' at the third byte and gives -1.
      const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
      const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter sorts first: "ab" before "abc".
    return Sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
  }
  // std::string compares bytes as unsigned: UTF-8 byte order is code-point order.
  return Sign(LowerUtf8(a).compare(LowerUtf8(b)));
}

void RegisterCollations(sqlite3* db, const std::string& locale) {
  char icu_locale[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  // Turns the BCP 47 tag into an ICU locale id, so "nb-NO" becomes "nb_NO".
  uloc_forLanguageTag(locale.c_str(), icu_locale, sizeof icu_locale, nullptr, &status);
  if (U_FAILURE(status)) throw EngineError(engine_code::kGeneral, fmt::format("Unknown collation locale '{}'", locale));
  status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(icu_locale, &status);
  if (U_FAILURE(status) || !collator)
    throw EngineError(engine_code::kGeneral,
                      fmt::format("No collation for locale '{}': {}", locale, u_errorName(status)));
  // At this strength, "Åse" and "åse" compare equal while "resume" and "résumé" differ.
  ucol_setStrength(collator, UCOL_SECONDARY);
  // On success SQLite owns the collator and closes it through CloseCollator.
  int rc = sqlite3_create_collation_v2(db, kNameCollation, SQLITE_UTF8, collator, CompareName, CloseCollator);
  // Unlike its other interfaces, SQLite leaves the data to us when registering fails.
  if (rc != SQLITE_OK) ucol_close(collator);
  // The code collation keeps no state, so it takes no data and no destructor. It is registered
  // only when the name collation was.
  if (rc == SQLITE_OK) rc = sqlite3_create_collation_v2(db, kCodeCollation, SQLITE_UTF8, nullptr, CompareCode, nullptr);
  // Either failed registration ends here with the connection's error message.
  if (rc != SQLITE_OK)
    throw EngineError(engine_code::kGeneral, fmt::format("Cannot register collations: {}", sqlite3_errmsg(db)));
}

}  // namespace qv::db::sqlite
