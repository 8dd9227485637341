/*
 * Wraps libzip for the archive side of transfers. WriteZip builds a new archive from files on disk
 * and sets deflate level 9 and PKWARE encryption on each entry; libzip reads and compresses the
 * files only when zip_close runs, which is also when progress is reported. ZipReader opens an
 * archive from a path or a memory buffer and caches the entry names and comment. It hands out
 * ZipEntryStreams, each owning one open entry, which are to be closed before the reader discards
 * the archive.
 */
#include "transfer/zip_archive.h"

#include <zip.h>

#include "base/text.h"

namespace qv::transfer {
namespace {

// Turns a zip_open error code into libzip's message text.
std::string ErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Trampoline from libzip's C callback, where state is the address of the caller's std::function.
void ReportProgress(zip_t*, double share, void* state) {
  (*static_cast<const std::function<void(double)>*>(state))(share);
}

}  // namespace

Result<void> WriteZip(const std::string& path, const std::vector<ZipInput>& inputs, const std::string& comment,
                      const std::string& password, const std::function<void(double)>& progress) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) return Error{ErrorText(code)};
  // The message is copied before zip_discard frees the archive, and discarding writes nothing to
  // path.
  auto fail = [&](const std::string& what) {
    std::string text = what + ": " + zip_strerror(za);
    zip_discard(za);
    return Error{text};
  };
  for (const auto& input : inputs) {
    zip_source_t* source = zip_source_file(za, input.file.c_str(), 0, 0);
    if (!source) return fail(input.file);
    // Entry names are stored as UTF-8, and a later input with the same name replaces the earlier
    // one.
    const zip_int64_t index = zip_file_add(za, input.entry_name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      // Only after a failed add does the source remain the caller's to free.
      zip_source_free(source);
      return fail(input.entry_name);
    }
    if (zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, password.c_str()) != 0)
      return fail(input.entry_name);
  }
  if (zip_set_archive_comment(za, comment.data(), static_cast<zip_uint16_t>(comment.size())) != 0)
    return fail("comment");
  // Reports in steps of 1% of the work. The callback runs only inside zip_close, while progress is
  // still alive.
  if (progress)
    zip_register_progress_callback_with_state(za, 0.01, ReportProgress, nullptr,
                                              const_cast<std::function<void(double)>*>(&progress));
  // A failed close leaves the archive open, so fail still discards it.
  if (zip_close(za) != 0) return fail(path);
  return {};
}

ZipEntryStream::~ZipEntryStream() {
  if (file_) zip_fclose(file_);
}

long long ZipEntryStream::Read(std::uint8_t* buffer, std::size_t size) {
  const zip_int64_t n = zip_fread(file_, buffer, size);
  // The reason is kept for error(), and the negative count is returned to the caller unchanged.
  if (n < 0) error_ = zip_file_strerror(file_);
  return n;
}

ZipReader::ZipReader(zip* archive) : archive_(archive) {
  const zip_int64_t n = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    // A name libzip cannot give becomes an empty text, so names_ stays aligned with entry indices.
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    names_.push_back(name ? name : "");
  }
  int length = 0;
  if (const char* c = zip_get_archive_comment(archive_, &length, ZIP_FL_ENC_GUESS))
    comment_.assign(c, static_cast<std::size_t>(length));
}

ZipReader::~ZipReader() { zip_discard(archive_); }

Result<std::unique_ptr<ZipReader>> ZipReader::OpenFile(const std::string& path, const std::string& password) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) return Error{ErrorText(code)};
  // The password applies to every entry opened later.
  zip_set_default_password(za, password.c_str());
  return std::unique_ptr<ZipReader>(new ZipReader(za));
}

Result<std::unique_ptr<ZipReader>> ZipReader::OpenMemory(std::span<const std::uint8_t> bytes,
                                                         const std::string& password) {
  zip_error_t error;
  zip_error_init(&error);
  // The last flag 0 tells libzip not to free the caller's bytes.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Error{text};
  }
  zip_t* za = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!za) {
    // A failed open leaves the source with the caller.
    zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Error{text};
  }
  zip_error_fini(&error);
  zip_set_default_password(za, password.c_str());
  return std::unique_ptr<ZipReader>(new ZipReader(za));
}

// A linear scan in which the first case-insensitive match wins.
int ZipReader::Find(const std::string& name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (text::EqualsNoCase(names_[i], name)) return static_cast<int>(i);
  return -1;
}

Result<std::unique_ptr<ZipEntryStream>> ZipReader::Open(int index) {
  // Entries are stored plain or with the traditional PKWARE cipher. Anything
  // else is damage, refused here: libzip 1.7 leaks its reader when it fails
  // on an encryption method of its own.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0) return Error{zip_strerror(archive_)};
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE &&
      stat.encryption_method != ZIP_EM_TRAD_PKWARE)
    return Error{"Encryption method not supported"};
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) return Error{zip_strerror(archive_)};
  return std::unique_ptr<ZipEntryStream>(new ZipEntryStream(file));
}

Result<void> ZipReader::Test(int index) {
  auto stream = Open(index);
  if (!stream) return Error{stream.error()};
  // Data is read and dropped; libzip checks the CRC as the end of the entry is reached.
  std::vector<std::uint8_t> buffer(1 << 16);
  while (true) {
    const long long n = (*stream)->Read(buffer.data(), buffer.size());
    if (n < 0) return Error{(*stream)->error()};
    if (n == 0) return {};
  }
}

}  // namespace qv::transfer
