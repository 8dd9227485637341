#pragma once
// The status and result reports: the account group tree (or the debtor and
// creditor groups) with each group's records and totals. The report first
// builds its lines in memory, then prints one band per line; a level of
// detail leaves the deeper lines out.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ledger_rows.h"
#include "report_headings.h"
#include "reporting/engine/band_report.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

enum class StatusKind {
  kResult,   // result groups: movement against budget
  kBalance,  // status of the balance-sheet groups
  kDebCred,  // status of the debtor/creditor groups
};

enum class StatusLineKind { kHeading, kRecord, kTotal };

// One line of the report. Values A..E: for the result report movement,
// budget, budget - movement, movement / budget * 100 and the share of the
// unfiltered budget; for the status reports opening balance, debits, credits
// (negative) and closing balance. Headings hold zeros, totals the sums of
// A..D over the group's records and sub-groups.
struct StatusLine {
  StatusLineKind kind = StatusLineKind::kRecord;
  std::string text;  // at most 40 characters
  int level = 1;     // depth of the group, 1 for a top-level group
  std::array<double, 5> values{};
};

struct StatusLines {
  std::vector<StatusLine> lines;
  std::array<double, 4> totals{};  // grand totals of A..D over the top-level groups
};

// The line list over the group table of the kind (tblAccGrp, or tblDebCrdGrp
// for kDebCred), visiting the groups the kind lets through depth first in
// sort order; `rows` are the records of the matching ledger table (already
// chosen by display state and used-only flag). `filtered` computes E from
// each row's unfiltered budget. `detail_level` 0 ("[all]") or 1..10 names
// the level at which totals lose their "Subtotal for ".
StatusLines BuildStatusLines(accounting::Accounting& acc, StatusKind kind, const std::vector<LedgerRow>& rows,
                             bool filtered, int detail_level);

struct StatusReportOptions {
  StatusKind kind = StatusKind::kResult;
  int detail_level = 0;  // 0 every line, else 1..10
  // Result report: print "% of all", a line's budget as a share of its budget
  // without the dimension filter. Without a filter every share would be
  // empty, so the column is left out.
  bool share_of_all = false;
  ReportHeadings headings;
};

// Whether a line prints at a level of detail.
bool PrintsAtDetail(const StatusLine& line, int detail_level);

std::unique_ptr<report::PageSource> MakeStatusReport(accounting::Accounting& acc, StatusLines lines,
                                                     const StatusReportOptions& options);

}  // namespace qv::reports
