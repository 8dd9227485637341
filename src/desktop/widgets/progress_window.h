#pragma once
// The progress window (`TfrmGauge`, "Please wait...."): a step gauge with its
// text, and in the tall layout an overall gauge under "Complete operation".
// It also serves the core's Progress interface.
#include <string>

#include <QDialog>

#include "base/messages.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv::desktop {

class TfrmGauge : public QDialog, public Progress {
  Q_OBJECT

 public:
  // `messages` (not owned) asks the abort question.
  explicit TfrmGauge(Messages& messages, QWidget* parent = nullptr);
  ~TfrmGauge() override;

  // Caption = title; hides the text, shows the busy cursor, zeroes both gauges
  // and the step counter, shows the window.
  void StartProgress(const QString& title, int total_steps);
  // Tall layout when total steps > 0 (the overall gauge shows steps_done of
  // the total), short layout otherwise; shows `text`, lets pending window
  // events run, sets the step gauge to position of count when count is not 0.
  // Returns whether the person asked to abort.
  bool StepProgress(const QString& text, long long count, long long position);
  // Steps done of the total, advanced by the caller.
  int steps_done = 0;
  // The abort button is disabled until the caller enables it.
  void EnableAbort(bool on);
  bool abort_requested() const { return aborted_; }

  // --- Progress ---
  void Start(const std::string& caption, long long total) override;
  void Step(long long done, const std::string& text) override;
  void Finish() override;
  bool Aborted() override { return aborted_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private slots:
  void btnAbortClick();

 private:
  void RestoreCursor();

  Messages& messages_;
  QLabel* lbl_text_;
  QLabel* lbl_complete_;
  QProgressBar* gauge_;
  QProgressBar* overall_;
  QPushButton* btn_abort_;
  int total_steps_ = 0;
  long long count_ = 0;
  bool aborted_ = false;
  bool busy_cursor_ = false;
};

}  // namespace qv::desktop
