// The wall views on the demo store: the feed reached by opening "/~feed", the post menu by
// role, comments, the composer, the placeholders, the settings tab with the highlight editor,
// and the preview modal, by element ids, frames sent, store and Shell state.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

// Luana ("u-demo") owns c-…1, is admin of c-…2 and a plain member of c-…4.
constexpr const char* kOwned = "c-0000000001";
constexpr const char* kAdmin = "c-0000000002";
constexpr const char* kMember = "c-0000000004";
constexpr const char* kMe = "u-demo";
// Tall enough that the demo wall's posts are inside the window and take clicks.
const demo::Options kTall{.signed_in = false, .size = {1400, 3400}};

// Draws a pending frame first, so the answer follows the latest store and Shell state and not the
// previous layout. An element that was not built has no bounds, which is how the tests below
// assert that something is absent.
bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

// The position moves with the scroll offset. Two ids are therefore compared at the same offset to
// prove their order, and one id before and after a frame to prove that nothing shifted.
float top(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds_of(id).top();
}

// The feed is a channel whose id is the community's id plus "/~feed", such as
// "c-0000000001/~feed". The community is entered before its channel is opened, and the long
// advance lets the first page be asked for and answered before a test looks at the wall.
void open_feed(Demo& d, const std::string& c) {
  d.update([&](Store& s) {
    s.enter_community(c);
    s.open_chat(place::Channel{c, c + "/~feed"});
  });
  d.advance(1200ms);
}

// Counts frames, not occurrences: a frame holding the needle twice adds one. Passing an earlier
// `sent().size()` as `from` leaves out what was sent before a step. The match is on raw text, so a
// needle spanning several keys also fixes their order in the JSON.
size_t sent_with(Demo& d, std::string_view needle, size_t from = 0) {
  size_t n = 0;
  for (size_t i = from; i < d.sent().size(); ++i) n += d.sent()[i].find(needle) != std::string::npos;
  return n;
}

// Replaces the whole text instead of appending to it. The change event is emitted by hand after
// the text is set, so that whoever listens to the input finds the new text already there.
void type(Demo& d, const Input& in, const std::string& text) {
  in.update(d.app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text(text, tc);
    tc.emit(gui::TextInputChange{});
  });
  d.pump();
}

// Raises the blur event without moving any focus. The highlight editor's fields send their patch
// on this event, so it stands for leaving the field.
void emit_blur(Demo& d, const Input& in) {
  in.update(d.app, [&](gui::TextInput&, gui::Context<gui::TextInput>& tc) { tc.emit(gui::TextInputBlur{}); });
  d.pump();
}

// Hands a wall frame straight to the Store, so a test can make an answer arrive when it wants and
// with the content it wants. The type is passed apart from the JSON and has to agree with its "t".
void frame(Demo& d, std::string_view type, std::string_view json) {
  d.feed([&](Store& s) { s.on_wall_frame(type, boost::json::parse(json)); });
  d.advance(50ms);
}

TEST(MuralFeed, FirstPageWithChipsComposerAndPosts) {
  Demo d(kTall);
  open_feed(d, kOwned);
  EXPECT_EQ(sent_with(d, R"("t":"posts:list")"), 1u);
  for (const char* id : {"mural", "mu-f-all", "mu-f-mat", "mu-t-all", "mu-t-c-0000000001/geral", "mu-composer",
                         "mu-post-post-pin", "mu-post-post-0"}) {
    EXPECT_TRUE(has(d, id)) << id;
  }
  // Voice rooms are no topics; only the declared text category gets its caption.
  EXPECT_FALSE(has(d, "mu-t-c-0000000001/sala-de-estar"));
  EXPECT_TRUE(has(d, "mu-cat-c-0000000001/cat-texto"));
  EXPECT_FALSE(has(d, "mu-cat-c-0000000001/cat-voz"));
  EXPECT_FALSE(has(d, "mu-empty"));
  // The pinned post stands above the ordinary ones.
  EXPECT_LT(top(d, "mu-post-post-pin"), top(d, "mu-post-post-0"));
  // A topic chip records the topic for the composer and asks for that topic's page.
  d.window->click("mu-t-c-0000000001/geral");
  d.advance(300ms);
  EXPECT_EQ(d.shell_state().wall_forms.mural_topic, "c-0000000001/geral");
  EXPECT_EQ(sent_with(d, R"("topic":"c-0000000001/geral")"), 1u);
}

TEST(MuralFeed, ShowMoreAsksForTheOlderPageAndAppendsIt) {
  Demo d(kTall);
  open_feed(d, kOwned);
  ASSERT_TRUE(d.store().mural.walls[kOwned].cursor);
  // The cursor value is kept in its serialized form, so that it can be pasted into the needle
  // below exactly as the request should write it. It has to be read before the click, because the
  // older page's answer changes the cursor.
  const std::string before = boost::json::serialize(d.store().mural.walls[kOwned].cursor->at("before"));
  d.window->scroll("mural", gui::Point{0, 4000});
  d.advance(50ms);
  ASSERT_TRUE(has(d, "mu-more"));
  EXPECT_TRUE(d.shows_text("Ver mais"));
  // Marks where the new frames begin; without it the first page's own "posts:list" would be
  // counted too.
  const size_t from = d.sent().size();
  d.window->click("mu-more");
  d.advance(300ms);
  EXPECT_EQ(sent_with(d, R"("t":"posts:list")", from), 1u);
  EXPECT_EQ(sent_with(d, R"("before":)" + before + R"(,"beforeId":"post-4")", from), 1u);
  ASSERT_TRUE(has(d, "mu-post-post-old-0"));
  // The older page is appended: its first post comes below the last one of the first page, and its
  // own posts keep their order.
  EXPECT_LT(top(d, "mu-post-post-4"), top(d, "mu-post-post-old-0"));
  EXPECT_LT(top(d, "mu-post-post-old-0"), top(d, "mu-post-post-old-2"));
  EXPECT_FALSE(has(d, "mu-more"));  // the older page names no further one
  // Settings that came with the first page are still there.
  EXPECT_EQ(d.store().mural.feed_settings[kOwned].highlight->kind, "live");
}

