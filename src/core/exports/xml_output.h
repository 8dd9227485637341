#pragma once
// An XML document written streaming through libxml2's text writer into a
// temporary file beside the target, renamed over the target only when the
// whole document was written and flushed. Text is escaped by the writer;
// damaged bytes and control characters of stored texts are replaced first so
// that the document stays well-formed UTF-8.
#include <cstdio>
#include <memory>
#include <string>

#include "base/error.h"

typedef struct _xmlTextWriter xmlTextWriter;

namespace qv::exports {

class XmlOutput {
 public:
  // The temporary file is made at once; failed() tells whether it could be.
  explicit XmlOutput(std::string target);
  ~XmlOutput();  // removes the temporary unless Commit succeeded
  XmlOutput(const XmlOutput&) = delete;
  XmlOutput& operator=(const XmlOutput&) = delete;

  // "" when the temporary file was made, else why not.
  const std::string& open_error() const { return open_error_; }

  void Start(const char* name);
  void StartWithNamespace(const char* name, const char* ns);
  void End();
  // <name>text</name>
  void Text(const char* name, const std::string& text);
  // <name>text</name> only when the text is not empty.
  void Optional(const char* name, const std::string& text);
  // <name>12.30</name>: two decimals, rounded half to even.
  void Amount(const char* name, double amount);

  // Ends the document, flushes it to disk and renames it over the target.
  Result<void> Commit();

 private:
  void Check(int rc);

  std::string target_;
  std::string temp_;
  std::string open_error_;
  std::FILE* file_ = nullptr;
  xmlTextWriter* writer_ = nullptr;
  bool failed_ = false;
  bool committed_ = false;
};

// Two decimals, rounded half to even, never "-0.00".
std::string AmountText(double amount);
// The text with damaged bytes escaped and control characters made blanks.
std::string CleanText(const std::string& text);

}  // namespace qv::exports
