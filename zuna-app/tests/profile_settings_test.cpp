// The settings Profile page over the demo store: the save task's timing and what it sends, the
// "Saved" label, covers, the bio refill, purchases, and the avatar upload task with a fake file
// dialog.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThreadPool>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-app/src/enquadrar/enquadrar.hpp"
#include "zuna-app/src/modals/avatar_picker.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/modals/profile_page.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/settings_digest.hpp"
#include "zuna-app/src/perfil/showcase.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/records/items.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ProfilePageRules, CoverValuesSavedLabelAndKeys) {
  struct Case {
    std::string value;
    bool valid;
  };
  const std::string hex32 = "0123456789abcdefABCDEF0123456789";
  for (const Case& c : {Case{"cover-05", true}, Case{"lencois", true}, Case{"file:" + hex32, true},
                        Case{"file:" + hex32.substr(1), false}, Case{"file:" + hex32 + "a", false},
                        Case{"file:0123456789abcdefABCDEF012345678g", false}, Case{"FILE:" + hex32, false},
                        Case{"", false}, Case{"cover-99", false}}) {
    EXPECT_EQ(modals::valid_cover_value(c.value), c.valid) << c.value;
  }
  const Instant t{std::chrono::seconds(100)};
  EXPECT_FALSE(modals::saved_label_shown(std::nullopt, t));
  EXPECT_TRUE(modals::saved_label_shown(t - 2900ms, t));
  EXPECT_FALSE(modals::saved_label_shown(t - 3s, t));
  EXPECT_TRUE(modals::saved_label_shown(t + 5s, t));  // a stamp ahead of the clock still shows
  EXPECT_EQ(modals::refund_busy_key("event_ticket", "ev-1"), "refund:event_ticket:ev-1");
  EXPECT_EQ(modals::builtin_profile_covers().size(), 12u);
}

struct ProfilePage : testing_support::DemoView {
  ProfilePage() { scroll_body = "st-body"; }
  std::vector<uint8_t> sounds;
  fs::path dir;
  std::optional<gui::FileChooserResult> answer;
  size_t dialogs = 0;
  images::Chooser found_chooser = modals::profile_chooser();

  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    store::sfx_requests() = [this](uint8_t k) { sounds.push_back(k); };
    modals::developer_switch_override() = false;
    enquadrar::clear_for_tests();
    perfil::own_card_asked_at().reset();
    dir = fs::path(::testing::TempDir()) / ("profile-page-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    modals::profile_chooser() = [this](const gui::FileChooserOptions&, gui::FileChooserCallback done) {
      ++dialogs;
      done(*answer);
    };
  }
  void TearDown() override {
    store::sfx_requests() = {};
    modals::developer_switch_override().reset();
    modals::profile_chooser() = found_chooser;
    enquadrar::clear_for_tests();
    d.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  demo::Demo& make(bool english = false) {
    // The uploads' slot requests stay unanswered: a pick is seen while it holds the slot.
    d = std::make_unique<demo::Demo>(demo::Options{.english = english, .signed_in = false, .unanswered = {"upload"}});
    d->update([&](Store& s) {
      s.data_dir = dir;
      s.me->photo = "char:05";  // an identity without a photo counts as changed at every save
    });
    sounds.clear();
    return *d;
  }
  void open(uint8_t page = 0) {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{page}, w().window(), cx); });
    d->advance(400ms);
    w().draw();
  }
  void sign_in(std::string_view bio = "Faço podcasts", std::string_view banner = "cover-05") {
    const std::string json = std::string(R"({"id":"u-demo","state":"ok","mode":"protegido","minor":false,"age":"adult",
      "verify":{"state":"none"},"settings":{},"locked":[],"profile":{"bio":")") +
                             std::string(bio) + R"(","banner":")" + std::string(banner) + R"("}})";
    d->update([&](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      s.account.account_value = boost::json::parse(json);
      s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
    });
  }
  void focus(const Input& in) { in.read(d->app).focus_handle().focus(w().window()); }
  void blur() { sh().focus.focus(w().window()); }
  void type_into(const Input& in, std::string_view text) {
    focus(in);
    w().type(text);
    d->pump();
  }
  std::string text_of(const Input& in) { return in.read(d->app).text(); }
  // The "profile" frames sent from `from` on.
  std::vector<std::string> profile_frames(size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < d->sent().size(); ++i) {
      if (d->sent()[i].find(R"("t":"profile")") != std::string::npos) out.push_back(d->sent()[i]);
    }
    return out;
  }
  void wait_for(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    // The picture job runs on the background pool: a 4000 px picture decoded, cropped and
    // encoded under the sanitizers on a loaded machine took past 20 s. The bound only stops a hang.
    while (t.elapsed() < 180000 && !done()) {
      d->pump();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    d->pump();
  }
  fs::path picture(const char* name, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    fs::path p = dir / name;
    EXPECT_TRUE(img.save(QString::fromStdString(p.string()), "PNG"));
    return p;
  }
};

