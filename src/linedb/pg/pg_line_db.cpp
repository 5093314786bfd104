#include "linedb/pg/pg_line_db.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "linedb/pg/line_db_schema.h"
#include "linedb/pg/socket_wait.h"

namespace ctrlprog {
namespace {

using SteadyClock = std::chrono::steady_clock;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;
constexpr int kSliceMs = 100;  // how often a wait looks whether it was aborted

// What a failed call means for us, from the server's SQLSTATE: the one place that reads them.
enum class Fault {
  Row,      // this row's values: set it aside (data exceptions, integrity)
  Wait,     // the server is lost, busy, shutting down, or did not answer: try again later
  Refused,  // credentials, database, privileges, a missing object: what no retry mends
};

Fault FaultOf(std::string_view sqlstate) {
  const std::string_view group = sqlstate.substr(0, std::min<size_t>(2, sqlstate.size()));
  if (group == "22" || group == "23") return Fault::Row;
  if (sqlstate.empty() || group == "08" || group == "53" || group == "40" || group == "58" ||
      sqlstate.starts_with("57P") || sqlstate == "57014") {
    return Fault::Wait;
  }
  return Fault::Refused;
}

// The SQLSTATE of the last server error in a message libpq wrote in its verbose form
// ("...: FATAL:  28P01: password authentication failed ..."), where there is one.
size_t SqlStateAt(const std::string& message, std::string* state) {
  size_t found = std::string::npos;
  for (size_t at = message.find(":  "); at != std::string::npos; at = message.find(":  ", at + 1)) {
    const std::string_view rest = std::string_view(message).substr(at + 3);
    const bool code = rest.size() >= 7 && rest[5] == ':' && rest[6] == ' ' &&
                      std::all_of(rest.begin(), rest.begin() + 5, [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
                      });
    if (!code) continue;
    found = at;
    if (state) *state = std::string(rest.substr(0, 5));
  }
  return found;
}

// libpq's text for the operator: its first line, without the severity and code of the verbose
// form.
std::string Clean(const char* raw) {
  std::string text = raw ? raw : "";
  text = text.substr(0, text.find('\n'));
  if (const size_t at = SqlStateAt(text, nullptr); at != std::string::npos) {
    const size_t severity = text.rfind(' ', at == 0 ? 0 : at - 1);
    const size_t from = severity == std::string::npos ? 0 : severity + 1;
    text.erase(from, at + 3 + 7 - from);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string Seconds(std::chrono::milliseconds ms) {
  return std::to_string((ms.count() + 999) / 1000) + " s";
}

// The statements of packaging/line-db.sql between "-- The `part` begins." and its end: the
// table where it is missing, or the upgrade of one made before rows named their board.
std::string SqlPart(const std::string& part) {
  const std::string sql = kLineDbSql;
  const std::string begin = "-- The " + part + " begins.", end = "-- The " + part + " ends.";
  const size_t from = sql.find(begin), to = sql.find(end);
  return from == std::string::npos || to == std::string::npos
             ? std::string()
             : sql.substr(from + begin.size(), to - from - begin.size());
}

// The columns this program writes, with their types.
constexpr std::pair<std::string_view, std::string_view> kColumns[] = {
    {"journal", "text"},     {"journal_row", "bigint"},
    {"station", "text"},     {"time", "timestamp with time zone"},
    {"port", "text"},        {"file", "text"},
    {"frame", "text"},       {"result", "text"},
    {"cycle_ms", "integer"},
};

// The columns that name a row's board, which a table made before rows did lacks.
constexpr std::pair<std::string_view, std::string_view> kUnitColumns[] = {
    {"serial", "text"},
    {"attempt", "integer"},
};

bool OurColumn(std::string_view name) {
  const auto named = [name](const auto& column) { return column.first == name; };
  return std::any_of(std::begin(kColumns), std::end(kColumns), named) ||
         std::any_of(std::begin(kUnitColumns), std::end(kUnitColumns), named);
}

const char* const kInsert =
    "INSERT INTO ctrlprog_rows (journal, journal_row, station, time, port, file, frame, result, "
    "cycle_ms, serial, attempt) VALUES ";
constexpr int kParamsPerRow = 11;

// The value of one setting of a libpq address, or empty.
std::string Setting(const std::string& uri, const char* keyword) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
  PQfreemem(error);
  if (!options) return {};
  std::string value;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (std::string_view(o->keyword) == keyword && o->val) value = o->val;
  }
  PQconninfoFree(options);
  return value;
}

void NoticeThunk(void* self, const char* message) {
  const auto* notice = static_cast<const std::function<void(const std::string&)>*>(self);
  if (*notice) (*notice)("the line database says: " + Clean(message));
}

// One statement's end: its result, or how it failed.
struct Call {
  Result result{nullptr, &PQclear};
  Fault fault = Fault::Wait;
  std::string message;
  bool ok() const { return result != nullptr; }
};

bool WaitOn(pg_conn* conn, bool forWrite, SteadyClock::time_point deadline,
            const std::atomic<bool>& abort) {
  for (;;) {
    if (abort) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return false;
    if (WaitForSocket(PQsocket(conn), forWrite,
                      static_cast<int>(std::min<int64_t>(left.count(), kSliceMs)))) {
      return true;
    }
  }
}

Call Run(pg_conn* conn, const std::string& sql, const std::vector<const char*>& params,
         std::chrono::milliseconds within, const std::atomic<bool>& abort) {
  Call call;
  const auto deadline = SteadyClock::now() + within;
  const auto lost = [&](const std::string& why) {
    call.result.reset();
    call.fault = Fault::Wait;
    call.message = why;
    return std::move(call);
  };
  // Without parameters, as a simple query, which may hold several statements.
  const int sent = params.empty()
                       ? PQsendQuery(conn, sql.c_str())
                       : PQsendQueryParams(conn, sql.c_str(), static_cast<int>(params.size()),
                                           nullptr, params.data(), nullptr, nullptr, 0);
  if (!sent) {
    return lost(Clean(PQerrorMessage(conn)));
  }
  const auto late = [&] { return lost(abort ? "stopped" : "no answer within " + Seconds(within)); };
  for (int flushed; (flushed = PQflush(conn)) != 0;) {
    if (flushed < 0) return lost(Clean(PQerrorMessage(conn)));
    if (!WaitOn(conn, true, deadline, abort)) return late();
  }
  for (;;) {
    while (PQisBusy(conn)) {
      if (!WaitOn(conn, false, deadline, abort)) return late();
      if (!PQconsumeInput(conn)) return lost(Clean(PQerrorMessage(conn)));
    }
    PGresult* next = PQgetResult(conn);
    if (!next) break;
    // The first error is the one to tell; otherwise the last result.
    const ExecStatusType status = PQresultStatus(next);
    const bool good = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!good && call.message.empty()) {
      const char* state = PQresultErrorField(next, PG_DIAG_SQLSTATE);
      const char* primary = PQresultErrorField(next, PG_DIAG_MESSAGE_PRIMARY);
      call.fault = FaultOf(state ? state : "");
      call.message = primary ? primary : Clean(PQresultErrorMessage(next));
      if (state) call.message += std::string(" (SQLSTATE ") + state + ")";
    }
    if (good && call.message.empty())
      call.result.reset(next);
    else
      PQclear(next);
  }
  if (!call.message.empty()) call.result.reset();
  if (!call.ok() && call.message.empty()) return lost(Clean(PQerrorMessage(conn)));
  return call;
}

// One INSERT of `rows`, keyed on the journal and its row.
Call InsertRows(pg_conn* conn, const JournalRow* rows, size_t n, std::chrono::milliseconds within,
                const std::atomic<bool>& abort) {
  std::string sql = kInsert;
  std::vector<std::string> numbers;
  std::vector<const char*> params;
  numbers.reserve(n * 3);
  params.reserve(n * kParamsPerRow);
  for (size_t i = 0; i < n; ++i) {
    numbers.push_back(std::to_string(rows[i].journalRow));
    numbers.push_back(rows[i].cycleMs ? std::to_string(*rows[i].cycleMs) : std::string());
    numbers.push_back(std::to_string(rows[i].attempt));
  }
  for (size_t i = 0; i < n; ++i) {
    const JournalRow& r = rows[i];
    std::string values = "(";
    for (int p = 1; p <= kParamsPerRow; ++p) {
      values += (p > 1 ? ",$" : "$") + std::to_string(i * kParamsPerRow + static_cast<size_t>(p));
      if (p == 2) values += "::bigint";
      if (p == 4) values += "::timestamptz";
      if (p == 9 || p == 11) values += "::integer";
    }
    sql += (i > 0 ? "," : "") + values + ")";
    // A row without a scanned board has no serial and no attempt: NULL, not empty.
    const bool named = !r.serial.empty();
    params.insert(params.end(), {r.journal.c_str(), numbers[i * 3].c_str(), r.station.c_str(),
                                 r.time.c_str(), r.port.c_str(), r.file.c_str(), r.frame.c_str(),
                                 r.result.c_str(), r.cycleMs ? numbers[i * 3 + 1].c_str() : nullptr,
                                 named ? r.serial.c_str() : nullptr,
                                 named && r.attempt > 0 ? numbers[i * 3 + 2].c_str() : nullptr});
  }
  sql += " ON CONFLICT (journal, journal_row) DO NOTHING";
  return Run(conn, sql, params, within, abort);
}

// What keeps the table's columns (name, type, whether a value is needed) from taking our rows;
// empty when nothing does. `unnamed`: it has every column but those naming a row's board.
std::string ColumnProblem(const PGresult* shape, bool& unnamed) {
  std::map<std::string, std::string> found;
  std::string problem;
  for (int i = 0; i < PQntuples(shape); ++i) {
    const std::string name = PQgetvalue(shape, i, 0);
    found[name] = PQgetvalue(shape, i, 1);
    const bool required = std::string_view(PQgetvalue(shape, i, 2)) == "true";
    if (required && !OurColumn(name) && problem.empty()) {
      problem = "its column " + name + " needs a value this program does not write";
    }
  }
  if (found.contains("row_no") && !found.contains("journal")) {
    problem =
        "it has the older shape, keyed on (station, row_no): upgrade it with "
        "packaging/line-db.sql";
  }
  // Each column we write, of its type; only the pair naming a board may be missing (a table made
  // before rows named it, upgraded where this station may).
  unnamed = false;
  const auto check = [&](std::string_view name, std::string_view type, bool mayLack) {
    if (!problem.empty()) return;
    const auto f = found.find(std::string(name));
    if (f == found.end()) {
      if (mayLack) {
        unnamed = true;
      } else {
        problem = "it has no column " + std::string(name);
      }
    } else if (f->second != type) {
      problem = "its column " + f->first + " is " + f->second + ", not " + std::string(type);
    }
  };
  for (const auto& [name, type] : kColumns) check(name, type, false);
  for (const auto& [name, type] : kUnitColumns) check(name, type, true);
  if (found.empty()) problem = "it is missing";
  return problem;
}

// A report's query, its rows from `since` up to `until` ($1 and $2; empty for no bound).
Call RunBetween(pg_conn* conn, const char* sql, const std::string& since, const std::string& until,
                std::chrono::milliseconds within, const std::atomic<bool>& abort) {
  return Run(conn, sql,
             {since.empty() ? nullptr : since.c_str(), until.empty() ? nullptr : until.c_str()},
             within, abort);
}

}  // namespace

