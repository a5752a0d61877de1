// What a user does in `make demo`, end to end: the running program (its own set-up) against the
// loopback backend playing the demo session, whose answers are built from what the client sent.
// Each flow ends where the user sees its result: the new community in the rail, the post on the
// wall, the poll's totals, the subscription's community joined.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>
#include <functional>

#include "gui/src/url_capture.hpp"
#include "zuna-app/src/conta/friend_requests.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-core/src/store/conta_market.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

class DemoFlows : public test::ProgramFixture {
 protected:
  bool wait_shown(const std::string& id) {
    return wait_until([&] {
      advance(50ms);
      return shows(id);
    });
  }
  bool wait_text(std::string_view text) {
    return wait_until([&] {
      advance(50ms);
      return shows_text(text);
    });
  }
  // The user is among the members of community `id`, which the store keeps as one of theirs.
  bool member_of(std::string_view id) {
    const store::Community* c = store().community(id);
    return c && std::find(c->members.begin(), c->members.end(), "u-demo") != c->members.end();
  }
  // The user's pet home as the pet page asks for it; false when it never came with a pet.
  bool open_own_pet() {
    update([](Store& s) { s.get_pet(std::nullopt); });
    return wait_until([&] { return store().pet_homes.contains("u-demo") && own_home().pet; });
  }
  store::PetHome& own_home() { return store().pet_homes["u-demo"]; }
  // Runs `step` once for each of the `left()` there are, waiting each time for the answer to
  // take one off and for `each` to hold; false at the first answer that did not.
  template <class Step, class Left>
  bool spend_all(Step step, Left left, std::function<bool()> each = [] { return true; }) {
    for (uint32_t n = left(); n > 0; --n) {
      update(step);
      if (!wait_until([&] { return left() == n - 1; }) || !each()) return false;
    }
    return true;
  }
  // The code `step` is refused with; empty when no refusal comes.
  template <class Step>
  std::string refusal(Step step) {
    update([&](Store& s) {
      s.pet_error.reset();
      step(s);
    });
    if (!wait_until([&] { return store().pet_error.has_value(); })) return {};
    return store().pet_error->first;
  }
  const store::Community* named(std::string_view name) {
    for (const auto& c : store().communities)
      if (c.name == name) return &c;
    return nullptr;
  }
};

// The create dialog's button takes the typed name to the server; the community it answers with
// (its own id, the name typed, the user its owner) opens and stands in the rail.
TEST_F(DemoFlows, ACreatedCommunityOpensAndStandsInTheRail) {
  win().click("rail-add");
  advance(400ms);
  ASSERT_TRUE(shows("create"));
  shell().name_input.read(app).focus_handle().focus(win().window());
  win().draw();
  win().type("Roda de Samba");
  advance(100ms);
  win().click("create-go");
  // The community and the creation's answer are two frames, which may land on two turns.
  ASSERT_TRUE(wait_until([&] { return named("Roda de Samba") != nullptr && !store().frames.creating; }))
      << "no community answered the creation";
  const store::Community* made = named("Roda de Samba");
  EXPECT_EQ(made->owner, "u-demo");
  ASSERT_TRUE(wait_shown("guild-" + made->id));
  ASSERT_TRUE(wait_until([&] {
    const auto* at = std::get_if<place::Channel>(&store().place);
    return at && at->community == named("Roda de Samba")->id;
  })) << "the new community did not open";
  // The dialog goes once the community it made is open.
  EXPECT_TRUE(wait_until([&] {
    advance(50ms);
    return !shell().modal && !shows("create");
  })) << "the create dialog stayed over the new community";
}

// A post published on a wall comes back as the server keeps it (mine, now) and shows; a comment
// on it moves its count.
TEST_F(DemoFlows, APostAndItsCommentShowOnTheWall) {
  const std::string wall = store().communities.front().id;
  update([&](Store& s) { s.list_posts(wall, "", false); });
  ASSERT_TRUE(wait_until([&] { return store().mural.walls[wall].loaded; }));
  update([&](Store& s) { s.create_post(wall, "Encontro no sábado", "Quem vem? Levo o café.", "", false, {}); });
  const auto& posts = store().mural.walls[wall].posts;
  auto find = [&] {
    return std::find_if(posts.begin(), posts.end(), [](const auto& p) { return p.text == "Quem vem? Levo o café."; });
  };
  ASSERT_TRUE(wait_until([&] { return !store().mural.posting && find() != posts.end(); }))
      << "the post stayed \"Publicando…\"";
  auto mine = find();
  EXPECT_EQ(mine->author, "u-demo");
  EXPECT_EQ(mine->title, "Encontro no sábado");
  const std::string post = mine->id;
  update([&](Store& s) {
    s.list_comments(wall, post);
    s.create_comment(wall, post, "Eu vou!");
  });
  ASSERT_TRUE(wait_until([&] {
    for (const auto& p : store().mural.walls[wall].posts)
      if (p.id == post) return p.comments == 1;
    return false;
  })) << "the comment's count did not move";
  const auto& comments = store().mural.comments[post];
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0].text, "Eu vou!");
}

