#pragma once
// The PostgreSQL floor of the benchmarks: rows read by a bare COPY TO STDOUT
// over libpq, the fastest way the server hands rows to a client.
#include <libpq-fe.h>

#include <string>

namespace qv::bench {

// Rows `query` ("COPY (SELECT ...) TO STDOUT" or "COPY table TO STDOUT")
// delivers on a new connection with `conninfo`; -1 when the connection fails.
inline long long PostgresCopyOut(const std::string& conninfo, const std::string& query) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    PQfinish(conn);
    return -1;
  }
  PQclear(PQexec(conn, query.c_str()));
  long long rows = 0;
  char* line = nullptr;
  while (PQgetCopyData(conn, &line, 0) > 0) {
    ++rows;
    PQfreemem(line);
  }
  while (PGresult* r = PQgetResult(conn)) PQclear(r);
  PQfinish(conn);
  return rows;
}

}  // namespace qv::bench