TEST_F(ProfilePage, TypingSavesOnceAfterThePauseAndNameThenBioShareOneSave) {
  make();
  sign_in();
  open();
  ASSERT_TRUE(shows("pg-profile"));
  EXPECT_TRUE(d->shows_text("No que você anda?"));
  EXPECT_EQ(text_of(sh().account_forms.profile_text_input), "Faço podcasts");  // the stored bio filled in

  // Two seconds of typing, one key every 200 ms: one identity save, 600 ms after the last key.
  size_t from = d->sent().size();
  focus(sh().name_input);
  for (int i = 0; i < 10; ++i) {
    w().type("a");
    d->advance(200ms);
  }
  EXPECT_TRUE(profile_frames(from).empty());
  d->advance(500ms);
  auto frames = profile_frames(from);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(frames[0].find(R"("name":")" + st().me->name + "\""), std::string::npos);
  EXPECT_TRUE(st().me->name.ends_with("aaaaaaaaaa"));
  EXPECT_TRUE(shows("pg-saved"));
  EXPECT_TRUE(d->shows_text("Salvo"));
  // A blur right after finds nothing new to send.
  blur();
  d->pump();
  EXPECT_EQ(profile_frames(from).size(), 1u);
  // "Saved" goes by itself.
  d->advance(3200ms);
  EXPECT_FALSE(shows("pg-saved"));

  // Name, then the bio within 600 ms: one save carrying both (identity and profile frames).
  from = d->sent().size();
  type_into(sh().name_input, "b");
  d->advance(300ms);
  // The bio's edit, without moving the focus (a blur of the name would save at once).
  d->update_shell([](Shell& s, gui::Context<Shell>& cx) {
    s.account_forms.profile_text_input.update(cx.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_text("Faço podcasts!", tc);
    });
    modals::on_profile_input(s, 2, InputEvent::change, cx);
  });
  d->advance(300ms);
  EXPECT_TRUE(profile_frames(from).empty());
  d->advance(400ms);
  frames = profile_frames(from);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_NE(frames[1].find(R"("bio":"Faço podcasts!")"), std::string::npos);
  EXPECT_EQ(st().account.account->profile.bio, "Faço podcasts!");
  d->advance(2s);
  EXPECT_EQ(profile_frames(from).size(), 2u);
}

