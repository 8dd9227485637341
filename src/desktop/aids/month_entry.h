#pragma once
// The period entry (`TfraMonth`): the label "Period", a number field and a
// drop-down of the 13 period names. The number field takes digits and
// control keys only (other keys beep and are dropped); typing a number
// selects that period, and a number outside 1..the drop-down count, or a
// text that is no number, selects period 1 and empties the field. Choosing
// from the list writes its number into the field.
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace qv::desktop {

class TfraMonth : public QWidget {
  Q_OBJECT

 public:
  explicit TfraMonth(QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  // The periods a number may select (1..count, at most 13); also the rows the drop-down shows.
  void SetDropDownCount(int count);
  void SetPeriod(int period);
  int period() const;  // 1..13
  QString period_name() const;

  QLineEdit* number_field() const { return ed_number_; }
  QComboBox* list() const { return cmbMonth_; }

 signals:
  void periodChanged(int period);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void NumberTyped(const QString& text);

  int count_ = 13;
  QLabel* lbl_caption_ = nullptr;
  QLineEdit* ed_number_ = nullptr;
  QComboBox* cmbMonth_ = nullptr;
};

}  // namespace qv::desktop
