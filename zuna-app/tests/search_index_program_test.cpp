// The quick switcher's and the composer's @-candidates' indexes in the running program: built
// once per change of what they read (the store's index revisions, moved by the frames that
// change communities, presence or people cards), reused by every keystroke and notify, and
// giving the rows a plain scan of the store gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <unordered_set>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/shell/switcher_index.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/texts/search.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
namespace bj = boost::json;

// The demo session's first community record, as its welcome carries it (the session keeps the
// welcome's communities in its state, in the welcome's order).
bj::object demo_community() {
  return demo::session().at("state").at("home").as_object().begin()->value().as_object();
}

class SearchIndexes : public test::ProgramFixture {
 protected:
  // Sends `frame` from the backend's gateway and pumps until `landed`.
  void from_server(const bj::object& frame, const std::function<bool()>& landed) {
    server->send(json::to_compact(frame));
    ASSERT_TRUE(wait_until(landed)) << json::to_compact(frame);
    advance(100ms);
  }
  const chat::ChatView& chat() { return shell().chat.read(app); }
  const composer::Composer& composer() { return chat().composer.read(app); }
  bool present(const std::string& id, const std::string& name) {
    auto it = store().frames.presence.find(id);
    return it != store().frames.presence.end() && it->second.name == name;
  }
};

// Each writer the indexes depend on moves its revision when it changes what they read, and a
// frame that changes nothing they read moves none.
TEST_F(SearchIndexes, RevisionsMoveWithWhatTheIndexesRead) {
  const std::string channel = open_text_channel();
  ASSERT_FALSE(channel.empty());
  // What opening the channel asked for lands first (history pages name authors of their own).
  advance(800ms);
  bj::object renamed = demo_community();
  renamed["name"] = "Devs do Agreste";
  bj::object retagged = renamed;
  retagged["tagline"] = "Outra chamada, mesmos canais";
  bj::object joined = demo_community();
  joined["id"] = "c-novo";
  joined["name"] = "Comunidade Nova";
  bj::array channels;
  channels.push_back(bj::object{{"id", "c-novo/geral"}, {"name", "geral"}, {"kind", "text"}});
  joined["channels"] = channels;
  joined["categories"] = bj::array{};
  auto msg = [&](const char* id, const char* author, const char* name) {
    bj::object m{{"id", id}, {"author", author}, {"name", name}, {"text", "oi"}, {"at", store().clock().wall_ms()}};
    return bj::object{{"t", "msg"}, {"channel", channel}, {"msg", m}};
  };
  auto community_named = [&](const std::string& id, const std::string& name) {
    return [this, id, name] {
      const auto* c = store().community(id);
      return c && c->name == name;
    };
  };
  auto has_msg = [this, channel](const std::string& id) {
    return [this, channel, id] {
      for (const auto& m : store().messages[channel])
        if (m.id == id) return true;
      return false;
    };
  };
  struct Case {
    const char* what;
    bj::object frame;
    std::function<bool()> landed;
    bool communities, presence, cards;
  } cases[] = {
      {"someone comes online",
       {{"t", "presence:batch"}, {"add", bj::array{bj::object{{"id", "u-zz"}, {"name", "Zuleica Prado"}}}}},
       [this] { return present("u-zz", "Zuleica Prado"); }, false, true, false},
      {"a new photo, the same name",
       {{"t", "presence:batch"},
        {"add", bj::array{bj::object{{"id", "u-zz"}, {"name", "Zuleica Prado"}, {"photo", "avatar:3"}}}}},
       [this] { return store().frames.presence.at("u-zz").photo == "avatar:3"; }, false, false, false},
      {"a rename in presence",
       {{"t", "presence:batch"}, {"add", bj::array{bj::object{{"id", "u-zz"}, {"name", "Zuleica Dias"}}}}},
       [this] { return present("u-zz", "Zuleica Dias"); }, false, true, false},
      {"someone goes offline", {{"t", "presence:batch"}, {"remove", bj::array{"u-zz"}}},
       [this] { return !store().frames.presence.contains("u-zz"); }, false, true, false},
      {"a message naming a new author", msg("m-idx-1", "u-autora", "Autora Nova"), has_msg("m-idx-1"), false, false,
       true},
      {"the same author again", msg("m-idx-2", "u-autora", "Autora Nova"), has_msg("m-idx-2"), false, false, false},
      {"a community renamed", {{"t", "community"}, {"community", renamed}},
       community_named("c-0000000001", "Devs do Agreste"), true, false, false},
      {"its tagline alone", {{"t", "community"}, {"community", retagged}},
       [this] { return store().community("c-0000000001")->tagline == "Outra chamada, mesmos canais"; }, false, false,
       false},
      {"joining a community", {{"t", "community"}, {"community", joined}}, community_named("c-novo", "Comunidade Nova"),
       true, false, false},
      {"leaving it", {{"t", "community:remove"}, {"id", "c-novo"}}, [this] { return !store().community("c-novo"); },
       true, false, false},
  };
  for (const Case& c : cases) {
    const store::IndexRevs before = store::index_revs(store());
    from_server(c.frame, c.landed);
    const store::IndexRevs after = store::index_revs(store());
    EXPECT_EQ(after.communities != before.communities, c.communities) << c.what;
    EXPECT_EQ(after.presence != before.presence, c.presence) << c.what;
    EXPECT_EQ(after.cards != before.cards, c.cards) << c.what;
  }
}

