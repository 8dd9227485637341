#pragma once
// The splash window shown while the program starts: the maker's name, a
// title and a progress line that repaints at once when its text changes.
#include <QWidget>

class QLabel;

namespace qv::desktop {

class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  SplashWindow();
  void SetTitle(const QString& title);
  void SetProgressText(const QString& text);
  QString ProgressText() const;

 private:
  QLabel* title_;
  QLabel* progress_;
};

}  // namespace qv::desktop
