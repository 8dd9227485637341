/*
 * Fills an opened accounting with a deterministic year of records: accounts, debtors/creditors,
 * four dimension registers, budget items and transaction lines. One Random generator, seeded from
 * the line count, makes every draw, so the same line count always yields the same data. BulkInsert
 * gathers rows of a single table and writes them as multi-row INSERTs with numbered parameters,
 * flushing whenever a parameter limit is reached and once more when it is destroyed. GenerateYear
 * fills the tables in a fixed order, keeping account and dimension numbers in vectors that the
 * budget items and transaction lines later draw from, all inside one database transaction
 * committed at the end.
 */
#pragma once
// A realistic year of an accounting for benchmarks: about 400 accounts in the
// demo groups, 2,000 debtors/creditors on three collective accounts, records
// on every dimension level, budget items, opening balances, and vouchers of
// 2..8 balanced lines spread over the 13 periods, some in a foreign currency
// and a few in a third one. Deterministic for a given line count. Records go
// in through multi-row INSERTs in one transaction, as a bulk load would.
#include <cstdint>
#include <string>
#include <vector>

#include "accounting/accounting.h"
#include "accounting/codes.h"
#include "db/database.h"
#include "fmt/format.h"

namespace qv::bench {

// A 64-bit xorshift generator (shifts 13, 7 and 17); its seed must not be zero, since zero would
// stay zero forever.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Below(n) needs n > 0 and returns Next() % n; Chance(30) is true when Below(100) falls in
  // 0..29.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  std::uint64_t state_;
};

// Rows of one table written many per statement.
class BulkInsert {
 public:
  BulkInsert(db::Database& db, std::string table, std::vector<std::string> columns)
      : db_(db), table_(std::move(table)), columns_(std::move(columns)) {}
  // The destructor flushes the remaining rows, so each scoped block below writes its tail when the
  // block closes, before the commit at the end.
  ~BulkInsert() { Flush(); }

  void Add(std::vector<db::Value> row) {
    rows_.push_back(std::move(row));
    // The embedded engine names numbered parameters at a cost that grows with
    // their count: short statements there, long ones over the network.
    const size_t max_params = db_.IsNetwork() ? 6000 : 240;
    // With 13 columns, SQLite flushes at 19 rows (247 parameters) and a server at 462 rows
    // (6,006).
    if (rows_.size() * columns_.size() >= max_params) Flush();
  }

  // Placeholders are numbered across all rows in row-major order, and the values are bound in that
  // same order, so every row must hold exactly one value per column.
  void Flush() {
    if (rows_.empty()) return;
    auto& backend = db_.backend();
    std::string sql = "INSERT INTO " + db::Database::Quote(table_) + " (";
    for (size_t c = 0; c < columns_.size(); ++c) sql += (c ? ", " : "") + db::Database::Quote(columns_[c]);
    sql += ") VALUES ";
    int n = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
      sql += r ? ", (" : "(";
      for (size_t c = 0; c < columns_.size(); ++c) sql += (c ? ", " : "") + backend.Param(++n);
      sql += ")";
    }
    auto st = backend.Prepare(sql);
    n = 0;
    for (const auto& row : rows_)
      for (const auto& v : row) st->Bind(n++, v);
    // An INSERT returns no rows; stepping until Step is false runs it to the end.
    while (st->Step()) {
    }
    rows_.clear();
  }

 private:
  db::Database& db_;
  std::string table_;
  std::vector<std::string> columns_;
  std::vector<std::vector<db::Value>> rows_;
};

struct YearShape {
  long long lines = 100000;
  int accounts = 400;
  int debcreds = 2000;
  int departments = 20;
  int dim1 = 200;
  int dim2 = 100;
  int dim3 = 20;
};

struct Account {
  std::int64_t no;
  bool balance;
};