PgLineDb::~PgLineDb() {
  Disconnect();
}

LineDbResult PgLineDb::CheckUri(const std::string& uri) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
  if (!options) {
    std::string why = Clean(error);
    PQfreemem(error);
    // libpq may quote the address back, password and all.
    const std::string masked = Masked(uri);
    for (size_t at; !uri.empty() && (at = why.find(uri)) != std::string::npos;) {
      why.replace(at, uri.size(), masked);
    }
    return {LineDbStatus::BadOptions, "the line database's address does not parse: " + why};
  }
  // Settings whose values libpq checks only when it connects, checked here by name.
  const std::map<std::string, std::vector<std::string>> choices = {
      {"sslmode", {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"}},
      {"gssencmode", {"disable", "prefer", "require"}},
      {"target_session_attrs",
       {"any", "read-write", "read-only", "primary", "standby", "prefer-standby"}},
      {"channel_binding", {"disable", "prefer", "require"}},
      {"ssl_min_protocol_version", {"TLSv1", "TLSv1.1", "TLSv1.2", "TLSv1.3"}},
      {"ssl_max_protocol_version", {"TLSv1", "TLSv1.1", "TLSv1.2", "TLSv1.3"}},
      {"keepalives", {"0", "1"}},
      {"sslcompression", {"0", "1"}},
  };
  const std::set<std::string> kNumbers = {"connect_timeout", "keepalives_idle",
                                          "keepalives_interval", "keepalives_count",
                                          "tcp_user_timeout"};
  std::string bad;
  for (PQconninfoOption* o = options; o->keyword && bad.empty(); ++o) {
    if (!o->val || !*o->val) continue;
    const std::string keyword = o->keyword, value = o->val;
    if (const auto c = choices.find(keyword); c != choices.end()) {
      if (std::find(c->second.begin(), c->second.end(), value) == c->second.end()) {
        bad = keyword;
        bad += "=" + value + " (one of";
        for (const std::string& v : c->second) bad += " " + v;
        bad += ")";
      }
    } else if (keyword == "port" || kNumbers.contains(keyword)) {
      // A port is 1 to 65535, one for each host; a timeout a whole number of seconds.
      size_t from = 0;
      for (;;) {
        const size_t comma = keyword == "port" ? value.find(',', from) : std::string::npos;
        const std::string one = value.substr(from, comma - from);
        char* end = nullptr;
        const long n = std::strtol(one.c_str(), &end, 10);
        const bool fine = !one.empty() && *end == '\0' &&
                          (keyword == "port" ? (n >= 1 && n <= 65535) : (n >= 0 && n <= INT32_MAX));
        if (!fine) bad = keyword;
        if (!fine) bad += "=" + value;
        if (!fine || comma == std::string::npos) break;
        from = comma + 1;
      }
    }
  }
  PQconninfoFree(options);
  if (!bad.empty()) {
    return {LineDbStatus::BadOptions, "the line database's address has a bad setting: " + bad};
  }
  return {};
}

std::string PgLineDb::Masked(const std::string& uri) {
  std::string out = uri;
  const auto mask = [&out](size_t from, size_t to) {
    if (to > from) out.replace(from, to - from, "***");
  };
  if (const size_t scheme = out.find("://"); out.starts_with("postgres") && scheme != out.npos) {
    // postgresql://user:password@host/...: the password sits between the first ':' and the '@'
    // of the part before the path.
    const size_t start = scheme + 3;
    const size_t path = out.find_first_of("/?", start);
    const size_t at = out.rfind('@', path == out.npos ? out.npos : path);
    if (at != out.npos && at >= start) {
      const size_t colon = out.find(':', start);
      if (colon != out.npos && colon < at) mask(colon + 1, at);
    }
    // ...?password=...
    for (size_t p = out.find("password=", start); p != out.npos; p = out.find("password=", p + 1)) {
      if (out[p - 1] != '?' && out[p - 1] != '&') continue;
      mask(p + 9, std::min(out.find('&', p), out.size()));
    }
    return out;
  }
  // keyword = value pairs: password = 'quoted value' or password=value
  for (size_t p = out.find("password"); p != out.npos; p = out.find("password", p + 1)) {
    if (p > 0 && out[p - 1] != ' ' && out[p - 1] != '\t') continue;
    size_t v = out.find_first_not_of(" \t", p + 8);
    if (v == out.npos || out[v] != '=') continue;
    v = out.find_first_not_of(" \t", v + 1);
    if (v == out.npos) break;
    size_t end = v;
    if (out[v] == '\'') {
      for (end = v + 1; end < out.size() && out[end] != '\''; ++end) {
        if (out[end] == '\\') ++end;
      }
      end = std::min(end + 1, out.size());
    } else {
      end = std::min(out.find_first_of(" \t", v), out.size());
    }
    mask(v, end);
  }
  return out;
}

bool PgLineDb::HoldsPassword(const std::string& uri) {
  return Masked(uri) != uri || !Setting(uri, "password").empty();
}

std::string PgLineDb::Identity(const std::string& uri) {
  std::string identity;
  for (const char* keyword : {"host", "hostaddr", "port", "dbname"}) {
    identity += std::string(keyword) + "=" + Setting(uri, keyword) + ";";
  }
  for (char& c : identity) {
    if (c == ' ' || c == '\n' || c == '\t') c = '_';
  }
  return identity;
}

void PgLineDb::Disconnect() {
  if (conn_) PQfinish(conn_);  // non-blocking by now: never waits for a hung server
  conn_ = nullptr;
}

LineDbResult PgLineDb::Connect() {
  if (conn_ && PQstatus(conn_) == CONNECTION_OK) return {};
  Disconnect();
  if (auto checked = CheckUri(uri_); !checked.ok()) return checked;
  // Our defaults come before the address, so whatever it sets wins.
  const char* keywords[] = {
      "connect_timeout",  "keepalives",       "keepalives_idle", "keepalives_interval",
      "keepalives_count", "tcp_user_timeout", "dbname",          nullptr};
  const char* values[] = {"5", "1", "10", "5", "3", "15000", uri_.c_str(), nullptr};
  conn_ = PQconnectStartParams(keywords, values, 1);
  if (!conn_) return {LineDbStatus::Unavailable, "the line database: out of memory"};
  PQsetErrorVerbosity(conn_, PQERRORS_VERBOSE);  // so every server error carries its SQLSTATE
  PQsetNoticeProcessor(conn_, &NoticeThunk, &notice_);
  if (PQstatus(conn_) == CONNECTION_BAD) {  // no host found, or what CheckUri let through
    const std::string why = Clean(PQerrorMessage(conn_));
    Disconnect();
    return {LineDbStatus::Unavailable, "the line database cannot be reached: " + why};
  }
  const std::string timeoutSetting = Setting(uri_, "connect_timeout");
  const auto timeout =
      timeoutSetting.empty() || std::atoi(timeoutSetting.c_str()) <= 0
          ? deadlines_.connect
          : std::chrono::milliseconds(1000 * std::max(2, std::atoi(timeoutSetting.c_str())));
  const auto deadline = SteadyClock::now() + timeout;
  PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
  ConnStatusType before = CONNECTION_STARTED;
  while (polling != PGRES_POLLING_OK) {
    if (polling == PGRES_POLLING_FAILED) {
      const std::string raw = PQerrorMessage(conn_);
      const bool needsPassword = PQconnectionNeedsPassword(conn_) != 0;
      Disconnect();
      std::string state;
      SqlStateAt(raw, &state);
      const std::string why = Clean(raw.c_str());
      const std::string sslmode = Setting(uri_, "sslmode");
      const bool tlsDemanded =
          sslmode == "require" || sslmode == "verify-ca" || sslmode == "verify-full";
      // Refused: the server said why (by SQLSTATE), asked for a password we lack, would not
      // speak TLS we demand, or did not suit target_session_attrs once we were in.
      const bool refused =
          needsPassword || (!state.empty() && FaultOf(state) != Fault::Wait) ||
          (state.empty() &&
           ((before == CONNECTION_SSL_STARTUP && tlsDemanded) || before == CONNECTION_AUTH_OK ||
            before == CONNECTION_CHECK_WRITABLE || before == CONNECTION_CHECK_TARGET ||
            before == CONNECTION_CHECK_STANDBY || before == CONNECTION_CONSUME));
      if (refused)
        return {LineDbStatus::Rejected, "the line database refused this station: " + why};
      return {LineDbStatus::Unavailable, "the line database cannot be reached: " + why};
    }
    if (!WaitOn(conn_, polling == PGRES_POLLING_WRITING, deadline, abort_)) {
      Disconnect();
      return {LineDbStatus::Unavailable,
              abort_ ? "the line database: stopped"
                     : "the line database did not answer within " + Seconds(timeout)};
    }
    before = PQstatus(conn_);
    polling = PQconnectPoll(conn_);
  }
  PQsetnonblocking(conn_, 1);
  if (auto table = CheckTable(); !table.ok()) {
    Disconnect();
    return table;
  }
  return {};
}

LineDbResult PgLineDb::CheckTable() {
  const auto run = [this](const std::string& sql) {
    return Run(conn_, sql, {}, deadlines_.statement, abort_);
  };
  const std::string columns =
      "SELECT a.attname::text, format_type(a.atttypid, a.atttypmod), "
      "(a.attnotnull AND NOT a.atthasdef)::text FROM pg_attribute a "
      "WHERE a.attrelid = to_regclass('ctrlprog_rows') AND a.attnum > 0 AND NOT a.attisdropped";
  Call shape = run(columns);
  if (shape.ok() && PQntuples(shape.result.get()) == 0 && writes_) {
    // Missing: made here where this station may, as packaging/line-db.sql makes it.
    Call made = run(SqlPart("table"));
    if (!made.ok()) {
      return {made.fault == Fault::Wait ? LineDbStatus::Unavailable : LineDbStatus::WrongShape,
              "the table ctrlprog_rows is missing and this station cannot create it (run "
              "packaging/line-db.sql): " +
                  made.message};
    }
    shape = run(columns);
  }
  if (!shape.ok()) {
    return {shape.fault == Fault::Wait ? LineDbStatus::Unavailable : LineDbStatus::Rejected,
            "the line database's table cannot be read: " + shape.message};
  }
  bool unnamed = false;
  std::string problem = ColumnProblem(shape.result.get(), unnamed);
  if (problem.empty() && unnamed) {
    if (LineDbResult added = AddUnitColumns(); !added.ok()) return added;
  }
  if (problem.empty()) {
    Call key =
        run("SELECT count(*) FROM pg_index i WHERE i.indrelid = to_regclass('ctrlprog_rows') "
            "AND i.indisunique AND i.indpred IS NULL AND i.indexprs IS NULL AND i.indnkeyatts = 2 "
            "AND ARRAY(SELECT a.attname::text FROM pg_attribute a WHERE a.attrelid = i.indrelid "
            "AND a.attnum IN (i.indkey[0], i.indkey[1]) ORDER BY 1) = ARRAY['journal', "
            "'journal_row']");
    if (!key.ok()) return {LineDbStatus::Unavailable, "the line database: " + key.message};
    if (std::string_view(PQgetvalue(key.result.get(), 0, 0)) == "0") {
      problem = "it has no unique key on (journal, journal_row)";
    }
  }
  if (!problem.empty()) {
    return {LineDbStatus::WrongShape,
            "the table ctrlprog_rows in the line database is not as this program writes it: " +
                problem + " (see packaging/line-db.sql)"};
  }
  return writes_ ? CheckRights() : LineDbResult{};
}

LineDbResult PgLineDb::AddUnitColumns() {
  const std::string hint =
      "the table ctrlprog_rows in the line database has no columns serial and attempt: upgrade "
      "it with packaging/line-db.sql, run as its owner";
  if (!writes_) return {LineDbStatus::WrongShape, hint};
  // A table made before rows named their board: upgraded here where this station may (one it
  // made itself); otherwise its owner runs the upgrade.
  const Call upgraded = Run(conn_, SqlPart("upgrade"), {}, deadlines_.statement, abort_);
  if (upgraded.ok()) {
    if (notice_) notice_("the table ctrlprog_rows now has the columns serial and attempt");
    return {};
  }
  if (upgraded.fault == Fault::Wait) {
    return {LineDbStatus::Unavailable, "the line database: " + upgraded.message};
  }
  return {LineDbStatus::WrongShape, hint + " (" + upgraded.message + ")"};
}

LineDbResult PgLineDb::CheckRights() {
  Call rights = Run(conn_,
                    "SELECT has_table_privilege(to_regclass('ctrlprog_rows'), 'INSERT')::text, "
                    "current_setting('transaction_read_only'), current_user::text",
                    {}, deadlines_.statement, abort_);
  if (!rights.ok()) return {LineDbStatus::Unavailable, "the line database: " + rights.message};
  const std::string role = PQgetvalue(rights.result.get(), 0, 2);
  if (std::string_view(PQgetvalue(rights.result.get(), 0, 0)) != "true") {
    return {LineDbStatus::Rejected, "the line database's role " + role +
                                        " may not add rows to ctrlprog_rows (make it a member "
                                        "of ctrlprog_station)"};
  }
  if (std::string_view(PQgetvalue(rights.result.get(), 0, 1)) == "on") {
    return {LineDbStatus::Rejected,
            "the line database takes no writes on this connection (a standby, or "
            "default_transaction_read_only)"};
  }
  return {};
}

InsertOutcome PgLineDb::Insert(const std::vector<JournalRow>& rows) {
  if (rows.empty()) return {};
  if (auto connected = Connect(); !connected.ok()) return {connected, {}};
  // One statement is one transaction: the whole batch is stored, or none of it.
  const Call batch = InsertRows(conn_, rows.data(), rows.size(), deadlines_.statement, abort_);
  if (batch.ok()) return {};
  if (batch.fault == Fault::Row) return InsertEach(rows);
  Disconnect();
  return {{LineDbStatus::Unavailable, "the line database did not take the rows: " + batch.message},
          {}};
}

InsertOutcome PgLineDb::InsertEach(const std::vector<JournalRow>& rows) {
  // A row the server refuses is found by sending each alone; the others are stored.
  InsertOutcome outcome;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Call one = InsertRows(conn_, &rows[i], 1, deadlines_.statement, abort_);
    if (one.ok()) continue;
    if (one.fault != Fault::Row) {
      Disconnect();
      return {
          {LineDbStatus::Unavailable, "the line database did not take the rows: " + one.message},
          {}};
    }
    outcome.refused.emplace_back(i, one.message);
  }
  return outcome;
}