TEST_F(ProfilePage, BlankNameKeepsTheIdentityTrailingSpaceIsNoChangeAndOtherPagesDoNotSave) {
  make(true);
  sign_in("Hi");
  open();
  const std::string name = st().me->name;
  size_t from = d->sent().size();
  // A trailing space on the bio: the comparison trims, so nothing goes.
  type_into(sh().account_forms.profile_text_input, " ");
  blur();
  d->advance(700ms);
  EXPECT_TRUE(profile_frames(from).empty());
  EXPECT_FALSE(shows("pg-saved"));

  // A name of spaces: the identity stays, the changed bio is sent.
  d->update_shell([](Shell& s, gui::Context<Shell>& cx) {
    s.name_input.update(cx.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("   ", tc); });
  });
  type_into(sh().account_forms.profile_text_input, "there");
  blur();
  d->pump();
  auto frames = profile_frames(from);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(frames[0].find(R"("bio":"Hi there")"), std::string::npos);
  EXPECT_EQ(st().me->name, name);
  EXPECT_TRUE(d->shows_text("Saved"));

  // A save that fires after the page changed does nothing.
  from = d->sent().size();
  type_into(sh().building_input, "x");
  click("st-volume-2");
  d->advance(700ms);
  EXPECT_TRUE(profile_frames(from).empty());
}

TEST_F(ProfilePage, CoversRingFramingAndTheUploadMarkerBlocksTheSave) {
  make();
  sign_in("Oi", "cover-05");
  open();
  ASSERT_TRUE(shows("bn-grid"));
  EXPECT_TRUE(shows("acc-banner-frame"));
  EXPECT_TRUE(d->shows_text("Enquadrar"));
  click("acc-banner-frame");
  EXPECT_TRUE(d->shows_text("Pronto"));
  EXPECT_EQ(enquadrar::active_target_key(), "minha-capa");  // the cover editor, below the button
  click("acc-banner-frame");

  size_t from = d->sent().size();
  sounds.clear();
  click("bn-orbit");
  EXPECT_EQ(sh().profile_page.cover_choice, "orbit");
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 3), 1);
  auto frames = profile_frames(from);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(frames[0].find(R"("banner":"orbit")"), std::string::npos);

  // While an avatar upload is marked, a cover click only records the choice.
  from = d->sent().size();
  d->update([](Store& s) { s.uploads.avatar_busy = true; });
  d->update_shell([](Shell& s, gui::Context<Shell>& cx) {
    s.picked_picture = "@upload";
    cx.notify();
  });
  click("bn-lencois");
  EXPECT_EQ(sh().profile_page.cover_choice, "lencois");
  EXPECT_TRUE(profile_frames(from).empty());
  // The upload ends without a stored photo... the marker gives way to the identity's photo.
  d->update([](Store& s) {
    s.uploads.avatar_busy = false;
    s.me->photo.reset();
  });
  w().draw();
  EXPECT_EQ(sh().picked_picture, "char:01");

  // An invalid stored cover selects nothing and offers no framing.
  d->update_shell([](Shell& s, gui::Context<Shell>& cx) {
    s.profile_page.cover_choice = "file:0123456789abcdef0123456789abcde";
    cx.notify();
  });
  EXPECT_FALSE(shows("acc-banner-frame"));
}

// Its own framing editor makes the settings follow the Shell tracked (the drag, the pointer);
// another modal's, left open on this thread, keeps its digest.
TEST_F(ProfilePage, OnlyItsOwnFramingEditorMakesTheSettingsReadTheShellTracked) {
  make();
  sign_in("Oi", "cover-05");
  open();
  auto digest = [&] { return modals::settings_shell_digest(sh(), d->store(), d->app); };
  ASSERT_TRUE(digest());
  click("acc-banner-frame");
  ASSERT_EQ(enquadrar::active_target_key(), "minha-capa");
  EXPECT_FALSE(digest()) << "the cover's editor is not followed";
  click("acc-banner-frame");
  enquadrar::set_active_target(enquadrar::CommunityCover{"c-1"});
  EXPECT_TRUE(digest()) << "a community's editor took the settings off their digest";
}

