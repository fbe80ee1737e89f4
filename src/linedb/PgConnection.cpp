#include "linedb/PgConnection.h"

#include <libpq-fe.h>

namespace {

// libpq's messages end with a line break and may run over several lines.
std::string Trimmed(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // One line: the hint libpq puts on a line of its own, indented, follows.
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\t') c = ' ';
    if (c != ' ' || line.empty() || line.back() != ' ') line += c;
  }
  return line.empty() ? "no reason given" : line;
}

}  // namespace

void TPgResult::Clear::operator()(pg_result* result) const { PQclear(result); }

int TPgResult::Rows() const { return FResult ? PQntuples(FResult.get()) : 0; }

bool TPgResult::IsNull(int row, int column) const { return !FResult || PQgetisnull(FResult.get(), row, column); }

std::string TPgResult::Text(int row, int column) const {
  if (IsNull(row, column)) return {};
  return std::string(PQgetvalue(FResult.get(), row, column), PQgetlength(FResult.get(), row, column));
}

std::string DbUrlProblem(const std::string& url) {
  if (url.empty()) return "no database URL given";
  char* parseError = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &parseError);
  if (!options) {
    // libpq quotes the faulty word, which may be a password.
    std::string reason = parseError ? Trimmed(parseError) : "out of memory";
    PQfreemem(parseError);
    if (url.find('@') != std::string::npos || url.find("password") != std::string::npos)
      reason = "it is neither a postgresql:// URL nor key=value words";
    return "the database URL cannot be read: " + reason;
  }
  bool password = false;
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (std::string(o->keyword) == "password" && o->val && *o->val) password = true;
  PQconninfoFree(options);
  if (password)
    return "the database URL carries a password; remove it and put the password in ~/.pgpass (or the file "
           "PGPASSFILE names)";
  return {};
}

TPgConnection::~TPgConnection() { Close(); }

void TPgConnection::Close() {
  if (FConn) PQfinish(FConn);
  FConn = nullptr;
}

bool TPgConnection::Open(const std::string& url, std::string& error) {
  Close();
  error = DbUrlProblem(url);
  if (!error.empty()) return false;
  // Later words override earlier ones: the URL's own connect_timeout wins.
  // A server that went away without a word (a network cut) is noticed
  // within half a minute, not after the system's two hours.
  const char* keywords[] = {"connect_timeout",
                            "keepalives_idle",
                            "keepalives_interval",
                            "keepalives_count",
                            "application_name",
                            "client_encoding",
                            "dbname",
                            nullptr};
  const char* values[] = {"10", "10", "5", "3", "quenzil", "UTF8", url.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (!conn) {
    error = "cannot reach the database: out of memory";
    return false;
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    error = "cannot reach the database: " + Trimmed(PQerrorMessage(conn));
    PQfinish(conn);
    return false;
  }
  FConn = conn;
  // Quiet notices ("relation already exists, skipping") stay off stderr.
  PQsetNoticeProcessor(
      FConn, [](void*, const char*) {}, nullptr);
  return true;
}

bool TPgConnection::Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params,
                         TPgResult& result, std::string& error) {
  if (!FConn) {
    error = "not connected to the database";
    return false;
  }
  if (!FInTransaction && PQstatus(FConn) == CONNECTION_BAD) PQreset(FConn);
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  PGresult* r =
      PQexecParams(FConn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
  result = TPgResult(r);
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
  const char* message = r ? PQresultErrorMessage(r) : nullptr;
  error = "database: " + Trimmed(message && *message ? message : PQerrorMessage(FConn));
  return false;
}

bool TPgConnection::Exec(const std::string& sql, std::string& error) {
  TPgResult result;
  return Exec(sql, {}, result, error);
}

bool TPgConnection::Begin(std::string& error) {
  // A server that restarted since the last statement closed this session
  // without a word; BEGIN changes nothing, so it may be sent again on a new one.
  if (!Exec("BEGIN", error) && (!FConn || PQstatus(FConn) != CONNECTION_BAD || !Exec("BEGIN", error))) return false;
  FInTransaction = true;
  return true;
}

bool TPgConnection::Commit(std::string& error) {
  TPgResult result;
  const bool ok = Exec("COMMIT", {}, result, error);
  FInTransaction = false;
  // COMMIT of a transaction that failed rolls it back without an error, its
  // tag ROLLBACK: a failure too.
  if (ok && std::string(PQcmdStatus(result.Raw())) != "COMMIT") {
    error = "database: the transaction was rolled back";
    return false;
  }
  return ok;
}

void TPgConnection::Rollback() {
  FInTransaction = false;
  if (!FConn || PQtransactionStatus(FConn) == PQTRANS_IDLE) return;
  PGresult* r = PQexec(FConn, "ROLLBACK");
  PQclear(r);
}
