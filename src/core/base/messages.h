#pragma once
// How core services talk to the person at the screen without knowing about
// windows: the desktop shows message boxes and the progress window, the CLI
// prints, tests record. Line breaks in texts are "\n".
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

class Messages {
 public:
  virtual ~Messages() = default;
  virtual void Information(const std::string& text) = 0;
  virtual void Warning(const std::string& text) = 0;
  virtual void Error(const std::string& text) = 0;
  // A Yes/No question; true for Yes.
  virtual bool Confirm(const std::string& text) = 0;
  // A one-line input box; nullopt when cancelled.
  virtual std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                           const std::string& initial) = 0;
};

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void Start(const std::string& caption, long long total) = 0;
  virtual void Step(long long done, const std::string& text) = 0;
  virtual void Finish() = 0;
  // True when the person asked to stop (and confirmed it).
  virtual bool Aborted() { return false; }
};

// Collects one line per problem found by a long operation (the error list
// window on the desktop, standard error in the CLI). The operation counts as
// failed when it added any line.
class ErrorList {
 public:
  virtual ~ErrorList() = default;
  virtual void AddErrorLine(const std::string& text) = 0;
};

// Keeps the lines in memory, for tests and callers that decide later.
class CollectedErrors : public ErrorList {
 public:
  void AddErrorLine(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// Silent progress for callers that show none.
class NoProgress : public Progress {
 public:
  void Start(const std::string&, long long) override {}
  void Step(long long, const std::string&) override {}
  void Finish() override {}
};

// Keeps every message and answers questions from a prepared list (default
// answer when the list runs out). For tests and unattended runs.
class RecordedMessages : public Messages {
 public:
  struct Entry {
    enum Kind { kInformation, kWarning, kError, kConfirm, kInput } kind;
    std::string text;
  };
  void Information(const std::string& text) override { log.push_back({Entry::kInformation, text}); }
  void Warning(const std::string& text) override { log.push_back({Entry::kWarning, text}); }
  void Error(const std::string& text) override { log.push_back({Entry::kError, text}); }
  bool Confirm(const std::string& text) override {
    log.push_back({Entry::kConfirm, text});
    if (next_answer < answers.size()) return answers[next_answer++];
    return default_answer;
  }
  std::optional<std::string> Input(const std::string&, const std::string& prompt, const std::string&) override {
    log.push_back({Entry::kInput, prompt});
    return std::nullopt;
  }
  // Texts of the entries of one kind, in order.
  std::vector<std::string> Texts(Entry::Kind kind) const {
    std::vector<std::string> out;
    for (const auto& e : log)
      if (e.kind == kind) out.push_back(e.text);
    return out;
  }

  std::vector<Entry> log;
  std::vector<bool> answers;
  size_t next_answer = 0;
  bool default_answer = true;
};

// Thrown where the program must end after telling the person why (a table
// file in use by another application, a record too large for any block size).
// The message has already been shown when this is thrown.
class ProgramEnd : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qv
