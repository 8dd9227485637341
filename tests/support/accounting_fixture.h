#pragma once
// A fresh, open accounting of the demo organisation for tests: tables created,
// first administrator logged in, registers seeded. Builders add master records
// in one line each.
#include <memory>
#include <string>

#include "accounting/accounting.h"
#include "base/messages.h"
#include "support/test_db.h"

namespace qv::test {

class OpenAccounting {
 public:
  // Demo organisation, office "01", year 2026, on a new database of `kind`.
  // `dim_level_count` overrides the profile's count when given (2..6).
  explicit OpenAccounting(BackendKind kind, int dim_level_count = 0);
  // Another workstation: a connection and a module of its own on the
  // database of `first`, opened on the same accounting; its long runs report
  // to `progress` when given.
  explicit OpenAccounting(const OpenAccounting& first, Progress* progress = nullptr);
  ~OpenAccounting();

  accounting::Accounting& acc() { return *acc_; }
  db::Database& db() { return *db_; }
  db::Table& table(const std::string& component) { return acc_->table(component); }
  RecordedMessages& messages() { return messages_; }

  // Master records with the fields most tests need; each is stamped and posted.
  void AddAccount(long long no, const std::string& name, bool balance_sheet = false, int group_no = 1);
  // Stored with the negative number; `no` is the shown number (1234 for *1234).
  void AddDebCred(long long no, const std::string& name, long long balance_account = 0, int group_no = 1);
  // Level 2 department, 3..5 dimensions 1..3.
  void AddDimension(int level, long long no, const std::string& name, const std::string& code = "");
  // A rate of currency `idx` from a day-month word.
  void AddRate(int idx, int day_month, double rate);

 private:
  void Open(const accounting::OrganisationProfile& profile, Progress& progress);

  BackendKind kind_;
  std::string location_;  // the database file or connection string
  std::unique_ptr<db::Database> db_;
  RecordedMessages messages_;
  NoProgress progress_;
  std::unique_ptr<accounting::Accounting> acc_;
};

}  // namespace qv::test
