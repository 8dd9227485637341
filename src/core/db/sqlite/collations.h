#pragma once
// The text orders of the embedded database, registered on every connection:
//   qv_name  names by an ICU collator for a locale at secondary strength
//            (letter case ignored, accents significant);
//   qv_code  codes by their root-locale lower case in code-point order.
// They match the orders the PostgreSQL backend builds from ICU, so that both
// engines list the same records in the same order.
#include <sqlite3.h>

#include <string>
#include <string_view>

namespace qv::db::sqlite {

inline constexpr const char* kNameCollation = "qv_name";
inline constexpr const char* kCodeCollation = "qv_code";

// Registers both collations on `db`, names ordered for `locale` (a BCP 47 tag
// such as "nb-NO"). Throws EngineError (general code) when ICU has no
// collator for the locale.
void RegisterCollations(sqlite3* db, const std::string& locale);

// The code order on its own, for tests of the comparison: <0, 0, >0.
int CompareCodes(std::string_view a, std::string_view b);

}  // namespace qv::db::sqlite
