// The ZIP layer on damaged archives: every fault is a refusal with a reason.
#include "transfer/zip_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace qv::transfer {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qv_zip_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "table.bin") << std::string(2000, 'x');
    ASSERT_TRUE(WriteZip((dir_ / "a.zip").string(), {{"TABLE.QVT", (dir_ / "table.bin").string()}}, "comment",
                         "abcdefghijklmnop"));
    bytes_ = ReadAll(dir_ / "a.zip");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::vector<std::uint8_t> bytes_;
};

TEST_F(ZipArchiveTest, ReadsItsOwnArchiveBack) {
  auto reader = ZipReader::OpenMemory(bytes_, "abcdefghijklmnop");
  ASSERT_TRUE(reader) << reader.error();
  auto stream = (*reader)->Open(0);
  ASSERT_TRUE(stream) << stream.error();
  std::uint8_t buffer[4096];
  long long total = 0;
  for (long long n; (n = (*stream)->Read(buffer, sizeof buffer)) > 0;) total += n;
  EXPECT_EQ(total, 2000);
}

// A central directory claiming strong encryption (flag bit 6) is refused
// before libzip tries to read the entry (where it used to leak its reader).
TEST_F(ZipArchiveTest, UnknownEncryptionMethodIsRefused) {
  const std::uint8_t central[] = {'P', 'K', 1, 2};
  auto at = std::search(bytes_.begin(), bytes_.end(), std::begin(central), std::end(central));
  ASSERT_NE(at, bytes_.end());
  at[8] |= 0x40;
  auto reader = ZipReader::OpenMemory(bytes_, "abcdefghijklmnop");
  ASSERT_TRUE(reader) << reader.error();
  auto stream = (*reader)->Open(0);
  ASSERT_FALSE(stream);
  EXPECT_NE(stream.error().find("Encryption method not supported"), std::string::npos) << stream.error();
}

}  // namespace
}  // namespace qv::transfer