TEST_F(ProfilePage, BioRefillShowsTheStoredBioAtEachOpeningAndWaitsForTheAccount) {
  make();
  open();
  // No account record: no about block, the identity block still.
  EXPECT_FALSE(shows("acc-bio"));
  EXPECT_TRUE(shows("av-change"));
  sign_in("Primeira");
  w().draw();
  EXPECT_EQ(text_of(sh().account_forms.profile_text_input), "Primeira");

  // Away and back: the stored bio replaces a value that was not typed here.
  click("st-volume-2");
  d->update([](Store& s) { s.account.account->profile.bio = "Segunda"; });
  click("st-user");
  EXPECT_EQ(text_of(sh().account_forms.profile_text_input), "Segunda");

  // Typed and not saved when the settings closed: the next opening shows the stored bio.
  type_into(sh().account_forms.profile_text_input, " edição");
  d->update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
  d->update([](Store& s) { s.account.account->profile.bio = "Segunda"; });
  d->advance(700ms);
  open();
  EXPECT_EQ(text_of(sh().account_forms.profile_text_input), "Segunda");
}

TEST_F(ProfilePage, PurchasesManageAndBusyRefunds) {
  make();
  sign_in();
  d->update([](Store& s) { s.account_io.market.on = true; });
  open();
  ASSERT_TRUE(shows("pg-creator"));
  EXPECT_FALSE(shows("pg-dash"));
  EXPECT_FALSE(shows("pg-purchases"));
  EXPECT_FALSE(d->shows_text("Suas compras"));

  d->update([](Store& s) {
    s.account_io.market.creator.on = true;
    s.account_io.market.entitlements = {{"event_ticket", "ev-x", 0}, {"event_ticket", "ev-y", 0}};
    s.account_io.market.busy = "refund:event_ticket:ev-y";
  });
  ASSERT_TRUE(shows("pg-dash"));
  EXPECT_FALSE(shows("pg-manage"));  // tickets only
  EXPECT_TRUE(d->shows_text("Compra no Tavro Fanu"));

  // The busy refund takes no click; the other sends its request.
  const size_t before = d->sent().size();
  click("pg-refund-event_ticket-ev-y");
  EXPECT_EQ(d->sent().size(), before);
  d->update([](Store& s) { s.account_io.market.busy.reset(); });
  click("pg-refund-event_ticket-ev-x");
  ASSERT_GT(d->sent().size(), before);
  EXPECT_NE(d->sent().back().find("ev-x"), std::string::npos);

  // A subscription brings the manage button; titles follow the language.
  d->update([](Store& s) {
    s.account_io.market.busy.reset();
    s.account_io.market.entitlements.push_back({"community_sub", "c-unknown", 0});
    s.english = true;
  });
  EXPECT_TRUE(shows("pg-manage"));
  EXPECT_TRUE(d->shows_text("Your purchases"));
  EXPECT_TRUE(d->shows_text("Tavro Fanu purchase"));
  EXPECT_EQ(modals::purchase_title(st(), "event_ticket", "missing"), "Tavro Fanu purchase");

  click("pg-dash");
  ASSERT_TRUE(sh().modal);
  EXPECT_EQ(sh().modal->kind(), ModalKind::creator);
}

TEST_F(ProfilePage, AvatarUploadTaskMarksAndUploadsOnceOrShowsTheNotice) {
  make();
  open();
  click("av-change");
  ASSERT_TRUE(shows("av-upload"));

  auto photo_notices = [&] {
    return std::count_if(st().notices.queue().begin(), st().notices.queue().end(),
                         [](const store::Notice& n) { return n.title == "Foto de perfil"; });
  };
  // Dismissed: nothing at all.
  answer = gui::FileChooserResult(std::vector<std::string>{});
  click("av-upload");
  EXPECT_EQ(dialogs, 1u);
  EXPECT_NE(sh().picked_picture, "@upload");
  EXPECT_EQ(photo_notices(), 0);

  // Not a picture: the profile photo notice, no upload.
  const fs::path text = dir / "notes.txt";
  std::ofstream(text) << "not a picture";
  answer = gui::FileChooserResult(std::vector<std::string>{text.string()});
  click("av-upload");
  wait_for([&] { return photo_notices() > 0; });
  EXPECT_EQ(photo_notices(), 1);
  EXPECT_FALSE(st().uploads.avatar_busy);

  // Two pictures chosen: the first is used, the marker is set and one upload starts.
  const fs::path big = picture("big.png", 1200, 800);
  answer = gui::FileChooserResult(std::vector<std::string>{big.string(), text.string()});
  click("av-upload");
  wait_for([&] { return sh().picked_picture == "@upload"; });
  EXPECT_EQ(sh().picked_picture, "@upload");
  EXPECT_TRUE(st().uploads.avatar_busy);
  // The prepared file is this pick's own, square and re-encoded.
  size_t prepared = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().starts_with("avatar-upload-")) {
      ++prepared;
      QImage img(QString::fromStdString(e.path().string()));
      EXPECT_EQ(img.width(), img.height());
    }
  }
  EXPECT_EQ(prepared, 1u);
}

