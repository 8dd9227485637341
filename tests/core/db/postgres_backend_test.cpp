// The PostgreSQL backend on its own, below the common engine layer: value
// conversions, the collations, error codes, lost connections and the
// numbering lock. Runs when QV_TEST_PG names a server (scripts/with-postgres.sh).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "base/error.h"
#include "db/backend.h"
#include "fmt/format.h"

namespace qv::db {
namespace {

using namespace std::chrono;

// Seven names, each once, so the ordering tests have no ties to break.
const std::vector<std::string> kNames = {"Ærlig", "apal", "Østby", "Zorro", "Åse", "éclair", "Eva"};

// The engine code of the EngineError that action throws, 0 when it throws none; this file does not
// include the engine fixture.
int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EngineError& e) {
    return e.code();
  }
  return 0;
}

// The message of the EngineError that action throws, empty when it throws none.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EngineError& e) {
    return e.what();
  }
  return "";
}

// Texts of column 0 of every row.
std::vector<std::string> Texts(Backend& b, const std::string& sql, const std::vector<Value>& args = {}) {
  auto st = b.Prepare(sql);
  // Bind counts parameters from 0, while the placeholders from Param are numbered from 1.
  for (size_t i = 0; i < args.size(); ++i) st->Bind(static_cast<int>(i), args[i]);
  std::vector<std::string> out;
  while (st->Step()) out.push_back(std::get<std::string>(st->Column(0, FieldType::Str)));
  return out;
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions returning
// void.
std::int64_t Integer(Backend& b, const std::string& sql) {
  auto st = b.Prepare(sql);
  EXPECT_TRUE(st->Step()) << sql;
  return std::get<std::int64_t>(st->Column(0, FieldType::I32));
}

class PgBackendTest : public ::testing::Test {
 protected:
  // Skips without QV_TEST_PG; the admin connection, opened with an empty locale, creates and drops
  // databases, and conninfo_ names a fresh one for the test.
  void SetUp() override {
    const char* pg = std::getenv("QV_TEST_PG");
    if (!pg) GTEST_SKIP() << "QV_TEST_PG is not set";
    server_ = pg;
    admin_ = OpenPostgresBackend(server_, "");
    conninfo_ = NewDatabase();
  }

  // admin_ is null when SetUp skipped; FORCE keeps connections the test left open from blocking
  // the drop.
  void TearDown() override {
    if (!admin_) return;
    for (const auto& name : databases_) admin_->Exec(fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", name));
  }

  // Creates an empty database; returns its connection string.
  std::string NewDatabase() {
    // The process id and a counter kept across all tests of the process make each name unique, and
    // a leftover database of the same name is dropped first.
    static int counter = 0;
    const std::string name = fmt::format("qvpgb_{}_{}", getpid(), ++counter);
    admin_->Exec(fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", name));
    admin_->Exec(fmt::format("CREATE DATABASE \"{}\"", name));
    databases_.push_back(name);
    return fmt::format("{} dbname={}", server_, name);
  }

  // Each call opens a new connection; tests that need two workstations call it twice.
  std::unique_ptr<Backend> Open(const std::string& locale = "nb-NO") { return OpenPostgresBackend(conninfo_, locale); }

  // A table "t" with a row id and one column per field, named f0, f1, ...
  static void CreateTable(Backend& b, const std::vector<FieldDef>& fields) {
    // RowIdColumn adds the "_rid" column that queries below order by to get insertion order.
    std::string sql = "CREATE TABLE t (" + b.RowIdColumn();
    for (size_t i = 0; i < fields.size(); ++i) sql += fmt::format(", f{} {}", i, b.ColumnType(fields[i]));
    b.Exec(sql + ")");
  }

  static void InsertTexts(Backend& b, const std::vector<std::string>& texts) {
    // One prepared insert is reused for every text; Reset readies it for the next Bind, and Step
    // returns false because an insert yields no row.
    auto st = b.Prepare("INSERT INTO t (f0) VALUES (" + b.Param(1) + ")");
    for (const auto& s : texts) {
      st->Bind(0, s);
      EXPECT_FALSE(st->Step());
      st->Reset();
    }
  }

  std::string server_;
  std::string conninfo_;
  std::unique_ptr<Backend> admin_;
  std::vector<std::string> databases_;
};

Date Day(int y, unsigned m, unsigned d) { return sys_days(year(y) / m / d); }

struct ColumnCase {
  FieldDef field;
  std::vector<Value> values;  // one per row; rows beyond the list are null
};

TEST_F(PgBackendTest, EveryFieldTypeRoundTripsWithNull) {
  Bytes ledger(104);
  // i*37 wraps modulo 256, so the block holds a spread of byte values.
  for (size_t i = 0; i < ledger.size(); ++i) ledger[i] = static_cast<std::uint8_t>(i * 37);
  const double inf = std::numeric_limits<double>::infinity();
  // The values test edges: the most negative double, the smallest subnormal, both infinities,
  // quotes, backslashes and an emoji in text, and 0, 0xFF and a backslash in bytes.
  const std::vector<ColumnCase> columns = {
      {{"b", FieldType::Bool}, {true, false}},
      {{"u8", FieldType::U8}, {std::int64_t{255}, std::int64_t{0}}},
      {{"u16", FieldType::U16}, {std::int64_t{65535}, std::int64_t{257}}},
      {{"u32", FieldType::U32}, {std::int64_t{4294967295}, std::int64_t{0}}},
      {{"i8", FieldType::I8}, {std::int64_t{-128}, std::int64_t{127}}},
      {{"i16", FieldType::I16}, {std::int64_t{-32768}, std::int64_t{32767}}},
      {{"i32", FieldType::I32}, {std::int64_t{-2147483648}, std::int64_t{2147483647}}},
      {{"f64", FieldType::F64}, {0.1, 1.0 / 3, -1.7976931348623157e308, 4.9e-324, inf, -inf}},
      {{"d", FieldType::Date}, {Day(2004, 2, 29), Day(1900, 1, 1), Day(2099, 12, 31)}},
      {{"dt", FieldType::DateTime},
       {DateTime(Day(2004, 2, 29)) + hours(23) + minutes(59) + seconds(59), DateTime(Day(1999, 12, 31))}},
      {{"s", FieldType::Str, 30}, {std::string("O'Brien \\ \"x\""), std::string(""), std::string("Ærlig 🙂")}},
      {{"n", FieldType::Name, 30}, {std::string("Østby"), std::string("")}},
      {{"z", FieldType::ZStr, 30}, {std::string("Åse")}},
      {{"y", FieldType::Bytes, 104}, {ledger, Bytes{0, 0xFF, '\\', 'x'}, Bytes{}}},
  };
  auto b = Open();
  std::vector<FieldDef> fields;
  for (const auto& c : columns) fields.push_back(c.field);
  CreateTable(*b, fields);

  // The longest list, f64, has six values, so row 6 is all null.
  const size_t rows = 7;  // the longest list, then at least one row of nulls
  auto value = [&](size_t col, size_t row) {
    return row < columns[col].values.size() ? columns[col].values[row] : Value{};
  };
  std::string names, params;
  for (size_t i = 0; i < columns.size(); ++i) {
    // Builds the column list "f0, f1, ..." and the matching placeholders from Param(1) up.
    names += fmt::format("{}f{}", i ? ", " : "", i);
    params += (i ? ", " : "") + b->Param(static_cast<int>(i + 1));
  }
  auto insert = b->Prepare(fmt::format("INSERT INTO t ({}) VALUES ({})", names, params));
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < columns.size(); ++c) insert->Bind(static_cast<int>(c), value(c, r));
    EXPECT_FALSE(insert->Step());
    insert->Reset();
  }

  auto select = b->Prepare(fmt::format("SELECT {} FROM t ORDER BY \"_rid\"", names));
  for (size_t r = 0; r < rows; ++r) {
    ASSERT_TRUE(select->Step()) << "row " << r;
    for (size_t c = 0; c < columns.size(); ++c)
      EXPECT_EQ(select->Column(static_cast<int>(c), columns[c].field.type), value(c, r))
          << columns[c].field.name << " row " << r;
  }
  // Step after the last row returns false, and keeps doing so when called again.
  EXPECT_FALSE(select->Step());
  EXPECT_FALSE(select->Step());

  // NaN is never equal to itself, so it is checked with isnan instead of in the table above.
  auto nan = b->Prepare("SELECT " + b->Param(1) + "::double precision");
  nan->Bind(0, std::nan(""));
  ASSERT_TRUE(nan->Step());
  EXPECT_TRUE(std::isnan(std::get<double>(nan->Column(0, FieldType::F64))));
}

// Column converts whatever the server returns to the requested type, and a column past the last
// (index 6 of 0 to 5) is an error.
TEST_F(PgBackendTest, ConvertsResultsToTheRequestedType) {
  auto b = Open();
  auto st = b->Prepare(
      "SELECT true, 7, '2004-02-29 13:14:15'::timestamp, avg(x), '\\x0aff'::bytea, 'ab'::text "
      "FROM (VALUES (1), (2)) v(x)");
  ASSERT_TRUE(st->Step());
  // true read as I32 gives 1, 7 read as Bool gives true, and the timestamp read as Date loses its
  // time.
  EXPECT_EQ(st->Column(0, FieldType::I32), Value(std::int64_t{1}));
  EXPECT_EQ(st->Column(1, FieldType::Bool), Value(true));
  EXPECT_EQ(st->Column(2, FieldType::Date), Value(Day(2004, 2, 29)));
  // avg(1, 2) is 1.5, and text read as Bytes gives its bytes.
  EXPECT_EQ(st->Column(3, FieldType::F64), Value(1.5));
  EXPECT_EQ(st->Column(4, FieldType::Bytes), Value(Bytes{0x0A, 0xFF}));
  EXPECT_EQ(st->Column(5, FieldType::Bytes), Value(Bytes{'a', 'b'}));
  // Text that is not a number cannot be read as I32.
  EXPECT_EQ(CodeOf([&] { st->Column(5, FieldType::I32); }), engine_code::kGeneral);
  EXPECT_EQ(CodeOf([&] { st->Column(6, FieldType::I32); }), engine_code::kGeneral);
}

TEST_F(PgBackendTest, NumericResultsReadAsNumbers) {
  auto b = Open();
  // sum over a bigint column returns numeric in PostgreSQL, so every value here reaches Column as
  // numeric.
  auto st = b->Prepare(
      "SELECT sum(x), -12.25::numeric, 0::numeric, 0.0001::numeric, 123456789.5::numeric "
      "FROM (VALUES (3000000000::bigint), (5)) v(x)");
  ASSERT_TRUE(st->Step());
  // 3000000000 + 5 is beyond 32 signed bits and must still come back whole through U32.
  EXPECT_EQ(st->Column(0, FieldType::U32), Value(std::int64_t{3000000005}));
  EXPECT_EQ(st->Column(1, FieldType::F64), Value(-12.25));
  EXPECT_EQ(st->Column(2, FieldType::I32), Value(std::int64_t{0}));
  EXPECT_DOUBLE_EQ(std::get<double>(st->Column(3, FieldType::F64)), 0.0001);
  EXPECT_EQ(st->Column(4, FieldType::F64), Value(123456789.5));
}

// A restructure copies each column through CastExpr into the new type.
TEST_F(PgBackendTest, CastExprConvertsBetweenStoredTypes) {
  struct Case {
    FieldDef from;
    Value value;
    FieldDef to;
    Value expected;
  };
  const std::vector<Case> cases = {
      {{"a", FieldType::I32}, std::int64_t{1234}, {"a", FieldType::Str, 10}, std::string("1234")},
      {{"a", FieldType::Str, 10}, std::string("-17"), {"a", FieldType::I16}, std::int64_t{-17}},
      {{"a", FieldType::U8}, std::int64_t{200}, {"a", FieldType::U32}, std::int64_t{200}},
      {{"a", FieldType::I32}, std::int64_t{7}, {"a", FieldType::F64}, 7.0},
      {{"a", FieldType::F64}, 2.5, {"a", FieldType::Name, 10}, std::string("2.5")},
      {{"a", FieldType::Bool}, true, {"a", FieldType::I32}, std::int64_t{1}},
      {{"a", FieldType::Date}, Day(2004, 2, 29), {"a", FieldType::DateTime}, DateTime(Day(2004, 2, 29))},
      {{"a", FieldType::DateTime}, DateTime(Day(2004, 2, 29)) + hours(5), {"a", FieldType::Date}, Day(2004, 2, 29)},
      {{"a", FieldType::Name, 10}, std::string("Åse"), {"a", FieldType::ZStr, 10}, std::string("Åse")},
      {{"a", FieldType::Bytes, 2}, Bytes{1, 2}, {"a", FieldType::Bytes, 4}, Bytes{1, 2}},
  };
  auto b = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} to {}", FieldTypeName(c.from.type), FieldTypeName(c.to.type)));
    // Both tables are dropped at the start of each case so t and u can be created with the case's
    // types.
    b->Exec("DROP TABLE IF EXISTS t; DROP TABLE IF EXISTS u");
    CreateTable(*b, {c.from});
    auto insert = b->Prepare("INSERT INTO t (f0) VALUES (" + b->Param(1) + ")");
    insert->Bind(0, c.value);
    insert->Step();
    b->Exec(fmt::format("CREATE TABLE u ({}, f0 {})", b->RowIdColumn(), b->ColumnType(c.to)));
    // CastExpr wraps f0 so INSERT ... SELECT converts it to the new type: 2.5 becomes "2.5", and a
    // DateTime five hours into the day becomes that day.
    b->Exec(fmt::format("INSERT INTO u (f0) SELECT {} FROM t", b->CastExpr(c.to, "f0")));
    auto read = b->Prepare("SELECT f0 FROM u");
    ASSERT_TRUE(read->Step());
    EXPECT_EQ(read->Column(0, c.to.type), c.expected);
  }
}

