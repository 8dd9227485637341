/*
 * Runs two checks in a fixed order and reports both. First it asks the engine to check the raw
 * database connection, which needs no login. Then it opens the accounting, with login, and runs
 * the ledger checks on its vouchers. Each finding is printed with a "database:" or "ledger:"
 * prefix, followed by one summary line. The status is done only when both lists are empty and
 * refused otherwise; a failed connect or open gives the usage status before any summary.
 */
#include "integrity_check.h"

#include <iostream>

#include <fmt/format.h>

#include "cli_io.h"
#include "session.h"
#include "vouchers/ledger_check.h"

namespace qv::cli {

int CheckIntegrity(Session& session) {
  auto db = session.Connect();
  if (!db) {
    return Fail(db.error(), exit_code::kUsage);
  }
  // The engine check comes first: it needs no login and still answers when
  // the accounting's tables are too damaged to open.
  const auto engine = (*db)->CheckIntegrity();
  for (const auto& note : engine.notes) std::cerr << "note: " << note << "\n";
  for (const auto& problem : engine.problems) std::cout << "database: " << problem << "\n";
  // Flushed so the engine findings are already out before Open can prompt for a password or print
  // its own errors.
  std::cout << std::flush;

  auto opened = session.Open();
  if (!opened) {
    return Fail(opened.error(), exit_code::kUsage);
  }
  const auto ledger = vouchers::CheckLedger(**opened);
  for (const auto& finding : ledger) std::cout << "ledger: " << finding << "\n";
  // Example: with no findings this prints "ok: 0 finding(s) in the database (LOCATION), 0 in the
  // vouchers of XYZ0104", and one ledger finding turns the word into "damaged".
  std::cout << fmt::format("{}: {} finding(s) in the database ({}), {} in the vouchers of {}\n",
                           engine.problems.empty() && ledger.empty() ? "ok" : "damaged", engine.problems.size(),
                           (*db)->Location(), ledger.size(), (*opened)->prefix());
  return engine.problems.empty() && ledger.empty() ? exit_code::kDone : exit_code::kRefused;
}

}  // namespace qv::cli
