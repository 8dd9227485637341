/*
 * Builds the modal dialog shown after a new voucher is saved, from the registration's four texts.
 * The voucher number is shown bold at three times the normal point size. OK accepts the dialog.
 * The Voucher button and the plain P key both pass the stored number to the print hook, and an
 * empty hook turns both into no-ops. When the registration asks for it, a single-shot timer
 * accepts the dialog as if OK were pressed.
 */
#include "desktop/vouchers/voucher_registration.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::desktop {

TfrmVoucherNo::TfrmVoucherNo(const vouchers::Registration& registration, std::int64_t voucher_no,
                             VoucherPrintHook print, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      voucher_no_(voucher_no),
      print_(std::move(print)) {
  setObjectName("frmVoucherNo");
  setWindowTitle("Voucher registration");
  setModal(true);

  auto* caption = new QLabel(QString::fromStdString(registration.caption), this);
  caption->setObjectName("lblCaption");
  auto* number = new QLabel(QString::fromStdString(registration.number), this);
  number->setObjectName("lblVoucherNo");
  QFont big = number->font();
  // Triples whatever point size the label's font has, and makes it bold.
  big.setPointSize(big.pointSize() * 3);
  big.setBold(true);
  number->setFont(big);
  number->setAlignment(Qt::AlignCenter);
  auto* closing = new QLabel(QString::fromStdString(registration.closing), this);
  closing->setObjectName("lblClosing");
  auto* doublecheck = new QLabel(QString::fromStdString(registration.doublecheck), this);
  doublecheck->setObjectName("lblDoublecheck");

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnOK");
  // As the default button, OK takes Enter anywhere in the dialog through QDialog's key handling.
  ok->setDefault(true);
  auto* voucher = new QPushButton("Voucher", this);
  voucher->setObjectName("btnVoucher");
  // An empty hook leaves the button disabled.
  voucher->setEnabled(static_cast<bool>(print_));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(voucher, &QPushButton::clicked, this, &TfrmVoucherNo::PrintVoucher);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(voucher);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption);
  layout->addWidget(number);
  layout->addWidget(closing);
  layout->addWidget(doublecheck);
  layout->addLayout(buttons);

  // Zero or a negative count means no timer; 5 seconds arms a 5000 ms single shot that calls
  // accept.
  if (registration.auto_close_seconds > 0) {
    auto_close_.setSingleShot(true);
    auto_close_.setInterval(registration.auto_close_seconds * 1000);
    connect(&auto_close_, &QTimer::timeout, this, &QDialog::accept);
    auto_close_.start();
  }
}

void TfrmVoucherNo::keyPressEvent(QKeyEvent* event) {
  // Only P without modifiers prints; Shift+P or Alt+P pass on to QDialog.
  if (event->key() == Qt::Key_P && event->modifiers() == Qt::NoModifier) {
    PrintVoucher();
    return;
  }
  // The dialog has no system buttons: Esc does not dismiss it, OK does.
  if (event->key() == Qt::Key_Escape) return;
  // Every other key, Enter included, gets QDialog's normal handling, which presses the default OK.
  QDialog::keyPressEvent(event);
}

void TfrmVoucherNo::PrintVoucher() {
  // With no hook the click or P key does nothing.
  if (print_) print_(voucher_no_);
}

}  // namespace qv::desktop