TEST_F(PgBackendTest, NamesFollowTheLocaleAndIgnoreCase) {
  auto b = Open("nb-NO");
  const FieldDef name{"n", FieldType::Name, 30};
  CreateTable(*b, {name});
  InsertTexts(*b, kNames);
  // KeyExpr builds the sort key from a column or a parameter, so both sides of a comparison use
  // the same rule; "_rid" breaks ties.
  EXPECT_EQ(Texts(*b, "SELECT f0 FROM t ORDER BY " + b->KeyExpr(name, "f0") + ", \"_rid\""),
            (std::vector<std::string>{"apal", "éclair", "Eva", "Zorro", "Ærlig", "Østby", "Åse"}));

  const std::string lookup = "SELECT f0 FROM t WHERE " + b->KeyExpr(name, "f0") + " = " + b->KeyExpr(name, b->Param(1));
  // Case is ignored ("ÆRLIG" finds Ærlig) but accents are not ("eclair" finds nothing).
  EXPECT_EQ(Texts(*b, lookup, {std::string("ÆRLIG")}), std::vector<std::string>{"Ærlig"});
  EXPECT_EQ(Texts(*b, lookup, {std::string("eclair")}), std::vector<std::string>{});
  const std::string from = "SELECT f0 FROM t WHERE " + b->KeyExpr(name, "f0") + " >= " + b->KeyExpr(name, b->Param(1)) +
                           " ORDER BY " + b->KeyExpr(name, "f0");
  // Only the three names after Z in this locale are at or after "zz".
  EXPECT_EQ(Texts(*b, from, {std::string("zz")}), (std::vector<std::string>{"Ærlig", "Østby", "Åse"}));
}

