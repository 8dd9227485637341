/*
 * A group box that lets a voucher line convert between a foreign amount and a native amount at the
 * rate of the voucher date. The arithmetic and state live in `panel_` (a
 * `vouchers::ExchangePanel`). This widget feeds `panel_` the chosen currency's rate, typed amounts
 * and line amounts. `ShowState` then writes the panel's rate texts, and optionally both amounts,
 * back to the fields. The combo index is used as the currency index for rates and decimals, while
 * index 0 gives the decimals and code of the native amount. `date_` holds the voucher date used by
 * each refresh. `Copy` may first open the rate editor in insert mode for a corrected rate, and
 * then emits `amountCopied` with the native amount.
 */
#include "desktop/currency/exchange_panel.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "accounting/accounting.h"
#include "accounting/display_currency.h"
#include "desktop/currency/rate_editor.h"
#include "desktop/widgets/form_widgets.h"
#include "vouchers/voucher_checks.h"

namespace qv::desktop {
ExchangePanelWidget::ExchangePanelWidget(accounting::Accounting& acc, Messages& messages, QWidget* parent)
    : QGroupBox("Transaction amount and currency", parent),
      acc_(acc),
      messages_(messages),
      panel_(acc.profile().CurrencyDecimals(0)) {
  setObjectName("panExchange");
  auto* grid = new QGridLayout(this);
  cmbCurrency_ = new QComboBox(this);
  cmbCurrency_->setObjectName("cmbExchCurrency");
  for (const auto& code : acc_.display_currency().FillCurrencyList(false)) cmbCurrency_->addItem(Q(code));
  lbl_rate_of_day_ = new QLabel(this);
  lbl_rate_of_day_->setObjectName("lblRateOfDay");
  edForeign_ = new QLineEdit(this);
  edForeign_->setObjectName("edForeign");
  edNative_ = new QLineEdit(this);
  edNative_->setObjectName("edNative");
  lbl_new_rate_ = new QLabel(this);
  lbl_new_rate_->setObjectName("lblNewRate");
  btn_copy_ = new QPushButton("Copy amount to transaction", this);
  btn_copy_->setObjectName("btnCopyAmount");
  // Without auto-default, pressing Enter in an amount field cannot trigger the copy.
  btn_copy_->setAutoDefault(false);

  grid->addWidget(cmbCurrency_, 0, 0, 1, 2);
  grid->addWidget(new QLabel("Exch. rate this date", this), 1, 0);
  grid->addWidget(lbl_rate_of_day_, 1, 1);
  grid->addWidget(new QLabel("Foreign amount", this), 2, 0);
  grid->addWidget(edForeign_, 2, 1);
  grid->addWidget(new QLabel(Q("Amount (in " + acc_.display_currency().CurrencyCode(0) + ")"), this), 3, 0);
  grid->addWidget(edNative_, 3, 1);
  grid->addWidget(new QLabel("New exch. rate", this), 4, 0);
  grid->addWidget(lbl_new_rate_, 4, 1);
  grid->addWidget(btn_copy_, 5, 0, 1, 2);

  // `activated` and `textEdited` fire only on user actions, not on `setCurrentIndex` or `setText`.
  // The fields written by `ShowState` therefore do not loop back into these slots.
  connect(cmbCurrency_, &QComboBox::activated, this, &ExchangePanelWidget::CurrencyChosen);
  connect(edForeign_, &QLineEdit::textEdited, this, &ExchangePanelWidget::ForeignEdited);
  connect(edNative_, &QLineEdit::textEdited, this, &ExchangePanelWidget::NativeEdited);
  connect(btn_copy_, &QPushButton::clicked, this, &ExchangePanelWidget::Copy);
}

void ExchangePanelWidget::Prepare() {
  const int updated = acc_.state.updated_currency;
  // An updated currency outside the list falls back to the first entry.
  cmbCurrency_->setCurrentIndex(updated >= 0 && updated < cmbCurrency_->count() ? updated : 0);
  Refresh(date_);
}

void ExchangePanelWidget::SetDate(std::uint16_t date) {
  // Refreshing only on a new date keeps the current state when the same date is set again.
  if (date != date_) Refresh(date);
}

void ExchangePanelWidget::Refresh(std::uint16_t date) {
  date_ = date;
  // With no entry chosen, `currentIndex` is -1, which maps to currency 0.
  const int currency = std::max(cmbCurrency_->currentIndex(), 0);
  panel_.SetRateOfDay(acc_.display_currency().RateOf(currency, date_), acc_.profile().CurrencyDecimals(currency));
  // Only the rate labels are rewritten, so the amounts the user typed stay in the fields.
  ShowState(false);
}

void ExchangePanelWidget::CurrencyChosen() {
  Refresh(date_);
  // The foreign amount follows the newly chosen currency.
  panel_.AmountChanged(panel_.native());
  ShowState(true);
}

void ExchangePanelWidget::AmountChanged(double native) {
  panel_.AmountChanged(native);
  ShowState(true);
}

void ExchangePanelWidget::ForeignEdited(const QString& text) {
  // Text that does not parse leaves the panel unchanged. The native field is then rewritten from
  // the panel's current native amount either way.
  if (auto value = vouchers::ParseAmountText(text.trimmed().toStdString())) panel_.ForeignTyped(*value);
  edNative_->setText(QString::number(panel_.native(), 'f', acc_.profile().CurrencyDecimals(0)));
  ShowState(false);
}

void ExchangePanelWidget::NativeEdited(const QString& text) {
  // Typing a native amount updates only the panel and the labels. The foreign field keeps its
  // text.
  if (auto value = vouchers::ParseAmountText(text.trimmed().toStdString())) panel_.NativeTyped(*value);
  ShowState(false);
}

void ExchangePanelWidget::ShowState(bool amounts) {
  lbl_rate_of_day_->setText(Q(panel_.RateOfDayText()));
  lbl_new_rate_->setText(Q(panel_.NewRateText()));
  if (!amounts) return;
  // A line without an amount yet shows empty amount fields.
  if (panel_.native() == 0.0 && panel_.foreign() == 0.0) {
    edForeign_->clear();
    edNative_->clear();
    return;
  }
  const int currency = std::max(cmbCurrency_->currentIndex(), 0);
  // The foreign amount uses the chosen currency's decimals, and the native amount uses currency
  // 0's.
  edForeign_->setText(QString::number(panel_.foreign(), 'f', acc_.profile().CurrencyDecimals(currency)));
  edNative_->setText(QString::number(panel_.native(), 'f', acc_.profile().CurrencyDecimals(0)));
}

void ExchangePanelWidget::Copy() {
  // The rate editor opens only when the rate was corrected and the user agrees. If the user
  // declines, the amount is copied without storing the corrected rate.
  if (panel_.RateCorrected() && messages_.Confirm(vouchers::RateCorrectedQuestion())) {
    RatePreset preset;
    preset.date = date_;
    preset.currency = std::max(cmbCurrency_->currentIndex(), 0);
    preset.rate = panel_.new_rate();
    // The preset voucher number is the highest "No" found through tblVoucher's idxNo index, plus
    // one.
    preset.voucher_no = acc_.services().FFLastNumber(acc_.table("tblVoucher"), "idxNo", "No") + 1;
    preset.exchanged_sum = panel_.native();
    // If the rate editor is left without being accepted, nothing is copied.
    if (!OpenRateEditor(acc_, messages_, window(), accounting::TableMode::tmInsert, preset)) return;
  }
  // `CopyAmount` gives the native amount for the line, and it is emitted after the labels are
  // updated.
  const double native = panel_.CopyAmount();
  ShowState(false);
  emit amountCopied(native);
}

}  // namespace qv::desktop
