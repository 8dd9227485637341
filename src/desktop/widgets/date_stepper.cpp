#include "desktop/widgets/date_stepper.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace qv::desktop {

DateStepper::DateStepper(QWidget* parent) : QAbstractSpinBox(parent) {
  setObjectName("udDate");
  setButtonSymbols(UpDownArrows);
  lineEdit()->setReadOnly(true);
  // The style's buttons at their full width beside a short empty field, so
  // the arrows are not squeezed against the frame.
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
  setFixedWidth(qMax(up.width(), 14) + 12);
}

void DateStepper::stepBy(int steps) { emit stepped(steps); }

QString DatePatternText() { return QStringLiteral("DDMM"); }

}  // namespace qv::desktop
