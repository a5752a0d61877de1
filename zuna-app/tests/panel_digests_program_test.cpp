// The community's members panel and feed follow digests whose walks (every loaded roster row,
// every post and comment) run only when what they read moved. On the program as it runs: each
// change they show, sent as the server sends it, renders them; a change elsewhere renders
// neither and walks nothing.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <string>

#include "zuna-app/src/comunidade/panels.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/tests/program_fixture.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCommunity = "c-0000000001";

class PanelDigests : public test::ProgramFixture {
 protected:
  void frame(const boost::json::value& f) {
    update([&](Store& s) { s.handle_frame(f); });
    advance(200ms);
  }
  // A message in a channel of a community the demo does not host.
  void message_elsewhere(const std::string& id) {
    for (const auto& c : store().communities) {
      if (c.hosted) continue;
      for (const auto& cat : c.categories)
        for (const auto& ch : cat.channels) {
          if (ch.voice) continue;
          frame(boost::json::object{
              {"t", "msg"},
              {"channel", ch.id},
              {"msg", {{"id", id}, {"author", "u-011"}, {"text", "em outro lugar"}, {"at", store().clock().wall_ms()}}}});
          return;
        }
    }
    FAIL() << "no channel elsewhere";
  }
  // The community's channel with its members panel, the roster's first page in.
  void open_members() {
  update([](Store& s) {
    s.prefs.show_members = true;
    s.place = place::Channel{kCommunity, std::string(kCommunity) + "/geral"};
  });
  ASSERT_TRUE(wait_until([&] {
    auto it = store().rosters.find(kCommunity);
    return it != store().rosters.end() && it->second.loaded && !it->second.rows.empty();
  }));
  advance(1200ms);
  }
  size_t texts_with(std::string_view part) {
    size_t n = 0;
    for (const auto& t : texts()) n += t.find(part) != std::string::npos;
    return n;
  }
  struct Quiet {
    const char* what;
    std::function<void()> act;
  };
  // What neither view shows: checked against each view's renders and walks.
  void expect_quiet(const std::function<uint64_t()>& renders, const std::function<uint64_t()>& walks) {
    const Quiet quiet[] = {
        {"a message elsewhere", [&] { message_elsewhere("quiet-1"); }},
        {"an idle Shell notify",
         [&] {
           update_shell([](Shell&, gui::Context<Shell>&) {});
           advance(100ms);
         }},
        {"an idle Store notify",
         [&] {
           update([](Store&) {});
           advance(100ms);
         }},
    };
    for (const Quiet& q : quiet) {
      const uint64_t r = renders(), k = walks();
      q.act();
      EXPECT_EQ(renders(), r) << q.what << " rendered the view";
      EXPECT_EQ(walks(), k) << q.what << " walked the digest again";
    }
  }
};

TEST_F(PanelDigests, TheMembersPanelRendersForItsRowsAndWalksOnlyWhenTheyMove) {
  open_members();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(shows("members"));
  auto renders = [&] { return comunidade::members_panel_renders(shell()); };
  auto walks = [&] { return comunidade::members_panel_walks(shell()); };
  ASSERT_GT(walks(), 0u);

  // An online member near the top, not me and in no voice room (that line would hide theirs).
  std::string id;
  for (const auto& [index, row] : store().rosters.at(kCommunity).rows) {
    bool in_voice = false;
    for (const auto& [room, people] : store().frames.voice) in_voice |= people.contains(row.id);
    if (row.online && row.id != store().my_id() && !in_voice && shows("m-" + row.id)) {
      id = row.id;
      break;
    }
  }
  ASSERT_FALSE(id.empty());
  expect_quiet(renders, walks);

  auto present = [&](const std::string& name, const std::string& building) {
    boost::json::object u{{"id", id}, {"name", name}, {"building", building}};
    return boost::json::object{{"t", "presence:batch"}, {"add", boost::json::array{u}}};
  };
  // The roster's page again, this member's role changed.
  auto roster_with_role = [&](const std::string& role) {
    const auto& roster = store().rosters.at(kCommunity);
    boost::json::array rows, sections;
    for (const auto& [index, row] : roster.rows) {
      boost::json::object r{{"id", row.id}, {"name", row.name}, {"online", row.online},
                            {"role", row.id == id ? role : row.role}};
      if (row.photo) r["photo"] = *row.photo;
      rows.push_back(std::move(r));
    }
    for (const auto& g : roster.sections) sections.push_back({{"key", g.key}, {"name", g.name}, {"n", g.n}, {"shown", g.shown}});
    return boost::json::object{{"t", "community:roster"}, {"id", kCommunity}, {"from", 0}, {"rows", rows},
                               {"sections", sections}, {"shown", roster.shown}, {"members", roster.members}};
  };
  struct Shown {
    const char* what;
    std::function<boost::json::object()> frame;
    const char* text;
  };
  const Shown shown[] = {
      {"a member's name", [&] { return present("Nome Trocado", ""); }, "Nome Trocado"},
      // Present already, under the same name: only what the card shows moved.
      {"a member's presence", [&] { return present("Nome Trocado", "motor novo"); }, "Construindo motor novo"},
      {"a member's role", [&] { return roster_with_role("mod"); }, "Moderador"},
  };
  for (const Shown& c : shown) {
    SCOPED_TRACE(c.what);
    // Other rows may show the same chip: one more is this member's.
    const size_t had = texts_with(c.text);
    const uint64_t r = renders(), k = walks();
    frame(c.frame());
    EXPECT_GT(walks(), k);
    EXPECT_GT(renders(), r);
    EXPECT_EQ(texts_with(c.text), had + 1);
  }
  // The admin chips are drawn in the community's accent.
  {
    const uint64_t r = renders();
    update([&](Store& s) { const_cast<store::Community*>(s.community(kCommunity))->accent = "#1f8a70"; });
    advance(100ms);
    EXPECT_GT(renders(), r) << "a new accent left the admin chips in the old one";
  }
  expect_quiet(renders, walks);
}

