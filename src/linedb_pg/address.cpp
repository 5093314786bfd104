// A line database's address before any server is asked: its settings checked, its password
// never shown, its identity.
#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "linedb_pg/address_setting.h"
#include "linedb_pg/pg_line_db.h"
#include "linedb_pg/pg_message.h"

namespace ctrlprog {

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

}  // namespace ctrlprog
