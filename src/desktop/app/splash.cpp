/*
 * Builds the frameless splash window: a raised box frame holds the maker's label, the title and
 * the progress line, which sits below a stretch. The window is sized 420 by 220 and centred on the
 * primary screen. SetTitle and SetProgressText repaint at once, so their text shows while start-up
 * keeps the event loop from running.
 */
#include "desktop/app/splash.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace qv::desktop {

SplashWindow::SplashWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("frmSplash");
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Box | QFrame::Raised);
  frame->setLineWidth(2);
  auto* maker = new QLabel("Quorvant", frame);
  QFont big = maker->font();
  big.setPointSize(28);
  big.setBold(true);
  maker->setFont(big);
  maker->setAlignment(Qt::AlignCenter);
  title_ = new QLabel(frame);
  title_->setObjectName("lblTitle");
  QFont title_font = title_->font();
  title_font.setPointSize(16);
  title_->setFont(title_font);
  title_->setAlignment(Qt::AlignCenter);
  progress_ = new QLabel("Initializing database engine....", frame);
  progress_->setObjectName("lblProgress");
  progress_->setAlignment(Qt::AlignCenter);
  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(maker);
  inner->addWidget(title_);
  inner->addStretch();
  inner->addWidget(progress_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  resize(420, 220);
  // Moves the window's own centre onto the centre of the screen's available area; with no primary
  // screen the window stays where it was placed.
  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void SplashWindow::SetTitle(const QString& title) {
  title_->setText(title);
  repaint();
}

// The event loop does not run during start-up, so the text is painted here.
void SplashWindow::SetProgressText(const QString& text) {
  progress_->setText(text);
  repaint();
  // User input is held back, so clicks made during start-up are not handled while pending paint
  // events are.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString SplashWindow::ProgressText() const { return progress_->text(); }

}  // namespace qv::desktop
