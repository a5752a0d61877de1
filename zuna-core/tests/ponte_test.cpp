/*
 * Checks what is taken over from ponte.json and from a folder of Local Storage files: an identity,
 * preferences and a pending invite. The import tries the identity in ponte.json first and scans
 * the folder only when that gives none. Finishing it writes a marker file and removes ponte.json,
 * after which a further import finds nothing. The last tests cover clearing the account in
 * ponte.json and the small conta-ui.json record. Temporary folders and scoped environment
 * variables keep the tests off the user's own data.
 */
#include "zuna-core/src/ponte.hpp"

#include "zuna-core/src/conta_ui.hpp"
#include "zuna-core/src/persist_import.hpp"
#include "zuna-core/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

using zuna::Me;
using zuna::test::ScopedEnv;
using zuna::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Widens text to UTF-16LE by putting a zero byte after each character, so "id" becomes 69 00 64
// 00. This holds for ASCII only; the surrogate bytes further down are therefore written out by
// hand.
std::string utf16le(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// The scan looks for an identity only after these bytes. It is a std::string so that the test
// inputs can be joined with +, which two literals would not allow.
const std::string kMarker = "tz.me";

}  // namespace

TEST(Bridge, VersionAndPendingInvite) {
  for (const char* bad : {R"({"v":2,"prefs":{"lang":"en"}})", R"({"v":1.0,"prefs":{"lang":"en"}})",
                          R"({"prefs":{"lang":"en"}})", "[1]", "not json"}) {
    TempDir d;
    d.write("ponte.json", bad);
    // Only the integer 1 passes as version: 2, 1.0, an absent version, a non-object and broken
    // text all make both readers give nothing.
    EXPECT_FALSE(zuna::ponte::load(d.path())) << bad;
    EXPECT_FALSE(zuna::ponte::read_prefs(d.path())) << bad;
  }
  TempDir d;
  // The invite is trimmed of the no-break space (u00a0) as well as of plain spaces.
  d.write("ponte.json", R"({"v":1,"prefs":{"pending_invite":"  abc\u00a0 ","lang":"en","notify":false},"x":[1]})");
  EXPECT_EQ(zuna::ponte::take_pending_invite(d.path()), "abc");
  // The last key moved into the removed key's place; other keys are kept.
  EXPECT_EQ(d.read("ponte.json"), R"({"v":1,"prefs":{"notify":false,"lang":"en"},"x":[1]})");
  // The first call removed the key from the file, so an invite is handed out once.
  EXPECT_FALSE(zuna::ponte::take_pending_invite(d.path()));

  TempDir blank;
  const std::string text = R"({"v":1,"prefs":{"pending_invite":"   "}})";
  blank.write("ponte.json", text);
  EXPECT_FALSE(zuna::ponte::take_pending_invite(blank.path()));
  // A blank invite counts as none, and the file is not rewritten to drop it.
  EXPECT_EQ(blank.read("ponte.json"), text);
}

