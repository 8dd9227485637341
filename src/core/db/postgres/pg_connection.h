#pragma once
// One libpq connection and the mapping of server failures to engine codes.
// Internal to the PostgreSQL backend. Not thread-safe: one connection per thread.
#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::db::pg {

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Parameters of one execution in libpq's layout. A null entry in `values` is
// an SQL null; `formats` is 0 for text and 1 for binary (then `lengths` counts).
struct Params {
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
};

class Connection {
 public:
  // Connects with a libpq connection string; credentials come from libpq's own
  // mechanisms only. The session talks UTF-8, ISO dates and hex bytea; the
  // connect timeout is 10 seconds unless the connection string sets one.
  // Throws EngineError kConnectionLost when the server cannot be reached or
  // refuses the login.
  explicit Connection(const std::string& conninfo);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements without parameters; returns the last result.
  Result Exec(const std::string& sql);
  // Runs one statement with parameters; results in text format, or in
  // binary format when `binary_results` is set.
  Result Exec(const std::string& sql, const Params& params, bool binary_results = false);

  // Rows of a query with text parameters, every cell as text (null as "").
  std::vector<std::vector<std::string>> QueryRows(const std::string& sql, const std::vector<std::string>& args = {});
  // First cell of the first row; nullopt when there is no row or it is null.
  std::optional<std::string> QueryValue(const std::string& sql, const std::vector<std::string>& args = {});

  // Runs a "COPY ... FROM STDIN" statement feeding it what `fill` appends to
  // its (emptied) argument, piece by piece, until `fill` returns false.
  // Whatever `fill` throws ends the COPY with a failure and is rethrown.
  void CopyIn(const std::string& sql, const std::function<bool(std::string& piece)>& fill);

  // True inside a transaction block (also a failed one).
  bool InTransaction() const;

  // "<dbname> on <host>:<port>".
  std::string Location() const;

 private:
  // Returns `r` when it holds a success, else throws the mapped EngineError.
  Result Check(PGresult* r, const std::string& sql);
  [[noreturn]] void Fail(const PGresult* r, const std::string& sql);

  PGconn* conn_ = nullptr;
};

// Engine code for a SQLSTATE (five characters; empty when unknown).
int EngineCodeForSqlState(const std::string& sqlstate);

}  // namespace qv::db::pg