// Fills the open accounting `acc` (demo profile, all six levels) with a year.
inline void GenerateYear(accounting::Accounting& acc, const YearShape& shape) {
  using V = db::Value;
  auto& db = acc.database();
  auto name = [&](const char* component) { return acc.table(component).name(); };
  // Year 2026 gives 26, which becomes the high byte of CurrCode (26 * 256 + code).
  const std::int64_t year_stamp = acc.state.year % 100;
  // The seed depends on the line count, so each size gets its own data, repeatable run after run.
  Random rnd(20260101 + static_cast<std::uint64_t>(shape.lines));
  db::Transaction tx(db);

  std::vector<Account> accounts;
  const std::int64_t collectives[] = {1500, 2400, 2900};
  {
    BulkInsert ins(
        db, name("tblAccount"),
        {"No", "SortValue", "GroupNo", "NativeName", "ForeignName", "Balance", "OpenBalance", "ExportCodeInt"});
    double balance_total = 0;
    for (int i = 0; i < shape.accounts; ++i) {
      // Accounts 1000, 1020, ... 8980 with the default 400; numbers below 3000 (1000..2980) are
      // balance-sheet accounts.
      const std::int64_t no = 1000 + i * 20;
      const bool balance = no < 3000;
      static const std::int64_t kResultGroups[] = {3, 4, 5, 6, 8};
      // Result accounts take one group per 1,200 numbers: 3000..4180 group 3, 4200..5380 group 4,
      // up to 7800..8980 group 8; the index stays within the five groups only while accounts is at
      // most 400.
      const std::int64_t group = balance ? (no < 2000 ? 1 : 2) : kResultGroups[(no - 3000) / 1200];
      double open = 0;
      // Balance accounts start between -10,000.00 and 9,999.99, except the last one and the three
      // collective accounts, which start at 0.
      if (balance && i + 1 < shape.accounts) open = (rnd.Below(2000000) - 1000000) / 100.0;
      if (no == 1500 || no == 2400 || no == 2900) open = 0;
      balance_total += open;
      accounts.push_back({no, balance});
      ins.Add({V{no}, V{no}, V{group}, V{fmt::format("Account {}", no)}, V{fmt::format("Konto {}", no)}, V{balance},
               V{open}, V{std::int64_t{0}}});
    }
    // The last balance-sheet account evens the opening balances out.
    ins.Add({V{std::int64_t{2990}}, V{std::int64_t{2990}}, V{std::int64_t{2}}, V{std::string("Opening balance")},
             V{std::string("Inngående balanse")}, V{true}, V{-balance_total}, V{std::int64_t{0}}});
    accounts.push_back({2990, true});
  }
  db.backend().Exec("UPDATE " + db::Database::Quote(name("tblDebCrdGrp")) +
                    " SET \"BalanceAccount\" = CASE \"No\" "
                    "WHEN 1 THEN 1500 WHEN 2 THEN 2400 ELSE 2900 END");
  {
    BulkInsert ins(db, name("tblDebCrd"), {"No", "SortValue", "GroupNo", "Balance", "BalanceAccount", "Name"});
    for (int i = 0; i < shape.debcreds; ++i) {
      // Debtors/creditors are split 60/30/10 over groups 1..3 by i % 10; their numbers run down
      // from -10001, while their sort values run up from 10001.
      const std::int64_t group = i % 10 < 6 ? 1 : (i % 10 < 9 ? 2 : 3);
      ins.Add({V{std::int64_t{-10001 - i}}, V{std::int64_t{10001 + i}}, V{group}, V{true}, V{collectives[group - 1]},
               V{fmt::format("Customer or supplier {}", i)}});
    }
  }
  std::vector<std::int64_t> dims[4];
  const char* dim_tables[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};
  const int dim_counts[] = {shape.departments, shape.dim1, shape.dim2, shape.dim3};
  for (int d = 0; d < 4; ++d) {
    BulkInsert ins(db, name(dim_tables[d]), {"No", "Code", "NativeName"});
    for (int i = 0; i < dim_counts[d]; ++i) {
      // Departments are numbered from 1000 and the other levels from 1; the third level (tblDim2)
      // uses codes P000, P001, ... packed into its numbers.
      std::int64_t no = d == 0 ? 1000 + i : 1 + i;
      std::string code = std::to_string(no);
      if (d == 2) {
        code = fmt::format("P{:03}", i);
        no = accounting::PackCode(code);
      }
      dims[d].push_back(no);
      ins.Add({V{no}, V{code}, V{fmt::format("{} {}", dim_tables[d], code)}});
    }
  }
  {
    BulkInsert ins(db, name("tblBudgetD"), {"No", "AccNo", "DeptNo", "Bud1", "Bud2", "Bud3", "Bud4"});
    std::int64_t item = 1;
    for (const auto& a : accounts) {
      if (a.balance) continue;
      // Each result account gets two budget items: one with no department, and one on the
      // department at a.no % 20 with the default shape.
      ins.Add({V{item++}, V{a.no}, V{}, V{1000.0 * (a.no % 7 + 1)}, V{900.0}, V{0.0}, V{0.0}});
      ins.Add({V{item++}, V{a.no}, V{dims[0][a.no % dims[0].size()]}, V{250.0}, V{0.0}, V{300.0}, V{0.0}});
    }
  }
  {
    BulkInsert ins(db, name("tblTrans"),
                   {"No", "VoucherNo", "AccNo", "DeptNo", "Dim1No", "Dim2No", "Dim3No", "Date", "Period", "TextNo",
                    "Sum", "Options", "CurrCode"});
    std::int64_t line_no = 0;
    long long voucher = 0;
    // About five lines per voucher, the mean of 2..8; with 1,000,000 lines the estimate is 200,000
    // and voucher 100,000 lands in month 1 + 6 = 7.
    const long long vouchers_estimate = std::max<long long>(1, shape.lines / 5);
    while (line_no < shape.lines) {
      ++voucher;
      const int month = std::min<int>(12, 1 + static_cast<int>(voucher * 12 / vouchers_estimate));
      // One voucher in a hundred goes to period 13, dated in December.
      const int period = rnd.Chance(1) ? 13 : month;
      const std::int64_t date = (period == 13 ? 12 : month) * 256 + 1 + rnd.Below(28);
      // A voucher of 2..8 lines, cut to the lines still missing; a single line left over gets a
      // sum of 0.
      const int lines = std::min<long long>(2 + rnd.Below(7), shape.lines - line_no);
      const int code = rnd.Chance(5) ? 2 : (rnd.Chance(1) ? 3 : 0);  // "only EUR", "only ISK", normal
      double balance = 0;
      for (int k = 0; k < lines; ++k) {
        const bool last = k + 1 == lines;
        // Lines before the last are ±0.01..10,000.00; the last takes the balance, so every voucher
        // adds up to zero.
        double sum = last ? balance : (rnd.Below(1000000) + 1) / 100.0 * (rnd.Chance(50) ? 1 : -1);
        if (!last) balance -= sum;
        const bool debit = last ? sum > 0 : sum > 0;
        std::int64_t acc_no;
        bool balance_sheet;
        // The first line of 30% of vouchers goes to a debtor/creditor, which counts as a
        // balance-sheet line.
        if (k == 0 && rnd.Chance(30)) {
          acc_no = -10001 - rnd.Below(shape.debcreds);
          balance_sheet = true;
        } else {
          const auto& a = accounts[rnd.Below(static_cast<int>(accounts.size()))];
          acc_no = a.no;
          balance_sheet = a.balance;
        }
        auto dim = [&](int d, int percent) -> V {
          // Balance-sheet lines get no dimensions; result lines get each level with the given
          // chance, otherwise NULL.
          if (balance_sheet || !rnd.Chance(percent)) return V{};
          return V{dims[d][rnd.Below(static_cast<int>(dims[d].size()))]};
        };
        // Voucher numbers wrap to 1..65535; the sum is stored unsigned, with its sign kept in bit
        // 128 of Options and bit 32 marking a balance-sheet line.
        ins.Add({V{++line_no}, V{std::int64_t{(voucher - 1) % 65535 + 1}}, V{acc_no}, dim(0, 70), dim(1, 40),
                 dim(2, 30), dim(3, 20), V{date}, V{std::int64_t{period}}, V{std::int64_t{0}}, V{sum < 0 ? -sum : sum},
                 V{std::int64_t{(debit ? 128 : 0) | (balance_sheet ? 32 : 0)}}, V{year_stamp * 256 + code}});
      }
    }
  }
  // Every BulkInsert block has closed by here, so all rows are flushed before the commit.
  tx.Commit();
}

}  // namespace qv::bench
