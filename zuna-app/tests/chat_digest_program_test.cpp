// The chat pane's Store digest in the program as it runs: a change of what the pane shows of the
// communities or the people renders it, the same change where the pane shows nothing does not,
// and each walk behind the digest runs only when what it reads moved; the community header's
// online count and Home's communities share beside it, which follow the same counts.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "zuna-app/src/pages/home.hpp"
#include "zuna-app/src/shell/page_host.hpp"
#include "zuna-app/tests/chat_program.hpp"
#include "zuna-core/src/store/community.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/numbers.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOpen = "c-0000000002";  // not mine: no owner's checklist
constexpr const char* kChannel = "c-0000000002/geral";
constexpr const char* kOther = "c-0000000003";
constexpr const char* kInvite = "ForroCodigo";

class ChatDigest : public test::ChatProgram {
 protected:
  void SetUp() override {
    ChatProgram::SetUp();
    if (HasFatalFailure()) return;
    // The open community's invite, shared in its channel: the card shows its online count.
    community(kOpen, [](boost::json::object& c) { c["invite"] = kInvite; });
    boost::json::object m{{"id", "convite"}, {"author", "u-031"}, {"name", "Bruno Carvalho"},
                          {"text", std::string("entra aí https://tavrofanu.com.br/c/") + kInvite},
                          {"at", store().clock().wall_ms()}};
    frame({{"t", "msg"}, {"channel", kChannel}, {"msg", m}});
    update([](Store& s) { s.open_chat(place::Channel{kOpen, kChannel}); });
    advance(1200ms);
    ASSERT_EQ(chat().key, kChannel);
    jump_to_latest();
    ASSERT_TRUE(chat().message_index.contains("convite"));
    ASSERT_TRUE(shows("invite-convite"));
    settle();
  }

  // A "community" frame with the welcome's record of `id` changed by `change` (the changes
  // before it kept).
  void community(const std::string& id, const std::function<void(boost::json::object&)>& change) {
    auto [it, fresh] = records_.try_emplace(id);
    if (fresh) it->second = welcome_record(id);
    change(it->second);
    frame({{"t", "community"}, {"community", it->second}});
  }
  // Someone comes online, as the gateway's presence batch brings them, under the name the
  // Store already knows them by.
  void comes_online(const std::string& user) {
    std::string name = store().user(user).name;
    if (auto it = store().frames.authors.find(user); it != store().frames.authors.end()) name = it->second.name;
    frame({{"t", "presence:batch"}, {"add", boost::json::array{boost::json::object{{"id", user}, {"name", name}}}}});
  }
  // The invite card's texts, in paint order.
  std::string card_text() { return text_in("invite-convite"); }
  // The texts drawn inside the element `id`, in paint order.
  std::string text_in(const std::string& id) {
    win().draw_if_needed();
    const auto card = win().bounds(id);
    if (!card) return {};
    std::string out;
    for (const auto& p : main->scene().primitives()) {
      const auto* t = std::get_if<gui::TextPrim>(&p);
      if (!t || !t->text || !t->text->layout) continue;
      const gui::Point mid{t->bounds.origin.x + t->bounds.size.width / 2, t->bounds.origin.y + t->bounds.size.height / 2};
      if (card->contains(mid)) out += t->text->layout->text().toStdString() + "\n";
    }
    return out;
  }
  // The open community's online count as the header should word it, taken by a walk of its
  // members here (not the Store's kept count).
  std::string header_online() {
    const Store& s = store();
    const store::Community& c = *s.community(kOpen);
    uint64_t n = 0;
    for (const auto& m : c.members) n += m == s.my_id() || s.frames.presence.contains(m);
    if (auto it = s.frames.community_online.find(kOpen); it != s.frames.community_online.end()) n = std::max(n, it->second);
    return texts::group_digits(n, texts::lang_of(s.english)) + " online";
  }
  uint64_t host_renders() { return shell().page_views->host.peek().renders; }
  // `c[key]` as an array or object, made when the record has none.
  static boost::json::array& array_at(boost::json::object& c, const char* key) {
    if (!c[key].is_array()) c[key] = boost::json::array();
    return c[key].as_array();
  }
  static boost::json::object& object_at(boost::json::object& c, const char* key) {
    if (!c[key].is_object()) c[key] = boost::json::object();
    return c[key].as_object();
  }

 private:
  std::map<std::string, boost::json::object> records_;

  static boost::json::object welcome_record(const std::string& id) {
    // The session keeps the welcome's communities in its state.
    if (const auto* c = demo::session().at("state").at("home").as_object().if_contains(id)) return c->as_object();
    ADD_FAILURE() << "the welcome carries no community " << id;
    return {};
  }
};

