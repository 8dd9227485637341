#pragma once
// The CLI's side of messages and progress: texts go to standard error,
// questions are answered by --yes/--no or asked on a terminal, and progress
// is a bar on a terminal.
#include <string>

#include "base/messages.h"

namespace qv::cli {

class ConsoleMessages : public Messages {
 public:
  // `answer`: 'y' or 'n' answers every question; 0 asks on a terminal and
  // answers No without one.
  explicit ConsoleMessages(char answer) : answer_(answer) {}
  void Information(const std::string& text) override;
  void Warning(const std::string& text) override;
  void Error(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& initial) override;
  // A command's own --yes answers its questions from then on.
  void SetAnswer(char answer) { answer_ = answer; }

 private:
  char answer_;
};

class ConsoleProgress : public Progress {
 public:
  void Start(const std::string& caption, long long total) override;
  void Step(long long done, const std::string& text) override;
  void Finish() override;

 private:
  std::string caption_;
  long long total_ = 0;
  bool active_ = false;
};

// The error list of a long run on standard output, one problem after another
// as the list shows them.
class PrintedErrors : public ErrorList {
 public:
  void AddErrorLine(const std::string& text) override;
};

// The exit status of every command.
namespace exit_code {
inline constexpr int kDone = 0;
// Refused by a rule: rights, a record or voucher that fails its checks, a
// check that found faults.
inline constexpr int kRefused = 1;
// Usage or input: an unknown command or option, wrong arguments, a file that
// cannot be read or is malformed, an accounting that cannot be opened.
inline constexpr int kUsage = 2;
// The engine failed (lost connection, file in use) or the program itself did.
inline constexpr int kEngine = 3;
}  // namespace exit_code

// The one way a command fails: "quorvant-cli: MESSAGE" on standard error,
// then `status` as the command's exit status.
int Fail(const std::string& message, int status);

// Reads a password from the terminal without echo; nullopt without a terminal.
std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt);

}  // namespace qv::cli
