/*
 * Wraps one libpq connection. The constructor connects and fixes the session settings. Exec,
 * QueryRows and QueryValue run statements and pass every result through Check, and CopyIn streams
 * COPY data. Each failure path ends in Fail, which turns the SQLSTATE and connection status into
 * an EngineError with a trimmed statement attached. Result owns each PGresult, so a result is
 * cleared even when a throw leaves early.
 */
#include "db/postgres/pg_connection.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "base/error.h"
#include "base/text.h"
#include "fmt/format.h"

namespace qv::db::pg {
namespace {

// Long generated statements (a restructure's column list) would bury the
// server's message; the head is enough to tell which statement failed.
constexpr size_t kMaxStatementInMessage = 300;

// A statement of 1000 characters is reported as its first 300 characters followed by " ...".
std::string StatementContext(const std::string& sql) {
  if (sql.size() <= kMaxStatementInMessage) return sql;
  return text::Left(sql, kMaxStatementInMessage) + " ...";
}

// Returns an empty string when there is no result or the field is absent, so callers test with
// empty().
std::string Field(const PGresult* r, int code) {
  const char* v = r ? PQresultErrorField(r, code) : nullptr;
  return v ? v : "";
}

// Server notices are discarded instead of going to libpq's default output.
void IgnoreNotice(void*, const char*) {}

}  // namespace

// 42P01 is an undefined table. 55P03 and 55006 are a lock not available and an object in use.
// Class 08 and 57P01..57P03 are connection and shutdown states.
int EngineCodeForSqlState(const std::string& sqlstate) {
  if (sqlstate == "42P01") return engine_code::kTableMissing;
  if (sqlstate == "55P03" || sqlstate == "55006") return engine_code::kFileInUse;
  if (sqlstate.rfind("08", 0) == 0 || sqlstate == "57P01" || sqlstate == "57P02" || sqlstate == "57P03")
    return engine_code::kConnectionLost;
  return engine_code::kGeneral;
}

Connection::Connection(const std::string& conninfo) {
  // Keywords before "dbname" are defaults the connection string may override;
  // the ones after it are forced, because the value conversions rely on them.
  const char* keywords[] = {"connect_timeout", "dbname", "client_encoding", nullptr};
  const char* values[] = {"10", conninfo.c_str(), "UTF8", nullptr};
  // expand_dbname = 1 makes libpq parse the dbname value as a whole connection string.
  conn_ = PQconnectdbParams(keywords, values, 1);
  if (!conn_) throw EngineError(engine_code::kConnectionLost, "Cannot connect to the database server: out of memory");
  if (PQstatus(conn_) != CONNECTION_OK) {
    // libpq's message names host, port and user but never the password.
    std::string message = text::Trim(PQerrorMessage(conn_));
    // The connection is freed before throwing, because a constructor that throws never runs the
    // destructor.
    PQfinish(conn_);
    conn_ = nullptr;
    throw EngineError(engine_code::kConnectionLost, "Cannot connect to the database server: " + message);
  }
  PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
  try {
    // Several statements are sent in one simple-protocol call. If any of them fails, the
    // connection is closed before rethrowing.
    Exec(
        "SET application_name = 'quorvant'; SET DateStyle = 'ISO, YMD'; SET bytea_output = 'hex'; "
        "SET extra_float_digits = 1");
  } catch (...) {
    PQfinish(conn_);
    throw;
  }
}

Connection::~Connection() { PQfinish(conn_); }

Result Connection::Exec(const std::string& sql) { return Check(PQexec(conn_, sql.c_str()), sql); }

Result Connection::Exec(const std::string& sql, const Params& params, bool binary_results) {
  // Null parameter types let the server infer each parameter's type from the statement.
  return Check(PQexecParams(conn_, sql.c_str(), static_cast<int>(params.values.size()), nullptr, params.values.data(),
                            params.lengths.data(), params.formats.data(), binary_results ? 1 : 0),
               sql);
}

namespace {
// The Params hold pointers into `args`, so they stay valid only while `args` lives. That is why
// each caller builds and uses them within one call.
Params TextParams(const std::vector<std::string>& args) {
  Params p;
  for (const auto& a : args) {
    p.values.push_back(a.c_str());
    p.lengths.push_back(static_cast<int>(a.size()));
    p.formats.push_back(0);
  }
  return p;
}
}  // namespace

std::vector<std::vector<std::string>> Connection::QueryRows(const std::string& sql,
                                                            const std::vector<std::string>& args) {
  Result r = Exec(sql, TextParams(args));
  std::vector<std::vector<std::string>> rows(PQntuples(r.get()));
  for (int i = 0; i < PQntuples(r.get()); ++i)
    for (int j = 0; j < PQnfields(r.get()); ++j) rows[i].emplace_back(PQgetvalue(r.get(), i, j));
  return rows;
}

std::optional<std::string> Connection::QueryValue(const std::string& sql, const std::vector<std::string>& args) {
  Result r = Exec(sql, TextParams(args));
  // No rows, no columns and a null first cell all give nullopt.
  if (PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0 || PQgetisnull(r.get(), 0, 0)) return std::nullopt;
  return std::string(PQgetvalue(r.get(), 0, 0));
}

bool Connection::InTransaction() const {
  const PGTransactionStatusType status = PQtransactionStatus(conn_);
  // ACTIVE also counts as being inside a transaction, as it means a command is still running.
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

std::string Connection::Location() const {
  return fmt::format("{} on {}:{}", PQdb(conn_), PQhost(conn_), PQport(conn_));
}

void Connection::CopyIn(const std::string& sql, const std::function<bool(std::string& piece)>& fill) {
  PGresult* start = PQexec(conn_, sql.c_str());
  // Any status other than COPY_IN means the statement failed or was not a COPY FROM STDIN. The
  // Result named `failed` takes ownership of `start`, so it is cleared while Fail throws.
  if (!start || PQresultStatus(start) != PGRES_COPY_IN) {
    Result failed(start);
    Fail(start, sql);
  }
  PQclear(start);
  std::string piece;
  bool sent = true, more = true;
  std::exception_ptr thrown;
  while (more && sent) {
    piece.clear();
    try {
      // An exception from `fill` is stored rather than propagated. The COPY must be ended and
      // drained first, or the connection stays in COPY state.
      more = fill(piece);
    } catch (...) {
      thrown = std::current_exception();
      break;
    }
    // Empty pieces are not sent. A failed send stops the loop.
    if (!piece.empty()) sent = PQputCopyData(conn_, piece.data(), static_cast<int>(piece.size())) == 1;
  }
  // A non-null message makes the server abort the COPY. A null message commits it.
  PQputCopyEnd(conn_, thrown ? "the data could not be prepared" : sent ? nullptr : "the data could not be sent");
  // Every result of the COPY must be read before the connection is usable again.
  std::optional<Result> failure;
  while (PGresult* r = PQgetResult(conn_)) {
    // Only the first non-success result is kept, owned by the optional. All later results are
    // cleared.
    if (PQresultStatus(r) != PGRES_COMMAND_OK && !failure) failure.emplace(r);
    else PQclear(r);
  }
  // The reports come in a fixed order: the exception from `fill` first, then the server's error,
  // then a failed send.
  if (thrown) std::rethrow_exception(thrown);
  if (failure) Fail(failure->get(), sql);
  if (!sent) Fail(nullptr, sql);
}

Result Connection::Check(PGresult* r, const std::string& sql) {
  // Wrapping the result first lets it be cleared when Fail throws.
  Result result(r);
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) return result;
  Fail(r, sql);
}

void Connection::Fail(const PGresult* r, const std::string& sql) {
  const std::string sqlstate = Field(r, PG_DIAG_SQLSTATE);
  int code = EngineCodeForSqlState(sqlstate);
  // A dropped socket leaves no SQLSTATE, only a bad connection.
  if (PQstatus(conn_) == CONNECTION_BAD) code = engine_code::kConnectionLost;

  std::string message = Field(r, PG_DIAG_MESSAGE_PRIMARY);
  if (message.empty()) message = text::Trim(PQerrorMessage(conn_));
  if (message.empty()) message = "unknown error";
  // Messages for a lost connection leave out the statement and its detail.
  if (code == engine_code::kConnectionLost)
    throw EngineError(code, "Connection to the database server lost: " + message);

  const std::string detail = Field(r, PG_DIAG_MESSAGE_DETAIL);
  if (!detail.empty()) message += "\n" + detail;
  throw EngineError(code, fmt::format("{}\nStatement: {}", message, StatementContext(sql)));
}

}  // namespace qv::db::pg
