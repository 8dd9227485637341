#pragma once
// One copy of the program per user session: the first copy holds a lock file
// and listens on a local socket in the user's runtime folder; a later copy
// finds the lock, tells the first copy through the socket to come forward and
// ends without showing anything.
#include <memory>

#include <QObject>
#include <QString>

class QLocalServer;
class QLockFile;
class QWidget;

namespace qv::desktop {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `folder`: where the lock file "ZBAcc.lock" and the socket "ZBAcc.socket"
  // live; the user's runtime folder when empty.
  explicit SingleInstance(QString folder = {});
  ~SingleInstance() override;

  enum class Outcome {
    kFirst,       // this is the only copy; it now listens
    kHandedOver,  // another copy runs and was asked to come forward
    kFailed,      // the lock file could not be created
  };
  Outcome Claim();

 signals:
  // A later copy asked this one to come forward.
  void activationRequested();

 private:
  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

// Restores a minimised window, otherwise brings it to the top.
void BringForward(QWidget* window);

}  // namespace qv::desktop
