// Archive names, the comment's software text and the verification of an
// archive against the entries it must hold.
#include <sys/stat.h>

#include <chrono>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "transfer/archives.h"
#include "transfer/zip_archive.h"

namespace qv::transfer {

// The suffix tells the two kinds apart: prefix + "!.ZIP" names a backup and prefix + "%.ZIP" names
// a transfer, each inside the folder chosen by the caller.
std::string BackupArchiveName(const std::string& prefix) { return prefix + "!.ZIP"; }
std::string TransferArchiveName(const std::string& prefix) { return prefix + "%.ZIP"; }
std::string TableEntryName(const std::string& table_name) { return table_name + ".QVT"; }

// The compile time is the modification time of the running executable read through /proc/self/exe,
// formatted as day.month.year hours:minutes:seconds. It stays empty when stat fails.
ProgramVersion RunningProgram(const std::string& version) {
  ProgramVersion program{version, ""};
  struct stat st {};
  if (::stat("/proc/self/exe", &st) == 0)
    program.compiled = fmt::format("{:%d.%m.%Y %H:%M:%S}", fmt::localtime(st.st_mtime));
  return program;
}

std::string SoftwareText(const ProgramVersion& program) {
  return "Software used when saving data:\nEXE " + program.version + "\n" +
         "EXE compiled (date+time): " + program.compiled + "\n";
}

std::vector<std::string> EntryNames(const std::vector<std::string>& tables) {
  std::vector<std::string> names;
  for (const auto& t : tables) names.push_back(TableEntryName(t));
  return names;
}

Result<void> VerifyArchive(ZipReader& archive, const std::vector<std::string>& expected, Messages& messages) {
  const std::size_t found = archive.names().size();
  // An archive with more entries than expected only draws this warning; with fewer, the check
  // below turns it into an error.
  if (found != expected.size())
    messages.Warning(
        fmt::format("Incorrect number of files in backup.\nProgram expects {} and backup contains {} files!",
                    expected.size(), found));
  if (found < expected.size()) {
    // A first entry whose name contains ".FFD" picks the incompatible-version text; any other
    // shortfall, including an empty archive, is reported as probably corrupt.
    const bool old_version = found > 0 && archive.names()[0].find(".FFD") != std::string::npos;
    return Error{fmt::format("Number of files in archive not as expected.\nFound {} files but expected {} files.\n{}",
                             found, expected.size(),
                             old_version ? "Incompatible backup version.\nUpgrade the software which made the "
                                           "backup,\nor contact Quorvant."
                                         : "Zip file probably corrupt")};
  }
  // Each expected entry must be present by name and pass the reader's Test. The first that fails
  // ends the check, and entries after it are not tested.
  for (const auto& name : expected) {
    const int index = archive.Find(name);
    if (index < 0) return Error{name + " not found in ZIP archive"};
    if (auto tested = archive.Test(index); !tested) return Error{"Zip error in " + archive.names()[index]};
  }
  return {};
}

Result<void> VerifyArchive(const std::string& path, const std::vector<std::string>& expected,
                           const std::string& password, Messages& messages) {
  auto archive = ZipReader::OpenFile(path, password);
  if (!archive) {
    struct stat st {};
    // An archive that cannot be opened is reported as missing when stat also fails on the path,
    // and as corrupt otherwise.
    if (::stat(path.c_str(), &st) != 0) return Error{"ZIP file not found!"};
    return Error{"Zip file probably corrupt: " + archive.error()};
  }
  return VerifyArchive(**archive, expected, messages);
}

}  // namespace qv::transfer
