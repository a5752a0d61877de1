// Code shares from the editor: text cleaning, the public-link rule, the image copy (formats,
// sizes, one file per share), and share files by age, account and sign-in.
#include <gtest/gtest.h>

#include <QImage>
#include <boost/json/serialize.hpp>

#include <fstream>

#include "zuna-app/src/code_link/share.hpp"
#include "zuna-app/tests/app_fixture.hpp"

namespace zuna::code_link {
namespace {

namespace fs = std::filesystem;

TEST(CodeShare, TextsAreCleanedThenCut) {
  // Tab, carriage return, DEL and U+0085 are dropped while the newline stays. The literal is split
  // after \x7f because a hex escape takes in every hex digit that follows, and the d would become
  // part of it.
  EXPECT_EQ(clean_text("a\tb\r\nc\x7f" "d\u0085e\u00e9", 120), "ab\ncde\u00e9");
  const std::string long_title(200, 'x');
  EXPECT_EQ(clean_text(long_title, 120).size(), 120u);
  // Each é takes two bytes in UTF-8, so a limit of 2 here yields four bytes. If the tabs were
  // counted before being removed, they would use up the limit and leave nothing.
  EXPECT_EQ(clean_text("\t\t\u00e9\u00e9\u00e9", 2), "\u00e9\u00e9");  // counted after cleaning, in characters
}

TEST(CodeShare, OnlyPublicWebLinksAreKept) {
  struct Case {
    std::string_view url;
    bool kept;
  };
  const Case cases[] = {
      {"https://tavro.example/p/1", true},   {"  http://example.org  ", true},
      {"HTTPS://example.org", false},        {"ftp://example.org", false},
      {"https://intranet/x", false},         {"https://printer.local/", false},
      {"https://a.localhost", false},        {"https://user:pw@localhost/x", false},
      {"https://localhost.@example.org", true}, {"https://172.32.0.1/", true},
      {"https://172.31.0.1/", false},        {"https://0.0.0.0/", false},
      {"https://0.1.2.3/", true},            {"https://10.1.1.1:8080/", false},
      {"https://192.168.0.9/", false},       {"https://169.254.1.1/", false},
      {"https://127.0.0.1/", false},         {"https://[::1]/", false},
      {"https://Example.ORG:443/a?b#c", true},
  };
  for (const auto& c : cases) EXPECT_EQ(share_link(c.url).has_value(), c.kept) << c.url;
  EXPECT_EQ(share_link("  https://example.org/a  "), "https://example.org/a");
  // The prefix has 20 characters, so this link is 2010 long and is refused for its length alone.
  EXPECT_FALSE(share_link("https://example.org/" + std::string(1990, 'a')));
}

// Gives each test its own temporary folder. The tests put their data folder inside it, so the
// copies disappear along with the source images.
class ShareImages : public ::testing::Test {
 protected:
  gui::TestApp t;  // image plug-ins
  fs::path dir;
  ShareImages() {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/zuna-share-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  ~ShareImages() override { fs::remove_all(dir); }
  // The format is passed explicitly, so the file's content does not depend on its extension. A
  // failed save is reported but the path is still returned.
  fs::path image(const char* name, const char* format) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    const fs::path p = dir / name;
    EXPECT_TRUE(img.save(QString::fromStdString(p.string()), format));
    return p;
  }
  fs::path file(const char* name, std::string_view bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  }
};

TEST_F(ShareImages, PngAndJpegAreCopiedOthersRefuseTheShare) {
  const fs::path data = dir / "data";
  auto png = copy_share_image(image("a.png", "PNG"), data, 1766100000123, 42);
  ASSERT_TRUE(png);
  // The time and the last argument are joined without a separator: 1766100000123 and 42 give
  // 176610000012342.
  EXPECT_EQ(*png, data / "code-shares" / "tavro-code-176610000012342.png");
  auto jpg = copy_share_image(image("b.jpeg", "JPEG"), data, 1766100000124, 42);
  ASSERT_TRUE(jpg);
  // The copy gets .jpg even though the source is named .jpeg.
  EXPECT_EQ(jpg->extension(), ".jpg");

  // One byte over the limit, and starting with the eight-byte PNG signature so that its first
  // bytes look like an accepted format.
  std::string big(kImageBytes + 1, '\0');
  std::copy_n("\x89PNG\r\n\x1a\n", 8, big.begin());
  // A one-pixel GIF (Qt has no GIF writer).
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                        "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;", 43);
  // The GIF is built with an explicit length of 43 because it contains zero bytes, at which a
  // plain literal would be cut short.
  const fs::path refused[] = {file("c.gif", gif),
                              dir,  // a folder
                              file("empty.png", ""),
                              file("big.png", big),
                              file("fake.png", "\x89PNG\r\n\x1a\nnot really"),
                              dir / "missing.png"};
  for (const auto& p : refused) EXPECT_FALSE(copy_share_image(p, data, 1, 42)) << p;

