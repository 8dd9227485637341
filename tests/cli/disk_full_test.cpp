// Posting into an embedded database on a full or a read-only file system: a
// message that says so and nothing stored. The test mounts a small tmpfs of
// its own, which needs root; elsewhere it is skipped with a note.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "post_cli_support.h"

namespace {

class DiskFullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mount_ = qv::test::TempDir() + "/mnt";
    std::filesystem::create_directories(mount_);
    if (::geteuid() != 0 || ::mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=3m") != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs here (needs root); disk-full posting not tested";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
  }

  // The post command on an accounting in the mounted folder.
  std::string Command(const std::string& args) const {
    return "'" + std::string(QV_CLI_PATH) + "' --settings '" + mount_ + "/settings.conf' --data '" + mount_ +
           "/data' --password vomek --prefix DEM0126 " + args + " 2>&1 </dev/null";
  }
  qv::test::PostRun Run(const std::string& args) const {
    return qv::test::PostCli::Finish(::popen(Command(args).c_str(), "r"));
  }

  std::string mount_;
  bool mounted_ = false;
};

TEST_F(DiskFullTest, PostingOnAFullOrReadOnlyFileSystemSaysSoAndStoresNothing) {
  ASSERT_EQ(Run("create").status, 0);
  const std::string accounts = mount_ + "/accounts.jsonl";
  std::ofstream(accounts) << "{\"No\":1920,\"NativeName\":\"Bank\",\"Balance\":true}\n"
                             "{\"No\":3000,\"NativeName\":\"Sales\",\"Balance\":false}\n";
  ASSERT_EQ(Run("load A '" + accounts + "'").status, 0);
  // The voucher file lies outside the mount, which is about to fill.
  const std::string vouchers = qv::test::TempDir() + "/vouchers.csv";
  std::ofstream(vouchers) << "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n"
                             "a;1503;3;;Sale;1920;;;;;10;\na;1503;3;;Sale;3000;100;;;;;10\n";

  const std::string filler = mount_ + "/filler";
  {
    std::ofstream fill(filler, std::ios::binary);
    const std::string block(65536, '\0');
    while (fill.write(block.data(), block.size())) {
    }
  }
  auto full = Run("post '" + vouchers + "'");
  EXPECT_NE(full.status, 0) << full.out;
  EXPECT_NE(full.out.find("is full"), std::string::npos) << full.out;
  std::filesystem::remove(filler);
  EXPECT_EQ(Run("dump V").out, "");

  ASSERT_EQ(::mount("tmpfs", mount_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=3m"), 0);
  auto read_only = Run("post '" + vouchers + "'");
  EXPECT_NE(read_only.status, 0) << read_only.out;
  EXPECT_NE(read_only.out.find("read-only file system"), std::string::npos) << read_only.out;
  ASSERT_EQ(::mount("tmpfs", mount_.c_str(), "tmpfs", MS_REMOUNT, "size=3m"), 0);
  EXPECT_EQ(Run("dump V").out, "");
  EXPECT_EQ(Run("check --integrity").status, 0);
}

}  // namespace
