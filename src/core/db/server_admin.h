#pragma once
// Administration of a PostgreSQL server that the program manages itself:
// what a superuser connection (over the server's local socket) does to make
// it serve the alias database, and who else is using it.
#include <string>

namespace qv::db {

// Creates the login role `role` with `password` (stored as the server's
// SCRAM verifier; the text itself is kept nowhere) unless the role exists,
// and the database `database` (UTF-8, owned by the role) unless it exists.
// Throws EngineError when the server cannot be reached or refuses.
void PrepareServedDatabase(const std::string& superuser_conninfo, const std::string& role, const std::string& password,
                           const std::string& database);

// Sessions of other clients on `database`, this connection not counted.
int OtherSessions(const std::string& superuser_conninfo, const std::string& database);

}  // namespace qv::db