// 40 posts, the second with 200 comments open, in a 900 px window.
void long_wall(Demo& d) {
  // The feed is opened before the wall is replaced, so that the demo's first page has already
  // arrived and does not overwrite the posts made here.
  open_feed(d, kOwned);
  d.update([](Store& s) {
    auto& w = s.mural.walls[kOwned];
    w.posts.clear();
    // Without a cursor the wall has no older page to offer, so the 40 posts are the whole list.
    w.cursor.reset();
    for (int i = 0; i < 40; ++i) {
      // Each post is one minute older than the one before it: p-0 is 1 minute old and p-39 is 40
      // minutes old, which keeps the list newest first.
      w.posts.push_back(store::WallPost{.id = "p-" + std::to_string(i), .author = "u-002", .name = "Pessoa",
                                        .at = s.clock().wall_ms() - (i + 1) * 60'000, .text = "Post " + std::to_string(i)});
    }
    // The thread is opened by state and filled by hand, so no click and no answer from the demo is
    // involved.
    s.mural.open_comments.insert("p-1");
    auto& thread = s.mural.comments["p-1"];
    for (int k = 0; k < 200; ++k) {
      thread.push_back(store::WallComment{.id = "k-" + std::to_string(k), .author = "u-002", .name = "Alguém",
                                          .text = "Comentário " + std::to_string(k)});
    }
  });
  d.advance(300ms);
}

// Scrolls the feed down 600 px at a time until `id` shows; false when it never does.
bool scroll_to(Demo& d, const std::string& id) {
  // Gives up after 60 steps, that is 36,000 px. It moves down and not back, so ids have to be
  // asked for in the order they stand in the feed; one that is already above the view is not
  // found. An id already showing costs no scroll.
  for (int i = 0; i < 60 && !has(d, id); ++i) {
    d.window->scroll("mural", gui::Point{0, 600});
    d.advance(20ms);
  }
  return has(d, id);
}

// `has` tells whether an element was built, so this walks down the long wall and checks at each
// stop both what is present and what is not. The order of the `scroll_to` calls follows the feed:
// p-1's comments, its comment box, p-2, then p-39.
TEST(MuralFeed, OnlyWhatIsInViewIsBuiltAndScrollingBringsTheRest) {
  Demo d(demo::Options{.signed_in = false});
  long_wall(d);
  ASSERT_TRUE(has(d, "mu-heading"));
  for (const char* id : {"mu-c-k-0", "mu-post-p-39"}) EXPECT_FALSE(has(d, id)) << id;
  ASSERT_TRUE(scroll_to(d, "mu-c-k-0"));
  // With the first comment in view, the end of the same 200-comment thread is still not built, so
  // a long thread is cut up as well and not treated as one tall item.
  for (const char* id : {"mu-c-k-199", "mu-cb-p-1", "mu-post-p-2", "mu-post-p-39"}) EXPECT_FALSE(has(d, id)) << id;
  // The thread continues the post's card, and its box closes it above the next post.
  ASSERT_TRUE(has(d, "mu-post-p-1"));
  EXPECT_NEAR(top(d, "mu-cmts-p-1"), d.window->bounds_of("mu-post-p-1").bottom(), 0.01);
  ASSERT_TRUE(scroll_to(d, "mu-cb-p-1"));
  ASSERT_TRUE(has(d, "mu-c-k-199"));
  EXPECT_LT(top(d, "mu-c-k-199"), top(d, "mu-cb-p-1"));
  ASSERT_TRUE(scroll_to(d, "mu-post-p-2"));
  EXPECT_GT(top(d, "mu-post-p-2"), top(d, "mu-cb-p-1") + 36);
  // Rows that have been scrolled past are dropped again, not just left unbuilt until first seen.
  EXPECT_FALSE(has(d, "mu-post-p-0"));
  ASSERT_TRUE(scroll_to(d, "mu-post-p-39"));
  EXPECT_FALSE(has(d, "mu-c-k-0"));
}

// Covers insertion on both sides of the view: a new post and older comments go in above it, an
// older page of posts below it. In each case the row being read must keep exactly the same
// position.
TEST(MuralFeed, PostsAndCommentsArrivingAboveKeepWhatIsInViewInPlace) {
  Demo d(demo::Options{.signed_in = false});
  long_wall(d);
  ASSERT_TRUE(scroll_to(d, "mu-c-k-150"));
  const float at = top(d, "mu-c-k-150");
  const int64_t now = d.store().clock().wall_ms();
  frame(d, "post", R"({"t":"post","id":"c-0000000001","new":true,"post":{"id":"p-new","author":"u-003","at":)" +
                       std::to_string(now) + R"(,"text":"Novo"}})");
  // Confirms that the post really went to the front. Without this, an ignored frame would leave
  // the row in place and the position check would pass for nothing.
  ASSERT_EQ(d.store().mural.walls[kOwned].posts.front().id, "p-new");
  EXPECT_EQ(top(d, "mu-c-k-150"), at);
  // A page with "first":false adds to the thread instead of replacing it, and its comments go
  // before those already loaded.
  frame(d, "comments", R"({"t":"comments","id":"c-0000000001","post":"p-1","first":false,"list":[{"id":"k-old","text":"Antigo"}]})");
  ASSERT_EQ(d.store().mural.comments["p-1"].front().id, "k-old");
  EXPECT_EQ(top(d, "mu-c-k-150"), at);
  // The new post lies above the view, so it is in the store but not built.
  EXPECT_FALSE(has(d, "mu-post-p-new"));
  // At the end, an older page goes in below what is in view.
  ASSERT_TRUE(scroll_to(d, "mu-post-p-39"));
  // One more long scroll to get to the end of the feed, since `scroll_to` stops as soon as any of
  // p-39 has been built.
  d.window->scroll("mural", gui::Point{0, 2000});
  const float last = top(d, "mu-post-p-39");
  frame(d, "posts", R"({"t":"posts","id":"c-0000000001","first":false,"list":[{"id":"p-old","author":"u-003","text":"Velho"}]})");
  ASSERT_EQ(d.store().mural.walls[kOwned].posts.back().id, "p-old");
  EXPECT_EQ(top(d, "mu-post-p-39"), last);
}

TEST(MuralFeed, TopicChipsNeedTwoTextChannels) {
  Demo d(kTall);
  open_feed(d, kOwned);
  d.update([](Store& s) {
    for (auto& c : s.communities) {
      if (c.id != kOwned) continue;
      auto& chans = c.categories[0].channels;
      // Keeps the first channel of the first category and removes the rest of that category. With
      // a single text channel there is nothing to choose between, so even the "all topics" chip
      // goes away.
      chans.erase(chans.begin() + 1, chans.end());  // one text channel left
    }
  });
  d.advance(50ms);
  EXPECT_FALSE(has(d, "mu-t-all"));
}

TEST(MuralFeed, SponsoredSlotAndEmptyState) {
  Demo d(kTall);
  open_feed(d, kOwned);
  struct Case {
    uint64_t slot;
    size_t posts;
    const char* before;  // the post the card stands before; null: after the last one
  };
  // Slot 0 puts the card above post-mat. Slot 3 with two posts lies past the end, so the card goes
  // after the last post. With no posts the card is shown together with the empty state. The cases
  // share one wall and run from 5 posts down to 0, since posts removed by one case are not put
  // back.
  const Case cases[] = {{0, 5, "mu-post-post-mat"}, {3, 2, nullptr}, {3, 0, nullptr}};
  for (const auto& k : cases) {
    d.update([&](Store& s) {
      store::SponsoredItem item;
      item.slot = k.slot;
      item.campaign = "cp-7";
      item.destName = "Fotografia";
      s.sponsored_by_key[kOwned] = item;
      auto& w = s.mural.walls[kOwned];
      // The `min` lets the list shrink but not grow; a plain resize to a larger number would add
      // blank posts.
      w.posts.resize(std::min(w.posts.size(), k.posts));
      // Pinned posts are held in a list of their own, so emptying `posts` alone would not give an
      // empty wall.
      if (k.posts == 0) w.pinned.clear();
    });
    d.advance(50ms);
    ASSERT_TRUE(has(d, "mu-sponsored")) << k.slot;
    // The banner form: the tag beside the destination name, 196 px high.
    ASSERT_TRUE(has(d, "mad-cp-7"));
    EXPECT_EQ(d.window->bounds("mad-cp-7")->size.height, 196.f);
    EXPECT_TRUE(d.shows_text("Patrocinado"));
    if (k.before) {
      EXPECT_LT(top(d, "mu-sponsored"), top(d, k.before));
    } else if (k.posts > 0) {
      EXPECT_GT(top(d, "mu-sponsored"), top(d, "mu-post-" + d.store().mural.walls[kOwned].posts.back().id));
    } else {
      EXPECT_TRUE(has(d, "mu-empty"));
    }
  }
  // A topic or the material filter leaves the card out.
  d.update([](Store& s) { s.mural.walls[kOwned].material = true; });
  d.advance(50ms);
  EXPECT_FALSE(has(d, "mu-sponsored"));
  EXPECT_TRUE(d.shows_text("Nenhum material ainda."));
}

TEST(MuralFeed, ComposerOrNoticeByListingRoleAndTimeout) {
  struct Case {
    const char* community;
    bool loaded, preview, can_post, timed_out, admins_only;
    const char* shown;  // null: neither composer nor notice
  };
  // The rows show which condition wins. The listing's permission to post comes first: in row one
  // the composer appears even with a timeout and an admins-only wall. Without that permission the
  // timeout notice beats the admins-only notice. An admin gets no admins-only notice, and neither
  // a preview listing nor a wall that has not loaded shows any of the three.
  const Case cases[] = {
      {kMember, true, false, true, true, true, "mu-composer"},
      {kMember, true, false, false, true, true, "mu-timeout"},
      {kMember, true, false, false, false, true, "mu-admins"},
      {kAdmin, true, false, false, false, true, nullptr},
      {kMember, true, false, false, false, false, nullptr},
      {kMember, true, true, true, false, false, nullptr},   // a preview listing
      {kMember, false, false, true, false, false, nullptr},  // before the first page
  };
  Demo d(kTall);
  for (const auto& k : cases) {
    // The feed is opened before the flags are set, so that what opening it brings in cannot
    // replace the values of this case.
    open_feed(d, k.community);
    d.update([&](Store& s) {
      auto& w = s.mural.walls[k.community];
      w.loaded = k.loaded;
      w.preview = k.preview;
      w.can_post = k.can_post;
      s.mural.feed_settings[k.community].admins_only = k.admins_only;
      for (auto& c : s.communities) {
        if (c.id != k.community) continue;
        // A timeout is stored as the wall-clock millisecond at which it ends, here one hour ahead.
        // The other branch has to erase it, because kMember's cases share the same demo and would
        // inherit the timeout of an earlier row.
        if (k.timed_out) c.timeouts[kMe] = s.clock().wall_ms() + 3'600'000;
        else c.timeouts.erase(kMe);
      }
    });
    d.advance(50ms);
    for (const char* id : {"mu-composer", "mu-timeout", "mu-admins"}) {
      // The null check comes first because a std::string cannot be built from a null pointer. Each
      // id is compared in both directions, so a second notice beside the expected one fails as
      // well.
      EXPECT_EQ(has(d, id), k.shown && std::string(k.shown) == id) << k.community << " " << id << " " << k.can_post;
    }
    // Before the first page arrives it is not known whether the wall is empty, so the empty state
    // must not be shown either.
    if (!k.loaded) { EXPECT_FALSE(has(d, "mu-empty")); }
  }
}

TEST(MuralComposer, ConfirmedPostKeepsTheTopicAndTextTypedAfterPublish) {
  // The post stays on its way until the test confirms it: the session's own answer would at once.
  Demo d(demo::Options{.signed_in = false, .unanswered = {"post:create"}, .size = {1400, 3400}});
  open_feed(d, kOwned);
  Shell& sh = d.shell_state();
  auto& f = sh.wall_forms;
  d.update_shell([](Shell& s, gui::Context<Shell>&) { s.wall_forms.mural_topic = "c-0000000001/geral"; });
  EXPECT_FALSE(has(d, "mu-actions"));  // an empty, unfocused composer
  // Blank text counts as empty, so the composer stays collapsed.
  type(d, f.composer_input, "   ");
  EXPECT_TRUE(has(d, "mu-actions") == false);
  type(d, f.composer_input, "Primeiro post");
  ASSERT_TRUE(has(d, "mu-publish"));
  d.window->click("mu-publish");
  d.advance(50ms);
  ASSERT_EQ(sent_with(d, R"("t":"post:create")"), 1u);
  EXPECT_TRUE(d.store().mural.posting);
  EXPECT_TRUE(d.shows_text("Publicando…"));
  // Typed while the post was on its way: kept when the post is confirmed.
  type(d, f.composer_input, "Segundo post");
  ASSERT_TRUE(d.store().mural.pending_post_ref);
  // Copied out, not referenced, since confirming the post may clear the pending value. The
  // confirmation has to carry this same ref to be matched with the post on its way.
  const std::string ref = *d.store().mural.pending_post_ref;
  frame(d, "post:ok", R"({"t":"post:ok","ref":")" + ref + R"("})");
  // The text differs from what was published, so the confirmation must not wipe it. The first post
  // went out as "Primeiro post"; "Segundo post" is a new draft.
  EXPECT_EQ(f.composer_input.read(d.app).text(), "Segundo post");
  EXPECT_EQ(f.mural_topic, "c-0000000001/geral");
  // Unchanged since Publish: emptied, with the material flag.
  d.update_shell([](Shell& s, gui::Context<Shell>& cx) {
    s.wall_forms.mural_material = true;
    cx.notify();
  });
  d.advance(50ms);
  // This time nothing is typed between Publish and the confirmation, so the composer still holds
  // what was sent and is emptied. The chosen topic stays in both cases, ready for the next post.
  d.window->click("mu-publish");
  d.advance(50ms);
  ASSERT_TRUE(d.store().mural.pending_post_ref);
  const std::string ref2 = *d.store().mural.pending_post_ref;
  frame(d, "post:ok", R"({"t":"post:ok","ref":")" + ref2 + R"("})");
  EXPECT_EQ(f.composer_input.read(d.app).text(), "");
  EXPECT_FALSE(f.mural_material);
  EXPECT_EQ(f.mural_topic, "c-0000000001/geral");
}

TEST(MuralComposer, AttachAtMostFourAndNoneTwice) {
  Demo d(kTall);
  open_feed(d, kOwned);
  // Calls the handler of a finished file choice directly with a made-up result, so no portal or
  // dialog is needed.
  auto pick = [&](std::vector<std::string> paths) {
    d.update_shell([&](Shell& s, gui::Context<Shell>& cx) {
      mural::attach_picked_files(s, gui::FileChooserResult(std::move(paths)), cx);
    });
    d.advance(50ms);
  };
  pick({"/tmp/a.png", "/tmp/b.pdf", "/tmp/c.jpg", "/tmp/d.txt", "/tmp/e.png", "/tmp/f.png"});
  // A reference to the live list, so the checks after each later pick or removal see the current
  // content.
  const auto& list = d.shell_state().wall_forms.mural_attachments;
  EXPECT_EQ(list, (std::vector<std::string>{"/tmp/a.png", "/tmp/b.pdf", "/tmp/c.jpg", "/tmp/d.txt"}));
  EXPECT_TRUE(has(d, "mu-publish"));  // attachments alone expand the composer
  // The number in the id is the position in the list: index 1 is "/tmp/b.pdf". Its removal leaves
  // three files and one free place.
  d.window->click("mu-rm-1");
  d.advance(50ms);
  // "/tmp//a.png" normalizes to "/tmp/a.png", which is already attached, so it is skipped and does
  // not use up the free place. "/tmp/e.png" then becomes the fourth file.
  pick({"/tmp//a.png", "/tmp/e.png"});  // the same path written differently
  EXPECT_EQ(list, (std::vector<std::string>{"/tmp/a.png", "/tmp/c.jpg", "/tmp/d.txt", "/tmp/e.png"}));
  // An empty choice leaves the list as it was instead of clearing it.
  pick({});
  EXPECT_EQ(list.size(), 4u);
}

TEST(MuralComposer, TopicMenuListsGeneralFirstAndNoVoiceRooms) {
  Demo d(kTall);
  open_feed(d, kOwned);
  d.update_shell([](Shell& s, gui::Context<Shell>&) {
    s.wall_forms.mural_material = true;
    s.wall_forms.mural_topic = "c-0000000009/geral";  // another community's channel
  });
  d.advance(50ms);
  // The recorded topic is not among this community's channels, so the button falls back to the
  // general label.
  EXPECT_TRUE(d.shows_text("Geral"));
  d.window->click("mu-topic");
  d.advance(50ms);
  // The general entry has the bare prefix as its id, with no channel after it. It is laid out to
  // the left of the first channel, which the comparison below relies on.
  EXPECT_TRUE(has(d, "mu-tp-"));
  EXPECT_TRUE(has(d, "mu-tp-c-0000000001/geral"));
  EXPECT_FALSE(has(d, "mu-tp-c-0000000001/sala-de-estar"));
  EXPECT_LT(d.window->bounds_of("mu-tp-").left(), d.window->bounds_of("mu-tp-c-0000000001/geral").left());
  // With material on, a title alone publishes.
  type(d, d.shell_state().wall_forms.composer_extra_input, "Só título");
  d.window->click("mu-publish");
  d.advance(50ms);
  EXPECT_EQ(sent_with(d, R"("title":"Só título")"), 1u);
  EXPECT_EQ(sent_with(d, R"("topic":"c-0000000009/geral")"), 1u);
}

TEST(MuralPostView, MenuByRole) {
  // In the demo's c-…1 the pinned post's author is a member, post-0's an admin, post-1's a
  // moderator; post-2 is made the viewer's own.
  struct Case {
    const char* role;  // the viewer's role in the community
    bool account;
    const char* post;
    std::vector<const char*> items;
  };
  // Each row lists the exact items expected. A moderator may delete a member's post but not an
  // admin's. Reporting needs an account and is not offered on one's own post. The author may edit
  // and delete without an account, while pinning is left to the owner and admins. The row without
  // items expects no menu at all.
  const Case cases[] = {
      {"owner", true, "post-0", {"mu-pin-", "mu-rep-", "mu-del-"}},
      {"mod", true, "post-pin", {"mu-rep-", "mu-del-"}},
      {"mod", true, "post-0", {"mu-rep-"}},
      {"member", true, "post-1", {"mu-rep-"}},
      {"member", false, "post-1", {}},
      {"member", false, "post-2", {"mu-ed-", "mu-del-"}},
      {"admin", true, "post-2", {"mu-ed-", "mu-pin-", "mu-del-"}},
  };
  Demo d(kTall);
  open_feed(d, kOwned);
  for (const auto& k : cases) {
    d.update([&](Store& s) {
      for (auto& c : s.communities) {
        if (c.id != kOwned) continue;
        // Ownership comes from `owner` and not from the roles map, so every role other than
        // "owner" needs some other user there. The role entry is erased for owner and member
        // because the previous row may have set one.
        c.owner = std::string(k.role) == "owner" ? kMe : "u-someone";
        if (std::string(k.role) == "admin" || std::string(k.role) == "mod") c.roles[kMe] = k.role;
        else c.roles.erase(kMe);
      }
      for (auto& p : s.mural.walls[kOwned].posts)
        if (p.id == "post-2") p.author = kMe;
      if (k.account) {
        s.account.account = records::Account{};
        s.account.session_state = account::SessionState::signed_in;
      } else {
        s.account.account.reset();
      }
    });
    // The menu is opened through the state, not by a click: the row without items has no menu
    // button to click.
    d.update_shell([&](Shell& s, gui::Context<Shell>&) { s.wall_forms.mural_menu = k.post; });
    d.advance(50ms);
    const std::string post = k.post;
    EXPECT_EQ(has(d, "mu-menu-" + post), !k.items.empty()) << k.role << " " << post;
    for (const char* item : {"mu-ed-", "mu-pin-", "mu-rep-", "mu-del-"}) {
      // Compares the text of the two C strings; comparing the `const char*` values would compare
      // addresses.
      const bool want = std::find_if(k.items.begin(), k.items.end(), [&](const char* i) { return std::string(i) == item; }) !=
                        k.items.end();
      EXPECT_EQ(has(d, item + post), want) << k.role << " " << post << " " << item;
    }
  }
}

TEST(MuralPostView, DeleteNeedsTwoClicksAndTheMenuButtonResetsIt) {
  Demo d(kTall);
  open_feed(d, kOwned);
  auto click = [&](const std::string& id) {
    d.window->click(id);
    d.advance(50ms);
  };
  click("mu-menu-post-0");
  // The first click arms the button and changes its label; the frame goes out on the second.
  click("mu-del-post-0");
  EXPECT_EQ(sent_with(d, "post:delete"), 0u);
  EXPECT_TRUE(d.shows_text("Apagar mesmo"));
  // The first of these two clicks closes the menu and the second opens it again. If the armed
  // state survived that, the next click on delete would send the frame at once.
  click("mu-menu-post-0");
  click("mu-menu-post-0");
  click("mu-del-post-0");
  EXPECT_EQ(sent_with(d, "post:delete"), 0u);
  click("mu-del-post-0");
  EXPECT_EQ(sent_with(d, R"({"t":"post:delete","id":"c-0000000001","post":"post-0")"), 1u);
  // The menu closes once the delete has been sent.
  EXPECT_FALSE(has(d, "mu-del-post-0"));
}

TEST(MuralPostView, EditPinLongTextAndEditedMark) {
  Demo d(kTall);
  open_feed(d, kOwned);
  d.update([](Store& s) {
    auto& p = s.mural.walls[kOwned].posts[2];  // post-0
    p.author = kMe;
    p.title = "Título antigo";
    // Long enough for the wall to shorten the text and offer the "mu-x-" link, which goes away
    // once the text has been expanded.
    p.text = std::string(421, 'x');
    p.edited = 1;
  });
  d.advance(50ms);
  // The mark may be a text of its own or part of a longer one, so when the first lookup fails the
  // lambda searches inside every drawn text.
  EXPECT_TRUE(d.shows_text("editado") || [&] {
    for (const auto& t : d.texts())
      if (t.find("editado") != std::string::npos) return true;
    return false;
  }());
  ASSERT_TRUE(has(d, "mu-x-post-0"));
  d.window->click("mu-x-post-0");
  d.advance(50ms);
  EXPECT_FALSE(has(d, "mu-x-post-0"));
  d.window->click("mu-menu-post-0");
  d.advance(50ms);
  d.window->click("mu-ed-post-0");
  d.advance(50ms);
  // Not a material post: no title field, yet Save keeps the title Edit loaded.
  EXPECT_FALSE(has(d, "mu-et-post-0"));
  // The surrounding spaces are there to be trimmed: the update below carries "novo texto".
  type(d, d.shell_state().wall_forms.post_edit_input, "  novo texto  ");
  d.window->click("mu-es-post-0");
  d.advance(50ms);
  EXPECT_EQ(sent_with(d, R"({"t":"post:update","id":"c-0000000001","post":"post-0","title":"Título antigo","text":"novo texto"})"), 1u);
  EXPECT_FALSE(d.shell_state().wall_forms.mural_editing);
  d.window->click("mu-menu-post-1");
  d.advance(50ms);
  d.window->click("mu-pin-post-1");
  d.advance(50ms);
  // post-1 was not pinned, so the same menu item asks for "on":true.
  EXPECT_EQ(sent_with(d, R"({"t":"post:pin","id":"c-0000000001","post":"post-1","on":true})"), 1u);
}

TEST(MuralComments, ConfirmedCommentEmptiesOnlyBoxesHoldingWhatTheySent) {
  Demo d(kTall);
  open_feed(d, kOwned);
  d.window->click("mu-cm-post-0");
  d.advance(300ms);
  d.window->click("mu-cm-post-1");
  d.advance(300ms);
  ASSERT_TRUE(has(d, "mu-c-cm-0"));
  // The owner deletes every comment; no report without an account.
  EXPECT_TRUE(has(d, "mu-cd-cm-0"));
  EXPECT_FALSE(has(d, "mu-cr-cm-0"));
  auto& boxes = d.shell_state().wall_forms.mural_comment_inputs;
  ASSERT_EQ(boxes.size(), 2u);
  // Handles are taken from the map while both threads are open, so each box can be written and
  // read directly. `at` throws for an unknown post, which the size check above guards against.
  const Input a = boxes.at("post-0"), b = boxes.at("post-1");
  type(d, a, "   ");
  // The send button is still drawn for blank text; it is disabled, not removed.
  EXPECT_EQ(has(d, "mu-cs-post-0"), true);
  d.window->click("mu-cs-post-0");  // disabled: nothing is sent
  d.advance(50ms);
  EXPECT_EQ(sent_with(d, "comment:create"), 0u);
  type(d, a, "Ótimo post");
  type(d, b, "rascunho do outro");
  d.window->click("mu-cs-post-0");
  d.advance(50ms);
  EXPECT_EQ(sent_with(d, R"("t":"comment:create","id":"c-0000000001","post":"post-0","text":"Ótimo post")"), 1u);
  // The confirmation names no post, so the box to empty has to be found by its text. The box of
  // post-0 still holds what it sent and is emptied. The box of post-1 holds a draft that was not
  // sent, so it must survive.
  frame(d, "comment:ok", R"({"t":"comment:ok"})");
  EXPECT_EQ(a.read(d.app).text(), "");
  EXPECT_EQ(b.read(d.app).text(), "rascunho do outro");
  // Closing keeps the box and its text.
  d.window->click("mu-cm-post-1");
  d.advance(50ms);
  EXPECT_FALSE(has(d, "mu-cmts-post-1"));
  // The same entity id shows that the box itself was kept, not replaced by a new one with the text
  // copied over.
  EXPECT_EQ(boxes.at("post-1").id(), b.id());
}

TEST(MuralComments, EarlierLinkFollowsTheCursor) {
  Demo d(kTall);
  open_feed(d, kOwned);
  d.window->click("mu-cm-post-0");
  d.advance(300ms);
  // The demo's first page names an older one: the link sits above the newest comments.
  ASSERT_TRUE(has(d, "mu-co-post-0"));
  ASSERT_TRUE(has(d, "mu-c-cm-0"));
  EXPECT_FALSE(has(d, "mu-c-cm-old-0"));
  EXPECT_LT(top(d, "mu-co-post-0"), top(d, "mu-c-cm-0"));
  // Copied before the click, since the answer to the click takes the cursor away.
  const int64_t cursor = d.store().mural.comment_cursors.at("post-0");
  d.window->click("mu-co-post-0");
  d.advance(300ms);
  EXPECT_EQ(sent_with(d, R"("post":"post-0","before":)" + std::to_string(cursor)), 1u);
  // The older page goes above, oldest first, and names no further page.
  ASSERT_TRUE(has(d, "mu-c-cm-old-0"));
  EXPECT_LT(top(d, "mu-c-cm-old-0"), top(d, "mu-c-cm-old-1"));
  EXPECT_LT(top(d, "mu-c-cm-old-1"), top(d, "mu-c-cm-0"));
  // The link follows the cursor: a page that names no older one removes it.
  EXPECT_FALSE(has(d, "mu-co-post-0"));
  EXPECT_EQ(d.store().mural.comments.at("post-0").size(), 5u);
  // A later page that names a cursor brings the link back; its request carries that cursor.
  frame(d, "comments", R"({"t":"comments","id":"c-0000000001","post":"post-0","first":false,"next":123,"list":[]})");
  ASSERT_TRUE(has(d, "mu-co-post-0"));
  d.window->click("mu-co-post-0");
  d.advance(50ms);
  // The closing brace in the needle fixes the whole number, so a cursor such as 1234 would not
  // match.
  EXPECT_EQ(sent_with(d, R"("post":"post-0","before":123)"), 1u);
}

TEST(MuralAttachmentView, PictureAndFileWithoutIdsAreBothShown) {
  Demo d(kTall);
  open_feed(d, kOwned);
  d.update([](Store& s) {
    // The index relies on the order of the demo's first page, where post-0 is the third entry of
    // the list.
    auto& p = s.mural.walls[kOwned].posts[2];  // post-0
    p.files.clear();
    records::FileInfo pic{.name = "foto.png", .size = 2000, .type = "image/png", .url = "https://cdn.example/f.png"};
    records::FileInfo doc{.name = "ata.pdf", .size = 1'260'000, .type = "application/pdf"};
    // Neither file has an id, so the element ids are built from the post and a count kept for each
    // kind. The document is second in this list, yet it is "mu-file-post-0-0" because it is the
    // first one that is not a picture.
    p.files = {pic, doc};
  });
  d.advance(50ms);
  EXPECT_TRUE(has(d, "mu-img-post-0-0"));
  EXPECT_TRUE(has(d, "mu-file-post-0-0"));
  EXPECT_FLOAT_EQ(d.window->bounds_of("mu-img-post-0-0").size.height, 300);
  // Sizes are shown in decimal units with one digit: 1,260,000 / 1,000,000 = 1.26, rounded to 1.3.
  // Dividing by 1,048,576 would give 1.2.
  EXPECT_TRUE(d.shows_text("1.3 MB"));
}

TEST(MuralPlaceholders, FollowTheLanguageOnTheNextFeedRender) {
  Demo d(kTall);
  open_feed(d, kOwned);
  d.window->click("mu-cm-post-0");
  d.advance(300ms);
  const auto& f = d.shell_state().wall_forms;
  EXPECT_EQ(f.composer_input.read(d.app).placeholder(), "Compartilhe algo com a comunidade");
  EXPECT_EQ(f.banner_target_input.read(d.app).placeholder(), "https://");
  // Text typed before the language changes must still be there afterwards; just the placeholder is
  // replaced.
  type(d, f.composer_input, "meu texto");
  d.update([](Store& s) { s.english = true; });
  d.advance(50ms);
  EXPECT_EQ(f.composer_input.read(d.app).placeholder(), "Share something with the community");
  EXPECT_EQ(f.composer_extra_input.read(d.app).placeholder(), "Title");
  EXPECT_EQ(f.banner_title_input.read(d.app).placeholder(), "Highlight title");
  // This placeholder is the same in both languages.
  EXPECT_EQ(f.banner_target_input.read(d.app).placeholder(), "https://");
  EXPECT_EQ(f.mural_comment_inputs.at("post-0").read(d.app).placeholder(), "Write a comment");
  EXPECT_EQ(f.composer_input.read(d.app).text(), "meu texto");
}

// Scrolls the settings body until `id` is near its top, so that a click reaches it.
void reveal(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  // An element 500 px below the top of the body gives 500 - 80 = 420, so after the scroll it sits
  // 80 px below that top. An element above the view gives a negative distance and scrolls back up.
  const float dy = d.window->bounds_of(id).top() - d.window->bounds_of("cs-body").top() - 80;
  d.window->scroll("cs-body", gui::Point{0, dy});
  d.advance(50ms);
}

// Opens the modal without entering the community, so its wall may still be unloaded. The feed tab
// is chosen in the same update, after the modal has been opened, and the advance gives the modal
// time to appear.
void open_settings(Demo& d, const std::string& c) {
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    sh.open_modal(Modal::ManageCommunity{c}, d.window->window(), cx);
    sh.controls.settings_tab = comunidade::kFeed;
  });
  d.advance(600ms);
}