TEST_F(PgBackendTest, CodesOrderByLowerCaseCodePoints) {
  auto b = Open();
  const FieldDef code{"c", FieldType::Str, 10};
  CreateTable(*b, {code});
  // Ten codes with no two equal once lower-cased except A/a, b/B and Æ, which the lookup below
  // uses.
  InsertTexts(*b, {"b", "A", "é", "a", "Z", "_", "Æ", "10", "9", "B"});
  const std::string key = b->KeyExpr(code, "f0");
  // Lower-cased code points decide: "10" before "9" as text, "_" (0x5F) before "a" (0x61), and æ
  // (U+00E6) before é (U+00E9); equal keys follow "_rid", so A precedes a and b precedes B.
  EXPECT_EQ(Texts(*b, "SELECT f0 FROM t ORDER BY " + key + ", \"_rid\""),
            (std::vector<std::string>{"10", "9", "_", "A", "a", "b", "B", "Z", "Æ", "é"}));
  EXPECT_EQ(Texts(*b, "SELECT f0 FROM t WHERE " + key + " = " + b->KeyExpr(code, b->Param(1)) + " ORDER BY \"_rid\"",
                  {std::string("æ")}),
            std::vector<std::string>{"Æ"});
}

TEST_F(PgBackendTest, TheLocaleIsRecordedAndAChangeReordersNames) {
  struct Case {
    std::string first, later;
    std::vector<std::string> order;
  };
  // Both orders put Æ, Ø, Å after Z; Swedish puts Å first of them.
  const std::vector<std::string> norwegian = {"apal", "éclair", "Eva", "Zorro", "Ærlig", "Østby", "Åse"};
  const std::vector<std::string> swedish = {"apal", "éclair", "Eva", "Zorro", "Åse", "Ærlig", "Østby"};
  const std::vector<Case> cases = {
      {"", "", norwegian}, {"sv-SE", "", swedish}, {"sv-SE", "nb-NO", norwegian}, {"nb-NO", "sv-SE", swedish}};
  const FieldDef name{"n", FieldType::Name, 30};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " then " + c.later);
    conninfo_ = NewDatabase();
    {
      auto first = Open(c.first);
      CreateTable(*first, {name});
      // An index over the key expression and "_rid", made under the first locale.
      first->Exec("CREATE INDEX t_name ON t ((" + first->KeyExpr(name, "f0") + "), \"_rid\")");
      InsertTexts(*first, kNames);
    }
    auto later = Open(c.later);
    const std::string ordered = "SELECT f0 FROM t ORDER BY " + later->KeyExpr(name, "f0");
    EXPECT_EQ(Texts(*later, ordered), c.order);
    // The index over names survives a change of locale and serves the new order.
    later->Exec("SET enable_seqscan = off");
    EXPECT_EQ(Texts(*later, ordered), c.order);
    EXPECT_EQ(Integer(*later, "SELECT count(*) FROM pg_indexes WHERE indexname = 't_name'"), 1);
    EXPECT_EQ(Texts(*Open(""), ordered), c.order) << "the locale in force is recorded";
  }
  // A locale containing a quote is refused with kGeneral.
  EXPECT_EQ(CodeOf([&] { Open("nb'NO"); }), engine_code::kGeneral);
}

