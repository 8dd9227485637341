/*
 * Shows a vouchers::LookupWindow as a single-selection list and maps the current row back to its
 * entry.
 */
#include "desktop/aids/lookup_list.h"

namespace qv::desktop {

namespace {
// How many entries past an inexact position are brought into view.
constexpr int kScrollAhead = 4;
}  // namespace

LookupList::LookupList(QWidget* parent) : QListWidget(parent) {
  setObjectName("lstLookup");
  setToolTip("Lookup values for selected field (F5)");
  setStatusTip("Lookup values for selected field (F5)");
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
}

void LookupList::Show(vouchers::LookupWindow window) {
  window_ = std::move(window);
  // Signals stay blocked while the list is rebuilt, so listeners see no row changes from the
  // refill.
  QSignalBlocker block(this);
  clear();
  for (const auto& entry : window_.entries) addItem(QString::fromStdString(entry.shown));
  if (window_.current < 0) return;
  // Example: current 10 of 20 rows first scrolls to row 14, then back to row 10, which leaves the
  // rows after it visible; min keeps the target inside the list.
  if (!window_.exact) scrollToItem(item(std::min(count() - 1, window_.current + kScrollAhead)));
  setCurrentRow(window_.current);
  scrollToItem(currentItem());
}

const vouchers::LookupEntry* LookupList::CurrentEntry() const {
  const int row = currentRow();
  if (row < 0 || row >= static_cast<int>(window_.entries.size())) return nullptr;
  return &window_.entries[static_cast<std::size_t>(row)];
}

}  // namespace qv::desktop
