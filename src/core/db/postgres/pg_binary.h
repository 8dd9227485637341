#pragma once
// PostgreSQL's binary wire format of the stored column types: rows for
// COPY ... FROM STDIN (FORMAT binary) and values of results asked for in
// binary. Internal to the PostgreSQL backend; the column types are those of
// PgBackend::ColumnType.
#include <libpq-fe.h>

#include <string>

#include "db/types.h"

namespace qv::db::pg {

// The signature and header that open a binary COPY stream, and its trailer.
void AppendCopyHeader(std::string& out);
void AppendCopyTrailer(std::string& out);
// Starts a row of `fields` values.
void AppendRowStart(int fields, std::string& out);
// One value of a column of `field`'s type. A value of another kind is
// converted first; an integer outside the column's range or a value that
// cannot be converted throws EngineError (general code) naming the field.
void AppendCopyValue(const FieldDef& field, const Value& value, std::string& out);

// The value of a result cell in binary format of the server type `oid`,
// converted to `type`. Throws EngineError (general code) for a server type it
// does not know or a cell of the wrong length.
Value FromBinary(const char* data, int length, Oid oid, FieldType type);

}  // namespace qv::db::pg
