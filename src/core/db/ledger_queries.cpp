/*
 * Builds and runs the set-based SQL of the balance recalculation through SqlBuilder, which gathers
 * typed parameters and then prepares or executes the text. Helpers in the anonymous namespaces
 * assemble shared fragments: the acceptance test of a line (its currency code and field checks),
 * the date-to-rate CASE tree and the write-back assignments. The public functions splice these
 * into SELECT, UPDATE and DELETE statements. Column names are fixed literals quoted with
 * QuoteName, and table names come from the caller. Where row order matters, a KeyOrder supplies
 * the ORDER BY of the named index. WholeTablePass shrinks the embedded engine's page cache while
 * it lives and restores the size when it is destroyed.
 */
#include "db/ledger_queries.h"

#include <algorithm>

#include "db/key_order.h"
#include "db/sql_builder.h"
#include "fmt/format.h"

namespace qv::db {
namespace {

// Bits of a line's Options.
constexpr std::int64_t kDebitBit = 128;
// Both masks are single bits of the low byte. SetLineBalanceBit clears with 255 - 32 = 223, which
// also drops any bit above the low byte.
constexpr std::int64_t kBalanceBit = 32;
// The in-use bit of a register record's Options.
constexpr std::int64_t kInUseBit = 128;
// The page cache of a pass through a whole table: enough for the B-tree's
// inner pages, which every step passes.
constexpr int kWholeTablePassCacheKb = 2048;

std::string LineColumnList() {
  std::string out;
  // A separator goes before every name but the first.
  for (const auto& c : kLedgerLineColumns) out += (out.empty() ? "" : ", ") + QuoteName(c);
  return out;
}

// The low byte of CurrCode is the currency, and the high byte holds the year stamp. For example,
// 24 * 256 + 3 = 6147 gives code 3.
std::string CodeExpr() { return "(coalesce(" + QuoteName("CurrCode") + ", 0) & 255)"; }

std::string CodeAccepted(SqlBuilder& sql, const LineRules& rules) {
  // foreign_code goes in as a typed parameter. When it is 1, the repeated 1 in the list changes
  // nothing.
  return CodeExpr() + " IN (0, 1, " + sql.Typed(rules.foreign_code, FieldType::I32) + ")";
}

// An empty field fails its check as 0 would; written without coalesce so
// that the engine can estimate the condition from its statistics.
std::string LineChecksPass(const LineRules& rules) {
  // Each IS NOT NULL makes the whole condition false, never null, for an empty field.
  // A figure beyond what amounts may hold (an infinity or NaN included) is refused too.
  std::string days = "CASE " + QuoteName("Date") + " / 256";
  // Date / 256 is the month (the high byte). Months 1..13 map to their entry in month_days, and
  // any other month maps to 0, so its day check BETWEEN 1 AND 0 fails. For example, Date 783 is
  // month 3, day 15.
  for (int m = 1; m <= 13; ++m) days += fmt::format(" WHEN {} THEN {}", m, rules.month_days[m - 1]);
  days += " ELSE 0 END";
  // The amount limit is printed with one decimal. As written, an empty Sum takes the IS NULL
  // branch and passes the range test.
  return fmt::format(
      "{} BETWEEN 1 AND 13 AND {} BETWEEN {} AND {} AND {} % 256 BETWEEN 1 AND {} AND {} <> 0 AND {} IS NOT NULL AND {} IS NOT NULL AND {} IS NOT "
      "NULL"
      " AND ({} IS NULL OR ({} > -{:.1f} AND {} < {:.1f}))",
      QuoteName("Period"), QuoteName("Date"), rules.first_date, rules.last_date, QuoteName("Date"), days,
      QuoteName("AccNo"), QuoteName("Period"), QuoteName("Date"), QuoteName("AccNo"), QuoteName("Sum"), QuoteName("Sum"),
      rules.amount_limit, QuoteName("Sum"), rules.amount_limit);
}

// Lines that are summed: a currency kept and every check passed.
std::string Accepted(SqlBuilder& sql, const LineRules& rules) {
  // Currency first, then the field checks; SetLineBalanceBit and SumLinesByKey both use this same
  // test.
  return CodeAccepted(sql, rules) + " AND " + LineChecksPass(rules);
}

std::string RateExpr(SqlBuilder& sql, const RateSegments& segments, size_t lo, size_t hi) {
  // A binary CASE tree over segments lo..hi. With three segments, mid = (0 + 2 + 1) / 2 = 1 gives
  // CASE WHEN Date >= d1 THEN (CASE WHEN Date >= d2 THEN r2 ELSE r1) ELSE r0. Dates before d0 take
  // r0. The segments must be non-empty and ascending by date.
  if (lo == hi) return sql.Typed(segments[lo].second, FieldType::F64);
  const size_t mid = (lo + hi + 1) / 2;
  return "CASE WHEN " + QuoteName("Date") + " >= " + sql.Typed(std::int64_t{segments[mid].first}, FieldType::I32) +
         " THEN " + RateExpr(sql, segments, mid, hi) + " ELSE " + RateExpr(sql, segments, lo, mid - 1) + " END";
}

}  // namespace

// --- transaction lines ---

std::unique_ptr<Statement> SelectLedgerLines(Backend& backend, const std::string& trans) {
  SqlBuilder sql(backend);
  // The columns come in kLedgerLineColumns order, so callers can read them by position.
  sql << "SELECT " << LineColumnList() << " FROM " << QuoteName(trans);
  return sql.Prepare();
}

WholeTablePass::WholeTablePass(Backend& backend) : backend_(backend) {
  // A server keeps its own cache, so cache_size_ stays empty and the destructor does nothing.
  if (backend_.IsNetwork()) return;
  auto st = backend_.Prepare("PRAGMA cache_size");
  if (!st->Step()) return;
  const Value size = st->Column(0, FieldType::I32);
  // Only an integer result is remembered. The value is restored verbatim, with its sign.
  if (const auto* n = std::get_if<std::int64_t>(&size)) cache_size_ = std::to_string(*n);
  // The read statement is finished before the setting is changed on the same connection.
  st.reset();
  // A negative cache_size counts KiB, so this asks for 2048 KiB.
  if (!cache_size_.empty()) backend_.Exec(fmt::format("PRAGMA cache_size=-{}", kWholeTablePassCacheKb));
}

WholeTablePass::~WholeTablePass() {
  if (cache_size_.empty()) return;
  try {
    backend_.Exec("PRAGMA cache_size=" + cache_size_);
  } catch (...) {
    // A connection that cannot take a setting any more fails on its next statement anyway.
  }
}

std::unique_ptr<Statement> SelectLinesToReport(Backend& backend, const std::string& trans, const LineRules& rules,
                                               const std::vector<std::pair<std::string, std::int64_t>>& keys) {
  // The currency test holds for every row. Within it, a row is reported when it fails a check or
  // matches any key; with no keys, only failing rows are returned.
  SqlBuilder sql(backend);
  sql << "SELECT " << LineColumnList() << " FROM " << QuoteName(trans) << " WHERE " << CodeAccepted(sql, rules)
      << " AND (NOT (" << LineChecksPass(rules) << ")";
  for (const auto& [column, key] : keys) sql << " OR " << QuoteName(column) << " = " << sql.Typed(key, FieldType::I32);
  sql << ")";
  return sql.Prepare();
}

std::unique_ptr<Statement> SumLinesByKey(Backend& backend, const std::string& trans, const LineRules& rules,
                                         const RateSegments& rates, const std::vector<std::string>& key_columns,
                                         const std::vector<int>& levels) {
  SqlBuilder sql(backend);
  // Debit lines count +Sum and all others -Sum: Sum 100 without the bit gives -100.
  const std::string amount = fmt::format("CASE WHEN (coalesce({}, 0) & {}) <> 0 THEN {} ELSE -{} END",
                                         QuoteName("Options"), kDebitBit, QuoteName("Sum"), QuoteName("Sum"));
  // With the native currency as the updated one, code 1 is only native.
  const std::string native = rules.foreign_code > 1
                                 ? "CASE WHEN " + CodeExpr() + " = " + sql.Typed(rules.foreign_code, FieldType::I32) +
                                       " THEN 0 ELSE " + amount + " END"
                                 : amount;
  // A currency-0 line is converted at its date's rate, and a currency-1 line has no foreign
  // amount. RateExpr is given rates.size() - 1, so at least one rate is required.
  const std::string foreign = "CASE WHEN " + CodeExpr() + " = 0 THEN (" + amount + ") * (" +
                              RateExpr(sql, rates, 0, rates.size() - 1) + ") WHEN " + CodeExpr() + " = 1 THEN 0 ELSE " +
                              amount + " END";
  // The accepted lines, each with its keys k1.., period, amounts and options.
  std::string lines = "SELECT ";
  // Key columns are aliased k1, k2, ... by 1-based position, which is how levels names them.
  for (size_t k = 0; k < key_columns.size(); ++k)
    lines += QuoteName(key_columns[k]) + " AS k" + std::to_string(k + 1) + ", ";
  lines += QuoteName("Period") + " AS p, " + native + " AS n, " + foreign + " AS f, coalesce(" + QuoteName("Options") +
           ", 0) AS o FROM " + QuoteName(trans) + " WHERE " + Accepted(sql, rules);
  // Positive amounts add up as debits and negative ones as credits, negated: n = -40 adds 40 to
  // the native credit. The trailing 0 pads each group row to the ten columns of the whole row.
  const std::string sums =
      "p, count(*), sum(CASE WHEN n > 0 THEN n ELSE 0 END), sum(CASE WHEN n > 0 THEN 0 ELSE -n END),"
      " sum(CASE WHEN f > 0 THEN f ELSE 0 END), sum(CASE WHEN f > 0 THEN 0 ELSE -f END), sum(CASE WHEN (o & " +
      std::to_string(kBalanceBit) + ") <> 0 THEN 1 ELSE 0 END), 0";
  // This row reads every line, not only accepted ones. CurrCode below 255 means the high byte, the
  // year stamp, is still 0.
  const std::string whole = "SELECT 0, 0, max(CASE WHEN " + QuoteName("Period") + " BETWEEN 1 AND 13 THEN " +
                            QuoteName("Period") + " END), count(*), 0.0, 0.0, 0.0, 0.0, sum(CASE WHEN coalesce(" +
                            QuoteName("CurrCode") + ", 0) < 255 THEN 1 ELSE 0 END), sum(CASE WHEN " +
                            CodeAccepted(sql, rules) + " AND NOT (" + LineChecksPass(rules) +
                            ") THEN 1 ELSE 0 END) FROM " + QuoteName(trans);

  // With no levels, only the whole-table row is returned.
  if (levels.empty()) {
    sql << whole;
  } else if (backend.HasGroupingSets()) {
    // One pass over the lines feeds every level's groups at once: no copy
    // of the lines is kept between levels. A level's rows are told by the
    // key they group by.
    std::string level = "CASE", key = "CASE", sets, present;
    // For levels {1, 3} this gives GROUPING SETS ((k1, p), (k3, p)). In each row, GROUPING(k) = 0
    // marks the set it came from, and HAVING drops the groups of an empty key.
    for (const int c : levels) {
      const std::string k = "k" + std::to_string(c);
      level += " WHEN GROUPING(" + k + ") = 0 THEN " + std::to_string(c);
      key += " WHEN GROUPING(" + k + ") = 0 THEN " + k;
      sets += (sets.empty() ? "(" : ", (") + k + ", p)";
      present += (present.empty() ? "(GROUPING(" : " OR (GROUPING(") + k + ") = 0 AND " + k + " IS NOT NULL)";
    }
    // The column counts of both branches match, so UNION ALL can stack the whole row and the group
    // rows.
    sql << whole << " UNION ALL SELECT " << level << " END, " << key << " END, " << sums << " FROM (" << lines
        << ") lines GROUP BY GROUPING SETS (" << sets << ") HAVING " << present;
  } else {
    // Materialised: each line's amounts are worked out once, not once per level.
    sql << "WITH lines AS MATERIALIZED (" << lines << ") " << whole;
    // Each level runs its own GROUP BY over the materialised lines. Its IS NOT NULL drops empty
    // keys, as the HAVING does on the other path.
    for (const int c : levels) {
      const std::string k = "k" + std::to_string(c);
      sql << " UNION ALL SELECT " << std::to_string(c) << ", " << k << ", " << sums << " FROM lines WHERE " << k
          << " IS NOT NULL GROUP BY " << k << ", p";
    }
  }
  return sql.Prepare();
}

void StampLineYears(Backend& backend, const std::string& trans, int year_of_century) {
  SqlBuilder sql(backend);
  const std::string code = QuoteName("CurrCode");
  // For example, year 24 on code 3 gives 6147. Values of 255 or more are left as they are.
  sql << "UPDATE " << QuoteName(trans) << " SET " << code << " = "
      << sql.Typed(std::int64_t{year_of_century}, FieldType::I32) << " * 256 + coalesce(" << code << ", 0) WHERE "
      << code << " IS NULL OR " << code << " < 255";
  sql.Exec();
}

void SetLineBalanceBit(Backend& backend, const std::string& trans, const LineRules& rules, std::int64_t account,
                       bool on) {
  const std::string options = QuoteName("Options");
  SqlBuilder sql(backend);
  // Only rows whose bit differs are written, so lines already right stay untouched.
  sql << "UPDATE " << QuoteName(trans) << " SET " << options << " = coalesce(" << options << ", 0) "
      << (on ? fmt::format("| {}", kBalanceBit) : fmt::format("& {}", 255 - kBalanceBit)) << " WHERE "
      << QuoteName("AccNo") << " = " << sql.Typed(account, FieldType::I32) << " AND " << Accepted(sql, rules)
      << " AND (coalesce(" << options << ", 0) & " << std::to_string(kBalanceBit) << ") " << (on ? "= 0" : "<> 0");
  sql.Exec();
}

// --- write-back ---

namespace {

// The _v_ prefix keeps the VALUES columns apart from the table's own names in the UPDATE.
std::string V(const std::string& column) { return "v." + QuoteName("_v_" + column); }

std::string Assignments(const std::vector<FigureColumn>& columns) {
  std::string sets;
  for (const auto& c : columns) {
    // InUse is no stored column; it is applied to Options below.
    if (c.name == "InUse") continue;
    std::string expr = V(c.name);
    // A stored SortValue other than 0 (or empty) is kept.
    if (c.name == "SortValue")
      expr = "CASE WHEN coalesce(" + QuoteName("SortValue") + ", 0) = 0 THEN " + V(c.name) + " ELSE " +
             QuoteName("SortValue") + " END";
    sets += (sets.empty() ? "" : ", ") + QuoteName(c.name) + " = " + expr;
  }
  const std::string options = "coalesce(" + QuoteName("Options") + ", 0)";
  const std::string bit = std::to_string(kInUseBit);
  // (o | 128) - 128 clears the bit without a bitwise NOT: o = 130 gives 2. Since V("InUse") is
  // always referenced, columns must include InUse.
  return sets + ", " + QuoteName("Options") + " = CASE WHEN " + V("InUse") + " = 1 THEN " + options + " | " + bit +
         " ELSE (" + options + " | " + bit + ") - " + bit + " END";
}

}  // namespace

std::set<std::int64_t> WriteFigures(Backend& backend, const std::string& table,
                                    const std::vector<FigureColumn>& columns, std::size_t count,
                                    const std::function<std::vector<Value>(std::size_t)>& row, std::size_t max_params) {
  std::set<std::int64_t> written;
  const std::string quoted = QuoteName(table);
  const std::string assignments = Assignments(columns);
  // Each row takes columns + 1 parameters. With max_params 999 and 4 columns, that is 199 rows per
  // statement, and never fewer than 1.
  const size_t per_statement = std::max<size_t>(1, max_params / (columns.size() + 1));
  for (size_t first = 0; first < count; first += per_statement) {
    const size_t last = std::min(count, first + per_statement);
    SqlBuilder sql(backend);
    sql << "WITH v(" << QuoteName("_v_rid");
    for (const auto& c : columns) sql << ", " << QuoteName("_v_" + c.name);
    sql << ") AS (VALUES ";
    for (size_t i = first; i < last; ++i) {
      // row(i) must give columns.size() + 1 values, the row id first.
      const auto values = row(i);
      sql << (i > first ? ", (" : "(") << sql.Typed(values[0], FieldType::I32);
      for (size_t c = 0; c < columns.size(); ++c) sql << ", " << sql.Typed(values[c + 1], columns[c].type);
      sql << ")";
    }
    // RETURNING reports only the row ids that matched a row, so ids not found are left out of
    // written.
    sql << ") UPDATE " << quoted << " SET " << assignments << " FROM v WHERE " << quoted << "." << QuoteName(kRowIdName)
        << " = v." << QuoteName("_v_rid") << " RETURNING " << quoted << "." << QuoteName(kRowIdName);
    auto st = sql.Prepare();
    while (st->Step()) written.insert(IntColumn(*st, 0));
  }
  return written;
}

// --- register references ---

void ResetMemberFlags(Backend& backend, const std::string& members) {
  SqlBuilder sql(backend);
  // Rows already at 0 are not rewritten.
  sql << "UPDATE " << QuoteName(members) << " SET " << QuoteName("Options") << " = 0 WHERE " << QuoteName("Options")
      << " IS NULL OR " << QuoteName("Options") << " <> 0";
  sql.Exec();
  SqlBuilder groups(backend);
  groups << "UPDATE " << QuoteName(members) << " SET " << QuoteName("GroupNo") << " = 0 WHERE " << QuoteName("GroupNo")
         << " IS NULL";
  groups.Exec();
}

void MarkUsedGroups(Backend& backend, const std::string& groups, const std::string& members, std::int64_t used_bit) {
  SqlBuilder sql(backend);
  // Groups without members keep their Options unchanged.
  sql << "UPDATE " << QuoteName(groups) << " SET " << QuoteName("Options") << " = coalesce(" << QuoteName("Options")
      << ", 0) | " << std::to_string(used_bit) << " WHERE EXISTS (SELECT 1 FROM " << QuoteName(members) << " m WHERE m."
      << QuoteName("GroupNo") << " = " << QuoteName(groups) << "." << QuoteName("No") << ")";
  sql.Exec();
}

std::vector<std::int64_t> MembersWithoutGroup(Backend& backend, const std::string& members, const TableDef& def,
                                              const std::string& index, const std::string& groups) {
  // The named index's KeyOrder fixes the order of the result; an index field the table lacks
  // throws.
  const KeyOrder order(backend, def, def.Index(index));
  SqlBuilder sql(backend);
  // A member whose GroupNo is empty matches no group and is listed too.
  sql << "SELECT " << QuoteName(kRowIdName) << " FROM " << QuoteName(members) << " m WHERE NOT EXISTS (SELECT 1 FROM "
      << QuoteName(groups) << " g WHERE g." << QuoteName("No") << " = m." << QuoteName("GroupNo") << ") ORDER BY "
      << order.OrderBy(false);
  std::vector<std::int64_t> rids;
  auto st = sql.Prepare();
  while (st->Step()) rids.push_back(IntColumn(*st, 0));
  return rids;
}

void SetOptionBit(Backend& backend, const std::string& table, std::int64_t no, std::int64_t bit) {
  SqlBuilder sql(backend);
  // no is bound as an untyped parameter.
  sql << "UPDATE " << QuoteName(table) << " SET " << QuoteName("Options") << " = coalesce(" << QuoteName("Options")
      << ", 0) | " << std::to_string(bit) << " WHERE " << QuoteName("No") << " = " << sql.P(no);
  sql.Exec();
}

void CopyGroupBalanceAccounts(Backend& backend, const std::string& members, const std::string& groups) {
  const std::string quoted = QuoteName(members);
  // The EXISTS leaves members of missing groups as they are. IS DISTINCT FROM skips rows that
  // already hold the value, null included.
  const std::string group_of = "(SELECT g." + QuoteName("BalanceAccount") + " FROM " + QuoteName(groups) +
                               " g WHERE g." + QuoteName("No") + " = " + quoted + "." + QuoteName("GroupNo") + ")";
  SqlBuilder sql(backend);
  sql << "UPDATE " << quoted << " SET " << QuoteName("BalanceAccount") << " = " << group_of
      << " WHERE EXISTS (SELECT 1 FROM " << QuoteName(groups) << " g WHERE g." << QuoteName("No") << " = " << quoted
      << "." << QuoteName("GroupNo") << ") AND " << QuoteName("BalanceAccount") << " IS DISTINCT FROM " << group_of;
  sql.Exec();
}

void DeleteOtherYears(Backend& backend, const std::string& table, std::int64_t year) {
  SqlBuilder sql(backend);
  // IS DISTINCT FROM makes rows with an empty Year deleted as well.
  sql << "DELETE FROM " << QuoteName(table) << " WHERE " << QuoteName("Year") << " IS DISTINCT FROM "
      << sql.Typed(year, FieldType::I32);
  sql.Exec();
}

// --- corporate budget sums ---

void ClearCorporateSums(Backend& backend, const std::string& corporate) {
  SqlBuilder sql(backend);
  // Empties all four sums, even though SumCorporateBudget refills only BudgetSum.
  sql << "UPDATE " << QuoteName(corporate) << " SET " << QuoteName("BudgetSum") << " = NULL, "
      << QuoteName("LastYearBudgetSum") << " = NULL, " << QuoteName("AccountsSum") << " = NULL, "
      << QuoteName("LastYearAccountsSum") << " = NULL";
  sql.Exec();
}

void SumCorporateBudget(Backend& backend, const std::string& corporate, const std::string& accounts,
                        const std::string& budget_column) {
  const std::string alt = QuoteName("ExportCodeInt");
  // Only accounts with a positive ExportCodeInt equal to the corporate No count. The EXISTS leaves
  // corporate accounts without members unchanged, and coalesce counts an empty budget as 0.
  const std::string members = " FROM " + QuoteName(accounts) + " a WHERE a." + alt + " > 0 AND a." + alt + " = " +
                              QuoteName(corporate) + "." + QuoteName("No");
  SqlBuilder sql(backend);
  sql << "UPDATE " << QuoteName(corporate) << " SET " << QuoteName("BudgetSum") << " = (SELECT sum(coalesce(a."
      << QuoteName(budget_column) << ", 0))" << members << ") WHERE EXISTS (SELECT 1" << members << ")";
  sql.Exec();
}

std::vector<std::array<std::int64_t, 3>> AccountsWithUnknownCorporate(Backend& backend, const std::string& accounts,
                                                                      const TableDef& def, const std::string& index,
                                                                      const std::string& corporate) {
  const KeyOrder order(backend, def, def.Index(index));
  const std::string alt = QuoteName("ExportCodeInt");
  SqlBuilder sql(backend);
  // Accounts with a positive ExportCodeInt that no corporate No matches, in the index's order.
  sql << "SELECT " << QuoteName(kRowIdName) << ", " << QuoteName("No") << ", " << alt << " FROM " << QuoteName(accounts)
      << " m WHERE " << alt << " > 0 AND NOT EXISTS (SELECT 1 FROM " << QuoteName(corporate) << " k WHERE k."
      << QuoteName("No") << " = m." << alt << ") ORDER BY " << order.OrderBy(false);
  std::vector<std::array<std::int64_t, 3>> found;
  auto st = sql.Prepare();
  while (st->Step()) found.push_back({IntColumn(*st, 0), IntColumn(*st, 1), IntColumn(*st, 2)});
  return found;
}

}  // namespace qv::db