TEST(Bridge, ImportOrderAndMarker) {
  TempDir data, ls;
  ScopedEnv from("ZUNA_IMPORT_FROM", ls.path().c_str());
  data.write("ponte.json", R"({"v":1,"me":{"id":"bridge","name":"B"}})");
  ls.write("000005.ldb", kMarker + R"({"id":"ls","name":"L"})");
  auto me = zuna::ponte::import_local_storage(data.path());
  ASSERT_TRUE(me);
  EXPECT_EQ(me->id, "bridge");
  EXPECT_EQ(me->secret, "");  // an empty secret stays empty on the bridge path

  // A bridge identity with an empty id leads on to the Local Storage scan.
  data.write("ponte.json", R"({"v":1,"me":{"id":"","name":"B"}})");
  EXPECT_EQ(zuna::ponte::import_local_storage(data.path())->id, "ls");

  data.write("prefs.json", R"({"lang":"pt"})");
  data.write("ponte.json", R"({"v":1,"prefs":{"lang":"en"}})");
  // With this mask an ordinary 0666 creation would end up as 0644, so the 0600 checked below has
  // to be asked for by the code itself.
  const mode_t old_mask = ::umask(022);
  EXPECT_FALSE(zuna::ponte::finish_import(data.path()));
  ::umask(old_mask);
  EXPECT_EQ(data.read(".imported"), "1");
  struct stat st {};
  ASSERT_EQ(::stat((data / ".imported").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // a data file like the others, whatever the umask
  // An existing prefs.json wins over the preferences in ponte.json, which would have set "en".
  EXPECT_EQ(data.read("prefs.json"), R"({"lang":"pt"})");
  EXPECT_FALSE(data.exists("ponte.json"));
  data.write("ponte.json", R"({"v":1,"me":{"id":"bridge","name":"B"}})");
  // The marker alone ends the import: a new ponte.json with a valid identity is ignored.
  EXPECT_FALSE(zuna::ponte::import_local_storage(data.path()));
}

TEST(Bridge, FinishImportCarriesPreferencesIntoAMissingFile) {
  TempDir d;
  d.write("ponte.json", R"({"v":1,"prefs":{"lang":"en"}})");
  zuna::ponte::finish_import(d.path());
  EXPECT_EQ(zuna::Prefs::deserialize(d.read("prefs.json"))->lang, zuna::Lang::en);
}

TEST(Bridge, LocalStorageDirectory) {
  TempDir home;
  fs::create_directories(home / ".config/Tavro Zuna/Local Storage/leveldb");
  {
    ScopedEnv a("ZUNA_IMPORT_FROM", nullptr), b("ZUNA_DATA_DIR", nullptr), c("HOME", home.path().c_str()),
        x("XDG_CONFIG_HOME", nullptr);
    // Without overrides the folder is looked for below HOME.
    EXPECT_EQ(zuna::ponte::local_storage_dir(), home / ".config/Tavro Zuna/Local Storage/leveldb");
  }
  {
    ScopedEnv a("ZUNA_IMPORT_FROM", nullptr), b("ZUNA_DATA_DIR", "/x"), c("HOME", home.path().c_str());
    // A set ZUNA_DATA_DIR switches the lookup off although the folder exists under HOME. Only an
    // explicit ZUNA_IMPORT_FROM, as in the next block, overrides that.
    EXPECT_FALSE(zuna::ponte::local_storage_dir());
  }
  {
    ScopedEnv a("ZUNA_IMPORT_FROM", home.path().c_str()), b("ZUNA_DATA_DIR", "/x");
    EXPECT_EQ(zuna::ponte::local_storage_dir(), home.path());
  }
  {
    ScopedEnv a("ZUNA_IMPORT_FROM", nullptr), b("ZUNA_DATA_DIR", nullptr), c("HOME", nullptr);
    EXPECT_FALSE(zuna::ponte::local_storage_dir());
  }
}

TEST(LocalStorageScan, PathOrder) {
  std::vector<fs::path> p{"b.log", "a.ldb", "c", ".log", "a.log", "..", "x.LOG"};
  zuna::persist::sort_scan_paths(p);
  // Names without the exact extension .log come first, then the .log files, both groups in name
  // order. For std::filesystem a bare ".log" is a name without an extension, and "x.LOG" differs
  // in case, so both fall into the first group.
  EXPECT_EQ(p, (std::vector<fs::path>{"..", ".log", "a.ldb", "c", "x.LOG", "a.log", "b.log"}));
}

// The opening brace must lie within 12 bytes after the marker: 11 filler bytes still work, 12 do
// not. The byte just before the brace decides the width, 0 for UTF-16LE and otherwise 8-bit. Of
// several candidates the last valid one wins, so a later one without a name does not displace an
// earlier good one.
TEST(LocalStorageScan, CandidatesInOneFile) {
  struct Case {
    std::string bytes;
    const char* want_id;  // "" for none
  } cases[] = {
      {kMarker + R"({"id":"a","name":"n"})", "a"},
      {kMarker + "\x01\x02" + R"({"id":"a","name":"n"})", "a"},
      {kMarker + std::string(11, 'x') + R"({"id":"a","name":"n"})", "a"},
      {kMarker + std::string(12, 'x') + R"({"id":"a","name":"n"})", ""},  // "{" only at the 13th byte
      {kMarker + "\x01" + R"({"id":"a\u0041","name":"n"})", "aA"},
      {kMarker + std::string("\x01\x00", 2) + utf16le(R"({"id":"w","name":"n"})"), "w"},
      {kMarker + std::string("\x01\x01", 2) + utf16le(R"({"id":"w","name":"n"})"), ""},  // byte 1 before "{": 8-bit
      {kMarker + R"({"id":"a}b","name":"{n\"}"})", "a}b"},
      {kMarker + R"({"id":"","name":"n"})", ""},
      {kMarker + R"({"id":"a","name":"n")" + kMarker + R"({"id":"b","name":"m"})", "b"},  // unclosed, then valid
      {kMarker + R"({"id":"a","name":"n"})" + kMarker + R"({"id":"b","name":"m"})", "b"},  // last wins
      {kMarker + R"({"id":"a","name":"n"})" + kMarker + R"({"id":"b"})", "a"},
      {kMarker, ""},
      {"tz.m", ""},
  };
  for (const auto& c : cases) {
    auto me = zuna::persist::scan_bytes(c.bytes);
    // An empty id is not accepted as an identity, so "" can stand for "nothing found" here.
    EXPECT_EQ(me ? me->id : std::string(), c.want_id) << c.bytes;
  }
  // A surrogate pair and a lone surrogate in UTF-16.
  std::string pair = kMarker + std::string("\x01\x00", 2) + utf16le(R"({"id":"x","name":")") +
                     std::string("\x3d\xd8\x00\xde\x00\xd8", 6) + utf16le(R"("})");
  auto me = zuna::persist::scan_bytes(pair);
  ASSERT_TRUE(me);
  // 3D D8 00 DE is the pair D83D DE00, which is U+1F600 and four bytes in UTF-8. The lone D800
  // after it becomes the replacement character U+FFFD, EF BF BD.
  EXPECT_EQ(me->name, "\xf0\x9f\x98\x80\xef\xbf\xbd");
}