// A vote in the living room's poll moves its totals, and the card shows the new shares.
TEST_F(DemoFlows, APollVoteMovesItsTotals) {
  std::string room, community;
  join_fullest_room(room, community);
  ASSERT_TRUE(wait_until([&] { return !store().live.live_polls[room].empty(); })) << "the room's poll never came";
  const store::LivePoll before = store().live.live_polls[room].front();
  ASSERT_EQ(before.total, 7u);
  ASSERT_TRUE(wait_shown("poll-o-" + before.id + "-2"));
  win().click("poll-o-" + before.id + "-2");
  ASSERT_TRUE(wait_until([&] { return store().live.live_polls[room].front().total == 8; })) << "the totals stood still";
  const store::LivePoll after = store().live.live_polls[room].front();
  EXPECT_EQ(after.counts, (std::vector<uint32_t>{4, 2, 2}));
  EXPECT_EQ(after.mine, std::optional<uint8_t>(2));
  EXPECT_TRUE(wait_shown("poll-p-" + before.id + "-2"));
}

// A paid community of the directory: a join without a subscription is refused for want of one;
// the checkout opens the payment page, the purchase state that follows lists the
// subscription, and the program joins the community it covers.
TEST_F(DemoFlows, ASubscriptionBoughtJoinsItsCommunity) {
  gui::UrlCapture browser;
  update([](Store& s) { s.search_directory(); });
  ASSERT_TRUE(wait_until([&] {
    const auto& d = store().frames.directory;
    return std::any_of(d.begin(), d.end(), [](const auto& c) { return c.id == "rust-br"; });
  })) << "Explore listed no directory";
  ASSERT_TRUE(store().purchases.on);
  update([](Store& s) { s.join_community("rust-br"); });
  ASSERT_TRUE(wait_until([&] { return store().subscription_required.contains("rust-br"); }))
      << "a join without a subscription was not refused";
  advance(200ms);
  EXPECT_FALSE(member_of("rust-br"));
  update([](Store& s) { store::checkout(s, "community_sub", "rust-br"); });
  ASSERT_TRUE(wait_until([&] { return member_of("rust-br"); })) << "the subscription did not join its community";
  const auto& owned = store().account_io.market.entitlements;
  EXPECT_TRUE(std::any_of(owned.begin(), owned.end(),
                          [](const auto& e) { return e.kind == "community_sub" && e.ref == "rust-br"; }));
  EXPECT_TRUE(wait_shown("guild-rust-br"));
  ASSERT_TRUE(wait_until([&] { return !browser.urls().empty(); }));
  EXPECT_NE(browser.urls().front().find("/pagamento?ref=rust-br"), std::string::npos) << browser.urls().front();
}

// Joining by an invite code names the community the code is for; an expired code and an unknown
// one are refused with their reasons.
TEST_F(DemoFlows, AnInviteJoinsItsCommunityAndABadOneIsRefused) {
  update([](Store& s) { s.join_invite("TrilhasSP"); });
  ASSERT_TRUE(wait_until([&] { return member_of("trilhas-sp"); }));
  for (const auto& [code, reason] : {std::pair{"RustNordeste", "expired"}, std::pair{"NaoExiste", "invalid"}}) {
    update([code = code](Store& s) { s.join_invite(code); });
    ASSERT_TRUE(wait_until([&] { return store().frames.join_failed; })) << code;
    EXPECT_EQ(store().frames.join_error, std::optional<std::string>(reason)) << code;
  }
}

