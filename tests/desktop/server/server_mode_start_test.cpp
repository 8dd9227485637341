// The program started in the "TCP-IP" mode on a data folder of its own and a
// free loopback port: the first start asks the login role's password in the
// password box and creates the server, the main window works on it, a second
// workstation (the CLI) posts to it, and at the end the server is left
// running while another client is connected and stopped once none is. The
// server is made once, in one test, because its creation takes seconds.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "desktop/app/main_window.h"
#include "desktop/app/server_password_dialog.h"
#include "desktop/app/shell.h"
#include "desktop/app/start_data_module.h"
#include "desktop_fixture.h"
#include "setup/managed_server.h"
#include "setup/server_mode.h"
#include "support/loopback_port.h"
#include "support/test_db.h"

namespace qv::desktop::test {
namespace {

// Another program listening on the loopback port; the socket to close.
// Listens on the port, as another program would. The stopped server's
// closed connections may still hold the port in TIME_WAIT, which a plain
// bind refuses.
int TakePort(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  EXPECT_TRUE(bound && ::listen(s, 1) == 0) << "cannot take port " << port << ": " << std::strerror(errno);
  return s;
}

// Types into the password box and presses OK; for a new password the two
// fields must agree before OK can be pressed.
ModalDriver::Step AnswerPassword(const std::string& password, bool expect_confirm) {
  return [password, expect_confirm](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TfrmServerPassword*>(dialog), nullptr) << "expected the password box";
    auto* first = dialog->findChild<QLineEdit*>("edPassword");
    auto* again = dialog->findChild<QLineEdit*>("edConfirm");
    auto* ok = dialog->findChild<QPushButton*>("btnOk");
    EXPECT_EQ(first->echoMode(), QLineEdit::Password);
    EXPECT_EQ(again->isVisibleTo(dialog), expect_confirm);
    QTest::keyClicks(first, QString::fromStdString(password));
    if (expect_confirm) {
      EXPECT_EQ(again->echoMode(), QLineEdit::Password);
      EXPECT_FALSE(ok->isEnabled()) << "one field typed";
      QTest::keyClicks(again, QString::fromStdString(password + "x"));
      EXPECT_FALSE(ok->isEnabled()) << "the fields differ";
      EXPECT_TRUE(dialog->findChild<QLabel*>("lblMismatch")->isVisibleTo(dialog));
      QTest::keyClick(again, Qt::Key_Backspace);
    }
    ASSERT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
  };
}

class ServerModeStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!setup::FindServerPrograms()) GTEST_SKIP() << "no PostgreSQL server programs";
    ::setenv("QV_PASSWORD_HASH_COST", "min", 1);
    dir_ = qv::test::TempDir();
    port_ = std::to_string(qv::test::FreeLoopbackPort());
    settings_path_ = dir_ + "/settings.conf";
    Settings settings(settings_path_);
    settings.Set(setting::kDataFolder, dir_ + "/data");
    settings.Set(setup::server_setting::kPort, port_);
    settings.Set(setup::server_setting::kListen, "127.0.0.1");
    settings.Set(setup::server_setting::kRole, "clerk");
    settings.Save();
    passfile_ = dir_ + "/pgpass";
    std::ofstream(passfile_) << "127.0.0.1:" << port_ << ":*:clerk:" << kPassword << "\n";
    ::chmod(passfile_.c_str(), 0600);
    server_ = *setup::ConfiguredServer(settings, dir_ + "/data");
  }
  void TearDown() override {
    if (!dir_.empty()) (void)setup::StopManagedServer(server_, true);
  }

  std::optional<StartedDataModule> Start(const std::string& argument, setup::AskPassword ask = {}) {
    return StartDataModule(
        argument, settings_path_, messages_, [](const QString&) {}, std::move(ask));
  }
  setup::ServerState State() { return setup::ManagedServerStatus(server_)->state; }
  // The other workstation: quorvant-cli as a client of the server.
  qv::test::CliRun Client(const std::string& args) {
    return qv::test::RunCommand("PGPASSFILE='" + passfile_ + "' QUORVANT_PASSWORD=vomek '" + QV_CLI_PATH +
                                "' --settings '" + dir_ + "/client.conf' --server clerk@127.0.0.1:" + port_ +
                                " --year 2026 " + args);
  }

  static constexpr const char* kPassword = "clerk's pw";
  std::string dir_;
  std::string port_;
  std::string settings_path_;
  std::string passfile_;
  setup::ManagedServer server_;
  RecordedMessages messages_;
  ModalDriver driver_;
};

