#pragma once
// The up/down control beside a date field: its arrows, the Up/Down keys and
// the mouse wheel each report one step; the field itself holds the date.
#include <QAbstractSpinBox>

namespace qv::desktop {

class DateStepper : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit DateStepper(QWidget* parent = nullptr);
  void stepBy(int steps) override;

 signals:
  void stepped(int delta);

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

// The pattern typed dates are read in, for captions: "DDMM". Four typed
// digits are always day then month, whatever order the person's locale
// writes dates in, so the caption never follows the locale.
QString DatePatternText();

}  // namespace qv::desktop