TEST(MuralSettings, PatchesInKeyOrderAndTheSavedMark) {
  Demo d;
  open_settings(d, kOwned);
  ASSERT_TRUE(has(d, "mu-settings"));
  // The wall was never loaded: the tab asks for its first page once.
  EXPECT_EQ(sent_with(d, R"("t":"posts:list","id":"c-0000000001")"), 1u);
  d.advance(100ms);
  // Later renders of the tab must not repeat the request.
  EXPECT_EQ(sent_with(d, R"("t":"posts:list","id":"c-0000000001")"), 1u);
  // The demo's page carries settings; start from none.
  d.update([](Store& s) { s.mural.feed_settings.erase(kOwned); });
  d.advance(50ms);
  EXPECT_TRUE(has(d, "mu-mc-"));
  EXPECT_FALSE(has(d, "mu-hl-editor"));
  size_t from = d.sent().size();
  d.window->click("mu-hl");
  d.advance(50ms);
  // With no settings stored, switching the highlight on has to send a complete starting value,
  // kind and button action together.
  EXPECT_EQ(sent_with(d, R"({"t":"feed:settings","id":"c-0000000001","patch":{"highlight":{"kind":"community","cta":"open"}}})", from), 1u);
  EXPECT_TRUE(has(d, "cs-saved"));
  // 50 + 1549 = 1599 ms since the click, one short of the 1.6 s. The next advance makes it 1750
  // ms, which is past the render at 1.7 s.
  d.advance(1549ms);
  EXPECT_TRUE(has(d, "cs-saved"));  // 1.6 s have not passed
  d.advance(151ms);
  EXPECT_FALSE(has(d, "cs-saved"));  // the 1.7 s render took it away
  // The selected main-room chip sends nothing; the selected policy segment sends again.
  from = d.sent().size();
  d.window->click("mu-mc-");
  d.window->click("mu-policy-0");
  d.advance(50ms);
  // Two clicks but one frame, and the next check shows that it is the policy's.
  EXPECT_EQ(sent_with(d, "feed:settings", from), 1u);
  EXPECT_EQ(sent_with(d, R"("patch":{"postPolicy":"all"})", from), 1u);
  d.window->click("mu-mc-c-0000000001/sala-de-estar");
  d.advance(50ms);
  EXPECT_EQ(sent_with(d, R"("patch":{"mainCall":"c-0000000001/sala-de-estar"})", from), 1u);
}