// Each row: a Store change through the Store's own handler; whether the pane renders for it;
// and how many times each walk behind its digest runs (the communities, the invite cards'
// online counts, the known names). A walk runs once at most for a change, and not at all for a
// change that moves nothing it reads (the card's count is taken again with the list, which
// holds the members it counts).
TEST_F(ChatDigest, TheStoreChangesThePaneShowsRenderItAndOthersDoNot) {
  // A member of each community not present yet, known by name (an author of the session).
  const std::string open_member = "u-035", other_member = "u-044";
  ASSERT_FALSE(store().is_online(open_member));
  ASSERT_FALSE(store().is_online(other_member));
  ASSERT_TRUE(store().frames.authors.contains(other_member));
  std::string someone_present;
  for (const auto& [id, u] : store().frames.presence)
    if (!chat().shown_users.contains(id) && id != store().my_id()) someone_present = id;
  ASSERT_FALSE(someone_present.empty());
  const std::string online_before = card_text();
  ASSERT_NE(online_before.find(" online"), std::string::npos) << "the invite card shows no online count: " << online_before;

  auto rename_first_channel = [&](const std::string& id, const std::string& name) {
    community(id, [&](boost::json::object& c) { c["channels"].as_array()[0].as_object()["name"] = name; });
  };
  auto add_role = [&](const std::string& id, const std::string& user) {
    community(id, [&](boost::json::object& c) {
      array_at(c, "customRoles").push_back(boost::json::object{{"id", "dj"}, {"name", "DJ"}, {"color", "#3366ff"}});
      object_at(c, "memberRoles")[user] = boost::json::array{"dj"};
    });
  };
  auto add_emoji = [&](const std::string& id) {
    community(id, [&](boost::json::object& c) {
      array_at(c, "emojis").push_back(boost::json::object{{"id", "sanfona"}, {"name", "sanfona"}, {"file", "emoji/sanfona.png"}});
    });
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    bool renders;
    uint64_t community_walks, online_walks, name_walks;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"the open channel renamed", [&] { rename_first_channel(kOpen, "forró-geral"); }, true, 1, 1, 0,
       [&] { EXPECT_TRUE(shows_text("forró-geral")); }},
      {"a role given to an author in the open community", [&] { add_role(kOpen, "u-031"); }, true, 1, 1, 0, {}},
      {"an emoji added to the open community", [&] { add_emoji(kOpen); }, true, 1, 1, 0, {}},
      {"a member of the open community comes online", [&] { comes_online(open_member); }, true, 0, 1, 1,
       [&] { EXPECT_NE(card_text(), online_before) << "the card's online count did not move"; }},
      {"a channel renamed in another community", [&] { rename_first_channel(kOther, "clube-geral"); }, false, 1, 1, 0, {}},
      {"a role given in another community", [&] { add_role(kOther, "u-031"); }, false, 1, 1, 0, {}},
      {"an emoji added to another community", [&] { add_emoji(kOther); }, false, 1, 1, 0, {}},
      {"a member of another community comes online", [&] { comes_online(other_member); }, false, 0, 1, 1, {}},
      {"a message in another channel of the open community", [&] {
         boost::json::object m{{"id", "alhures"}, {"author", "u-031"}, {"text", "noutro canal"}, {"at", store().clock().wall_ms()}};
         frame({{"t", "msg"}, {"channel", "c-0000000002/playlists"}, {"msg", m}});
       }, false, 0, 0, 0, {}},
      {"a presence change of someone not shown", [&] {
         const auto& u = store().frames.presence.at(someone_present);
         frame({{"t", "presence:batch"},
                {"add", boost::json::array{boost::json::object{{"id", u.id}, {"name", u.name}, {"building", "Noutro lugar"}}}}});
       }, false, 0, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t renders = chat().renders, notifies = chat().store_notifies;
    const uint64_t communities = chat().communities_memo.walks, online = chat().online_memo.walks;
    const uint64_t names = chat().names_memo.walks;
    c.change();
    if (c.renders) {
      EXPECT_GT(chat().store_notifies, notifies);
      EXPECT_GT(chat().renders, renders);
    } else {
      EXPECT_EQ(chat().store_notifies, notifies);
      EXPECT_EQ(chat().renders, renders);
    }
    EXPECT_EQ(chat().communities_memo.walks - communities, c.community_walks);
    EXPECT_EQ(chat().online_memo.walks - online, c.online_walks);
    EXPECT_EQ(chat().names_memo.walks - names, c.name_walks);
    if (c.check) c.check();
  }
}

