/*
 * Keeps a two-digit period number field and a drop-down of period names in step. Typing goes
 * through NumberTyped, which asks vouchers::PeriodEntryNumber for a period within count_. Picking
 * from the list writes the number back, and both paths emit periodChanged. The event filter drops
 * printable non-digits before they reach the field.
 */
#include "desktop/aids/month_entry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "accounting/amount_format.h"
#include "desktop/widgets/tone.h"
#include "vouchers/entry_aids.h"

namespace qv::desktop {

TfraMonth::TfraMonth(QWidget* parent) : QWidget(parent) {
  setObjectName("fraMonth");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  lbl_caption_ = new QLabel("Period", this);
  lbl_caption_->setObjectName("lblCaption");
  ed_number_ = new QLineEdit(this);
  ed_number_->setObjectName("edNumber");
  ed_number_->setMaxLength(2);
  ed_number_->setFixedWidth(40);
  lbl_caption_->setBuddy(ed_number_);
  cmbMonth_ = new QComboBox(this);
  cmbMonth_->setObjectName("cmbMonth");
  // Item p - 1 holds period p, which period() and SetPeriod rely on.
  for (int p = 1; p <= accounting::kClosingPeriod; ++p)
    cmbMonth_->addItem(QString::fromStdString(accounting::PeriodName(p)));
  row->addWidget(lbl_caption_);
  row->addWidget(ed_number_);
  row->addWidget(cmbMonth_);
  ed_number_->installEventFilter(this);
  connect(ed_number_, &QLineEdit::textEdited, this, &TfraMonth::NumberTyped);
  connect(cmbMonth_, &QComboBox::activated, this, [this](int index) {
    ed_number_->setText(QString::number(index + 1));
    emit periodChanged(index + 1);
  });
  // Starts on period 1, so the list always has a selection.
  SetPeriod(1);
}

void TfraMonth::SetCaption(const QString& caption) { lbl_caption_->setText(caption); }

void TfraMonth::SetDropDownCount(int count) {
  // Example: 20 gives 13 and 0 gives 1, so the count stays within the listed periods.
  count_ = std::clamp(count, 1, accounting::kClosingPeriod);
  cmbMonth_->setMaxVisibleItems(count_);
}

void TfraMonth::SetPeriod(int period) {
  // A period outside the range silently becomes 1.
  if (period < 1 || period > accounting::kClosingPeriod) period = 1;
  cmbMonth_->setCurrentIndex(period - 1);
  ed_number_->setText(QString::number(period));
}

int TfraMonth::period() const { return cmbMonth_->currentIndex() + 1; }

QString TfraMonth::period_name() const { return cmbMonth_->currentText(); }

void TfraMonth::NumberTyped(const QString& text) {
  // A field being typed in may be empty for a moment; only a text that is
  // there and no valid number resets the entry.
  if (text.isEmpty()) return;
  const auto period = vouchers::PeriodEntryNumber(text.toStdString(), count_);
  // A rejected number selects period 1; periodChanged is still emitted, so listeners see the
  // reset.
  cmbMonth_->setCurrentIndex(period.value_or(1) - 1);
  if (!period) ed_number_->clear();
  emit periodChanged(this->period());
}

bool TfraMonth::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ed_number_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Control keys such as Backspace and the arrows carry no printable text and pass through.
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    if (printable && !text.at(0).isDigit()) {
      Tone();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv::desktop
