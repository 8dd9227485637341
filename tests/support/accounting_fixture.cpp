/*
 * Builds and opens a test accounting, then fills its master tables. Each constructor first gets a
 * database, either a fresh one or a new connection to another fixture's database. Open then
 * creates the accounting module, sets the profile and runs the login gate, throwing unless it
 * reports the accounting opened. Each Add builder appends one record, sets its fields, stamps it
 * with the logged-in user and posts it, so all of them need Open to have succeeded.
 */
#include "support/accounting_fixture.h"

#include <cstdlib>
#include <stdexcept>

#include "accounting/gate.h"
#include "profiles/profile_store.h"
#include "users/passwords.h"

namespace qv::test {
namespace {

const char* kDimensionTables[] = {"", "", "tblDept", "tblDim1", "tblDim2", "tblDim3"};

}  // namespace

OpenAccounting::OpenAccounting(BackendKind kind, int dim_level_count) : kind_(kind) {
  ::setenv("QV_PASSWORD_HASH_COST", "min", 1);
  db_ = NewDatabase(kind);
  // Read right after NewDatabase, which records the file or connection string it last made; the
  // second constructor reopens that location.
  location_ = kind == BackendKind::Sqlite ? LastSqliteFile() : LastPostgresConninfo();
  auto profile = accounting::DemoProfile();
  // Zero keeps the demo profile's own count.
  if (dim_level_count) profile.dim_level_count = dim_level_count;
  Open(profile, progress_);
}

OpenAccounting::OpenAccounting(const OpenAccounting& first, Progress* progress) : kind_(first.kind_), location_(first.location_) {
  db_ = kind_ == BackendKind::Sqlite ? db::Database::OpenSqlite(location_, "nb-NO")
                                     : db::Database::OpenPostgres(location_, "nb-NO");
  // Without a `progress` of its own, this workstation reports to the fixture's NoProgress.
  Open(first.acc_->profile(), progress ? *progress : progress_);
}

void OpenAccounting::Open(const accounting::OrganisationProfile& profile, Progress& progress) {
  acc_ = std::make_unique<accounting::Accounting>(*db_, messages_, progress);
  acc_->SetProfile(profile);
  // The login callback ignores the code it is given and always answers the same administrator
  // credentials.
  auto result = accounting::RunGate(*acc_, "01", 2026, [](accounting::LoginCode) {
    return std::optional<accounting::Credentials>({"ADMIN", "vomek"});
  });
  if (result.outcome != accounting::GateOutcome::kOpened) throw std::runtime_error("test accounting did not open");
}

OpenAccounting::~OpenAccounting() = default;

void OpenAccounting::AddAccount(long long no, const std::string& name, bool balance_sheet, int group_no) {
  auto& t = table("tblAccount");
  t.Append();
  t.Set("No", std::int64_t{no});
  t.Set("NativeName", name);
  t.Set("Balance", balance_sheet);
  t.Set("GroupNo", std::int64_t{group_no});
  acc_->services().StampRecord(t, acc_->login.user_no, true);
  t.Post();
}

void OpenAccounting::AddDebCred(long long no, const std::string& name, long long balance_account, int group_no) {
  auto& t = table("tblDebCrd");
  t.Append();
  t.Set("No", std::int64_t{-no});
  t.Set("Name", name);
  t.Set("Balance", true);
  t.Set("GroupNo", std::int64_t{group_no});
  t.Set("BalanceAccount", std::int64_t{balance_account});
  acc_->services().StampRecord(t, acc_->login.user_no, true);
  t.Post();
}

void OpenAccounting::AddDimension(int level, long long no, const std::string& name, const std::string& code) {
  auto& t = table(kDimensionTables[level]);
  t.Append();
  t.Set("No", std::int64_t{no});
  // An empty code falls back to the number as text, e.g. 10 gives "10".
  t.Set("Code", code.empty() ? std::to_string(no) : code);
  t.Set("NativeName", name);
  acc_->services().StampRecord(t, acc_->login.user_no, true);
  t.Post();
}

void OpenAccounting::AddRate(int idx, int day_month, double rate) {
  auto& t = table("tblCurrency");
  // The number is chosen before Append, while the new record is not yet in the table.
  const long long no = acc_->services().FFLastVacantNo(t, "idxNo", 0, "No");
  t.Append();
  t.Set("No", std::int64_t{no});
  t.Set("Idx", std::int64_t{idx});
  t.Set("Date", std::int64_t{day_month});
  t.Set("Rate", rate);
  acc_->services().StampRecord(t, acc_->login.user_no, true);
  t.Post();
}

}  // namespace qv::test
