// What the store's own set-up and frame handlers carry from one moment to the next: read marks
// across a restart, my files across a reconnect, the account set-up answers, version notices,
// capture failures, the activity heartbeat and the rooms a purchase state locks.
#include <boost/json/parse.hpp>

#include <fstream>

#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/posting.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

class StoreWiringTest : public FramesTest {
 protected:
  size_t unread_of(const std::string& channel) const {
    auto it = store->unread.find(channel);
    return it == store->unread.end() ? 0 : it->second;
  }
  bool queued_history(const std::string& channel) const {
    for (const auto& q : store->outbox.queued())
      if (boost::json::serialize(q) == R"({"t":"history","channel":")" + channel + R"("})") return true;
    for (const auto& m : link->sent)
      if (m == R"({"t":"history","channel":")" + channel + R"("})") return true;
    return false;
  }
};

TEST_F(StoreWiringTest, ReadMarksSurviveARestartAndDecideUnreadAndThePrefetch) {
  build_ready();
  feed("{'t':'read','channel':'c/k1','at':5000}");
  feed("{'t':'read','channel':'c/k2','at':6000}");
  store.reset();  // the store saves its preferences as it goes

  build_ready();
  EXPECT_EQ(store->read_marks.at("c/k1"), 5000);
  EXPECT_EQ(store->read_marks.at("c/k2"), 6000);
  // An older mark from the server changes nothing, a newer one moves the mark and is saved.
  feed("{'t':'read','channel':'c/k1','at':4000}");
  EXPECT_EQ(store->read_marks.at("c/k1"), 5000);
  feed("{'t':'read','channel':'c/k2','at':6500}");
  EXPECT_EQ(store->read_marks.at("c/k2"), 6500);
  EXPECT_EQ(store->prefs.read_at.at("c/k2"), 6500);

  // The snapshot counts only what came after the saved mark, and the start-up prefetch asks
  // for the channels the marks name.
  store->account.session_state = account::SessionState::signed_in;
  store->place = place::Home{};
  feed(R"({'t':'welcome','account':{'state':'active'},
           'communities':[{'id':'c','name':'C','joined':true,'channels':[
             {'id':'k1','name':'k1','kind':'text'},{'id':'k2','name':'k2','kind':'text'},
             {'id':'k3','name':'k3','kind':'text'}]}],
           'messages':{'c/k3':[{'id':'z1','author':'u2','text':'a','at':4500}]}})");
  feed("{'t':'history','messages':{'c/k1':[{'id':'a1','author':'u2','text':'a','at':4500},"
       "{'id':'a2','author':'u2','text':'b','at':5500}]}}");
  EXPECT_EQ(unread_of("c/k1"), 1u) << "one message after the saved mark";
  EXPECT_TRUE(queued_history("c/k1"));
  EXPECT_TRUE(queued_history("c/k2"));
  EXPECT_FALSE(queued_history("c/k3")) << "came with the snapshot";
}

TEST_F(StoreWiringTest, MyFileKeepsItsLocalPathThroughTheEchoAReconnectAndAHistoryPage) {
  build_ready();
  const auto path = dir.path() / "ata.pdf";
  std::ofstream(path) << "12345";
  store->send_file_message("c/geral", path.string(), "veja", std::nullopt);
  ASSERT_FALSE(store->messages.at("c/geral").empty());
  const std::string id = store->messages.at("c/geral").back().id;
  auto local_path = [&]() -> std::optional<std::string> {
    for (const auto& m : store->messages.at("c/geral"))
      if (m.id == id) return m.local_path;
    return std::string("(gone)");
  };
  const std::string mine = "{'id':'" + id + "','author':'u-me','text':'veja','at':9,'file':{'id':'f1','name':'ata.pdf','size':5}}";
  feed("{'t':'msg','channel':'c/geral','msg':" + mine + "}");
  EXPECT_EQ(local_path(), path.string()) << "the server's copy";

  // A reconnect's snapshot, with other messages before mine so it does not land in its old slot.
  feed("{'t':'welcome','messages':{'c/geral':[{'id':'o1','author':'u2','text':'x','at':1},"
       "{'id':'o2','author':'u2','text':'y','at':2}," + mine + "]}}");
  EXPECT_EQ(local_path(), path.string()) << "the snapshot";
  feed("{'t':'history','messages':{'c/geral':[" + mine + ",{'id':'o3','author':'u2','text':'z','at':10}]}}");
  EXPECT_EQ(local_path(), path.string()) << "a history page";
  // A message of someone else never takes my path, even one with my message's slot.
  feed("{'t':'welcome','messages':{'c/geral':[{'id':'n1','author':'u2','file':{'id':'f2','name':'b','size':1},'at':1}]}}");
  EXPECT_EQ(store->messages.at("c/geral").size(), 1u);
  EXPECT_FALSE(store->messages.at("c/geral").front().local_path);
}

