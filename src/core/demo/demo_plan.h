#pragma once
// The demo accounting's data as a plan, made without touching any table: the
// chart of accounts with its subgroups, the debtor/creditor groups' collective
// accounts, debtors/creditors, dimension records, exchange rates, favourite
// texts, entry shortcuts, a year of vouchers and two budgets. A fixed-seed
// generator makes the same plan for the same year on every machine, so two
// demo accountings hold the same figures. Amounts are whole minor units
// (cents, or whole units for a currency without decimals).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qv::demo {

// A subgroup of a seeded account group.
struct PlanGroup {
  int parent_no = 0;  // the seeded group it goes under
  std::string native_name;
  std::string foreign_name;
};

struct PlanAccount {
  int no = 0;
  std::string native_name;
  std::string foreign_name;
  int group_no = 0;       // a seeded group number, or -(index + 1) into PlanData::subgroups
  long long opening = 0;  // cents, balance-sheet accounts only
};

// The line of the tax authority's grouping list an account reports under.
struct PlanGrouping {
  std::string category;
  std::string code;
};

// The collective account and kind of a seeded debtor/creditor group.
struct PlanDebCredGroup {
  int no = 0;
  int group_type = 0;  // 0 debtors, 1 creditors
  int balance_account = 0;
};

struct PlanDebCred {
  int no = 0;  // the shown number; stored negative
  std::string name;
  std::string address;
  std::string zip;
  std::string city;
  std::string phone;
  std::string contact;
  int group_no = 0;
  long long opening = 0;  // cents
};

// A record of a dimension level: level 2 department, 3..5 dimensions 1..3.
struct PlanDim {
  int level = 0;
  std::string key;  // number, or the code on an alphanumeric level
  std::string native_name;
  std::string foreign_name;
};

struct PlanRate {
  int currency = 0;  // index in the currency list, 1 or higher
  int day = 1;
  int month = 1;
  double rate = 0.0;  // units of the currency for one native unit
  double exchanged_sum = 0.0;
};

struct PlanLine {
  std::string account;              // "1920", or "*1001" for a debtor/creditor
  std::array<std::string, 4> dims;  // department, Dim1..Dim3 codes; "" when empty
  long long amount = 0;             // minor units of the voucher's currency, positive
  bool debit = false;
  // A movement of a foreign bank account booked in native currency: the
  // foreign amount in the currency's minor units (`amount` is its native
  // value at the rate of the voucher's month); 0 otherwise.
  long long foreign_amount = 0;
};

struct PlanVoucher {
  int day = 1;
  int month = 1;          // month of the date, 1..12
  int period = 1;         // 1..13
  int currency_code = 0;  // 0 normal handling, k only currency k - 1
  // The currency (index in the currency list) of the lines' foreign
  // amounts; 0 when the voucher has none.
  int foreign_currency = 0;
  std::string text;
  std::vector<PlanLine> lines;
};

struct PlanBudgetItem {
  int account = 0;
  double yearly[4] = {0, 0, 0, 0};  // versions #1..#4, native
  std::array<double, 12> months{};  // version #1 spread over the months
};

struct PlanBudget {
  std::string native_name;
  std::string foreign_name;
  std::string responsible;
  int dept = 0;  // the combination: one department, no dimensions
  std::vector<PlanBudgetItem> items;
};

struct PlanData {
  int year = 0;
  std::vector<PlanGroup> subgroups;
  std::vector<PlanAccount> accounts;
  std::map<int, PlanGrouping> groupings;  // by account number, one for every account
  std::vector<PlanDebCredGroup> debcred_groups;
  std::vector<PlanDebCred> debcreds;
  std::vector<PlanDim> dims;
  std::vector<PlanRate> rates;
  std::vector<std::string> favourites;
  int auto_bal[2] = {0, 0};
  std::string auto_name[2];
  std::vector<PlanVoucher> vouchers;  // in date order within each period
  std::vector<PlanBudget> budgets;
  int locked_months = 0;
  // The foreign currency whose balances the recalculation keeps.
  int updated_currency = 1;
};

// The plan for an accounting year (1980..2079).
PlanData MakeDemoPlan(int year);

// Days in a month of a year (the Gregorian calendar).
int DaysInMonth(int year, int month);

// Credit total - debit total of a planned voucher, in minor units.
long long Imbalance(const PlanVoucher& voucher);

}  // namespace qv::demo
