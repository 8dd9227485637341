#include "widgets/date_stepper.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace qv::desktop {

DateStepper::DateStepper(QWidget* parent) : QAbstractSpinBox(parent) {
  setObjectName("udDate");
  setButtonSymbols(UpDownArrows);
  lineEdit()->setReadOnly(true);
  // Only the arrows show: no frame around an empty field, and as wide as the
  // style draws its buttons, so they are not squeezed beside a sliver of field.
  setFrame(false);
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
  setFixedWidth(qMax(up.width(), 14) + 4);
}

void DateStepper::stepBy(int steps) { emit stepped(steps); }

QString DatePatternText() { return QStringLiteral("DDMM"); }

}  // namespace qv::desktop
