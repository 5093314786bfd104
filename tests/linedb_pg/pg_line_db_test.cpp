// What a line database address says before any server is asked: a password never shown, and a
// setting without a valid value named.
#include "linedb_pg/pg_line_db.h"

#include <gtest/gtest.h>

namespace ctrlprog {
namespace {

TEST(PgLineDb, AnAddressIsShownFromItsSettingsWithoutItsPassword) {
  const struct {
    std::string uri, shown;
    bool password;
  } cases[] = {
      {"postgresql://station1:Sup3rS3cret@db.line/ctrlprog_line",
       "user=station1 dbname=ctrlprog_line host=db.line", true},
      {"postgres://station1:p%40ss@db.line:5433/x?sslmode=require",
       "user=station1 dbname=x host=db.line port=5433 sslmode=require", true},
      {"postgresql://station1@db.line/x?password=Sup3rS3cret&sslmode=require",
       "user=station1 dbname=x host=db.line sslmode=require", true},
      {"host=db.line user=station1 password=Sup3rS3cret dbname=x",
       "user=station1 dbname=x host=db.line", true},
      {"host=db.line password = 'a b\\'c' dbname=x", "dbname=x host=db.line", true},
      {"host='/run/a b' dbname=x", "dbname=x host='/run/a b'", false},
      {"postgresql://station1@db.line/ctrlprog_line",
       "user=station1 dbname=ctrlprog_line host=db.line", false},
      {"postgresql://[::1/ctrlprog_line", "(an address that does not parse)", false},
      {"postgresql://u:Sekr3t%zz@h/d", "(an address that does not parse)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PgLineDb::Masked(c.uri), c.shown) << c.uri;
    EXPECT_EQ(PgLineDb::HoldsPassword(c.uri), c.password) << c.uri;
  }
}

TEST(PgLineDb, ASettingWithoutAValidValueIsNamedBeforeAnyServerIsAsked) {
  const struct {
    std::string uri, named;
  } cases[] = {
      {"host=x port=99999999", "port=99999999"},
      {"host=x,y port=5432,0", "port=5432,0"},
      {"host=x sslmode=bogus", "sslmode=bogus"},
      {"host=x target_session_attrs=bogus", "target_session_attrs=bogus"},
      {"host=x connect_timeout=soon", "connect_timeout=soon"},
      {"postgresql://u@x/db?keepalives_idle=-1", "keepalives_idle=-1"},
  };
  for (const auto& c : cases) {
    const LineDbResult r = PgLineDb::CheckUri(c.uri);
    EXPECT_EQ(r.status, LineDbStatus::BadOptions) << c.uri;
    EXPECT_NE(r.message.find(c.named), std::string::npos) << r.message;
  }
  // An address libpq cannot parse is refused, and its password is not quoted back.
  const LineDbResult unparsed = PgLineDb::CheckUri("postgresql://u:Sup3rS3cret@[::1");
  EXPECT_EQ(unparsed.status, LineDbStatus::BadOptions);
  EXPECT_EQ(unparsed.message.find("Sup3rS3cret"), std::string::npos) << unparsed.message;
  for (const char* fine : {"host=x port=5432 sslmode=verify-full", "postgresql://u@x:6543/db"}) {
    EXPECT_TRUE(PgLineDb::CheckUri(fine).ok()) << fine;
  }
}

}  // namespace
}  // namespace ctrlprog