TEST_F(StoreWiringTest, AccountSetUpAnswersEndTheForm) {
  build_ready();
  auto submit = [&] {
    store::with_account(*store, [](account::AccountState& a, account::AccountHost& h) {
      account::submit_birth_date(a, h, "ana.b", "Ana", std::nullopt);
    });
  };
  submit();
  ASSERT_TRUE(store->account.form_submitting);
  ASSERT_EQ(sent_of("account.setup").size(), 1u);
  played.clear();
  feed("{'t':'account.setup:error','field':'username','code':'taken'}");
  EXPECT_FALSE(store->account.form_submitting);
  EXPECT_EQ(store->account.form_error, (account::FieldError{"username", "taken"}));
  clock->advance(5s);
  EXPECT_EQ(played, std::vector<uint8_t>{17});
  feed("{'t':'account.setup:error'}");
  EXPECT_EQ(store->account.form_error, (account::FieldError{"username", "invalid"}));

  submit();
  EXPECT_FALSE(store->account.form_error);
  feed("{'t':'account.setup:ok','account':{'state':'active'}}");
  EXPECT_FALSE(store->account.form_submitting);
  EXPECT_FALSE(store->account.form_error);
  // The form's own 15 s timer finds nothing left to end.
  clock->advance(16s);
  pump([] { return false; }, 300ms);
  EXPECT_FALSE(store->account.form_error);
}

TEST_F(StoreWiringTest, VersionNoticesAreRecordedAndToldOnlyWithoutTheUpdater) {
  build_ready();
  store::start_account(*store, "http://127.0.0.1:9");  // the program's account set-up
  feed("{'t':'app','native':{'latest':'9.0.1','url':'https://dl.example/9'}}");
  EXPECT_EQ(store->version_notice, (VersionNotice{"9.0.1", "https://dl.example/9"}));
  const size_t told = store->notices.queue().size();
  EXPECT_GE(told, 1u);
  store->updater_available = true;
  feed("{'t':'app','latest':'9.0.2','url':'https://dl.example/92'}");
  EXPECT_EQ(store->version_notice, (VersionNotice{"9.0.2", "https://dl.example/92"}));
  EXPECT_EQ(store->notices.queue().size(), told) << "the updater installs it itself";
  feed("{'t':'app','latest':'0.0.1'}");
  EXPECT_EQ(store->version_notice->version, "9.0.2") << "an older version is no notice";
}

TEST_F(StoreWiringTest, AMissingCameraIsSaidInItsOwnWords) {
  build_ready();
  store->prefs.camera = "/dev/nao-existe-camera-9";
  store->join_voice("c/sala");
  store->toggle_camera();
  ASSERT_TRUE(pump([&] { return !store->video_start_pending; }));
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Camera"});
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{"No camera found."});
  EXPECT_EQ(store::capture_error_code("permission: open /dev/video0: Permission denied"), "permission");
  EXPECT_EQ(store::capture_error_code("device busy"), "busy");
  EXPECT_EQ(store::capture_error_code("something else"), "error");
}

TEST_F(StoreWiringTest, TheHeartbeatGoesOutWhileTheWindowIsInUse) {
  build_ready();
  store->account.session_state = account::SessionState::signed_in;
  auto tick = [&] {
    link->sent.clear();
    store->handle_event(StoreEvent::Account{account::AccountEvent{account::ev::ActivityTick{}}});
    return sent_of("active").size();
  };
  EXPECT_EQ(tick(), 0u) << "window never active, no room";
  store->set_window_focus(true);
  EXPECT_EQ(tick(), 1u);
  EXPECT_EQ(sent_of("active").front(), R"({"t":"active","on":true})");
  store->set_window_focus(false);
  EXPECT_EQ(tick(), 0u);
}

TEST_F(StoreWiringTest, ThePurchaseStateLocksRoomsForPostingAndAStartTakesTheLockAway) {
  build_ready();
  EXPECT_FALSE(store->is_room_locked("c/sala"));
  feed("{'t':'fanu:state','on':true,'locked':['c']}");
  EXPECT_TRUE(store->is_room_locked("c/sala"));
  EXPECT_FALSE(store::may_post(*store, "c/sala"));
  EXPECT_TRUE(store::may_post(*store, "d/geral"));
  // A subscribers' room refuses me: its community locks until a subscription arrives.
  feed("{'t':'fanu:denied','kind':'community_sub','ref':'d'}");
  EXPECT_TRUE(store->is_room_locked("d/sala"));
  EXPECT_FALSE(store::may_post(*store, "d/geral"));
  feed("{'t':'fanu:state','on':true,'locked':[],'entitlements':[{'kind':'community_sub','ref':'d'}]}");
  EXPECT_FALSE(store->is_room_locked("d/sala"));
  EXPECT_FALSE(store->is_room_locked("c/sala"));
  EXPECT_TRUE(store::may_post(*store, "c/sala"));
  // With the marketplace off nothing is locked.
  feed("{'t':'fanu:state','on':false,'locked':['c']}");
  EXPECT_FALSE(store->is_room_locked("c/sala"));
}

}  // namespace
}  // namespace zuna::test