LineDbResult PgLineDb::Count(const std::string& since, const std::string& until, LineTally& tally) {
  if (auto connected = Connect(); !connected.ok()) return connected;
  const char* sql =
      "SELECT station, port, (floor(extract(epoch FROM time) / 900) * 900000)::bigint, "
      "count(*) FILTER (WHERE result = 'PASS'), count(*) FILTER (WHERE result = 'FAIL'), "
      "count(*) FILTER (WHERE result = 'UNCONFIRMED'), count(*) FILTER (WHERE result = 'LOST'), "
      "count(*) FILTER (WHERE result IN ('PASS', 'FAIL', 'UNCONFIRMED') AND serial IS NULL), "
      "count(*) FILTER (WHERE result IN ('PASS', 'FAIL', 'UNCONFIRMED') AND serial IS NOT NULL "
      "AND attempt = 1), "
      "count(*) FILTER (WHERE result = 'PASS' AND serial IS NOT NULL AND attempt = 1) "
      "FROM ctrlprog_rows WHERE result <> 'RESTORED' "
      "AND ($1::timestamptz IS NULL OR time >= $1::timestamptz) "
      "AND ($2::timestamptz IS NULL OR time < $2::timestamptz) GROUP BY 1, 2, 3";
  const Call r = RunBetween(conn_, sql, since, until, deadlines_.statement, abort_);
  if (!r.ok())
    return {LineDbStatus::Unavailable, "the line database did not answer the report: " + r.message};
  const auto number = [&r](int row, int column) {
    return std::atoll(PQgetvalue(r.result.get(), row, column));
  };
  for (int i = 0; i < PQntuples(r.result.get()); ++i) {
    tally.Add(QuarterCounts{PQgetvalue(r.result.get(), i, 0), PQgetvalue(r.result.get(), i, 1),
                            number(i, 2),
                            ResultCounts{number(i, 3), number(i, 4), number(i, 5), number(i, 6),
                                         number(i, 7), number(i, 8), number(i, 9)}});
  }
  return {};
}

