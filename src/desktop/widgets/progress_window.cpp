/*
 * Shows a non-modal wait window with a step gauge and, when a step total is given, an overall
 * gauge, and lets a running operation poll it for an abort request. StartProgress resets the
 * state, sets the busy cursor and shows the window. StepProgress is then called repeatedly: it
 * repaints, runs pending events so an Abort click can arrive, and returns the abort flag. Start,
 * Step and Finish wrap the same calls for the Progress interface, using a record count stored by
 * Start. busy_cursor_ pairs each override cursor with one restore, whether the window closes or is
 * destroyed.
 */
#include "desktop/widgets/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/widgets/help.h"

namespace qv::desktop {

TfrmGauge::TfrmGauge(Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), messages_(messages) {
  setObjectName("frmGauge");
  setWindowTitle("Please wait....");
  setProperty("helpContext", help_context::kProgress);
  lbl_text_ = new QLabel(this);
  lbl_text_->setObjectName("lblText");
  gauge_ = new QProgressBar(this);
  gauge_->setObjectName("gauge");
  lbl_complete_ = new QLabel("Complete operation", this);
  lbl_complete_->setObjectName("lblComplete");
  overall_ = new QProgressBar(this);
  overall_->setObjectName("overallGauge");
  btn_abort_ = new QPushButton("&Abort", this);
  btn_abort_->setObjectName("btnAbort");
  // StartProgress never re-enables or disables it, so the setting carries over between runs.
  btn_abort_->setEnabled(false);
  connect(btn_abort_, &QPushButton::clicked, this, &TfrmGauge::btnAbortClick);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbl_text_);
  layout->addWidget(gauge_);
  layout->addWidget(lbl_complete_);
  layout->addWidget(overall_);
  layout->addWidget(btn_abort_, 0, Qt::AlignHCenter);
  setMinimumWidth(380);
}

// Covers a window destroyed while still shown, which gets no close event.
TfrmGauge::~TfrmGauge() { RestoreCursor(); }

void TfrmGauge::StartProgress(const QString& title, int total_steps) {
  setWindowTitle(title);
  lbl_text_->hide();
  // Qt stacks override cursors, so a second StartProgress without a close would otherwise need two
  // restores.
  if (!busy_cursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
  busy_cursor_ = true;
  gauge_->setValue(0);
  overall_->setValue(0);
  steps_done = 0;
  total_steps_ = total_steps;
  aborted_ = false;
  // Start always passes 0 here, so Progress callers get the short layout.
  const bool tall = total_steps_ > 0;
  lbl_complete_->setVisible(tall);
  overall_->setVisible(tall);
  show();
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
}

bool TfrmGauge::StepProgress(const QString& text, long long count, long long position) {
  const bool tall = total_steps_ > 0;
  lbl_complete_->setVisible(tall);
  overall_->setVisible(tall);
  // The product is widened before dividing to avoid int overflow; for example, 3 steps of 8 gives
  // 300 / 8 = 37 percent, truncated.
  if (tall) overall_->setValue(static_cast<int>(static_cast<long long>(steps_done) * 100 / total_steps_));
  lbl_text_->setText(text);
  lbl_text_->show();
  // A click on Abort, including its confirmation box, runs inside this call, so aborted_ may
  // change before it is returned.
  QApplication::processEvents();
  // With a count of 0, the gauge keeps its last value instead of dividing by zero; 250 of 1000
  // gives 25.
  if (count != 0) gauge_->setValue(static_cast<int>(position * 100 / count));
  return aborted_;
}

void TfrmGauge::EnableAbort(bool on) { btn_abort_->setEnabled(on); }

void TfrmGauge::btnAbortClick() {
  if (messages_.Confirm("Do you really want to abort the\n" + windowTitle().toStdString() + " operation?"))
    aborted_ = true;
}

void TfrmGauge::Start(const std::string& caption, long long total) {
  // The total goes to count_, not to total_steps_, so it drives the step gauge.
  StartProgress(QString::fromStdString(caption), 0);
  count_ = total;
}

void TfrmGauge::Step(long long done, const std::string& text) {
  // The abort result is dropped here; Progress callers read it through Aborted().
  StepProgress(QString::fromStdString(text), count_, done);
}

// close() runs closeEvent, which restores the cursor.
void TfrmGauge::Finish() { close(); }

void TfrmGauge::closeEvent(QCloseEvent* event) {
  RestoreCursor();
  QDialog::closeEvent(event);
}

// Escape would close the window behind the caller's back; only the caller ends it.
void TfrmGauge::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return event->ignore();
  QDialog::keyPressEvent(event);
}

void TfrmGauge::RestoreCursor() {
  if (!busy_cursor_) return;
  busy_cursor_ = false;
  QApplication::restoreOverrideCursor();
}

}  // namespace qv::desktop
