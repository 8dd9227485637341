#pragma once
// The "Voucher registration" dialog (`TfrmVoucherNo`) shown after a new
// voucher is saved: the number in large print, "Doublecheck: " + number, and
// either the auto-closing line (the dialog then closes by itself) or the
// request to press Enter. "Voucher" and the P key print the saved voucher
// through the hook given; without a hook the button is disabled.
#include <cstdint>
#include <functional>

#include <QDialog>
#include <QTimer>

#include "vouchers/posting.h"

class QPushButton;

namespace qv::desktop {

using VoucherPrintHook = std::function<void(std::int64_t voucher_no)>;

class TfrmVoucherNo : public QDialog {
  Q_OBJECT

 public:
  TfrmVoucherNo(const vouchers::Registration& registration, std::int64_t voucher_no, VoucherPrintHook print,
                QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void PrintVoucher();

  std::int64_t voucher_no_;
  VoucherPrintHook print_;
  QTimer auto_close_;
};

}  // namespace qv::desktop
