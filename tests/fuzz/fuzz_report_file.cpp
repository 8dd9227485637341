// The preview's saved-report files (.QRP), which "Load" reads from anywhere,
// and the packed pages inside them.
#include <QByteArray>

#include "fuzz_input.h"
#include "reporting/engine/report_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto report = qv::report::ReadReportFile(qv::fuzz::ScratchFile(data, size, ".QRP"));
  if (report) {
    // Every page a file was accepted with unpacks, and packs again.
    for (int i = 0; i < report->pages.size(); ++i) {
      const auto page = qv::report::UnpackPage(report->pages.Packed(i));
      if (!page || !qv::report::UnpackPage(qv::report::PackPage(*page))) __builtin_trap();
    }
  }
  // A page's checksum keeps mutations of a file away from the page reader:
  // the input is also read as the bytes of a page, in either layout.
  const QByteArray packed = qCompress(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), 1);
  for (quint32 version = qv::report::kOldestReportFileVersion; version <= qv::report::kReportFileVersion; ++version)
    qv::report::UnpackPage(packed, version);
  return 0;
}