// A code entered in the dialog's join tab joins its community, which opens, and the dialog goes;
// a settings modal open when a community arrives stays.
TEST_F(DemoFlows, ACommunityJoinedFromTheDialogOpensAndTheDialogGoes) {
  win().click("rail-add");
  advance(400ms);
  win().click("create-tab-1");
  advance(200ms);
  ASSERT_TRUE(shows("code-box"));
  // Written as a paste lands once the field has taken it: the code as the server knows it.
  shell().invite_code_input.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text("TrilhasSP", tc);
    tc.notify();
  });
  advance(100ms);
  win().click("join-go");
  ASSERT_TRUE(wait_until([&] { return member_of("trilhas-sp"); })) << "the code joined nothing";
  ASSERT_TRUE(wait_until([&] {
    advance(50ms);
    const auto* at = std::get_if<place::Channel>(&store().place);
    return at && at->community == "trilhas-sp";
  })) << "the joined community did not open";
  EXPECT_TRUE(wait_until([&] {
    advance(50ms);
    return !shell().modal && !shows("create");
  })) << "the join dialog stayed over the joined community";

  update_shell([](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal(Modal::Settings{0}), *s.window(), cx); });
  update([](Store& s) { s.join_community("roda-de-choro"); });
  ASSERT_TRUE(wait_until([&] {
    advance(50ms);
    const auto* at = std::get_if<place::Channel>(&store().place);
    return at && at->community == "roda-de-choro";
  })) << "the second community did not open";
  ASSERT_TRUE(shell().modal);
  EXPECT_EQ(shell().modal->kind(), ModalKind::settings);
}

// A file sent in a channel goes up to the slot the server gives, and the message comes back
// with the file's address, where the uploaded bytes are served.
TEST_F(DemoFlows, AnAttachmentGoesUpAndItsMessageIsSent) {
  const std::string channel = open_text_channel();
  ASSERT_FALSE(channel.empty());
  const auto path = dir / "notas.txt";
  std::ofstream(path) << "pauta da roda";
  update([&](Store& s) { s.send_file_message(channel, path.string(), "as notas", std::nullopt); });
  auto sent = [&]() -> const records::Msg* {
    for (const auto& m : store().messages[channel])
      if (m.text == "as notas" && !m.pending && !m.failed && !m.uploading && m.file && m.file->url) return &m;
    return nullptr;
  };
  // The server's copy: after the file went up, the message with its address.
  ASSERT_TRUE(wait_until([&] { return sent() != nullptr && !server->uploads().empty(); }, 20s))
      << "the attachment ended unsent";
  EXPECT_EQ(sent()->author, "u-demo");
  const auto uploads = server->uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads.begin()->second, "pauta da roda");
  EXPECT_NE(sent()->file->url->find("/upload/" + uploads.begin()->first), std::string::npos);
}

// The friend requests waiting in the welcome: one accepted (a friend now, with the card the
// request named), one refused (gone).
TEST_F(DemoFlows, FriendRequestsAreAcceptedAndRefused) {
  std::vector<std::string> incoming;
  for (const auto& f : store().frames.friends)
    if (f.state == "incoming") incoming.push_back(f.id);
  ASSERT_GE(incoming.size(), 2u);
  update([&](Store& s) {
    conta::accept_request(s, incoming[0]);
    conta::drop_request(s, incoming[1]);
  });
  ASSERT_TRUE(wait_until([&] { return store().frames.friends_set.contains(incoming[0]); })) << "the accept got no answer";
  for (const auto& f : store().frames.friends) {
    if (f.id == incoming[0]) {
      EXPECT_EQ(f.state, "accepted");
      EXPECT_TRUE(f.user && !f.user->name.empty());
    }
    EXPECT_FALSE(f.id == incoming[1] && f.state == "incoming");
  }
}

// Feeding the pet spends a portion and fills its hunger; the home the server sends shows it.
TEST_F(DemoFlows, FeedingThePetChangesItsHome) {
  ASSERT_TRUE(open_own_pet()) << "the pet home never came";
  const uint32_t food = own_home().food;
  const float hunger = own_home().pet->needs.hunger;
  update([](Store& s) { s.feed_pet(); });
  ASSERT_TRUE(wait_until([&] { return own_home().food == food - 1; })) << "feeding got nothing";
  EXPECT_GT(own_home().pet->needs.hunger, hunger);
}