TEST_F(PgBackendTest, TransactionsAndTableExistence) {
  auto b = Open();
  EXPECT_FALSE(b->TableExists("t"));
  CreateTable(*b, {{"s", FieldType::Str, 10}});
  EXPECT_TRUE(b->TableExists("t"));
  // Table names are matched exactly: "T" is not "t".
  EXPECT_FALSE(b->TableExists("T"));
  // A name containing quotes and an OR clause is treated as a plain name and reports false.
  EXPECT_FALSE(b->TableExists("t' OR 'a' = 'a"));

  b->Begin();
  InsertTexts(*b, {"gone"});
  b->Rollback();
  b->Begin();
  InsertTexts(*b, {"kept"});
  b->Commit();
  EXPECT_EQ(Texts(*b, "SELECT f0 FROM t"), std::vector<std::string>{"kept"});

  // The database name follows the last '=' of the connection string that NewDatabase built;
  // Location must read "name on host:port" as the server reports them.
  const std::string db = conninfo_.substr(conninfo_.rfind('=') + 1);
  EXPECT_EQ(b->Location(), fmt::format("{} on {}:{}", db, Texts(*b, "SELECT host(inet_server_addr())")[0],
                                       Integer(*b, "SELECT inet_server_port()")));
}

TEST_F(PgBackendTest, ServerErrorsMapToEngineCodes) {
  auto a = Open();
  EXPECT_EQ(CodeOf([&] { a->Exec("SELECT * FROM missing"); }), engine_code::kTableMissing);
  // A missing table reported while a prepared statement is used maps to kTableMissing as well.
  EXPECT_EQ(CodeOf([&] { a->Prepare("DELETE FROM missing")->Step(); }), engine_code::kTableMissing);
  EXPECT_EQ(CodeOf([&] { a->Exec("SELEC 1"); }), engine_code::kGeneral);
  // A syntax error maps to kGeneral, and its message carries the statement text.
  EXPECT_NE(MessageOf([&] { a->Exec("SELEC 1"); }).find("Statement: SELEC 1"), std::string::npos);

  // A table locked by another workstation.
  CreateTable(*a, {{"s", FieldType::Str, 10}});
  auto b = Open();
  a->Begin();
  a->Exec("LOCK TABLE t IN ACCESS EXCLUSIVE MODE");
  // The 100 ms lock timeout makes b fail at once with kFileInUse instead of waiting for a's lock.
  b->Exec("SET lock_timeout = '100ms'");
  EXPECT_EQ(CodeOf([&] { b->Exec("SELECT * FROM t"); }), engine_code::kFileInUse);
  a->Rollback();
  // Once a rolls back, b reads the table, which is empty.
  EXPECT_EQ(Texts(*b, "SELECT f0 FROM t"), std::vector<std::string>{});

  // A table still read by an open cursor cannot be emptied.
  a->Begin();
  a->Exec("DECLARE c CURSOR FOR SELECT * FROM t");
  // A cursor still open on t in the same transaction makes TRUNCATE fail, and this is reported as
  // kFileInUse.
  EXPECT_EQ(CodeOf([&] { a->Exec("TRUNCATE t"); }), engine_code::kFileInUse);
  a->Rollback();
}