LineDbResult PgLineDb::History(const std::string& serial, bool full, std::vector<TraceRow>& out) {
  if (auto connected = Connect(); !connected.ok()) return connected;
  const std::string sql =
      std::string("SELECT (extract(epoch FROM time) * 1000)::bigint, station, port, ") +
      (full ? "file, frame" : "'', ''") +
      ", result, coalesce(attempt, 0), journal, journal_row FROM ctrlprog_rows WHERE serial = $1 "
      "ORDER BY time, journal, journal_row";
  const Call r = Run(conn_, sql, {serial.c_str()}, deadlines_.statement, abort_);
  if (!r.ok()) {
    return {r.fault == Fault::Wait ? LineDbStatus::Unavailable : LineDbStatus::Rejected,
            "the line database did not answer: " + r.message};
  }
  const PGresult* rows = r.result.get();
  for (int i = 0; i < PQntuples(rows); ++i) {
    out.push_back({std::atoll(PQgetvalue(rows, i, 0)), PQgetvalue(rows, i, 1),
                   PQgetvalue(rows, i, 2), PQgetvalue(rows, i, 3), PQgetvalue(rows, i, 4),
                   PQgetvalue(rows, i, 5), std::atoll(PQgetvalue(rows, i, 6)),
                   PQgetvalue(rows, i, 7), std::atoll(PQgetvalue(rows, i, 8))});
  }
  return {};
}

LineDbResult PgLineDb::Spans(const std::string& since, const std::string& until,
                             std::vector<JournalSpan>& out) {
  if (auto connected = Connect(); !connected.ok()) return connected;
  const char* sql =
      "SELECT station, journal, (extract(epoch FROM min(time)) * 1000)::bigint, "
      "(extract(epoch FROM max(time)) * 1000)::bigint FROM ctrlprog_rows "
      "WHERE ($1::timestamptz IS NULL OR time >= $1::timestamptz) "
      "AND ($2::timestamptz IS NULL OR time < $2::timestamptz) GROUP BY 1, 2";
  const Call r = RunBetween(conn_, sql, since, until, deadlines_.statement, abort_);
  if (!r.ok()) return {LineDbStatus::Unavailable, "the line database did not answer: " + r.message};
  for (int i = 0; i < PQntuples(r.result.get()); ++i) {
    out.push_back({PQgetvalue(r.result.get(), i, 0), PQgetvalue(r.result.get(), i, 1),
                   std::atoll(PQgetvalue(r.result.get(), i, 2)),
                   std::atoll(PQgetvalue(r.result.get(), i, 3))});
  }
  return {};
}

}  // namespace ctrlprog