// Feeding stops at the pet's bounds: the belly fills to 100 and no further, the food runs out
// and the next feeding is refused for it; a second pat the same day is refused too.
TEST_F(DemoFlows, PetCareStopsAtItsBounds) {
  ASSERT_TRUE(open_own_pet()) << "the pet home never came";
  ASSERT_GT(own_home().food, 0u);
  const auto feed = [](Store& s) { s.feed_pet(); };
  ASSERT_TRUE(spend_all(feed, [&] { return own_home().food; })) << "feeding got nothing";
  const auto& needs = own_home().pet->needs;
  EXPECT_LE(needs.hunger, 100.f);
  EXPECT_LE(needs.energy, 100.f);
  EXPECT_EQ(refusal(feed), "no_food") << "an empty larder was not refused";
  EXPECT_EQ(own_home().food, 0u);

  std::string friend_home;
  for (const auto& [owner, home] : store().pet_homes)
    if (owner != "u-demo" && home.pet) friend_home = owner;
  ASSERT_FALSE(friend_home.empty());
  const uint32_t visits = store().pet_homes[friend_home].today.visit;
  update([&](Store& s) { s.care_pet(friend_home); });
  ASSERT_TRUE(wait_until([&] { return store().pet_homes[friend_home].today.visit == visits + 1; }));
  EXPECT_EQ(refusal([&](Store& s) { s.care_pet(friend_home); }), "cared_today") << "a second pat was not refused";
  EXPECT_EQ(store().pet_homes[friend_home].today.visit, visits + 1);
}

// Each greeting spends one of the day's: the home that follows shows one fewer left, down to
// none; past the last the pet answers with its canned line and the count stays at none.
TEST_F(DemoFlows, AGreetingSpendsOneOfTheDays) {
  ASSERT_TRUE(open_own_pet()) << "the pet home never came";
  ASSERT_GT(own_home().hiLeft, 0u);
  const auto greet = [](Store& s) { s.greet_pet(); };
  const auto answered = [&] { return store().pet_greeting && !store().pet_greeting->pending && store().pet_greeting->text; };
  ASSERT_TRUE(spend_all(greet, [&] { return own_home().hiLeft; }, answered))
      << "the greetings left stayed at " << own_home().hiLeft;
  EXPECT_EQ(refusal(greet), "hi_wait") << "a greeting past the day's was answered";
  EXPECT_TRUE(store().pet_greeting->canned);
  EXPECT_EQ(own_home().hiLeft, 0u);
}

// Explore's search: the text typed and a topic with a country each get the directory entries
// that match them, whose member counts agree with their member lists.
TEST_F(DemoFlows, TheDirectoryAnswersTheSearchAndTheFilters) {
  auto listed = [&] {
    std::vector<std::string> ids;
    for (const auto& c : store().frames.directory) ids.push_back(c.id);
    return ids;
  };
  struct Case {
    std::string_view q;
    std::optional<std::string> topic, country;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"choro", std::nullopt, std::nullopt, {"roda-de-choro"}},
      {"", std::string("tech"), std::string("BR"), {"rust-br"}},
      {"prática", std::nullopt, std::nullopt, {"ingles-na-pratica"}},
      {"", std::string("music"), std::string("PT"), {}},
  };
  for (const auto& c : cases) {
    // A filter that lists nothing is told from the last answer by the echo the store keeps.
    update([&](Store& s) {
      s.frames.directory.clear();
      s.frames.directory.push_back({});
      s.frames.directory.back().id = "stale";
      s.set_explore_filter(c.q, std::optional<std::optional<std::string>>(std::in_place, c.topic),
                           std::optional<std::optional<std::string>>(std::in_place, c.country));
    });
    EXPECT_TRUE(wait_until([&] { return listed() == c.ids; })) << c.q << " " << c.topic.value_or("") << " got "
                                                                << testing::PrintToString(listed());
  }
  update([](Store& s) {
    s.set_explore_filter("", std::optional<std::optional<std::string>>(std::in_place),
                         std::optional<std::optional<std::string>>(std::in_place));
  });
  ASSERT_TRUE(wait_until([&] { return store().frames.directory.size() == 6; }));
  for (const auto& c : store().frames.directory) EXPECT_EQ(c.memberCount, c.members.size()) << c.id;
}

// A community that asks for approval takes a request (the notice's requested state); a join
// of a community the server does not know is refused with its reason.
TEST_F(DemoFlows, AJoinRequestIsTakenAndAnUnknownJoinRefused) {
  update([](Store& s) { s.request_to_join("pixel-arte"); });
  ASSERT_TRUE(wait_until([&] { return store().frames.join_requests.contains("pixel-arte"); })) << "the request got nothing";
  update([](Store& s) { s.join_community("nao-existe"); });
  ASSERT_TRUE(wait_until([&] { return store().frames.join_failed; })) << "the unknown join got nothing";
  EXPECT_EQ(store().frames.join_error, std::optional<std::string>("not_found"));
}