// The switcher builds its index once per roster change: keystrokes and notifies that move no
// row reuse it (and the last query's rows), a presence frame builds it again.
TEST_F(SearchIndexes, TheSwitcherIndexIsBuiltOncePerRosterChange) {
  win().press("ctrl-k");
  advance(400ms);
  ASSERT_TRUE(shell().switcher_open);
  const uint64_t built = switcher_index_builds();
  for (const char* key : {"z", "u", "l"}) {
    win().type(key);
    advance(50ms);
  }
  win().press("backspace");
  advance(50ms);
  EXPECT_EQ(switcher_index_builds(), built) << "a keystroke built the index again";
  EXPECT_EQ(shell().switcher_input.read(app).text(), "zu");
  EXPECT_FALSE(shows("sw-dm-u-zz"));
  // A notify of Core that moves nothing the switcher reads runs no query.
  const uint64_t runs = switcher_queries_run();
  update([](Store&) {});
  advance(50ms);
  EXPECT_EQ(switcher_queries_run(), runs);

  from_server({{"t", "presence:batch"}, {"add", bj::array{bj::object{{"id", "u-zz"}, {"name", "Zuleica Prado"}}}}},
              [this] { return present("u-zz", "Zuleica Prado"); });
  EXPECT_EQ(switcher_index_builds(), built + 1);
  EXPECT_TRUE(shows("sw-dm-u-zz"));
  win().type("l");
  advance(50ms);
  EXPECT_TRUE(shows("sw-dm-u-zz"));
  EXPECT_EQ(switcher_index_builds(), built + 1);
}

// The composer's @-index the same way: built when a query opens, kept by keystrokes, built
// again when a presence frame brings someone new, whom the open query then offers.
TEST_F(SearchIndexes, TheMentionIndexIsBuiltOncePerCardChange) {
  const std::string channel = open_text_channel();
  ASSERT_FALSE(channel.empty());
  advance(800ms);
  win().click("composer-input");
  win().type("oi @zu");
  advance(100ms);
  const uint64_t built = composer().mention_index_builds;
  EXPECT_GE(built, 1u);
  EXPECT_FALSE(shows("mention-pop"));
  win().type("l");
  win().press("backspace");
  advance(100ms);
  EXPECT_EQ(composer().mention_index_builds, built) << "a keystroke built the index again";

  from_server({{"t", "presence:batch"}, {"add", bj::array{bj::object{{"id", "u-zz"}, {"name", "Zuleica Prado"}}}}},
              [this] { return present("u-zz", "Zuleica Prado"); });
  advance(300ms);
  EXPECT_EQ(composer().mention_index_builds, built + 1);
  ASSERT_TRUE(shows("mention-pop"));
  const auto list = composer().mention_candidates(app);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Zuleica Prado");
  win().type("l");
  advance(100ms);
  EXPECT_EQ(composer().mention_index_builds, built + 1);
}

// ---- the indexed answers against a plain scan ----

