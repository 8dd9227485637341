// The managed server of the "TCP-IP" mode: started on a free loopback port
// from a data folder, two client processes post to it at once, and it is
// not stopped while another client is connected.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "cli_runner.h"
#include "connection/connection.h"
#include "db/database.h"
#include "setup/managed_server.h"
#include "support/loopback_port.h"

namespace {

using qv::test::FreeLoopbackPort;

class ManagedServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qv::setup::FindServerPrograms()) GTEST_SKIP() << "no PostgreSQL server programs";
    port_ = std::to_string(FreeLoopbackPort());
    passfile_ = folder_.dir() + "/pgpass";
    std::ofstream(passfile_) << "127.0.0.1:" << port_ << ":*:clerk:clerk pw's\n";
    ::chmod(passfile_.c_str(), 0600);
  }
  void TearDown() override {
    if (!port_.empty()) folder_.Cli("server stop --force");
  }

  // The data folder's own commands, the password given on standard input.
  qv::test::CliRun Server(const std::string& args, const std::string& input = "") {
    return qv::test::RunCommand("sh -c \"printf '%s\\n' \\\"" + input + "\\\" | '" + std::string(QV_CLI_PATH) +
                                "' --settings '" + folder_.dir() + "/settings.conf' --data '" + folder_.dir() +
                                "/data' server " + args + "\"");
  }
  // A workstation that is the server's client.
  std::string Client(const std::string& args) {
    return "PGPASSFILE='" + passfile_ + "' QUORVANT_PASSWORD=vomek '" + std::string(QV_CLI_PATH) + "' --settings '" +
           folder_.dir() + "/client.conf' --server clerk@127.0.0.1:" + port_ + " --year 2026 " + args;
  }
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(folder_.dir() + "/" + name) << content;
  }

  qv::test::CliFolder folder_;
  std::string port_;
  std::string passfile_;
};

TEST_F(ManagedServerTest, ServesTwoClientsAndStopsOnlyWhenNoneIsConnected) {
  EXPECT_EQ(Server("start --port " + port_ + " --listen 127.0.0.1 --role clerk").status, 3)
      << "the first start needs the role's password";
  auto run = Server("start --port " + port_ + " --listen 127.0.0.1 --role clerk", "clerk pw's");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Created the database VIDoredozi and the login role clerk"), std::string::npos) << run.out;
  EXPECT_NE(Server("status").out.find("is running on port " + port_ + ", 0 client(s)"), std::string::npos);

  for (const char* setup : {"demo", "account-add --no=1920 --name=Bank --foreign-name=Bank --group=1",
                            "account-add --no=3000 --name=Sales --foreign-name=Salg --group=4"}) {
    run = qv::test::RunCommand(Client(setup));
    ASSERT_EQ(run.status, 0) << setup << "\n" << run.out;
  }
  for (const char* n : {"1", "2"})
    Write(std::string("vouchers") + n + ".csv",
          std::string("voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n") + "v" + n +
              ";1503;3;;Sale " + n + ";1920;;;;;1" + n + ";\n" + "v" + n + ";1503;3;;Sale " + n + ";3000;100;;;;;1" +
              n + "\n");
  // Two workstations post at the same moment.
  run = qv::test::RunCommand(Client("post '" + folder_.dir() + "/vouchers1.csv'") + " & " +
                             Client("post '" + folder_.dir() + "/vouchers2.csv'") + " & wait");
  const auto vouchers = qv::test::RunCommand(Client("dump V"), false).out;
  EXPECT_EQ(std::count(vouchers.begin(), vouchers.end(), '\n'), 2) << run.out << vouchers;

  {
    // This process is a third client while it holds the connection.
    ::setenv("PGPASSFILE", passfile_.c_str(), 1);
    auto held =
        qv::db::Database::OpenPostgres(qv::accounting::ConnectionString({"clerk", "127.0.0.1", std::stoi(port_)}));
    EXPECT_NE(Server("status").out.find("1 client(s)"), std::string::npos);
    run = Server("stop");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("1 other client(s) are connected to the server; it keeps running."), std::string::npos)
        << run.out;
  }
  run = Server("stop");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(Server("status").out.find("is stopped (port " + port_ + ")"), std::string::npos);

  // A later start needs no password and keeps the port.
  run = Server("start");
  EXPECT_NE(run.out.find("Started the server on port " + port_), std::string::npos) << run.out;
  EXPECT_EQ(qv::test::RunCommand(Client("dump V"), false).out, vouchers);

  // A workstation without the password, or with a wrong one, is told which
  // it is and where the password goes, not that there is no server.
  const std::string wrong = folder_.dir() + "/wrong-pgpass";
  std::ofstream(wrong) << "127.0.0.1:" << port_ << ":*:clerk:not it\n";
  ::chmod(wrong.c_str(), 0600);
  const std::string client = Client("dump V");
  const std::string rest = client.substr(client.find(' '));
  for (const auto& [passfile, expected] :
       {std::pair<std::string, std::string>{"/dev/null", "asks for the password of clerk"},
        {wrong, "did not accept the password of clerk"}}) {
    run = qv::test::RunCommand("PGPASSFILE='" + passfile + "'" + rest);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("127.0.0.1:" + port_ + ":*:clerk:<password>"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("No active TCP/IP servers"), std::string::npos) << run.out;
  }
}

}  // namespace