// A member row's hover fill eases in and out over 150 ms; its steps repaint the fill and render
// nothing.
TEST_F(PanelDigests, AMemberRowsHoverFillEasesOverAHundredAndFiftyMilliseconds) {
  open_members();
  ASSERT_FALSE(HasFatalFailure());
  std::string row;
  for (const auto& [index, r] : store().rosters.at(kCommunity).rows)
    if (r.online && shows("m-" + r.id)) {
      row = "m-" + r.id;
      break;
    }
  ASSERT_FALSE(row.empty());
  const gui::Bounds at = *win().bounds(row);
  // The fill's alpha: the quad laid over the whole row.
  auto fill = [&]() -> float {
    float alpha = -1;
    for (const auto& p : main->scene().primitives())
      if (const auto* q = std::get_if<gui::QuadPrim>(&p); q && q->bounds == at && q->fill)
        alpha = std::max(alpha, q->fill->color.a);
    return alpha;
  };
  auto renders = [&] { return comunidade::members_panel_renders(shell()); };
  EXPECT_NEAR(fill(), 0.f, 1e-4);
  const uint64_t before = renders();
  win().move_to(row);
  win().draw_if_needed();
  const float start = fill();
  advance(66ms);
  const float middle = fill();
  advance(150ms);
  const float settled = fill();
  EXPECT_LT(start, 0.01f);
  EXPECT_GT(middle, start) << "the fill did not ease in";
  EXPECT_LT(middle, 0.04f) << "the fill jumped to its end";
  EXPECT_NEAR(settled, 0.04f, 1e-3);
  win().move_to(gui::Point{at.origin.x - 300, at.origin.y + at.size.height / 2});
  advance(66ms);
  const float leaving = fill();
  EXPECT_GT(leaving, 0.f);
  EXPECT_LT(leaving, 0.04f) << "the fill did not ease out";
  advance(150ms);
  EXPECT_NEAR(fill(), 0.f, 1e-4);
  // The panel renders once for each change of the hover, to start the fill's motion; its steps
  // repaint the fill alone.
  EXPECT_EQ(renders(), before + 2) << "the hover's steps rendered the members panel";
}

TEST_F(PanelDigests, TheFeedRendersForItsPostsAndCommentsAndWalksOnlyWhenTheyMove) {
  const std::string wall = kCommunity;
  ASSERT_TRUE(open_feed(wall));
  advance(600ms);
  ASSERT_TRUE(shows("mural"));
  auto renders = [&] { return comunidade::feed_renders(shell()); };
  auto walks = [&] { return mural::feed_posts_walks(wall); };
  ASSERT_GT(walks(), 0u);
  expect_quiet(renders, walks);

  const int64_t now = store().clock().wall_ms();
  struct Shown {
    const char* what;
    std::function<void()> change;
    const char* text;  // none: the element alone
    std::string id;    // scrolled into view to read the text
  };
  const Shown shown[] = {
      {"a post",
       [&] {
         frame(boost::json::object{{"t", "post"},
                                   {"id", wall},
                                   {"new", true},
                                   {"post",
                                    {{"id", "post-digest"}, {"author", "u-011"}, {"name", "Ana"}, {"text", "Post recém-chegado"},
                                     {"at", now}}}});
       },
       "Post recém-chegado", "mu-post-post-digest"},
      {"its thread opened",
       [&] {
         // As its comments button asks; the thread shows with the server's first page.
         update([&](Store& s) { s.list_comments(wall, "post-digest"); });
         ASSERT_TRUE(wait_until([&] { return store().mural.comments.contains("post-digest"); }));
         advance(200ms);
       },
       nullptr, "mu-cs-post-digest"},
      {"a comment",
       [&] {
         frame(boost::json::object{
             {"t", "comment"},
             {"id", wall},
             {"post", "post-digest"},
             {"count", 2},
             {"comment", {{"id", "cm-2"}, {"author", "u-011"}, {"text", "Comentário novo"}, {"at", now + 1000}}}});
       },
       "Comentário novo", "mu-c-cm-2"},
  };
  for (const Shown& c : shown) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.text ? shows_text(c.text) : shows(c.id));
    const uint64_t r = renders(), k = walks();
    c.change();
    EXPECT_GT(walks(), k);
    EXPECT_GT(renders(), r);
    // Rows past the window's edge are laid out (the list's overdraw) but not painted.
    auto in_window = [&] {
      window->draw_if_needed();
      const auto b = win().bounds(c.id);
      return b && b->origin.y >= 0 && b->origin.y + b->size.height <= float(size.height);
    };
    for (int i = 0; i < 12 && !in_window(); ++i) {
      win().scroll("mural", {0, 200});
      advance(100ms);
    }
    EXPECT_TRUE(c.text ? shows_text(c.text) : in_window());
  }
  expect_quiet(renders, walks);
}

}  // namespace
}  // namespace zuna
