/*
 * Creates a login role and a UTF-8 database owned by it when either is missing, and counts the
 * sessions other than its own on a database. Each function opens its own connection with the
 * superuser connection string and closes it on return.
 */
#include "db/server_admin.h"

#include "db/postgres/pg_connection.h"

namespace qv::db {

void PrepareServedDatabase(const std::string& superuser_conninfo, const std::string& role, const std::string& password,
                           const std::string& database) {
  pg::Connection conn(superuser_conninfo);
  // The server quotes the names and the password itself, so no text of ours
  // becomes SQL.
  if (!conn.QueryValue("SELECT 1 FROM pg_roles WHERE rolname = $1", {role}))
    conn.Exec(
        *conn.QueryValue("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', $1::text, $2::text)", {role, password}));
  // template0 is the template that lets a new database take an encoding other than that of
  // template1.
  if (!conn.QueryValue("SELECT 1 FROM pg_database WHERE datname = $1", {database}))
    conn.Exec(*conn.QueryValue(
        "SELECT format('CREATE DATABASE %I OWNER %I ENCODING ''UTF8'' TEMPLATE template0', $1::text, $2::text)",
        {database, role}));
}

int OtherSessions(const std::string& superuser_conninfo, const std::string& database) {
  pg::Connection conn(superuser_conninfo);
  const auto count = conn.QueryValue(
      "SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND pid <> pg_backend_pid()", {database});
  // A missing count becomes 0; otherwise the text result of count(*) is parsed.
  return count ? std::stoi(*count) : 0;
}

}  // namespace qv::db