std::vector<std::string> code_points(std::string_view s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// What the switcher listed before it had an index: every row folded and scanned per query.
std::vector<SwitcherItem> switcher_scan(const Store& st, std::string_view query) {
  const std::string q = texts::fold_for_search(query);
  std::vector<SwitcherItem> out;
  auto keep = [&](const SwitcherItem& r) {
    if (q.empty()) {
      auto it = st.unread.find(r.id);
      return (it != st.unread.end() && it->second != 0) || r.id.starts_with("tavro/");
    }
    return texts::fold_for_search(r.title).find(q) != std::string::npos ||
           texts::fold_for_search(r.subtitle).find(q) != std::string::npos;
  };
  auto take = [&](SwitcherItem r) {
    if (keep(r)) out.push_back(std::move(r));
    return out.size() == 9;
  };
  for (const auto& c : st.communities) {
    const std::string sub = store::builders_display_name(c.id, c.name, st.english);
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels) {
        auto official = store::official_channel_name(ch.id, st.english);
        if (take({ch.id, official ? std::string(*official) : ch.name, sub, std::nullopt, c.id, ch.id, ch.voice}))
          return out;
      }
  }
  const std::string dm = st.english ? "Messages" : "Mensagens";
  const std::string self = st.me ? st.me->id : std::string();
  std::set<std::string> seen;
  auto admit = [&](const std::string& id, const std::string& name) {
    return id != self && !name.empty() && st.can_dm(id) && seen.insert(id).second;
  };
  if (auto room = st.voice_room())
    if (auto it = st.frames.voice.find(*room); it != st.frames.voice.end())
      for (const auto& [id, flags] : it->second) {
        const std::string name = st.user(id).name;
        if (admit(id, name) && take({"dm-" + id, name, dm, id, std::nullopt, id, false})) return out;
      }
  std::vector<std::pair<std::string, const records::LiveUser*>> by_name;
  for (const auto& [id, u] : st.frames.presence) {
    std::string key = u.name;
    for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    by_name.emplace_back(key, &u);
  }
  std::stable_sort(by_name.begin(), by_name.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, u] : by_name)
    if (admit(u->id, u->name) && take({"dm-" + u->id, u->name, dm, u->id, std::nullopt, u->id, false})) return out;
  return out;
}

// What the composer offered before: the cards sorted by name, scanned, then the newest authors.
std::vector<composer::Candidate> mention_scan(const Store& s, const std::string& channel, std::string_view query) {
  const std::string q = texts::fold_for_search(query);
  const std::string me = s.me ? s.me->id : std::string();
  std::set<std::string> ids;
  std::vector<std::pair<std::string, std::string>> cards;
  auto card = [&](const std::string& id, const std::string& name) {
    if (!id.empty() && ids.insert(id).second) cards.emplace_back(name, id);
  };
  for (const auto& [id, u] : s.frames.presence) card(id, u.name);
  for (const auto& [id, u] : s.frames.known_users) card(id, u.name);
  for (const auto& [id, a] : s.frames.authors) card(id, a.name);
  std::sort(cards.begin(), cards.end());
  std::vector<composer::Candidate> out;
  for (const auto& [name, id] : cards) {
    if (out.size() == composer::kMaxCandidates) return out;
    if (id != me && texts::fold_for_search(name).find(q) != std::string::npos) out.push_back({id, name});
  }
  std::set<std::string> seen;
  auto found = s.messages.find(channel);
  if (found == s.messages.end()) return out;
  const auto& msgs = found->second;
  size_t taken = 0;
  for (auto m = msgs.rbegin(); m != msgs.rend() && taken < 200 && out.size() < composer::kMaxCandidates; ++m, ++taken) {
    const std::string& id = m->author;
    if (id.empty() || id == me || ids.contains(id) || !seen.insert(id).second) continue;
    const std::string name = s.user(id).name;
    if (texts::fold_for_search(name).find(q) != std::string::npos) out.push_back({id, name});
  }
  return out;
}

bool same_rows(const std::vector<SwitcherItem>& a, const std::vector<SwitcherItem>& b) {
  auto key = [](const SwitcherItem& r) { return std::tie(r.id, r.title, r.subtitle, r.person, r.community, r.target, r.voice); };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](const auto& x, const auto& y) { return key(x) == key(y); });
}