TEST_F(PgBackendTest, LostConnectionsAreReportedAsSuch) {
  auto victim = Open();
  const std::int64_t pid = Integer(*victim, "SELECT pg_backend_pid()");
  auto killer = Open();
  // The second argument makes pg_terminate_backend wait up to 5000 ms for the victim to end, so it
  // has gone before the checks below.
  auto kill = killer->Prepare("SELECT pg_terminate_backend(" + killer->Param(1) + ", 5000)");
  kill->Bind(0, pid);
  ASSERT_TRUE(kill->Step());
  ASSERT_EQ(kill->Column(0, FieldType::Bool), Value(true));

  // Exec, Step on a new statement, and Begin each report kConnectionLost on the dead connection.
  EXPECT_EQ(CodeOf([&] { victim->Exec("SELECT 1"); }), engine_code::kConnectionLost);
  EXPECT_EQ(CodeOf([&] { victim->Prepare("SELECT 1")->Step(); }), engine_code::kConnectionLost);
  EXPECT_EQ(CodeOf([&] { victim->Begin(); }), engine_code::kConnectionLost);

  const std::string secret = "Pw-Never-Shown-42";
  const auto refused = [&] { OpenPostgresBackend(conninfo_ + " user=qv_nobody password=" + secret, ""); };
  // A refused login is reported as a lost connection too, and its message must not contain the
  // password given.
  EXPECT_EQ(CodeOf(refused), engine_code::kConnectionLost);
  EXPECT_EQ(MessageOf(refused).find(secret), std::string::npos) << MessageOf(refused);
  // Nothing listens on port 1 of the loopback address, so this fails within the two-second timeout
  // as kConnectionLost.
  EXPECT_EQ(CodeOf([&] { OpenPostgresBackend("host=127.0.0.1 port=1 dbname=x connect_timeout=2", ""); }),
            engine_code::kConnectionLost);
}

