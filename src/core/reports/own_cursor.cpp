/*
 * Opens a new db::Table on a component's stored table, leaving the module's cursor where it was.
 */
#include "reports/own_cursor.h"

#include "accounting/accounting.h"

namespace qv::reports {

std::unique_ptr<db::Table> OwnCursor(accounting::Accounting& acc, const std::string& component,
                                     const std::string& index) {
  auto& t = acc.table(component);
  auto cursor = std::make_unique<db::Table>(acc.database(), t.name(), t.def());
  cursor->Open();
  // The index is set after Open.
  cursor->SetIndex(index);
  return cursor;
}

}  // namespace qv::reports
