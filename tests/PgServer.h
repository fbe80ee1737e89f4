// A PostgreSQL server of the tests' own: a new cluster in a temporary folder,
// reached only through a Unix socket in that folder, run as nobody when the
// tests run as root. One per test process, started by the first test that
// asks for it; each test takes a database of its own. A watchdog process
// stops it and removes the folder when the test process ends in any way
// (a crash or a kill included).
//
// Roles: "admin", the superuser, trusted on the socket; "bench", with the
// password kBenchPassword from a password file that PGPASSFILE names.
#pragma once

#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "linedb/PgConnection.h"

class PgServer {
 public:
  static constexpr const char* kBenchPassword = "bench-line-7";

  static PgServer& Shared() {
    static PgServer server;
    return server;
  }

  bool Running() const { return FRunning; }
  // Why it is not running, with the end of the server's log.
  std::string Error() const { return FError + "\n" + LogTail(); }
  const std::string& Dir() const { return FDir; }

  // The URL of a database on this server, as a station writes it.
  std::string Url(const std::string& database, const std::string& user = "bench") const {
    return "postgresql://" + user + "@/" + database + "?host=" + FDir + "&port=" + std::to_string(FPort);
  }

  // A new empty database that bench owns; its URL, empty with Error() when
  // it cannot be made.
  std::string NewDatabase(const std::string& wanted) {
    std::string name;
    for (char c : wanted) name += std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_';
    name = "t_" + name.substr(0, 50);
    TPgConnection admin;
    TPgResult r;
    if (!admin.Open(Url("postgres", "admin"), FError) ||
        !admin.Exec("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)", FError) ||
        !admin.Exec("CREATE DATABASE \"" + name + "\" OWNER bench", FError))
      return {};
    return Url(name);
  }

  // Stops the server (fast: sessions are ended) and starts it again, for the
  // tests of a database that goes away.
  bool Stop() {
    const bool ok = Tool("pg_ctl -D " + FDir + "data -m fast -w -t 30 stop");
    FRunning = false;
    return ok;
  }
  bool Start() {
    FRunning = Tool("pg_ctl -D " + FDir + "data -l " + FDir + "postgres.log -w -t 30 start");
    if (!FRunning) FError = "pg_ctl start failed";
    return FRunning;
  }

  ~PgServer() {
    if (FRunning) Stop();
    // The watchdog reads the end of its pipe and removes the folder.
    if (FWatchdog >= 0) close(FWatchdog);
  }

 private:
  PgServer() {
    FBin = NewestBin();
    if (FBin.empty()) {
      FError = "no PostgreSQL server programs in /usr/lib/postgresql/*/bin (install the postgresql package)";
      return;
    }
    char tmpl[] = "/tmp/quenzil-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
      FError = "cannot make a temporary folder";
      return;
    }
    FDir = std::string(tmpl) + "/";
    FPort = 20000 + getpid() % 20000;
    // PostgreSQL refuses to run as root.
    if (geteuid() == 0) {
      FAs = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
      if (chown(tmpl, 65534, 65534) != 0) {
        FError = "cannot hand the temporary folder to nobody";
        return;
      }
    }
    StartWatchdog();
    // The test process's own environment must not steer libpq elsewhere.
    for (const char* name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGUSER", "PGDATABASE", "PGPASSWORD", "PGSERVICE",
                             "PGSERVICEFILE", "PGOPTIONS", "PGSSLMODE", "PGCONNECT_TIMEOUT"})
      unsetenv(name);
    if (!Tool("initdb -D " + FDir + "data -U admin -A trust -E UTF8 --locale=C --no-sync")) {
      FError = "initdb failed";
      return;
    }
    std::ofstream(FDir + "data/postgresql.conf", std::ios::app)
        << "listen_addresses = ''\nunix_socket_directories = '" << FDir << "'\nport = " << FPort
        << "\nfsync = off\nsynchronous_commit = off\nfull_page_writes = off\nmax_connections = 60\n";
    std::ofstream(FDir + "data/pg_hba.conf", std::ios::trunc) << "local all admin trust\nlocal all all scram-sha-256\n";
    if (!Start()) return;
    // The password file is the tests' user's, as libpq wants it: 0600.
    const std::string passfile = FDir + "pgpass";
    std::ofstream(passfile) << "*:*:*:bench:" << kBenchPassword << "\n";
    chmod(passfile.c_str(), 0600);
    setenv("PGPASSFILE", passfile.c_str(), 1);
    TPgConnection admin;
    FRunning = admin.Open(Url("postgres", "admin"), FError) &&
               admin.Exec(std::string("CREATE ROLE bench LOGIN PASSWORD '") + kBenchPassword + "'", FError);
  }

  static std::string NewestBin() {
    glob_t found{};
    std::string bin;
    if (glob("/usr/lib/postgresql/*/bin/pg_ctl", 0, nullptr, &found) == 0) {
      std::vector<std::string> paths(found.gl_pathv, found.gl_pathv + found.gl_pathc);
      std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(a.c_str() + 20) < std::atoi(b.c_str() + 20);
      });
      bin = paths.back().substr(0, paths.back().size() - 6);
    }
    globfree(&found);
    return bin;
  }

  // Runs a server program as the server's user; its output goes to the log.
  bool Tool(const std::string& command) const {
    // From the folder: the server's user may not enter the tests' own.
    const std::string line = "cd " + FDir + " && " + FAs + FBin + command + " >>" + FDir + "tools.log 2>&1";
    return std::system(line.c_str()) == 0;
  }

  std::string LogTail() const {
    std::string text;
    for (const char* name : {"tools.log", "postgres.log"}) {
      std::ifstream in(FDir + name);
      std::stringstream all;
      all << in.rdbuf();
      const std::string s = all.str();
      text += s.substr(s.size() > 2000 ? s.size() - 2000 : 0);
    }
    return text;
  }

  // A shell in a session of its own that waits for the end of a pipe only
  // this process holds: however the process ends, the shell then stops the
  // server at once and removes the folder.
  void StartWatchdog() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    const std::string script = "read _; p=$(head -n1 " + FDir + "data/postmaster.pid 2>/dev/null); " +
                               "if [ -n \"$p\" ]; then kill -QUIT $p; sleep 2; kill -KILL $p; fi 2>/dev/null; " +
                               "rm -rf " + FDir;
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      dup2(ends[0], 0);
      execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[0]);
    FWatchdog = pid > 0 ? ends[1] : -1;
    if (pid < 0) close(ends[1]);
  }

  std::string FBin, FDir, FAs, FError;
  int FPort = 0;
  int FWatchdog = -1;
  bool FRunning = false;
};

// A test with a database of its own on the shared server; the test fails
// (never skips) when the server cannot be started.
class PgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PgServer& server = PgServer::Shared();
    ASSERT_TRUE(server.Running()) << "the tests' PostgreSQL server cannot be started: " << server.Error();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Url = server.NewDatabase(std::string(info->test_suite_name()) + "_" + info->name());
    ASSERT_FALSE(Url.empty()) << server.Error();
  }
  void TearDown() override {
    // A test that stopped the server leaves it running for the next.
    if (!PgServer::Shared().Running()) PgServer::Shared().Start();
  }
  std::string Url;
};
