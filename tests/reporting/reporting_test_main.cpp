// Report tests paint pages (fonts, PDF, SVG): they need a Qt application, on a
// platform without a display.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <QGuiApplication>

#include "support/test_db.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string runtime = qv::test::TempDir() + "/runtime";
  ::mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