// A notify of Core that moves nothing the pane reads (another view's change, a timer's tick)
// walks nothing behind its digest.
TEST_F(ChatDigest, ANotifyThatMovesNothingWalksNothing) {
  const uint64_t communities = chat().communities_memo.walks, online = chat().online_memo.walks;
  const uint64_t names = chat().names_memo.walks, notifies = chat().store_notifies;
  for (int i = 0; i < 5; ++i) update([](Store&) {});
  advance(100ms);
  EXPECT_EQ(chat().communities_memo.walks, communities);
  EXPECT_EQ(chat().online_memo.walks, online);
  EXPECT_EQ(chat().names_memo.walks, names);
  EXPECT_EQ(chat().store_notifies, notifies);
}

// Each write of what the community header's online count reads, through the Store's own
// handler, moves the count it shows and renders the kept frame; a message elsewhere walks no
// member and renders neither.
TEST_F(ChatDigest, TheHeadersOnlineCountFollowsEveryWriteOfIt) {
  const std::string member = "u-035";
  ASSERT_FALSE(store().is_online(member));
  std::string stranger;  // present, not a member of the open community
  const auto& members = store().community(kOpen)->members;
  for (const auto& [id, u] : store().frames.presence)
    if (std::find(members.begin(), members.end(), id) == members.end() && id != store().my_id()) stranger = id;
  ASSERT_FALSE(stranger.empty());
  auto set_members = [&](bool with_stranger) {
    community(kOpen, [&](boost::json::object& c) {
      auto& list = array_at(c, "members");
      if (with_stranger) list.emplace_back(stranger);
      else list.erase(std::remove(list.begin(), list.end(), boost::json::value(stranger)), list.end());
    });
  };
  struct Case {
    const char* name;
    std::function<void()> write;
    int moves;  // of the walked count
  };
  const Case cases[] = {
      {"a member comes online", [&] { comes_online(member); }, +1},
      {"the member goes offline", [&] {
         frame({{"t", "presence:batch"}, {"remove", boost::json::array{boost::json::value(member)}}});
       }, -1},
      {"someone online joins", [&] { set_members(true); }, +1},
      {"someone online leaves", [&] { set_members(false); }, -1},
      // One in, one out: the number present stays, the members among them do not.
      {"a present stranger swapped for the member, one presence frame", [&] {
         boost::json::array list{boost::json::object{{"id", member}, {"name", store().user(member).name}}};
         for (const auto& [id, u] : store().frames.presence)
           if (id != stranger) list.push_back(boost::json::object{{"id", id}, {"name", u.name}});
         frame({{"t", "presence"}, {"presence", list}});
       }, +1},
      {"the member swapped back for the stranger, one batch", [&] {
         frame({{"t", "presence:batch"},
                {"remove", boost::json::array{boost::json::value(member)}},
                {"add", boost::json::array{boost::json::object{{"id", stranger}, {"name", store().user(stranger).name}}}}});
       }, -1},
      // I was a member; the one I am now is not.
      {"signed in as someone else", [&] { frame({{"t", "account"}, {"id", "u-fora"}}); }, -1},
      {"the server counts more online", [&] {
         frame({{"t", "counts"}, {"online", 90'000}, {"communities", boost::json::object{{kOpen, 12'345}}}});
       }, 0},
  };
  const size_t present = store().frames.presence.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = header_online();
    const uint64_t renders = host_renders();
    c.write();
    const std::string now = header_online();
    if (c.moves != 0) { EXPECT_NE(now, before); }
    EXPECT_NE(text_in("banner-sub").find(now), std::string::npos) << text_in("banner-sub");
    EXPECT_GT(host_renders(), renders);
  }
  EXPECT_NE(header_online().find("12"), std::string::npos);
  EXPECT_EQ(store().frames.presence.size(), present);
  EXPECT_EQ(store().my_id(), "u-fora");

  const auto walks = store::online_walk_stats().walks;
  const uint64_t renders = host_renders();
  // Mine, so no unread count moves beside it.
  boost::json::object m{{"id", "alhures-2"}, {"author", store().my_id()}, {"text", "noutro canal"}, {"at", store().clock().wall_ms()}};
  frame({{"t", "msg"}, {"channel", "c-0000000002/playlists"}, {"msg", m}});
  EXPECT_EQ(store::online_walk_stats().walks, walks);
  EXPECT_EQ(host_renders(), renders);
}

