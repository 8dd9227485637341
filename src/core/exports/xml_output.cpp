/*
 * Writes one XML document through libxml2's text writer into a temporary file beside the target.
 * The writer's output goes through WriteToFile into the FILE that XmlOutput owns. Every writer
 * result passes through Check, which records any failure in failed_. Element calls do nothing when
 * the writer could not be made, and Commit then reports open_error_. Commit ends and flushes the
 * document, closes the file, and syncs and renames it over the target; without a successful
 * Commit, the destructor deletes the temporary.
 */
#include "exports/xml_output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>
#include <libxml/xmlwriter.h>

#include "base/text.h"
#include "money/rounding.h"
#include "transfer/file_io.h"

namespace qv::exports {
namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

int WriteToFile(void* context, const char* buffer, int len) {
  auto* file = static_cast<std::FILE*>(context);
  // A short write returns -1, which libxml2 takes as an error. The writer calls after it then
  // return negative values, and Check marks the output as failed.
  return std::fwrite(buffer, 1, static_cast<std::size_t>(len), file) == static_cast<std::size_t>(len) ? len : -1;
}

// The file is closed by XmlOutput itself, where its result can be read.
int KeepOpen(void*) { return 0; }

}  // namespace

std::string AmountText(double amount) {
  // Adding 0.0 turns a rounded -0.0 into +0.0. Any text still printed as "-0.00" is written as
  // "0.00".
  const double rounded = money::RoundTo(amount, 2) + 0.0;
  const std::string text = fmt::format("{:.2f}", rounded);
  return text == "-0.00" ? "0.00" : text;
}

std::string CleanText(const std::string& text) {
  std::string clean = text::InvalidUtf8At(text) ? text::EscapeInvalidUtf8(text) : text;
  // The cast keeps the bytes of multibyte UTF-8 characters, which are 0x80 and above, from being
  // read as control characters. Tabs and newlines become blanks too.
  for (auto& c : clean)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return clean;
}

XmlOutput::XmlOutput(std::string target) : target_(std::move(target)) {
  const auto temp = transfer::TemporaryBeside(target_);
  if (!temp) {
    open_error_ = std::strerror(errno);
    return;
  }
  temp_ = *temp;
  file_ = std::fopen(temp_.c_str(), "wb");
  if (!file_) {
    open_error_ = std::strerror(errno);
    return;
  }
  xmlOutputBufferPtr out = xmlOutputBufferCreateIO(WriteToFile, KeepOpen, file_, nullptr);
  writer_ = out ? xmlNewTextWriter(out) : nullptr;
  if (!writer_) {
    open_error_ = "the XML writer could not be made";
    return;
  }
  Check(xmlTextWriterSetIndent(writer_, 1));
  Check(xmlTextWriterSetIndentString(writer_, X("  ")));
  Check(xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", nullptr));
}

XmlOutput::~XmlOutput() {
  // The writer is freed before the file is closed because it writes through file_.
  if (writer_) xmlFreeTextWriter(writer_);
  if (file_) std::fclose(file_);
  if (!committed_ && !temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
}

void XmlOutput::Check(int rc) {
  if (rc < 0) failed_ = true;
}

void XmlOutput::Start(const char* name) {
  if (writer_) Check(xmlTextWriterStartElement(writer_, X(name)));
}

void XmlOutput::StartWithNamespace(const char* name, const char* ns) {
  if (!writer_) return;
  Check(xmlTextWriterStartElementNS(writer_, nullptr, X(name), X(ns)));
}

void XmlOutput::End() {
  if (writer_) Check(xmlTextWriterEndElement(writer_));
}

void XmlOutput::Text(const char* name, const std::string& text) {
  if (writer_) Check(xmlTextWriterWriteElement(writer_, X(name), X(CleanText(text).c_str())));
}

void XmlOutput::Optional(const char* name, const std::string& text) {
  if (!text.empty()) Text(name, text);
}

void XmlOutput::Amount(const char* name, double amount) { Text(name, AmountText(amount)); }

Result<void> XmlOutput::Commit() {
  if (!open_error_.empty()) return Error{open_error_};
  Check(xmlTextWriterEndDocument(writer_));
  Check(xmlTextWriterFlush(writer_));
  xmlFreeTextWriter(writer_);
  writer_ = nullptr;
  // saved_errno is captured before fclose so that the close cannot overwrite the cause of a failed
  // write. EIO stands in when no errno was set, as happens for a writer failure.
  const bool written = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
  const int saved_errno = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed) return Error{std::strerror(saved_errno ? saved_errno : EIO)};
  // The target is replaced only after the temporary file has reached the disk.
  if (!transfer::SyncToDisk(temp_) || !transfer::RenameDurably(temp_, target_))
    return Error{"the file could not be flushed to disk or renamed"};
  committed_ = true;
  return Ok();
}

}  // namespace qv::exports