  // The whole share is refused for a bad image; without one, text alone is enough.
  boost::json::object share{{"title", "  "}, {"text", "\t"}, {"image", (dir / "c.gif").string()}};
  EXPECT_FALSE(prepare_code_share(share, data, 5));
  share.erase("image");
  EXPECT_FALSE(prepare_code_share(share, data, 5));  // only white space
  share["image"] = (dir / "a.png").string();
  // Title and text are still blank here, so the valid image alone carries the share. Further down,
  // a link alone does the same.
  auto ok = prepare_code_share(share, data, 5);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->image);
  share["url"] = "https://example.org";
  share.erase("image");
  EXPECT_EQ(prepare_code_share(share, data, 6)->link, "https://example.org");
}

TEST_F(ShareImages, TwoSharesInOneMillisecondKeepTheirOwnImages) {
  const fs::path data = dir / "data";
  const fs::path a = image("a.png", "PNG");
  // The second image is 8 pixels wide against 4 for the first, so the widths read back at the end
  // show which content each copy holds.
  QImage other(8, 8, QImage::Format_RGB32);
  other.fill(Qt::blue);
  ASSERT_TRUE(other.save(QString::fromStdString((dir / "b.png").string()), "PNG"));
  auto first = copy_share_image(a, data, 1000, 7);
  auto second = copy_share_image(dir / "b.png", data, 1000, 7);
  // The same source as the first copy still gets a new file with the next suffix, instead of
  // reusing the existing one.
  auto third = copy_share_image(a, data, 1000, 7);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->filename(), "tavro-code-10007.png");
  EXPECT_EQ(second->filename(), "tavro-code-10007-1.png");
  EXPECT_EQ(third->filename(), "tavro-code-10007-2.png");
  EXPECT_EQ(QImage(QString::fromStdString(first->string())).width(), 4);
  EXPECT_EQ(QImage(QString::fromStdString(second->string())).width(), 8);
}

// The parked share lives outside the fixture, so it is cleared before and after each test to keep
// one test's share from reaching the next.
class ShareFiles : public test::CoreFixture {
 protected:
  fs::path runtime = dir / "runtime";
  ShareFiles() { parked_share().reset(); }
  ~ShareFiles() override { parked_share().reset(); }
  // Shares the store took, and the newest one (its prompt, or waiting for the session).
  uint64_t delivered() { return store().apps.code_share_counter; }
  std::string newest_title() {
    // A share being prompted is preferred over one that waits for the session.
    const auto& s = store().apps.code_share ? store().apps.code_share : store().apps.code_share_waiting;
    return s ? s->title : "<none>";
  }
  void put(std::string_view id, const boost::json::value& v) {
    fs::create_directories(runtime / "zuna-share");
    std::ofstream(runtime / "zuna-share" / (std::string(id) + ".json")) << boost::json::serialize(v);
  }
  // The sub given here is what a share's own "sub" is compared with.
  void sign_in(std::string sub) {
    update([&](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      s.account.account_value = boost::json::object{{"sub", sub}};
    });
  }
};

