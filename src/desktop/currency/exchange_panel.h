#pragma once
// The exchange panel of the voucher editor ("Transaction amount and
// currency"): the chosen currency's rate at the voucher date, a foreign amount
// and a native amount that convert into each other, the corrected rate, and
// "Copy amount to transaction", which may first store the corrected rate
// through the exchange-rate editor. The arithmetic is the core's
// vouchers::ExchangePanel; this widget only shows it.
#include <cstdint>

#include <QGroupBox>

#include "base/messages.h"
#include "vouchers/currency.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

class ExchangePanelWidget : public QGroupBox {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the widget.
  ExchangePanelWidget(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);

  // A voucher is being prepared: the currency list returns to the updated currency.
  void Prepare();
  // The voucher date; the rate of the day is read again for it.
  void SetDate(std::uint16_t date);
  // Reads the rate of the day again for the voucher date (the panel is being shown).
  void Refresh(std::uint16_t date);
  // The voucher line's amount field changed while it had the focus.
  void AmountChanged(double native);
  const vouchers::ExchangePanel& state() const { return panel_; }

 signals:
  // "Copy amount to transaction" gave this native amount to the voucher line.
  void amountCopied(double native);

 private:
  void CurrencyChosen();
  void ForeignEdited(const QString& text);
  void NativeEdited(const QString& text);
  void Copy();
  void ShowState(bool amounts);

  accounting::Accounting& acc_;
  Messages& messages_;
  vouchers::ExchangePanel panel_;
  std::uint16_t date_ = 0;

  QComboBox* cmbCurrency_ = nullptr;
  QLabel* lbl_rate_of_day_ = nullptr;
  QLineEdit* edForeign_ = nullptr;
  QLineEdit* edNative_ = nullptr;
  QLabel* lbl_new_rate_ = nullptr;
  QPushButton* btn_copy_ = nullptr;
};

}  // namespace qv::desktop
