#pragma once
// Runs quorvant-cli as a script would: settings and the embedded database in
// a test folder, standard input closed, standard output and error together.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/child_status.h"
#include "support/test_db.h"

namespace qv::test {

struct CliRun {
  int status;
  std::string out;
};

// Runs a shell command line and collects what it prints (standard output
// only, without `with_errors`).
inline CliRun RunCommand(const std::string& command, bool with_errors = true) {
  CliRun run{-1, {}};
  FILE* pipe = ::popen((command + (with_errors ? " 2>&1" : " 2>/dev/null") + " </dev/null").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer{};
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
  run.status = WEXITSTATUS(::pclose(pipe));
  ExpectNoSanitizerReport(run.status, run.out);
  return run;
}

// A fresh folder for one test's settings and database; cheap password hashing.
class CliFolder {
 public:
  CliFolder() : dir_(TempDir()) {
    ::setenv("QV_PASSWORD_HASH_COST", "min", 1);
    ::unsetenv("QUORVANT_PASSWORD");
  }
  const std::string& dir() const { return dir_; }
  // `env` (assignments such as "QUORVANT_PASSWORD=vomek") goes before the program.
  CliRun Cli(const std::string& args, const std::string& env = "", bool with_errors = true) const {
    return RunCommand(env + " '" + std::string(QV_CLI_PATH) + "' --settings '" + dir_ + "/settings.conf' --data '" +
                          dir_ + "/data' " + args,
                      with_errors);
  }

 private:
  std::string dir_;
};

// Suites of read-only commands share one demo accounting with its year of
// data, made once per suite.
class DemoDataSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new CliFolder();
    ASSERT_EQ(folder_->Cli("demo --with-data", kEnv).status, 0);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  CliRun Report(const std::string& args) { return folder_->Cli("report " + args, kEnv); }
  std::string Path(const std::string& name) { return folder_->dir() + "/" + name; }

  static constexpr const char* kEnv = "QUORVANT_PASSWORD=vomek";
  static inline CliFolder* folder_ = nullptr;
};

}  // namespace qv::test