// A community created here is kept by the server: its member list (the user, its owner) answers
// afterwards, and a channel added to it comes back with the community.
TEST_F(DemoFlows, ACreatedCommunityAnswersItsMembersAfterwards) {
  update([](Store& s) { s.create_community("Oficina de Viola", "", "", true, std::nullopt); });
  ASSERT_TRUE(wait_until([&] { return named("Oficina de Viola") != nullptr && !store().frames.creating; }));
  const std::string id = named("Oficina de Viola")->id;
  update([&](Store& s) { s.list_members(id, ""); });
  ASSERT_TRUE(wait_until([&] { return !store().community_members[id].empty(); })) << "no member list came";
  const auto& members = store().community_members[id];
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].id, "u-demo");
  EXPECT_EQ(members[0].role, "owner");
  update([&](Store& s) { s.create_channel(id, "ensaios", false, 0); });
  auto has_channel = [&] {
    for (const auto& c : store().frames.communities)
      if (c.id == id)
        for (const auto& ch : c.channels)
          if (ch.name == "ensaios") return true;
    return false;
  };
  ASSERT_TRUE(wait_until(has_channel)) << "the new channel never showed in the community";
}

// A channel added to a community of the welcome comes back with the community, where the user
// owns it and where the user is one of its admins.
TEST_F(DemoFlows, AChannelAddedToACommunityTheUserRunsShows) {
  std::string owned, run;
  for (const auto& c : store().communities) {
    if (!c.hosted) continue;
    if (owned.empty() && c.owner == "u-demo") owned = c.id;
    if (run.empty() && c.owner != "u-demo" && c.role_of("u-demo") == store::RoleLevel::admin) run = c.id;
  }
  ASSERT_FALSE(owned.empty());
  ASSERT_FALSE(run.empty());
  for (const auto& [id, voice] : {std::pair{owned, false}, std::pair{run, true}}) {
    const std::string name = voice ? "Ensaio aberto" : "anuncios";
    update([&](Store& s) { s.create_channel(id, name, voice, 8); });
    auto added = [&]() -> const records::RelayChannel* {
      for (const auto& c : store().frames.communities)
        if (c.id == id)
          for (const auto& ch : c.channels)
            if (ch.name == name) return &ch;
      return nullptr;
    };
    ASSERT_TRUE(wait_until([&] { return added() != nullptr; })) << "no channel came back in " << id;
    EXPECT_EQ(added()->kind, voice ? "voice" : "text") << id;
  }
}

// An event created in a community comes back with its own id, the title and the length asked.
TEST_F(DemoFlows, ACreatedEventKeepsItsTitleAndLength) {
  const std::string community = store().communities.front().id;
  const int64_t start = store().clock().wall_ms() + 3'600'000;
  boost::json::object event{{"title", "Roda de viola"}, {"description", ""}, {"startAt", start}, {"tz", "America/Recife"},
                            {"tzOffset", -180}, {"duration", 90}, {"link", nullptr}, {"access", "members"}};
  update([&](Store& s) { s.create_event(community, boost::json::value(event)); });
  ASSERT_TRUE(wait_until([&] { return store().created_event && !store().created_event->empty(); }));
  const auto it = store().known_events.find(*store().created_event);
  ASSERT_NE(it, store().known_events.end());
  EXPECT_EQ(it->second.title, "Roda de viola");
  EXPECT_EQ(it->second.community, community);
  EXPECT_EQ(it->second.start_at, start);
  EXPECT_EQ(it->second.duration, 90);
}

// A new identity (the demo started fresh): the name typed at the start is the one the program
// keeps once the session's welcome is in, where the scripted account used to put its own.
class FreshDemo : public DemoFlows {
 protected:
  FreshDemo() { identity = false; }
};

TEST_F(FreshDemo, TheTypedNameSurvivesTheWelcome) {
  ASSERT_FALSE(store().me);
  update([](Store& s) { s.setup_account("Joana Digitada", std::nullopt, std::nullopt); });
  ASSERT_TRUE(wait_until([&] { return store().gateway_state == GatewayState::ready && !store().communities.empty(); }))
      << "the welcome never came";
  advance(200ms);
  ASSERT_TRUE(store().me);
  EXPECT_EQ(store().me->name, "Joana Digitada");
  EXPECT_TRUE(wait_text("Joana Digitada"));
}