TEST_F(ShareFiles, AgeAndAccountDecideAndTheFileGoes) {
  start();
  sign_in("sub-ana");
  const int64_t now = 1766100000000;
  struct Case {
    boost::json::value share;
    ShareFile want;
  };
  // The age window is ten minutes either way, ends included: 600000 ms passes, 600001 does not. A
  // time with a fraction counts as stale even when half a millisecond off, and a share without a
  // "sub" counts as another account's.
  const Case cases[] = {
      {{{"title", "ok"}, {"sub", "sub-ana"}, {"at", now - 600000}}, ShareFile::opened},
      {{{"title", "ok"}, {"sub", "sub-ana"}, {"at", now + 600000}}, ShareFile::opened},
      {{{"title", "old"}, {"sub", "sub-ana"}, {"at", now - 11 * 60000}}, ShareFile::stale},
      {{{"title", "late"}, {"sub", "sub-ana"}, {"at", now + 600001}}, ShareFile::stale},
      {{{"title", "frac"}, {"sub", "sub-ana"}, {"at", double(now) + 0.5}}, ShareFile::stale},
      {{{"title", "bia"}, {"sub", "sub-bia"}, {"at", now}}, ShareFile::other_account},
      {{{"title", "nosub"}, {"at", now}}, ShareFile::other_account},
      {{{"title", " "}, {"sub", "sub-ana"}, {"at", now}}, ShareFile::refused},
  };
  for (const auto& c : cases) {
    put("s1", c.share);
    EXPECT_EQ(open_share_file(store(), runtime, "s1", now), c.want) << boost::json::serialize(c.share);
    // The file is gone after every one of these outcomes, refusals included, so the same id can be
    // used for each case.
    EXPECT_FALSE(fs::exists(runtime / "zuna-share" / "s1.json"));
  }
  // Only the two opened cases reach the store.
  EXPECT_EQ(delivered(), 2u);
  EXPECT_EQ(open_share_file(store(), runtime, "none", now), ShareFile::missing);
  // Too large: left alone.
  put("big", boost::json::object{{"text", std::string(70000, 'x')}});
  // An oversized file gives the same result as an absent one, so the check that it still exists is
  // what tells them apart.
  EXPECT_EQ(open_share_file(store(), runtime, "big", now), ShareFile::missing);
  EXPECT_TRUE(fs::exists(runtime / "zuna-share" / "big.json"));
}

TEST_F(ShareFiles, ASharePrecedingSignInWaitsAndTheNewestWins) {
  start();
  // The real clock is used because delivery on sign-in is not handed a time by the test, and the
  // share must still be fresh then.
  const int64_t now = unix_now_ms();
  put("a", boost::json::object{{"title", "first"}, {"sub", "sub-ana"}, {"at", now}});
  EXPECT_EQ(open_share_file(store(), runtime, "a", now), ShareFile::parked);
  put("b", boost::json::object{{"title", "second"}, {"sub", "sub-ana"}, {"at", now}});
  EXPECT_EQ(open_share_file(store(), runtime, "b", now), ShareFile::parked);
  update([](Store&) {});  // still signed out: it stays parked
  EXPECT_TRUE(parked_share());
  sign_in("sub-ana");
  // One delivery, not two: the second share replaced the first in the single parked slot. Signing
  // in was enough to deliver it, with no further call from the test.
  ASSERT_EQ(delivered(), 1u);
  EXPECT_EQ(newest_title(), "second");
  EXPECT_FALSE(parked_share());

  // Placed straight into the slot with a current time, so its age cannot be the reason it is
  // turned down.
  parked_share() = boost::json::object{{"title", "x"}, {"sub", "sub-bia"}, {"at", now}};
  EXPECT_FALSE(accept_parked_share(store(), now));  // another account: dropped
  EXPECT_FALSE(parked_share());
}

}  // namespace
}  // namespace zuna::code_link
