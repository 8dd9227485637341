#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "desktop/app/single_instance.h"
#include "support/test_db.h"

namespace qv::desktop {
namespace {

// A second start of the real program hands over to the first copy and ends
// without starting anything; the first copy's window comes forward.
TEST(SingleInstanceTest, SecondStartBringsTheFirstCopyForward) {
  const QString runtime = QString::fromStdString(qv::test::TempDir());
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  SingleInstance first(runtime);
  ASSERT_EQ(first.Claim(), SingleInstance::Outcome::kFirst);
  QWidget window;
  QObject::connect(&first, &SingleInstance::activationRequested, &window, [&window] { BringForward(&window); });
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());
  QSignalSpy activations(&first, &SingleInstance::activationRequested);

  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  second.setProcessEnvironment(env);
  second.start(QV_DESKTOP_PATH, {});
  ASSERT_TRUE(second.waitForStarted(10000));
  // The event loop must run here for the first copy to answer.
  for (int i = 0; i < 200 && second.state() != QProcess::NotRunning; ++i) QTest::qWait(50);
  if (second.state() != QProcess::NotRunning) {
    second.kill();
    second.waitForFinished();
    FAIL() << "the second copy did not end by itself";
  }
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(activations.count() > 0 || activations.wait(2000));
  EXPECT_FALSE(window.isMinimized());

  // In the same session a second claim is refused as well.
  SingleInstance again(runtime);
  EXPECT_EQ(again.Claim(), SingleInstance::Outcome::kHandedOver);
}

// The lock file is the owner's alone, whatever the umask.
TEST(SingleInstanceTest, TheLockFileIsPrivate) {
  const QString runtime = QString::fromStdString(qv::test::TempDir());
  const mode_t old_mask = ::umask(0);
  SingleInstance instance(runtime);
  const auto outcome = instance.Claim();
  ::umask(old_mask);
  ASSERT_EQ(outcome, SingleInstance::Outcome::kFirst);
  struct stat st {};
  ASSERT_EQ(::stat((runtime + "/ZBAcc.lock").toStdString().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace qv::desktop
