// The start-up's connection in each mode without a running server: the
// status texts, the managed server's configuration, the served address, and
// the failures that end the program before any data is touched.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/text.h"
#include "connection/server_connection.h"
#include "setup/server_mode.h"
#include "setup/start_connection.h"
#include "support/loopback_port.h"
#include "support/test_db.h"

namespace qv::setup {
namespace {

using accounting::ConnectionMode;

// Tests the start-up connection code without any running database server. ModeFromArgument turns
// the command-line word into a connection mode, ConnectionStatusText names the server and
// connection for it, ConfiguredServer reads the managed server's port, listen addresses and role
// from Settings, and ServedAddress picks the address clients should use. ConnectAtStart is driven
// through recorded messages and callbacks for progress and passwords, so the tests can check what
// was shown, asked and written when the server mode or a client cannot go on.
TEST(ConnectionStatusTextTest, EachModeNamesItsServerAndConnection) {
  struct Case {
    const char* argument;
    const char* server;
    const char* expected;
  };
  // Mode words match whatever their case. An empty server name in TCP-IP mode drops the @ part,
  // and a client shows Disabled for the server together with the address it connects to.
  for (const auto& c : std::vector<Case>{
           {"", "", "Embedded database"},
           {"standalone", "", "Embedded database"},
           {"tcp-ip", "192.168.1.5", "Server: QuorAccounts@192.168.1.5  -  Connected to: Internal"},
           {"TCP-IP", "", "Server: QuorAccounts  -  Connected to: Internal"},
           {"Client", "clerk@db.example:5433", "Server: [Disabled]  -  Connected to: clerk@db.example:5433"},
       })
    EXPECT_EQ(accounting::ConnectionStatusText(accounting::ModeFromArgument(c.argument), c.server), c.expected)
        << c.argument;
}

TEST(ConfiguredServerTest, SettingsChooseThePortAddressesAndRole) {
  const std::string dir = test::TempDir();
  Settings settings(dir + "/settings.conf");
  // With an empty settings file the defaults apply, and the cluster folder is the server subfolder
  // of the data folder passed in.
  auto plain = ConfiguredServer(settings, dir + "/data");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->port, kDefaultServerPort);
  EXPECT_EQ(plain->listen, "*");
  EXPECT_EQ(plain->role, "quorvant");
  EXPECT_EQ(plain->ClusterFolder(), dir + "/data/server");

  // The port text is trimmed before it is parsed, so " 5440 " gives 5440.
  settings.Set(server_setting::kPort, " 5440 ");
  settings.Set(server_setting::kListen, "127.0.0.1");
  settings.Set(server_setting::kRole, "clerk");
  auto set = ConfiguredServer(settings, dir + "/data");
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(set->port, 5440);
  EXPECT_EQ(set->listen, "127.0.0.1");
  EXPECT_EQ(set->role, "clerk");

  // A port with letters, zero or above 65535 is refused, and the error quotes the setting with its
  // raw value.
  for (const char* bad : {"54x", "0", "70000"}) {
    settings.Set(server_setting::kPort, bad);
    auto refused = ConfiguredServer(settings, dir + "/data");
    ASSERT_FALSE(refused) << bad;
    EXPECT_NE(refused.error().find("Server/Port = \"" + std::string(bad) + "\""), std::string::npos) << refused.error();
  }
}

TEST(ServedAddressTest, TheFirstListenAddressWithThePortWhenNotTheDefault) {
  ManagedServer server;
  // Only the first of the comma-separated listen addresses is served; the port is added only when
  // it is not the default, and an IPv6 address is bracketed before it.
  server.listen = "127.0.0.1, 10.0.0.7";
  EXPECT_EQ(ServedAddress(server), "127.0.0.1");
  server.port = 5433;
  EXPECT_EQ(ServedAddress(server), "127.0.0.1:5433");
  server.listen = "::1";
  EXPECT_EQ(ServedAddress(server), "[::1]:5433");
  // All addresses: one of this machine's own, never the loopback one.
  server.listen = "*";
  const std::string any = ServedAddress(server);
  EXPECT_EQ(any.find("127."), std::string::npos) << any;
}

class StartConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder with the data folder saved in the settings file, which Start
    // reads afresh on every call.
    dir_ = test::TempDir();
    settings_path_ = dir_ + "/settings.conf";
    Settings settings(settings_path_);
    settings.Set(setting::kDataFolder, dir_ + "/data");
    settings.Save();
  }
  // Clears QV_PG_BIN so that a test pointing it at an empty folder does not affect the others.
  void TearDown() override { ::unsetenv("QV_PG_BIN"); }

  std::optional<StartedConnection> Start(const std::string& argument) {
    Settings settings(settings_path_);
    return ConnectAtStart(
        accounting::ModeFromArgument(argument), settings, messages_,
        [this](const std::string& text) { progress_.push_back(text); },
        [this](const PasswordQuestion& question) -> std::optional<std::string> {
          // Records each password question and answers "secret", so a test can check whether any
          // password was asked.
          questions_.push_back(question);
          return "secret";
        });
  }

  std::string dir_;
  std::string settings_path_;
  RecordedMessages messages_;
  std::vector<std::string> progress_;
  std::vector<PasswordQuestion> questions_;
};

