#include "widgets/date_stepper.h"

#include <QLineEdit>

namespace qv::desktop {

DateStepper::DateStepper(QWidget* parent) : QAbstractSpinBox(parent) {
  setObjectName("udDate");
  setButtonSymbols(UpDownArrows);
  lineEdit()->setReadOnly(true);
  setFixedWidth(22);
}

void DateStepper::stepBy(int steps) { emit stepped(steps); }

QString DatePatternText() { return QStringLiteral("DDMM"); }

}  // namespace qv::desktop
