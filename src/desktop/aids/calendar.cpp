/*
 * Shows a modal date picker built around a QCalendarWidget, which can be held to one year. Every
 * selection change goes through KeepInYear, which asks vouchers::PutBackIntoYear for a replacement
 * date. When it gets one, it beeps, moves the selection and the page there and emits putBack. If
 * the page is turned to another year, it is turned back to the selected date's page. Pick wraps
 * construction and exec and returns the date only when the dialog was accepted.
 */
#include "desktop/aids/calendar.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/widgets/tone.h"
#include "desktop/widgets/window_layout.h"
#include "vouchers/entry_aids.h"

namespace qv::desktop {

TfrmCalendar::TfrmCalendar(QDate start, std::optional<int> stay_in_year, QWidget* parent)
    : QDialog(parent), stay_in_year_(stay_in_year) {
  setObjectName("frmCalendar");
  setWindowTitle("Select a date...");
  auto* layout = new QVBoxLayout(this);
  lbl_today_ = new QLabel(QLocale().toString(QDate::currentDate(), QLocale::LongFormat), this);
  lbl_today_->setObjectName("lblToday");
  lbl_today_->setAlignment(Qt::AlignCenter);
  layout->addWidget(lbl_today_);
  calendar_ = new QCalendarWidget(this);
  calendar_->setObjectName("calMonth");
  // An invalid start falls back to today, so the calendar always opens with a selection.
  calendar_->setSelectedDate(start.isValid() ? start : QDate::currentDate());
  layout->addWidget(calendar_);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnOK");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("btnCancel");
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter and a double click on a day.
  connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
  connect(calendar_, &QCalendarWidget::selectionChanged, this, &TfrmCalendar::KeepInYear);
  RememberGeometry(this, "Calendar", sizeHint());
  connect(calendar_, &QCalendarWidget::currentPageChanged, this, [this](int year, int) {
    // The month buttons turn pages without moving the selection: a page of
    // another year turns back to the selected date's page.
    if (stay_in_year_ && year != *stay_in_year_) {
      Tone();
      const QDate shown = calendar_->selectedDate();
      calendar_->setCurrentPage(shown.year(), shown.month());
    }
  });
  // Key presses land on the calendar's inner widgets, so the Space filter is installed on each
  // child that exists now.
  for (QWidget* w : calendar_->findChildren<QWidget*>()) w->installEventFilter(this);
  // Checks the start date too: a start outside the year is put back before the dialog is shown.
  KeepInYear();
  calendar_->setFocus();
}

QDate TfrmCalendar::date() const { return calendar_->selectedDate(); }

void TfrmCalendar::KeepInYear() {
  if (!stay_in_year_) return;
  const QDate d = calendar_->selectedDate();
  // nullopt means the date already lies in the year and nothing changes.
  const auto back = vouchers::PutBackIntoYear({d.year(), d.month(), d.day()}, *stay_in_year_);
  if (!back) return;
  Tone();
  const QDate put(back->year, back->month, back->day);
  calendar_->setSelectedDate(put);
  // Shows the month of the put-back date.
  calendar_->setCurrentPage(put.year(), put.month());
  emit putBack(put);
}

bool TfrmCalendar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    accept();
    // Consumes Space so the calendar widget does not also act on it.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

std::optional<QDate> TfrmCalendar::Pick(QWidget* parent, QDate start, std::optional<int> stay_in_year) {
  TfrmCalendar picker(start, stay_in_year, parent);
  // A rejected dialog returns nullopt even when a date was selected.
  if (picker.exec() != QDialog::Accepted) return std::nullopt;
  return picker.date();
}

}  // namespace qv::desktop