TEST_F(PgBackendTest, LockForUpdateSerialisesUntilTheTransactionEnds) {
  auto a = Open();
  auto b = Open();
  // Both threads add events, so the list is guarded by the mutex.
  std::mutex mutex;
  std::vector<std::string> events;
  auto note = [&](const std::string& e) {
    std::lock_guard lock(mutex);
    events.push_back(e);
  };

  a->Begin();
  a->LockForUpdate("voucher numbers XYZ0104");
  // b runs on its own thread and blocks in LockForUpdate while a holds the same name.
  std::thread other([&] {
    b->Begin();
    b->LockForUpdate("voucher numbers XYZ0104");
    note("b holds the lock");
    b->Commit();
  });
  // The pause gives b time to reach its wait, so the order of events shows that b got the lock
  // only after a committed.
  std::this_thread::sleep_for(milliseconds(300));
  note("a commits");
  a->Commit();
  other.join();
  EXPECT_EQ(events, (std::vector<std::string>{"a commits", "b holds the lock"}));

  // Other resources are free, and a rollback releases the lock too.
  b->Exec("SET lock_timeout = '100ms'");
  a->Begin();
  a->LockForUpdate("R1");
  b->Begin();
  // A different name is not blocked by a's lock on R1.
  b->LockForUpdate("R2");
  EXPECT_EQ(CodeOf([&] { b->LockForUpdate("R1"); }), engine_code::kFileInUse);
  b->Rollback();
  a->Rollback();
  b->Begin();
  // Both rollbacks have released their locks, so R1 is free again.
  EXPECT_EQ(CodeOf([&] { b->LockForUpdate("R1"); }), 0);
  b->Commit();
  EXPECT_EQ(CodeOf([&] { b->LockForUpdate("R1"); }), engine_code::kGeneral) << "locking needs a transaction";
}

}  // namespace
}  // namespace qv::db