TEST_F(ServerModeStartTest, CreatesTheServerOnceServesAClientAndStopsWhenAlone) {
  driver_.Then(AnswerPassword(kPassword, true));
  auto started = Start("tcp-ip");
  ASSERT_TRUE(started) << (messages_.log.empty() ? "" : messages_.log.back().text);
  EXPECT_TRUE(driver_.done()) << "the password box was not shown";
  EXPECT_EQ(State(), setup::ServerState::kRunning);
  const std::string source = "Server: QuorAccounts@127.0.0.1:" + port_ + "  -  Connected to: Internal";
  EXPECT_EQ(started->data_source_text, source);
  // The CLI's `server` reads the same settings, so it sees the same server.
  const auto status =
      qv::test::RunCommand("'" + std::string(QV_CLI_PATH) + "' --settings '" + settings_path_ + "' server status");
  EXPECT_NE(status.out.find("is running on port " + port_ + ", 1 client(s)"), std::string::npos) << status.out;

  std::unique_ptr<db::Database> held;  // a third workstation, connected while the program ends
  {
    Shell shell(std::move(started->db), settings_path_, started->data_source_text, &messages_);
    shell.fill_new_demo_accounting = false;
    TfrmAccMenu window(shell);
    window.show();
    EXPECT_EQ(window.findChild<QLabel*>("lblDataSource")->text().toStdString(), source);
    driver_.Then(Login("admin", "vomek"));
    ASSERT_TRUE(window.OpenGate()) << "the program creates and opens its accounting on its own server";

    for (const char* command : {"account-add --no=1920 --name=Bank --foreign-name=Bank --group=1",
                                "account-add --no=3000 --name=Sales --foreign-name=Salg --group=4"}) {
      const auto run = Client(command);
      ASSERT_EQ(run.status, 0) << command << "\n" << run.out;
    }
    std::ofstream(dir_ + "/voucher.csv")
        << "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n"
        << "v1;1503;3;;Sale;1920;;;;;125;\nv1;1503;3;;Sale;3000;100;;;;;125\n";
    const auto posted = Client("post '" + dir_ + "/voucher.csv'");
    ASSERT_EQ(posted.status, 0) << posted.out;
    window.RefreshInfo();
    const std::string info = window.findChild<QLabel*>("lblInfo")->text().toStdString();
    EXPECT_NE(info.find("Total number of transactions: 2 "), std::string::npos) << info;

    // A client workstation's start: the password is asked, and asked again
    // when the server refuses it.
    Settings client(dir_ + "/client.conf");
    client.Set(setting::kServerName, "clerk@127.0.0.1:" + port_);
    RecordedMessages client_messages;
    std::vector<setup::PasswordQuestion> asked;
    auto connected = setup::ConnectAtStart(
        accounting::ConnectionMode::Client, client, client_messages, [](const std::string&) {},
        [&asked](const setup::PasswordQuestion& question) -> std::optional<std::string> {
          asked.push_back(question);
          return asked.size() == 1 ? "wrong" : kPassword;
        });
    ASSERT_TRUE(connected) << (client_messages.log.empty() ? "" : client_messages.log.back().text);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[0].confirm);
    EXPECT_EQ(asked[0].problem, "");
    EXPECT_EQ(asked[1].problem, "The database server 127.0.0.1 did not accept the password of clerk.");
    EXPECT_EQ(connected->data_source_text, "Server: [Disabled]  -  Connected to: clerk@127.0.0.1:" + port_);
    held = std::move(connected->db);
    window.close();
  }
  auto ended = setup::StopServerAtEnd(*started->served);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_EQ(*ended, "The database server keeps running: 1 other client(s) are connected.");
  EXPECT_EQ(State(), setup::ServerState::kRunning);

  // The next start finds it running and asks nothing.
  auto again = Start("TCP-IP", [](const setup::PasswordQuestion&) -> std::optional<std::string> {
    ADD_FAILURE() << "a later start asked for a password";
    return std::nullopt;
  });
  ASSERT_TRUE(again);
  EXPECT_EQ(again->data_source_text, source);
  held.reset();
  again->db.reset();
  ended = setup::StopServerAtEnd(*again->served);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_EQ(*ended, "The database server was stopped.");
  EXPECT_EQ(State(), setup::ServerState::kStopped);

  // Another program on the port: the start ends with a message naming it.
  const int taker = TakePort(std::stoi(port_));
  messages_.log.clear();
  EXPECT_FALSE(Start("TCP-IP"));
  ::close(taker);
  const auto errors = messages_.Texts(RecordedMessages::Entry::kError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("The port " + port_ + " is in use by another program"), std::string::npos) << errors[0];
  EXPECT_EQ(State(), setup::ServerState::kStopped);

  // Once the port is free the data posted before is all there.
  auto last = Start("TCP-IP");
  ASSERT_TRUE(last);
  const auto vouchers = Client("dump V");
  EXPECT_NE(vouchers.out.find("\"No\":1,"), std::string::npos) << vouchers.out;
  const auto texts = Client("dump tblTransTxt");
  EXPECT_NE(texts.out.find("Sale"), std::string::npos) << texts.out;
}

TEST_F(ServerModeStartTest, CancellingThePasswordCreatesNothing) {
  driver_.Then([](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TfrmServerPassword*>(dialog), nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
  });
  EXPECT_FALSE(Start("TCP-IP"));
  EXPECT_EQ(messages_.Texts(RecordedMessages::Entry::kError),
            std::vector<std::string>{"The database server of this workstation could not be started.\n\nThe server "
                                     "was not created: no password was given."});
  EXPECT_FALSE(std::filesystem::exists(server_.ClusterFolder()));
}

}  // namespace
}  // namespace qv::desktop::test