TEST_F(StartConnectionTest, WithoutServerProgramsTheServerModeEndsBeforeAskingOrWriting) {
  std::filesystem::create_directories(dir_ + "/empty-bin");
  ::setenv("QV_PG_BIN", (dir_ + "/empty-bin").c_str(), 1);
  EXPECT_FALSE(Start("TCP-IP"));
  const auto errors = messages_.Texts(RecordedMessages::Entry::kError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("The database server of this workstation could not be started.", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("initdb and pg_ctl"), std::string::npos) << errors[0];
  EXPECT_TRUE(questions_.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/data"));
}

// Answers the address box with a prepared text.
class TypedAddress : public RecordedMessages {
 public:
  // Records the box as the base class does, keeps its caption, prompt and initial text for
  // checking, and returns the prepared text as if it had been typed.
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& initial) override {
    RecordedMessages::Input(caption, prompt, initial);
    boxes.push_back(caption + " / " + prompt + " / " + initial);
    return typed;
  }
  std::string typed;
  std::vector<std::string> boxes;
};

TEST_F(StartConnectionTest, AClientWithoutServerAsksForTheAddressStoresItAndEnds) {
  // Both the stored and the typed addresses use free loopback ports, so no server answers either
  // and the client start fails after the user has been asked.
  const std::string stored = "clerk@127.0.0.1:" + std::to_string(test::FreeLoopbackPort());
  {
    Settings settings(settings_path_);
    settings.Set(setting::kServerName, stored);
    settings.Save();
  }
  TypedAddress messages;
  messages.typed = " clerk@127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + " ";
  Settings settings(settings_path_);
  auto started = ConnectAtStart(
      ConnectionMode::Client, settings, messages, [this](const std::string& text) { progress_.push_back(text); },
      [](const PasswordQuestion&) -> std::optional<std::string> {
        ADD_FAILURE() << "no server asked for a password";
        return std::nullopt;
      });
  // The expected flow is a confirmation offering manual entry, an input box filled in with the
  // stored address, then the error that no server is running; the progress texts show the check
  // and the closing of the local client.
  EXPECT_FALSE(started);
  EXPECT_EQ(messages.Texts(RecordedMessages::Entry::kConfirm),
            std::vector<std::string>{"No server found.\nDo you want to specify its address manually?"});
  EXPECT_EQ(messages.boxes,
            std::vector<std::string>{"Enter DataBase Server Name / Use format user@example.com / " + stored});
  EXPECT_EQ(messages.Texts(RecordedMessages::Entry::kError),
            std::vector<std::string>{
                "No active TCP/IP servers found\nPlease check that a Quorvant Accounts\nnetwork server is running."});
  EXPECT_EQ(progress_,
            (std::vector<std::string>{"Checking for external Database Server", "Closing down local Database Client"}));
  // The typed address, trimmed, is the one of the next start.
  EXPECT_EQ(Settings(settings_path_).Get(setting::kServerName, ""), text::Trim(messages.typed));
}

}  // namespace
}  // namespace qv::setup