TEST_F(ProfilePage, OwnCardIsAskedForAfterTheFrameAtMostOnceASecond) {
  make();
  sign_in();
  d->update([](Store& s) { s.profile_cards.erase(s.me->id); });
  const size_t start = d->sent_of("profile:get");
  open();
  d->pump();
  const size_t opened = d->sent_of("profile:get");
  EXPECT_GT(opened, start);  // asked after the first frame
  // More frames within the second, the card still missing: not one request per frame.
  for (int i = 0; i < 10; ++i) {
    d->update([](Store& s) { s.profile_cards.erase(s.me->id); });
    w().draw();
    d->pump();
  }
  EXPECT_LE(d->sent_of("profile:get"), opened + 1);
  const size_t later = d->sent_of("profile:get");
  d->update([](Store& s) { s.profile_cards.erase(s.me->id); });
  d->advance(1100ms);
  w().draw();
  d->pump();
  EXPECT_GT(d->sent_of("profile:get"), later);
}

// Files of this pick kind in the data folder.
std::vector<fs::path> prepared_files(const fs::path& dir, std::string_view prefix) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path());
  return out;
}

// Red outside `crop`, green inside: a prepared picture with red on an edge took a wrong crop.
QImage banded(int w, int h, QRect crop) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::red);
  for (int y = crop.top(); y <= crop.bottom(); ++y)
    for (int x = crop.left(); x <= crop.right(); ++x) img.setPixel(x, y, qRgb(0, 255, 0));
  return img;
}

bool greenish(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60; }

TEST_F(ProfilePage, CoverPicksAreTheCentre16By9At1600x900) {
  make(true);
  sign_in();
  open();
  struct Case {
    int w, h;
    QRect crop;
  } cases[] = {{4000, 1000, {1111, 0, 1777, 1000}}, {1000, 3000, {0, 1219, 1000, 562}}, {320, 240, {0, 30, 320, 180}}};
  for (const Case& c : cases) {
    const fs::path src = dir / "source.png";
    ASSERT_TRUE(banded(c.w, c.h, c.crop).save(QString::fromStdString(src.string()), "PNG"));
    for (const fs::path& p : prepared_files(dir, "profile-banner")) fs::remove(p);
    answer = gui::FileChooserResult(std::vector<std::string>{src.string()});
    click("pcu-banner");
    wait_for([&] { return st().uploads.profile_kind.has_value() || !st().notices.queue().empty(); });
    const auto files = prepared_files(dir, "profile-banner");
    ASSERT_EQ(files.size(), 1u) << c.w << "x" << c.h;
    QImage out(QString::fromStdString(files[0].string()));
    ASSERT_EQ(out.size(), QSize(1600, 900)) << c.w << "x" << c.h;
    for (QPoint p : {QPoint(1, 1), QPoint(1598, 898), QPoint(1, 898), QPoint(1598, 1), QPoint(800, 450)})
      EXPECT_TRUE(greenish(out.pixel(p))) << c.w << "x" << c.h << " at " << p.x() << "," << p.y();
    // The upload ends (neither the demo nor this test runs one).
    d->update([](Store& s) { s.uploads.profile_kind.reset(); });
    w().draw();
  }
}

