#pragma once
// The date picker (`TfrmCalendar`, "Select a date..."): a month calendar on
// the start date with today's date above it. Enter, Space and a double click
// pick the date shown; Esc and "Cancel" pick nothing. Asked to stay in a
// year, the calendar puts a date of another year back into it with a beep
// (December becomes January and January December, same day).
#include <optional>

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;

namespace qv::desktop {

class TfrmCalendar : public QDialog {
  Q_OBJECT

 public:
  // An invalid `start` opens on today.
  TfrmCalendar(QDate start, std::optional<int> stay_in_year, QWidget* parent = nullptr);

  QDate date() const;
  QCalendarWidget* calendar() const { return calendar_; }

  // Shows the picker modally; the picked date, or nullopt when nothing was picked.
  static std::optional<QDate> Pick(QWidget* parent, QDate start, std::optional<int> stay_in_year);

 signals:
  // A date of another year was put back into the year (after the beep).
  void putBack(QDate date);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void KeepInYear();

  std::optional<int> stay_in_year_;
  QCalendarWidget* calendar_ = nullptr;
  QLabel* lbl_today_ = nullptr;
};

}  // namespace qv::desktop