TEST(LocalStorageScan, FolderOrderAndNewSecret) {
  TempDir ls;
  ls.write("000003.log", kMarker + R"({"id":"log","name":"n"})");
  ls.write("000005.ldb", kMarker + R"({"id":"ldb","name":"n","secret":"s"})");
  ls.write("LOCK", "");
  fs::create_directories(ls / "sub");
  auto me = zuna::persist::scan_local_storage(ls.path());
  ASSERT_TRUE(me);
  // The write-ahead log holds the newest writes: it is read last and wins.
  EXPECT_EQ(me->id, "log");
  // The winning entry has no secret, so it gets a new one of 48 hex digits; the "s" of the other
  // file's identity is not carried over.
  EXPECT_EQ(me->secret.size(), 48u);
  EXPECT_EQ(me->secret.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_FALSE(zuna::persist::scan_local_storage(ls / "missing"));
}

// The folder belongs to another program: a link, a FIFO (which would block the opening for
// ever) or a huge file is skipped, and the regular file's identity is the one found.
TEST(LocalStorageScan, ReadsOnlyRegularFilesOfBoundedSize) {
  TempDir ls, outside;
  ls.write("000005.ldb", kMarker + R"({"id":"ldb","name":"n"})");
  outside.write("secret", kMarker + R"({"id":"linked","name":"n"})");
  // This name sorts after 000005.ldb, so the linked identity would win if the link were followed.
  fs::create_symlink(outside / "secret", ls / "000006.ldb");
  ls.write("000007.ldb", kMarker + R"({"id":"huge","name":"n"})");
  // The identity stays at the start of the file, so only the size, 33,554,433 bytes or one more
  // than 32 MiB, can exclude it.
  fs::resize_file(ls / "000007.ldb", (size_t{32} << 20) + 1);
  ASSERT_EQ(::mkfifo((ls / "000009.log").c_str(), 0600), 0);

  // The scan runs on its own thread so that a blocked open shows up as a timeout instead of
  // hanging the whole test run.
  auto scan = std::async(std::launch::async, [&] { return zuna::persist::scan_local_storage(ls.path()); });
  if (scan.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Let the blocked opening go so the test can end.
    const int w = ::open((ls / "000009.log").c_str(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open of a FIFO for writing fails when nobody is reading, so the descriptor
    // may be negative.
    if (w >= 0) ::close(w);
    scan.wait();
    FAIL() << "the scan blocked on a FIFO";
  }
  auto me = scan.get();
  ASSERT_TRUE(me);
  EXPECT_EQ(me->id, "ldb");
}

TEST(BridgeAccount, ClearKeepsPositionAndSkipsNull) {
  TempDir d;
  d.write("ponte.json", R"({"v":1,"conta":{"refresh_token":"t"},"me":{}})");
  zuna::persist::clear_bridge_account(d.path());
  // The value becomes null in place. Removing the key would change the order of the others.
  EXPECT_EQ(d.read("ponte.json"), R"({"v":1,"conta":null,"me":{}})");
  const std::string spaced = R"({ "v": 1, "conta": null })";
  d.write("ponte.json", spaced);
  zuna::persist::clear_bridge_account(d.path());
  // An account that is already null causes no write; the spaces would be lost in the compact form
  // otherwise.
  EXPECT_EQ(d.read("ponte.json"), spaced);  // not rewritten
}

TEST(AccountMarks, WrittenFormAndReading) {
  zuna::Marks m{true, 5, "", "0.3.20"};
  const std::string text = m.to_json();
  EXPECT_EQ(text, R"({"protected_seen":true,"verify_prompt_at":5,"update_told":"","ready_told":"0.3.20"})");
  EXPECT_EQ(text.size(), 83u);
  EXPECT_EQ((zuna::Marks{false, -7, "a\"b", ""}.to_json()),
            R"({"protected_seen":false,"verify_prompt_at":-7,"update_told":"a\"b","ready_told":""})");
  TempDir d;
  EXPECT_EQ(zuna::Marks::load(d.path()), zuna::Marks{});
  zuna::Marks::save(d.path(), m);
  EXPECT_EQ(zuna::Marks::load(d.path()), m);
  d.write("conta-ui.json", R"({"update_told":"1.0"})");
  EXPECT_EQ(zuna::Marks::load(d.path()).update_told, "1.0");
  d.write("conta-ui.json", R"({"update_told":1})");
  // One value of the wrong type discards the whole record, while absent keys, as in the case
  // above, just keep their defaults.
  EXPECT_EQ(zuna::Marks::load(d.path()), zuna::Marks{});
}