// Wherever the session shows the user (the member list, the member panel's roster, the author
// of a wall post and of a comment), the row reads the name typed at the sign-up.
TEST_F(FreshDemo, TheUsersOwnRowsCarryTheTypedName) {
  update([](Store& s) { s.setup_account("Joana Digitada", std::nullopt, std::nullopt); });
  ASSERT_TRUE(wait_until([&] { return store().gateway_state == GatewayState::ready && !store().communities.empty(); }));
  // One of the session's own, not a built-in official community.
  std::string id;
  for (const auto& c : store().communities)
    if (c.hosted && id.empty()) id = c.id;
  ASSERT_FALSE(id.empty());
  update([&](Store& s) {
    s.list_members(id, "");
    s.load_members_page(id, 0, 99);
    s.list_posts(id, "", false);
  });
  ASSERT_TRUE(wait_until([&] {
    return !store().community_members[id].empty() && store().rosters[id].loaded && store().mural.walls[id].loaded;
  })) << id;
  auto own = [](const auto& rows) {
    auto it = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == "u-demo"; });
    return it == rows.end() ? std::string("(no row)") : it->name;
  };
  EXPECT_EQ(own(store().community_members[id]), "Joana Digitada");
  std::vector<records::MemberRow> roster;
  for (const auto& [at, row] : store().rosters[id].rows) roster.push_back(row);
  EXPECT_EQ(own(roster), "Joana Digitada");

  update([&](Store& s) { s.create_post(id, "", "Cheguei agora!", "", false, {}); });
  const auto& posts = store().mural.walls[id].posts;
  auto find = [&] {
    return std::find_if(posts.begin(), posts.end(), [](const auto& p) { return p.text == "Cheguei agora!"; });
  };
  ASSERT_TRUE(wait_until([&] { return find() != posts.end(); }));
  EXPECT_EQ(find()->name, "Joana Digitada");
  const std::string post = find()->id;
  update([&](Store& s) {
    s.list_comments(id, post);
    s.create_comment(id, post, "Oi, gente!");
  });
  ASSERT_TRUE(wait_until([&] { return !store().mural.comments[post].empty(); }));
  EXPECT_EQ(store().mural.comments[post].back().name, "Joana Digitada");
}

// Two runs of the program on one data folder, as `DEMO_FRESH=1 DEMO_DATA=DIR` twice: the
// sign-up of the first is signed in on the second under the name typed, and what the second
// creates takes ids the first did not hand out.
class DemoRun : public test::ProgramFixture {
 public:
  explicit DemoRun(const std::filesystem::path& folder) {
    identity = false;
    manual_start = true;
    keep_data = true;
    if (!folder.empty()) {
      std::filesystem::remove_all(dir);
      dir = folder;
    }
  }
  void TestBody() override {}
  using test::ProgramFixture::advance;
  using test::ProgramFixture::dir;
  using test::ProgramFixture::keep_data;
  using test::ProgramFixture::start;
  using test::ProgramFixture::store;
  using test::ProgramFixture::update;
  using test::ProgramFixture::wait_until;
  // The id of a community created now under `name`; empty when none came.
  std::string create(const std::string& name) {
    update([&](Store& s) { s.create_community(name, "", "", true, std::nullopt); });
    std::string id;
    wait_until([&] {
      for (const auto& c : store().communities)
        if (c.name == name) id = c.id;
      return !id.empty();
    });
    return id;
  }
  bool welcomed() {
    return wait_until([&] { return store().gateway_state == GatewayState::ready && !store().communities.empty(); });
  }
};

TEST(DemoRestart, ASignUpStaysSignedInAndItsIdsAreNew) {
  std::filesystem::path folder;
  std::string first;
  {
    DemoRun run({});
    run.start();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    folder = run.dir;
    run.update([](Store& s) { s.setup_account("Joana Digitada", std::nullopt, std::nullopt); });
    ASSERT_TRUE(run.welcomed()) << "the first run's welcome never came";
    first = run.create("Primeira Roda");
    ASSERT_FALSE(first.empty());
  }
  DemoRun again(folder);
  again.keep_data = false;
  again.start();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_TRUE(again.welcomed()) << "the second run's welcome never came";
  again.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(again.store().account.session_state, account::SessionState::signed_in);
  ASSERT_TRUE(again.store().me);
  EXPECT_EQ(again.store().me->name, "Joana Digitada");
  const std::string second = again.create("Segunda Roda");
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first) << "the second run handed out the first run's id again";
}

}  // namespace
}  // namespace zuna