// Home folds every community, its online count and its channels: a message walks none of them
// and renders no page; a rename, a channel added or someone coming online still renders it.
TEST_F(ChatDigest, HomeWalksTheCommunitiesOnlyWhenTheyOrTheirCountsMove) {
  update([](Store& s) { s.place = place::Home{}; });
  advance(2500ms);
  settle();
  auto walks = [] { return pages::home_communities_walks(); };
  auto set_icon = [&](const char* icon) {
    community(kOther, [&](boost::json::object& c) { c["icon"] = icon; });
    EXPECT_EQ(store::community_image_ref(*store().community(kOther)), icon);
  };
  struct Case {
    const char* name;
    std::function<void()> write;
    bool renders;
  };
  const Case cases[] = {
      {"a direct message (Home counts and lists the communities' only)", [&] {
         boost::json::object m{{"id", "em-casa"}, {"author", "u-031"}, {"text", "oi"}, {"at", store().clock().wall_ms()}};
         frame({{"t", "msg"}, {"channel", store().dm_channel_id("u-031")}, {"msg", m}});
       }, false},
      {"a community renamed", [&] { community(kOther, [](boost::json::object& c) { c["name"] = "Clube Renomeado"; }); }, true},
      {"a channel added", [&] {
         community(kOther, [](boost::json::object& c) {
           array_at(c, "channels").push_back(boost::json::object{{"id", std::string(kOther) + "/novo"}, {"name", "novo"}, {"kind", "text"}});
         });
       }, true},
      {"a member comes online", [&] { comes_online("u-035"); }, true},
      // The card draws the icon where there is one, not the cover.
      {"a community given an icon", [&] { set_icon("arara"); }, true},
      {"its icon changed to another built-in picture", [&] { set_icon("onca"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t renders = host_renders(), before = walks();
    c.write();
    advance(100ms);
    EXPECT_EQ(host_renders() > renders, c.renders);
    EXPECT_EQ(walks() > before, c.renders);
  }
}

// The owner's checklist, on the first channel of a community of mine: its steps move the pane,
// the counters behind them do not. Once every step is done, a message elsewhere or a room's
// count notifies nothing, and a step undone brings the checklist back.
TEST_F(ChatDigest, TheChecklistFollowsItsStepsNotTheirCounters) {
  const std::string mine = "c-000000000d", first = mine + "/geral", other = mine + "/ideias", room = mine + "/sala-de-estar";
  update([&](Store& s) { s.open_chat(place::Channel{mine, first}); });
  advance(1200ms);
  settle();
  ASSERT_EQ(chat().key, first);
  ASSERT_TRUE(shows("checklist"));
  auto says = [&](const std::string& id, const std::string& author, const std::string& text) {
    boost::json::object m{{"id", id}, {"author", author}, {"text", text}, {"at", store().clock().wall_ms()}};
    frame({{"t", "msg"}, {"channel", other}, {"msg", m}});
  };
  auto joins = [&](const std::string& user) {
    frame({{"t", "voice"}, {"user", user}, {"channel", room}, {"state", boost::json::object{}}});
  };
  // Every step done: a fourth member, a message of mine elsewhere, someone in a room.
  community(mine, [](boost::json::object& c) {
    array_at(c, "members").emplace_back("u-003");
    c["memberCount"] = 4;
  });
  // The member list the session answered holds three: the list's next answer holds the fourth.
  boost::json::array rows;
  for (const char* id : {"u-demo", "u-001", "u-002", "u-003"}) rows.push_back(boost::json::object{{"id", id}});
  frame({{"t", "community:members"}, {"id", mine}, {"total", 4}, {"list", std::move(rows)}});
  says("meu", store().my_id(), "oi");
  joins("u-001");
  advance(1200ms);
  settle();
  ASSERT_FALSE(shows("checklist"));
  ASSERT_TRUE(shows("hero"));
  struct Case {
    const char* name;
    std::function<void()> write;
    bool moves;
  };
  const Case cases[] = {
      {"someone else's message in another channel", [&] { says("dela", "u-002", "olá"); }, false},
      {"a room's count", [&] { joins("u-002"); }, false},
      {"my only message there removed", [&] { frame({{"t", "msg:delete"}, {"channel", other}, {"id", "meu"}}); }, true},
  };
  // The hero's entrance still renders the pane: its digest is what the writes may move.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t notifies = chat().store_notifies;
    c.write();
    win().draw_if_needed();
    EXPECT_EQ(chat().store_notifies > notifies, c.moves);
  }
  ASSERT_TRUE(shows("checklist"));
  EXPECT_EQ(text_in("st-count"), "2/3\n");
}

}  // namespace
}  // namespace zuna
