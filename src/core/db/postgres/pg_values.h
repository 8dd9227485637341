#pragma once
// Conversion of field values to PostgreSQL parameters. Internal to the
// PostgreSQL backend; results come back through pg_binary.h.
#include <string>

#include "db/types.h"

namespace qv::db::pg {

// One parameter ready for libpq: `binary` parameters (bytea) carry raw bytes,
// the others their text form. `null` is an SQL null.
struct ParamValue {
  std::string data;
  bool null = true;
  bool binary = false;
};

// Doubles keep full round-trip precision; dates are "YYYY-MM-DD", datetimes
// "YYYY-MM-DD HH:MM:SS"; booleans "1"/"0", which both boolean and integer
// columns accept. Texts stop at the first NUL, as libpq sends C strings.
ParamValue ToParam(const Value& value);

}  // namespace qv::db::pg