TEST(MuralSettings, OfflineSendsNothingAndShowsNoSavedMark) {
  Demo d;
  open_settings(d, kOwned);
  // The connection is dropped after the tab has opened, so `from` below starts after any request
  // the opening made.
  d.update([](Store& s) { s.gateway_state = GatewayState::offline; });
  d.advance(50ms);
  const size_t from = d.sent().size();
  d.window->click("mu-hl");
  d.advance(50ms);
  EXPECT_EQ(sent_with(d, "feed:settings", from), 0u);
  EXPECT_FALSE(has(d, "cs-saved"));
  EXPECT_FALSE(d.shell_state().saved_flash_at);
}

TEST(MuralSettings, EditorTargetsEventsAndTheUntouchedLinkField) {
  Demo d;
  // The settings are put in place before the modal opens, because the editor's fields take their
  // first text from them.
  d.update([](Store& s) {
    store::FeedSettings fs;
    fs.highlight = store::FeedHighlight{.kind = "project", .title = "Título", .cta = "open", .target = "pj-1"};
    s.mural.feed_settings[kOwned] = fs;
    s.mural.walls[kOwned].loaded = true;  // no first-page request to replace these settings
  });
  open_settings(d, kOwned);
  ASSERT_TRUE(has(d, "mu-hl-editor"));
  auto& f = d.shell_state().wall_forms;
  EXPECT_EQ(f.banner_title_input.read(d.app).text(), "Título");
  EXPECT_EQ(f.banner_target_input.read(d.app).text(), "");  // a project id is no link
  size_t from = d.sent().size();
  // The field is empty while the stored target is "pj-1". Leaving it untouched must send nothing;
  // a patch built from the empty text would erase the project.
  emit_blur(d, f.banner_target_input);
  emit_blur(d, f.banner_title_input);
  EXPECT_EQ(sent_with(d, "feed:settings", from), 0u);
  // Blank text is trimmed to an empty title. That differs from the stored "Título", so it is sent
  // as a real change.
  type(d, f.banner_title_input, "   ");
  emit_blur(d, f.banner_title_input);
  EXPECT_EQ(sent_with(d, R"("patch":{"highlight":{"title":""}})", from), 1u);
  type(d, f.banner_target_input, " https://x.example ");
  emit_blur(d, f.banner_target_input);
  EXPECT_EQ(sent_with(d, R"("patch":{"highlight":{"target":"https://x.example"}})", from), 1u);
  // "event": ended events are not offered; a running one is; the next one is selected.
  const int64_t now = d.store().server_now_ms();
  // The events are placed around the server's time: one ended a millisecond ago, the other runs
  // from ten minutes before to ten minutes after. The stored target is the ended one, which is no
  // longer offered, so the entry for the next event, with the bare id "mu-ev-", counts as
  // selected.
  d.update([&](Store& s) {
    s.mural.feed_settings[kOwned].highlight->kind = "event";
    s.mural.feed_settings[kOwned].highlight->target = "ev-old";
    store::EventInfo old, running;
    old.id = "ev-old";
    old.community = running.community = kOwned;
    old.start_at = now - 7'200'000;
    old.ends_at = now - 1;
    running.id = "ev-now";
    running.start_at = now - 600'000;
    running.ends_at = now + 600'000;
    running.title = "Roda agora";
    s.known_events["ev-old"] = old;
    s.known_events["ev-now"] = running;
  });
  d.advance(50ms);
  EXPECT_FALSE(has(d, "mu-ev-ev-old"));
  EXPECT_TRUE(has(d, "mu-ev-ev-now"));
  from = d.sent().size();
  reveal(d, "mu-ev-");
  d.window->click("mu-ev-");  // selected: nothing
  d.window->click("mu-ev-ev-now");
  d.advance(50ms);
  // Two clicks, one frame: choosing the entry that is already selected sends nothing.
  EXPECT_EQ(sent_with(d, "feed:settings", from), 1u);
  EXPECT_EQ(sent_with(d, R"("patch":{"highlight":{"target":"ev-now"}})", from), 1u);
  // Choosing "project" asks for the community's projects first.
  from = d.sent().size();
  reveal(d, "mu-k-project");
  d.window->click("mu-k-project");
  d.advance(50ms);
  // At least three frames are needed before indexing: the project list, the project ranking and
  // the patch. The two requests are checked by position because they have to go out before the
  // patch.
  ASSERT_GE(d.sent().size(), from + 3);
  EXPECT_NE(d.sent()[from].find("project:list"), std::string::npos);
  EXPECT_NE(d.sent()[from + 1].find("rank:projects"), std::string::npos);
  EXPECT_EQ(sent_with(d, R"("patch":{"highlight":{"kind":"project"}})", from), 1u);
  // The cover picker opens and stays open (a Shell field shared by every community).
  reveal(d, "mu-cv-tg");
  d.window->click("mu-cv-tg");
  d.advance(50ms);
  EXPECT_TRUE(has(d, "mu-cv-grid"));
  EXPECT_TRUE(d.shell_state().wall_forms.mural_cover_picker_open);
}

TEST(MuralPreview, TenPostsSponsoredAndJoin) {
  Demo d;
  // A community outside those the viewer belongs to, so the modal shows a preview with a join
  // button.
  const std::string other = "c-00000000ff";
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { mural::open_post_modal(sh, other, d.window->window(), cx); });
  d.advance(600ms);
  EXPECT_EQ(sent_with(d, R"({"t":"posts:list","id":"c-00000000ff","topic":"","kind":""})"), 1u);
  ASSERT_TRUE(has(d, "mu-pv"));
  // The wall is filled by hand with 3 pinned and 12 ordinary posts. The preview shows ten in total
  // with the pinned ones first, so 10 - 3 = 7 ordinary posts remain, p-0 to p-6, and p-7 is the
  // first one left out.
  d.update([&](Store& s) {
    auto& w = s.mural.walls[other];
    w.loaded = true;
    w.pinned.clear();
    w.posts.clear();
    for (int i = 0; i < 3; ++i) w.pinned.push_back(store::WallPost{.id = "pin-" + std::to_string(i), .text = "fixado"});
    for (int i = 0; i < 12; ++i) w.posts.push_back(store::WallPost{.id = "p-" + std::to_string(i), .text = "post"});
    store::SponsoredItem item;
    item.slot = 0;
    s.sponsored_by_key[other] = item;
  });
  d.advance(50ms);
  EXPECT_TRUE(has(d, "mu-post-pin-2"));
  EXPECT_TRUE(has(d, "mu-post-p-6"));
  EXPECT_FALSE(has(d, "mu-post-p-7"));
  // Slot 0 counts from the top of the preview, pinned posts included, so the card stands above the
  // first pinned post.
  EXPECT_LT(top(d, "mu-sponsored"), top(d, "mu-post-pin-0"));
  EXPECT_FALSE(has(d, "mu-menu-pin-0"));  // read-only
  EXPECT_FALSE(has(d, "mu-cm-pin-0"));
  // Offline the join changes nothing and the modal stays.
  d.update([](Store& s) { s.gateway_state = GatewayState::offline; });
  d.window->click("mu-pv-join");
  d.advance(50ms);
  EXPECT_TRUE(d.shell_state().modal.has_value());
  // Back online, the same button now sends the join and closes the modal; the longer advance gives
  // it time to go. The count of one also shows that the click made offline was not queued and sent
  // later.
  d.update([](Store& s) { s.gateway_state = GatewayState::ready; });
  d.window->click("mu-pv-join");
  d.advance(600ms);
  EXPECT_FALSE(d.shell_state().modal.has_value());
  EXPECT_EQ(sent_with(d, R"({"t":"community:join","id":"c-00000000ff")"), 1u);
}

}  // namespace
}  // namespace zuna
