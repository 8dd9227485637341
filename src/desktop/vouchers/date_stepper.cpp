/*
 * A narrow, read-only spin box whose arrow steps go out through its signal, and the locale's
 * day-month order as a four-letter pattern.
 */
#include "vouchers/date_stepper.h"

#include <QLineEdit>
#include <QLocale>

namespace qv::desktop {

DateStepper::DateStepper(QWidget* parent) : QAbstractSpinBox(parent) {
  setObjectName("udDate");
  setButtonSymbols(UpDownArrows);
  lineEdit()->setReadOnly(true);
  setFixedWidth(22);
}

void DateStepper::stepBy(int steps) { emit stepped(steps); }

// Example: the short format "M/d/yy" drops the year letters and the slash and gives "MMDD". Any
// result that is not four letters falls back to "DDMM".
QString DatePatternText() {
  QString pattern;
  for (QChar c : QLocale().dateFormat(QLocale::ShortFormat)) {
    if (c == 'y' || c == 'Y' || !c.isLetter()) continue;
    const QChar upper = c.toUpper();
    // "d/M" and "dd/MM" both read DDMM: every field shows two digits.
    if (pattern.endsWith(upper) && pattern.count(upper) >= 2) continue;
    pattern += upper;
    if (pattern.count(upper) == 1) pattern += upper;
  }
  return pattern.size() == 4 ? pattern : QString("DDMM");
}

}  // namespace qv::desktop
