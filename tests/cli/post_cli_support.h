#pragma once
// Runs quorvant-cli against one accounting, for the `post` command's tests:
// an embedded database in a folder, or the test PostgreSQL server.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "db/database.h"
#include "support/child_status.h"
#include "support/test_db.h"

namespace qv::test {

struct PostRun {
  int status = -1;
  std::string out;
};

class PostCli {
 public:
  // `server` empty: the embedded database in a new folder.
  explicit PostCli(std::string server, std::string prefix)
      : dir_(TempDir()), server_(std::move(server)), prefix_(std::move(prefix)) {
    ::setenv("QV_PASSWORD_HASH_COST", "min", 1);
    ::unsetenv("QUORVANT_PASSWORD");
  }

  // The folder of the settings, the files written and the embedded database.
  const std::string& dir() const { return dir_; }

  std::string Command(const std::string& args) const {
    std::string where = server_.empty() ? "--data '" + dir_ + "/data'" : "--server " + server_;
    return "'" + std::string(QV_CLI_PATH) + "' --settings '" + dir_ + "/settings.conf' " + where +
           " --password vomek --prefix " + prefix_ + " " + args + " 2>&1 </dev/null";
  }

  static PostRun Finish(FILE* pipe) {
    PostRun run;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
    run.status = WEXITSTATUS(::pclose(pipe));
    ExpectNoSanitizerReport(run.status, run.out);
    return run;
  }

  PostRun Run(const std::string& args) const { return Finish(::popen(Command(args).c_str(), "r")); }

  // Runs shell commands (each a whole command line, Command(...) or a chain
  // of them) as processes of their own behind a start barrier: none starts
  // its work before every one is waiting at the barrier. `overlapped` tells
  // whether they really ran at the same time: each notes the clock after the
  // barrier and after its work, and every start must come before every end.
  struct Together {
    std::vector<PostRun> runs;
    bool overlapped = false;
  };
  Together RunTogether(const std::vector<std::string>& commands) const {
    static int batch = 0;
    const std::string base = dir_ + "/barrier" + std::to_string(++batch);
    std::filesystem::create_directories(base);
    std::vector<FILE*> pipes;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const std::string n = std::to_string(i);
      const std::string script = "touch '" + base + "/ready" + n + "'; while [ ! -e '" + base +
                                 "/go' ]; do :; done; date +%s%N > '" + base + "/start" + n + "'; { " + commands[i] +
                                 " ; }; status=$?; date +%s%N > '" + base + "/end" + n + "'; exit $status";
      pipes.push_back(::popen(script.c_str(), "r"));
    }
    const auto all_ready = [&] {
      for (std::size_t i = 0; i < commands.size(); ++i)
        if (!std::filesystem::exists(base + "/ready" + std::to_string(i))) return false;
      return true;
    };
    while (!all_ready()) ::usleep(1000);
    std::ofstream(base + "/go") << "";
    Together together;
    for (FILE* pipe : pipes) together.runs.push_back(Finish(pipe));
    const auto clock = [&](const std::string& name) {
      long long value = -1;
      std::ifstream(base + "/" + name) >> value;
      return value;
    };
    long long last_start = -1, first_end = -1;
    bool noted = true;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const long long start = clock("start" + std::to_string(i)), end = clock("end" + std::to_string(i));
      noted = noted && start >= 0 && end >= 0;
      last_start = std::max(last_start, start);
      first_end = first_end < 0 ? end : std::min(first_end, end);
    }
    together.overlapped = noted && last_start < first_end;
    return together;
  }

  std::string Write(const std::string& name, const std::string& content) const {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << content;
    return path;
  }

  // Creates the accounting and the accounts and debtor the tests post to.
  PostRun Setup() const {
    auto created = Run("create");
    if (created.status != 0) return created;
    auto accounts = Run("load A '" +
                        Write("accounts.jsonl",
                              "{\"No\":1920,\"NativeName\":\"Bank\",\"Balance\":true}\n"
                              "{\"No\":1500,\"NativeName\":\"Customers\",\"Balance\":true,\"Options\":64}\n"
                              "{\"No\":3000,\"NativeName\":\"Sales\",\"Balance\":false}\n") +
                        "'");
    if (accounts.status != 0) return accounts;
    return Run("load L '" + Write("debcred.jsonl", "{\"No\":-12,\"Name\":\"Customer Twelve\",\"Balance\":true}\n") +
               "'");
  }

  // The values of `field` in every JSON line of a table dump, with their counts.
  std::map<long long, int> Count(const std::string& table, const std::string& field) const {
    const auto dump = Run("dump " + table);
    std::map<long long, int> counts;
    const std::regex re("\"" + field + "\":(-?[0-9]+)");
    std::smatch m;
    std::string::const_iterator from = dump.out.begin();
    while (std::regex_search(from, dump.out.cend(), m, re)) {
      ++counts[std::stoll(m[1])];
      from = m.suffix().first;
    }
    return counts;
  }

 private:
  std::string dir_;
  std::string server_;
  std::string prefix_;
};

// "postgres@127.0.0.1:PORT" for the test server of QV_TEST_PG, with the
// alias database made; "" when there is no test server.
inline std::string TestServer() {
  const char* conninfo = std::getenv("QV_TEST_PG");
  if (!conninfo) return "";
  std::smatch m;
  const std::string info = conninfo;
  if (!std::regex_search(info, m, std::regex("port=([0-9]+)"))) return "";
  auto db = db::Database::OpenPostgres(info);
  try {
    db->backend().Exec("CREATE DATABASE \"VIDoredozi\"");
  } catch (const std::exception&) {
    // Made by an earlier test on the same server.
  }
  return "postgres@127.0.0.1:" + m[1].str();
}

}  // namespace qv::test
