#pragma once
// The voucher editor's lookup list ("Lookup values for selected field (F5)"):
// shows a window of entries read by the core lookup and stands on its
// current entry. When that entry is not the typed value itself the list is
// scrolled a few entries further, so the entries after it are in view too.
#include <QListWidget>

#include "vouchers/entry_aids.h"

namespace qv::desktop {

class LookupList : public QListWidget {
  Q_OBJECT

 public:
  explicit LookupList(QWidget* parent = nullptr);

  void Show(vouchers::LookupWindow window);
  const vouchers::LookupWindow& window() const { return window_; }
  // The entry of the current row; nullptr when the list is empty.
  const vouchers::LookupEntry* CurrentEntry() const;

 private:
  vouchers::LookupWindow window_;
};

}  // namespace qv::desktop