TEST_F(ProfilePage, CoverPickRefusalsCancelAndASecondPickWhileTheFirstHoldsTheSlot) {
  make(true);
  sign_in();
  open();
  auto cover_notices = [&] {
    return std::count_if(st().notices.queue().begin(), st().notices.queue().end(), [](const store::Notice& n) {
      return n.title == "Profile cover" && n.body == "Couldn't open that image. Use JPG, PNG or WebP.";
    });
  };
  answer = gui::FileChooserResult(std::vector<std::string>{});
  click("pcu-banner");
  d->pump();
  EXPECT_EQ(cover_notices(), 0);
  EXPECT_FALSE(st().uploads.profile_kind);

  const fs::path text = dir / "notes.txt";
  std::ofstream(text) << "not a picture";
  const fs::path huge = picture("huge.png", 13000, 4);  // over the 12,000 px side limit
  for (const fs::path& p : {text, huge}) {
    d->update([](Store& s) {
      while (!s.notices.queue().empty()) s.notices.dismiss_notice(s.notices.queue().front().id, s.clock().now());
    });
    answer = gui::FileChooserResult(std::vector<std::string>{p.string()});
    click("pcu-banner");
    wait_for([&] { return cover_notices() == 1; });
    EXPECT_EQ(cover_notices(), 1) << p;
    EXPECT_FALSE(st().uploads.profile_kind);
  }
  EXPECT_TRUE(prepared_files(dir, "profile-banner").empty());

  // Two picks before either is prepared: each has its own file, the first takes the upload
  // slot, and the second's file, which nobody will send, is removed.
  d->update([](Store& s) { s.gateway_state = GatewayState::ready; });
  answer = gui::FileChooserResult(std::vector<std::string>{picture("a.png", 400, 300).string()});
  w().click("pcu-banner");
  w().click("pcu-banner");
  EXPECT_EQ(dialogs, 5u);
  wait_for([&] { return st().uploads.profile_kind.has_value(); });
  // The second job may still be preparing on the pool: its answer has to be in before its file
  // is looked for.
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
  wait_for([&] { return prepared_files(dir, "profile-banner").size() == 1; });
  EXPECT_EQ(st().uploads.profile_kind, "banner");
  EXPECT_EQ(prepared_files(dir, "profile-banner").size(), 1u);
  EXPECT_TRUE(shows("pcu-banner"));
  EXPECT_TRUE(d->shows_text("Uploading..."));
  d->update([](Store& s) { s.uploads.profile_kind.reset(); });
  w().draw();
}

TEST_F(ProfilePage, AnAvatarPickOf4000x3000GoesUpAsTheCentreSquareAt512) {
  make();
  open();
  click("av-change");
  ASSERT_TRUE(shows("av-upload"));
  const fs::path src = dir / "wide.png";
  ASSERT_TRUE(banded(4000, 3000, {500, 0, 3000, 3000}).save(QString::fromStdString(src.string()), "PNG"));
  answer = gui::FileChooserResult(std::vector<std::string>{src.string()});
  click("av-upload");
  wait_for([&] { return sh().picked_picture == "@upload"; });
  EXPECT_TRUE(st().uploads.avatar_busy);
  const auto files = prepared_files(dir, "avatar-upload-");
  ASSERT_EQ(files.size(), 1u);
  QImage out(QString::fromStdString(files[0].string()));
  ASSERT_EQ(out.size(), QSize(512, 512));
  for (QPoint p : {QPoint(1, 1), QPoint(510, 510), QPoint(1, 510), QPoint(510, 1), QPoint(256, 256)})
    EXPECT_TRUE(greenish(out.pixel(p))) << p.x() << "," << p.y();
}

}  // namespace
}  // namespace zuna
