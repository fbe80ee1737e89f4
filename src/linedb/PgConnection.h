// A connection to the line's PostgreSQL database through libpq. The password
// never travels in the URL: libpq finds it in PGPASSFILE, ~/.pgpass or
// PGPASSWORD, so it stays out of the command line, the settings and the log.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

// One result of a statement, freed with it.
class TPgResult {
 public:
  explicit TPgResult(pg_result* result = nullptr) : FResult(result) {}
  int Rows() const;
  bool IsNull(int row, int column) const;
  std::string Text(int row, int column) const;  // empty for NULL
  pg_result* Raw() const { return FResult.get(); }

 private:
  struct Clear {
    void operator()(pg_result* result) const;
  };
  std::unique_ptr<pg_result, Clear> FResult;
};

class TPgConnection {
 public:
  TPgConnection() = default;
  ~TPgConnection();
  TPgConnection(const TPgConnection&) = delete;
  TPgConnection& operator=(const TPgConnection&) = delete;

  // Connects; false with the reason. A URL that holds a password is refused
  // before anything is sent. A server that does not answer fails after
  // connect_timeout (10 s unless the URL names another).
  bool Open(const std::string& url, std::string& error);
  bool IsOpen() const { return FConn != nullptr; }
  void Close();

  // Runs one statement with its parameters ($1, $2 ... as text; nullopt is
  // NULL). False with the server's reason (which names no password).
  bool Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params, TPgResult& result,
            std::string& error);
  bool Exec(const std::string& sql, std::string& error);
  // Several statements in one transaction; a failure rolls back.
  bool Begin(std::string& error);
  bool Commit(std::string& error);
  void Rollback();

 private:
  pg_conn* FConn = nullptr;
  // A connection lost between transactions (the server restarted) is made
  // again before the next statement; one lost inside a transaction is not:
  // its statements must fail together.
  bool FInTransaction = false;
};

// Empty, or why the URL cannot be used: it does not parse, or it carries a
// password (which would show in the process list and the settings).
std::string DbUrlProblem(const std::string& url);
