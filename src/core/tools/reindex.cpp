#include "tools/reindex.h"

#include "catalogue/catalogue.h"

namespace qv::tools {

Result<int> RebuildAllIndexes(accounting::Accounting& acc) {
  if (!acc.opened) return Error{"No accounting is open."};
  const auto names = catalogue::AccountingTableNames(acc.prefix(), acc.dim_level_count());
  auto& progress = acc.progress();
  progress.Start("Rebuilding indexes", static_cast<long long>(names.size()));
  int done = 0;
  for (const auto& name : names) {
    const auto* entry = catalogue::ByTableName(name);
    const std::string display = entry ? entry->display_name : name;
    progress.Step(done, "Rebuilding indexes - " + display);
    try {
      acc.database().RebuildIndexes(name);
    } catch (const EngineError& e) {
      // A lost connection ends the program as everywhere else; anything
      // else the engine reports about one table means that table is damaged.
      if (e.code() == engine_code::kConnectionLost) throw;
      progress.Finish();
      return Error{"Cannot rebuild " + display + ".  The table must be corrupted."};
    }
    ++done;
  }
  progress.Finish();
  return done;
}

}  // namespace qv::tools
