/*
 * Console versions of the message, progress and error-list interfaces. Messages go to standard
 * error with their kind in front and later lines indented. Questions take the preset --yes/--no
 * answer first, then ask on a terminal, and answer No when there is none. The progress bar is
 * drawn only when standard error is a terminal, redrawn in place with a carriage return and an
 * erase-to-end-of-line. Passwords are read with echo turned off.
 */
#include "cli_io.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "base/text.h"

namespace qv::cli {
namespace {

void Print(const char* kind, const std::string& text) {
  std::string indented = text;
  // Each newline becomes a newline plus two spaces, so "a\nb" prints as "a\n  b"; pos moves 3 past
  // the inserted text so the same newline is not found again.
  for (size_t pos = 0; (pos = indented.find('\n', pos)) != std::string::npos; pos += 3)
    indented.replace(pos, 1, "\n  ");
  std::cerr << kind << ": " << indented << "\n";
}

}  // namespace

int Fail(const std::string& message, int status) {
  std::cerr << "quorvant-cli: " << message << "\n";
  return status;
}

void ConsoleMessages::Information(const std::string& text) { Print("info", text); }
void ConsoleMessages::Warning(const std::string& text) { Print("warning", text); }
void ConsoleMessages::Error(const std::string& text) { Print("error", text); }

bool ConsoleMessages::Confirm(const std::string& text) {
  Print("question", text);
  // A preset answer wins even on a terminal; any other value falls through to asking.
  if (answer_ == 'y' || answer_ == 'n') {
    std::cerr << "  -> " << (answer_ == 'y' ? "Yes" : "No") << "\n";
    return answer_ == 'y';
  }
  if (!isatty(STDIN_FILENO)) {
    std::cerr << "  -> No (no terminal; pass --yes to answer Yes)\n";
    return false;
  }
  std::cerr << "Yes/No? " << std::flush;
  std::string line;
  std::getline(std::cin, line);
  // Trimmed and uppercased, so " yes " and "y" count as Yes; an empty line or anything else is No.
  line = text::Upper(text::Trim(line));
  return line == "Y" || line == "YES";
}

std::optional<std::string> ConsoleMessages::Input(const std::string& caption, const std::string& prompt,
                                                  const std::string& initial) {
  if (!isatty(STDIN_FILENO)) return std::nullopt;
  std::cerr << caption << "\n" << prompt << " [" << initial << "]: " << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  // An empty line keeps the shown initial value; end of input gives nullopt.
  return line.empty() ? initial : line;
}

void ConsoleProgress::Start(const std::string& caption, long long total) {
  caption_ = caption;
  total_ = total;
  // Off when standard error is not a terminal, which makes every Step do nothing until the next
  // Start.
  active_ = isatty(STDERR_FILENO);
}

void ConsoleProgress::Step(long long done, const std::string& text) {
  if (!active_) return;
  constexpr int kWidth = 30;
  // The bar is clamped to full when done passes total and stays empty when total is 0 or less;
  // with total 200 and done 50 it gets 30*50/200 = 7 marks.
  int filled = total_ > 0 ? static_cast<int>(kWidth * std::min(done, total_) / total_) : 0;
  std::cerr << "\r" << caption_ << " [" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << text
            << "\033[K" << std::flush;
}

void ConsoleProgress::Finish() {
  if (active_) std::cerr << "\r\033[K" << std::flush;
  active_ = false;
}

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt) {
  if (!isatty(STDIN_FILENO)) return std::nullopt;
  std::cerr << prompt << std::flush;
  termios old_mode{};
  // Echo is switched off only for this one read and restored before returning; the newline
  // afterwards stands in for the Enter key that was not echoed.
  tcgetattr(STDIN_FILENO, &old_mode);
  termios silent = old_mode;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &silent);
  std::string line;
  std::getline(std::cin, line);
  tcsetattr(STDIN_FILENO, TCSANOW, &old_mode);
  std::cerr << "\n";
  return line;
}

// Flushed on every line so the list appears while the run goes on.
void PrintedErrors::AddErrorLine(const std::string& text) { std::cout << text << "\n" << std::flush; }

}  // namespace qv::cli
