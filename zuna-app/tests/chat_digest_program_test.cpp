// The chat pane's Store digest in the program as it runs: a change of what the pane shows of the
// communities or the people renders it, the same change where the pane shows nothing does not,
// and each walk behind the digest runs only when what it reads moved.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <map>
#include <string>

#include "zuna-app/tests/chat_program.hpp"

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
  std::string card_text() {
    win().draw_if_needed();
    const auto card = win().bounds("invite-convite");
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
    for (const auto& rule : demo::session().at("on").as_array()) {
      const auto* sends = rule.as_object().if_contains("send");
      if (!sends || !sends->is_array()) continue;
      for (const auto& f : sends->as_array()) {
        const auto* o = f.if_object();
        if (!o || !o->contains("t") || o->at("t") != "welcome") continue;
        for (const auto& c : o->at("communities").as_array())
          if (c.at("id").as_string() == id) return c.as_object();
      }
    }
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

}  // namespace
}  // namespace zuna
