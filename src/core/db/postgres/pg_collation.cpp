/*
 * Keeps the nondeterministic ICU collation "qv_name" in the current schema in step with a locale
 * recorded in the settings table qv_pg_settings. SetUpNameCollation first checks the recorded
 * locale and the collation without writing anything. Only on a mismatch or a missing piece does it
 * take an advisory lock inside a transaction, re-read the state and then create or rebuild the
 * collation. A rebuild detaches every index and column that depends on the collation, drops and
 * recreates it, and reattaches them in reverse order.
 */
#include "db/postgres/pg_collation.h"

#include <optional>

#include "base/error.h"
#include "fmt/format.h"

namespace qv::db::pg {
namespace {

constexpr const char* kDefaultLocale = "nb-NO";
constexpr const char* kSettingsTable = "qv_pg_settings";
// The subquery yields null when no "qv_name" exists in the current schema, and QueryValue then
// returns nullopt.
constexpr const char* kCollationOid =
    "(SELECT oid FROM pg_catalog.pg_collation WHERE collname = 'qv_name' "
    "AND collnamespace = (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = current_schema()))";

// CREATE COLLATION takes no parameters, so only letters, digits, '-' and '_'
// may reach it.
bool IsPlainLocale(const std::string& locale) {
  // Besides the allowed character set, empty tags and tags longer than 64 characters are rejected.
  if (locale.empty() || locale.size() > 64) return false;
  for (char c : locale)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

bool CollationExists(Connection& conn) { return conn.QueryValue(fmt::format("SELECT {}", kCollationOid)).has_value(); }

std::optional<std::string> RecordedLocale(Connection& conn) {
  // to_regclass returns null rather than failing when the table is absent. In that case the
  // database is treated as having no recorded locale.
  if (!conn.QueryValue("SELECT to_regclass(format('%I.%I', current_schema(), $1::text))", {kSettingsTable}))
    return std::nullopt;
  return conn.QueryValue(fmt::format("SELECT value FROM {} WHERE key = 'collation_locale'", kSettingsTable));
}

void CreateCollation(Connection& conn, const std::string& locale) {
  // The "-u-ks-level2" extension asks ICU for secondary strength, which ignores case differences.
  // Non-deterministic equality is what lets such strings compare equal.
  conn.Exec(fmt::format("CREATE COLLATION qv_name (provider = icu, locale = '{}-u-ks-level2', deterministic = false)",
                        locale));
}

// A collation in use cannot be dropped: the indexes over it go first, the
// columns move to "C" meanwhile, and all come back under the new collation.
// The server quotes every identifier it hands back.
void ReplaceCollation(Connection& conn, const std::string& locale) {
  // Each row pairs an index's full definition with a statement that drops it. The definitions are
  // captured before the drops, so the indexes can be rebuilt afterwards.
  const auto indexes = conn.QueryRows(fmt::format(
      "SELECT DISTINCT pg_catalog.pg_get_indexdef(i.oid), format('DROP INDEX %I.%I', n.nspname, i.relname) "
      "FROM pg_catalog.pg_depend d JOIN pg_catalog.pg_class i ON i.oid = d.objid "
      "JOIN pg_catalog.pg_namespace n ON n.oid = i.relnamespace "
      "WHERE d.classid = 'pg_catalog.pg_class'::regclass AND d.refclassid = 'pg_catalog.pg_collation'::regclass "
      "AND d.refobjid = {} AND i.relkind = 'i'",
      kCollationOid));
  // Each generated statement ends in "COLLATE ", waiting for the collation name to be appended.
  const auto columns = conn.QueryRows(fmt::format(
      "SELECT format('ALTER TABLE %I.%I ALTER COLUMN %I TYPE %s COLLATE ', n.nspname, c.relname, a.attname, "
      "pg_catalog.format_type(a.atttypid, a.atttypmod)) "
      "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
      "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "WHERE a.attcollation = {} AND a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'p')",
      kCollationOid));
  // The order matters. Indexes over the collation must go before their columns can change, and
  // columns must leave "qv_name" before it can be dropped.
  for (const auto& index : indexes) conn.Exec(index[1]);
  for (const auto& column : columns) conn.Exec(column[0] + "\"C\"");
  conn.Exec("DROP COLLATION qv_name");
  CreateCollation(conn, locale);
  for (const auto& column : columns) conn.Exec(column[0] + "qv_name");
  for (const auto& index : indexes) conn.Exec(index[0]);
}

}  // namespace

void CheckIcu(Connection& conn) {
  if (!conn.QueryValue("SELECT 1 FROM pg_catalog.pg_collation WHERE collname = $1 AND collprovider = 'i'",
                       {"und-x-icu"}))
    throw EngineError(engine_code::kGeneral,
                      fmt::format("The database server of {} has no ICU collations, so names and codes cannot be "
                                  "ordered. Use a PostgreSQL server built with ICU.",
                                  conn.Location()));
}

void SetUpNameCollation(Connection& conn, const std::string& wanted) {
  // An empty `wanted` is allowed and means that the recorded or default locale is used.
  if (!wanted.empty() && !IsPlainLocale(wanted))
    throw EngineError(engine_code::kGeneral, fmt::format("Unknown collation locale '{}'", wanted));
  // This fast path writes nothing, which keeps read-only logins working.
  if (const auto recorded = RecordedLocale(conn);
      recorded && CollationExists(conn) && (wanted.empty() || wanted == *recorded))
    return;

  conn.Exec("BEGIN");
  try {
    // Workstations opening the database at once would otherwise race to
    // create or replace the collation.
    conn.QueryValue("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {kSettingsTable});
    conn.Exec(fmt::format("CREATE TABLE IF NOT EXISTS {} (key text PRIMARY KEY, value text NOT NULL)", kSettingsTable));
    // The state is read again under the lock, because another opener may have changed it since the
    // first check.
    const auto recorded = RecordedLocale(conn);
    // The precedence is the wanted locale, then the recorded one, then "nb-NO". For example, with
    // an empty `wanted` and nothing recorded, the locale is "nb-NO".
    const std::string locale = !wanted.empty() ? wanted : recorded.value_or(kDefaultLocale);
    // A recorded value comes from the table rather than from the caller, so it is checked again
    // before it reaches CREATE COLLATION.
    if (!IsPlainLocale(locale))
      throw EngineError(engine_code::kGeneral,
                        fmt::format("The collation locale '{}' recorded in the database is not valid", locale));
    if (!CollationExists(conn)) CreateCollation(conn, locale);
    else if (recorded != locale) ReplaceCollation(conn, locale);
    // The upsert keeps one row under the key 'collation_locale'.
    conn.QueryValue(fmt::format("INSERT INTO {} (key, value) VALUES ('collation_locale', $1) "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                                kSettingsTable),
                    {locale});
    conn.Exec("COMMIT");
  } catch (...) {
    // A ROLLBACK can itself fail, for example on a lost connection. Its error is swallowed so that
    // the rethrow keeps the original failure.
    try {
      conn.Exec("ROLLBACK");
    } catch (const EngineError&) {
      // The first failure is the one worth reporting.
    }
    throw;
  }
}

}  // namespace qv::db::pg
