#pragma once
// The two dialogs of the year-end steps: what to copy into next year
// (`TfrmNameCopy`) and which balances to carry forward (`TfrmBalCopy`).
// They only gather the choice; the tools window (and later the setup
// window) runs the core step with it.
#include <QDialog>

#include "tools/balance_copy.h"
#include "tools/name_copy.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

class TfrmNameCopy : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmNameCopy(accounting::Accounting& acc, QWidget* parent = nullptr);
  // The ticked tables (the department only while fully ticked, not grey) and the texts' choice.
  tools::NameCopyChoice Choice() const;

 private:
  std::vector<std::pair<QCheckBox*, const tools::NameCopyItem*>> boxes_;
  QCheckBox* ck_texts_;
  QLineEdit* edt_texts_min_;
};

class TfrmBalCopy : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmBalCopy(accounting::Accounting& acc, QWidget* parent = nullptr);
  tools::BalanceChoice Choice() const;

 private:
  QCheckBox* ck_accounts_;
  QCheckBox* ck_deb_cred_;
  QCheckBox* ck_rates_;
  QCheckBox* ck_budget_;
  QComboBox* cmb_budget_;
  // The equity account for the year's result; asked only while the preference is empty.
  QLineEdit* ed_result_account_ = nullptr;
};

}  // namespace qv::desktop