// Random rosters (accented and cased names, a voice room's people, unread conversations) and
// query sequences as typed: letter by letter, backspaces, a longer paste, accents and case the
// names do not have. The indexed rows equal the scan's, in order.
TEST_F(SearchIndexes, IndexedRowsEqualAPlainScanOverRandomRosters) {
  const std::string channel = open_text_channel();
  ASSERT_FALSE(channel.empty());
  std::string room, community;
  join_fullest_room(room, community);
  const std::string self = store().my_id();
  const std::vector<std::string> words = {"João", "joana", "ÉLISE", "Çara", "ação", "Ana", "ANA", "Ñandú", "Zoë",
                                          "straße", "Œuvre", "Luana", "canal", "Sala", "bruno", "İlker", "café"};
  const std::vector<std::string> extra = {"ã", "é", "A", "ss", "oe", "1", "9", " ", "x"};
  std::mt19937 rng(20261230);
  auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  auto name = [&] {
    std::string n = pick(words);
    if (rng() % 2) n += " " + pick(words);
    if (rng() % 3 == 0) n += " " + std::to_string(rng() % 40);
    return n;
  };
  auto rebuild = [&](Store& s, int people) {
    std::vector<store::Community> list;
    for (int c = 0; c < 4 + int(rng() % 4); ++c) {
      store::Community com;
      com.id = "c-r" + std::to_string(c);
      com.name = name();
      store::Category cat;
      for (int k = 0; k < 2 + int(rng() % 10); ++k) {
        store::Channel ch;
        ch.id = com.id + "/" + std::to_string(k);
        ch.name = name();
        ch.voice = rng() % 4 == 0;
        cat.channels.push_back(ch);
      }
      com.categories.push_back(cat);
      list.push_back(com);
    }
    s.communities = std::move(list);
    s.frames.presence.clear();
    s.frames.known_users.clear();
    s.frames.authors.clear();
    for (int i = 0; i < people; ++i) {
      const std::string id = "u-r" + std::to_string(i);
      const int where = int(rng() % 3);
      if (where == 0) s.frames.presence[id] = records::LiveUser{.id = id, .name = rng() % 20 ? name() : std::string()};
      else if (where == 1) s.frames.known_users[id] = records::LiveUser{.id = id, .name = name()};
      else s.frames.authors[id] = store::AuthorCard{.name = name()};
    }
    s.frames.presence[self] = records::LiveUser{.id = self, .name = name()};
    auto& in_room = s.frames.voice[room];
    in_room.clear();
    for (int i = 0; i < 5; ++i) in_room["u-r" + std::to_string(rng() % people)] = {};
    in_room[self] = {};
    s.unread.clear();
    for (const auto& c : s.communities)
      for (const auto& ch : c.categories.front().channels)
        if (rng() % 3 == 0) s.unread[ch.id] = 1 + rng() % 3;
    for (int i = 0; i < 6; ++i) s.unread["dm-u-r" + std::to_string(rng() % people)] = 1;
    store::move_index_rev(s, store::IndexPart::communities);
    store::move_index_rev(s, store::IndexPart::presence);
    store::move_index_rev(s, store::IndexPart::cards);
  };
  // The typed sequences: each word's letters one by one, two backspaces, then a paste of a
  // longer text, the empty query, and a query in the other case and accents.
  auto sequence = [&] {
    std::vector<std::string> out{""};
    const std::string target = name();
    std::string typed;
    for (const auto& cp : code_points(target)) out.push_back(typed += cp);
    for (int i = 0; i < 2 && !typed.empty(); ++i) {
      auto cps = code_points(typed);
      cps.pop_back();
      typed.clear();
      for (const auto& cp : cps) typed += cp;
      out.push_back(typed);
    }
    out.push_back(typed + pick(extra) + pick(words));
    out.push_back("");
    out.push_back(pick(extra));
    out.push_back(texts::fold_for_search(target));
    return out;
  };
  const auto comp = chat().composer;
  for (int roster = 0; roster < 24; ++roster) {
    update([&](Store& s) { rebuild(s, roster % 4 == 0 ? 400 : 40); });
    for (const std::string& q : sequence()) {
      ASSERT_TRUE(same_rows(switcher_items_of(store(), q), switcher_scan(store(), q))) << "roster " << roster << " query \"" << q << "\"";
      if (q.find(' ') != std::string::npos) continue;  // an @-query ends at white space
      comp.update(app, [&](composer::Composer& c, gui::Context<composer::Composer>&) { c.mention = composer::MentionQuery{0, q}; });
      const composer::Composer& c = comp.read(app);
      EXPECT_EQ(c.mention_candidates_of(store()), mention_scan(store(), c.channel, q))
          << "roster " << roster << " query \"" << q << "\"";
    }
  }
}

}  // namespace
}  // namespace zuna
