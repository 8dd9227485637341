// The desktop tests need the program's application object (it routes errors
// of slots to the program-wide handler) and a platform without a display.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "desktop/app/error_handler.h"
#include "support/test_db.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Runtime folder (lock file and socket of the single-instance check),
  // settings and data stay inside the test's own folders.
  const std::string root = qv::test::TempDir();
  for (const char* sub : {"/runtime", "/config", "/data"}) ::mkdir((root + sub).c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  qv::desktop::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
