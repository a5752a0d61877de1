// The wall: listings, live post frames, settings, publishing with attachments and comments.
#include <boost/json/parse.hpp>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/src/gateway_timer.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

class WallTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    // With the preference on, a send can be heard as sound 4, which the publish and comment tests
    // look for.
    store->prefs.send_sound = true;
    link->sent.clear();
    played.clear();
  }
  std::vector<std::string> post_ids(const std::string& wall, bool pinned = false) {
    std::vector<std::string> out;
    // Indexing creates an empty feed for an unknown wall, so asking for the ids of a wall never
    // listed gives an empty list and leaves an entry behind.
    const auto& feed = store->mural.walls[wall];
    for (const auto& p : pinned ? feed.pinned : feed.posts) out.push_back(p.id);
    return out;
  }
};

TEST_F(WallTest, ListingsInFlightAndStaleAnswers) {
  store->list_posts("c", "", false);
  // The same filter while its answer is pending sends nothing. A changed filter, as in the next
  // call, goes out at once and makes the first answer stale.
  store->list_posts("c", "", false);
  EXPECT_EQ(sent_of("posts:list"), (std::vector<std::string>{R"({"t":"posts:list","id":"c","topic":"","kind":""})"}));
  store->list_posts("c", "arte", true);
  EXPECT_EQ(link->sent.back(), R"({"t":"posts:list","id":"c","topic":"arte","kind":"material"})");
  // The first answer carries the old filter: ignored.
  feed("{'t':'posts','id':'c','topic':'','first':true,'list':[{'id':'x'}]}");
  EXPECT_TRUE(post_ids("c").empty());
  // Dropping the stale answer must not end the loading state, because the answer to "arte" is
  // still on its way.
  EXPECT_TRUE(store->mural.walls["c"].loading);
  feed("{'t':'posts','id':'c','topic':'arte','kind':'material','first':true,'list':[{'id':'b','at':5},{'id':'a','at':3}],"
       "'pinned':[{'id':'p','pinned':true}],'next':{'before':3,'beforeId':'a'},'canPost':true,"
       "'settings':{'postPolicy':'admins','mainCall':'','highlight':{'title':'T','auto':true}}}");
  const auto& feed_c = store->mural.walls["c"];
  EXPECT_EQ(post_ids("c"), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(post_ids("c", true), (std::vector<std::string>{"p"}));
  EXPECT_TRUE(feed_c.loaded && !feed_c.loading && feed_c.can_post && !feed_c.preview);
  const auto settings = store->feed_settings_of("c");
  EXPECT_TRUE(settings.admins_only);
  EXPECT_FALSE(settings.main_call);
  ASSERT_TRUE(settings.highlight);
  EXPECT_EQ(settings.highlight->title, "T");
  EXPECT_TRUE(settings.highlight->auto_);

  // An older page that repeats a post does not duplicate it; the cursor goes back out as is.
  store->load_older_posts("c");
  // Both cursor fields return under the names they arrived with, next to the filter of the current
  // listing.
  EXPECT_EQ(link->sent.back(),
            R"({"t":"posts:list","id":"c","topic":"arte","kind":"material","before":3,"beforeId":"a"})");
  feed("{'t':'posts','id':'c','topic':'arte','kind':'material','list':[{'id':'a'},{'id':'z'}],'next':'more'}");
  // The page is appended: "a" is known and skipped, "z" goes last. The page names no pinned posts
  // and is not a first one, so the pinned list stays.
  EXPECT_EQ(post_ids("c"), (std::vector<std::string>{"b", "a", "z"}));
  EXPECT_EQ(post_ids("c", true), (std::vector<std::string>{"p"}));
  // "next" not an object: no cursor, no older page; no settings: the defaults.
  EXPECT_FALSE(store->mural.walls["c"].cursor);
  // Settings follow the latest answer: the page above had none, so the "admins" policy from the
  // first page is gone.
  EXPECT_EQ(store->feed_settings_of("c"), store::FeedSettings{});
  link->sent.clear();
  store->load_older_posts("c");
  // A wall without a cursor, listed or not, has no older page to ask for.
  store->load_older_posts("never");
  EXPECT_TRUE(link->sent.empty());
}

TEST_F(WallTest, PostFramesPlaceByTimeAndMarkUnseenWalls) {
  store->list_posts("c", "", false);
  feed("{'t':'posts','id':'c','topic':'','first':true,'list':[{'id':'m','at':10},{'id':'k','at':5}],'next':{'before':5}}");
  // Same "at": a greater id goes first.
  feed("{'t':'post','id':'c','post':{'id':'n','at':10}}");
  feed("{'t':'post','id':'c','post':{'id':'l','at':10}}");
  // Newest first, ties by descending id: "n", "m" and "l" share 10 and stand in that order, and
  // "k" at 5 follows.
  EXPECT_EQ(post_ids("c"), (std::vector<std::string>{"n", "m", "l", "k"}));
  // Older than everything while an older page remains: left out.
  feed("{'t':'post','id':'c','post':{'id':'old','at':1}}");
  EXPECT_EQ(post_ids("c").size(), 4u);
  // With no cursor left the list reaches the wall's end, so nothing can be missing between "k" and
  // "old" and the same frame is now placed last. Before, it would have hidden a gap.
  store->mural.walls["c"].cursor.reset();
  feed("{'t':'post','id':'c','post':{'id':'old','at':1}}");
  EXPECT_EQ(post_ids("c").back(), "old");
  // Pinning moves a post to the front of the pinned list; unpinning back by time.
  feed("{'t':'post','id':'c','post':{'id':'m','at':10,'pinned':true}}");
  EXPECT_EQ(post_ids("c", true), (std::vector<std::string>{"m"}));
  EXPECT_EQ(post_ids("c"), (std::vector<std::string>{"n", "l", "k", "old"}));
  feed("{'t':'post','id':'c','post':{'id':'m','at':10,'pinned':false}}");
  // A post lives in one of the two lists at a time. Unpinned, "m" at 10 returns between "n" and
  // "l", by the same order as a new post.
  EXPECT_EQ(post_ids("c"), (std::vector<std::string>{"n", "m", "l", "k", "old"}));

  // Unseen: a new post by someone else, on a wall not being looked at.
  feed("{'t':'post','id':'c','new':true,'post':{'id':'q','at':20,'author':'u-x'}}");
  // One's own post marks nothing. The same frame with another author does, even though wall "w"
  // was never listed.
  feed("{'t':'post','id':'w','new':true,'post':{'id':'r','author':'u-me'}}");
  EXPECT_EQ(store->mural.unseen_walls, (std::set<std::string>{"c"}));
  feed("{'t':'post','id':'w','new':true,'post':{'id':'r','author':'u-x'}}");
  EXPECT_TRUE(store->mural.unseen_walls.contains("w"));
  // Being in the wall's own channel counts as looking at it. The set is emptied first, so the next
  // frame alone decides the check.
  store->place = place::Channel{"c", "c/~feed"};
  store->mural.unseen_walls.clear();
  feed("{'t':'post','id':'c','new':true,'post':{'id':'s','at':30,'author':'u-x'}}");
  EXPECT_TRUE(store->mural.unseen_walls.empty());

  // A delete for a never-listed wall still drops the comments and the open thread.
  store->mural.comments["r"] = {store::WallComment{.id = "1"}};
  store->mural.open_comments.insert("r");
  feed("{'t':'post:delete','id':'w','post':'r'}");
  EXPECT_FALSE(store->mural.comments.contains("r"));
  EXPECT_FALSE(store->mural.open_comments.contains("r"));
}

TEST_F(WallTest, FeedSettingsDecideWhoMayPost) {
  feed("{'t':'communities','communities':[{'id':'c','name':'C','owner':'u-o','roles':{'u-me':'mod'}}]}");
  struct Case {
    std::string role;
    bool preview;
    bool can_post;
  } cases[] = {{"mod", false, false}, {"admin", false, true}, {"", false, false}, {"mod", true, true}};
  for (const auto& c : cases) {
    store->frames.communities[0].roles.clear();
    if (!c.role.empty()) store->frames.communities[0].roles["u-me"] = c.role;
    auto& w = store->mural.walls["c"];
    w.preview = c.preview;
    // Starts as true each time, so a false result has to come from the settings frame.
    w.can_post = true;
    feed("{'t':'feed:settings','id':'c','settings':{'postPolicy':'admins'}}");
    EXPECT_EQ(store->mural.walls["c"].can_post, c.can_post) << c.role << c.preview;
  }
  // The last case left this user with the mod role, so the permission now comes from ownership
  // alone.
  store->frames.communities[0].owner = "u-me";
  store->mural.walls["c"].preview = false;
  feed("{'t':'feed:settings','id':'c','settings':{'postPolicy':'admins'}}");
  EXPECT_TRUE(store->mural.walls["c"].can_post);
  // Timed out until a moment past the server's now: no posting even for everyone.
  store->frames.communities[0].timeouts["u-me"] = store->server_now_ms() + 1000;
  // Settings that are not an object fall back to the defaults, which let everyone post. What still
  // blocks here is the timeout.
  feed("{'t':'feed:settings','id':'c','settings':7}");
  EXPECT_FALSE(store->mural.walls["c"].can_post);
  EXPECT_EQ(store->feed_settings_of("c"), store::FeedSettings{});
}

TEST_F(WallTest, PublishTrimsCutsByCharactersAndConfirmsByRef) {
  // Title and text are blank once trimmed and there are no files, so there is nothing to publish
  // and no frame goes out.
  store->create_post("c", "   ", " \n", "", false, {});
  EXPECT_TRUE(link->sent.empty());
  const std::string title(130, 'a');
  std::string text;
  for (int i = 0; i < 4001; ++i) text += "é";
  store->create_post("c", title, "  " + text, "geral", true, {});
  ASSERT_EQ(link->sent.size(), 1u);
  const auto m = boost::json::parse(link->sent[0]);
  // The ref is made at publish time, so it is read back from the sent frame to build the matching
  // confirmation.
  const std::string ref(m.at("ref").as_string());
  EXPECT_EQ(ref.size(), 36u);
  EXPECT_EQ(m.at("post").at("title").as_string().size(), 120u);
  // The two leading spaces go before the cut. Cutting first would leave 3,998 letters, or 7,996
  // bytes, and cutting by bytes could split a letter in two.
  EXPECT_EQ(m.at("post").at("text").as_string().size(), 8000u);  // 4,000 two-byte letters
  EXPECT_EQ(m.at("post").at("kind").as_string(), "material");
  EXPECT_TRUE(store->mural.posting);
  // One in flight at a time.
  store->create_post("c", "b", "", "", false, {});
  EXPECT_EQ(link->sent.size(), 1u);
  // A confirmation for another ref must not free the slot, or a second post could start while this
  // one is still open.
  feed("{'t':'post:ok','ref':'other'}");
  EXPECT_TRUE(store->mural.posting);
  feed("{'t':'post:ok','ref':'" + ref + "'}");
  EXPECT_FALSE(store->mural.posting);
  EXPECT_EQ(store->mural.posts_sent, 1u);
  EXPECT_EQ(played, (std::vector<uint8_t>{4}));
  // Nothing in flight and no ref: counts as the match.
  clock->advance(1s);
  feed("{'t':'post:ok'}");
  EXPECT_EQ(store->mural.posts_sent, 2u);
}

TEST_F(WallTest, OfflinePublishShowsTheNoticeAndLeavesNoTrace) {
  store->on_gateway_closed();
  store->create_post("c", "t", "", "", false, {});
  // A flag left on here would block later posts, since a publication in flight refuses the next.
  EXPECT_FALSE(store->mural.posting);
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"No connection right now. Try again once it's back."}));
}

TEST_F(WallTest, FeedFailedEndsThePublicationAndShowsTheWallText) {
  store->create_post("c", "t", "", "", false, {});
  // The op in the frame picks what ends: post:create closes the publication and clears its ref,
  // while the pin failure further down only shows a text, which its reason chooses.
  feed("{'t':'feed:failed','id':'c','op':'post:create','reason':'slow'}");
  EXPECT_FALSE(store->mural.posting);
  EXPECT_FALSE(store->mural.pending_post_ref);
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"Easy, you can send again in 30 s."}));
  store->notices = {};
  feed("{'t':'feed:failed','id':'c','op':'post:pin','reason':'limit'}");
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"You can pin up to 3 posts."}));
  store->notices = {};
  store->list_posts("c", "", false);
  feed("{'t':'feed:failed','id':'c','op':'posts:list'}");
  EXPECT_TRUE(notice_bodies().empty());
  // A failed listing is silent, but the wall still counts as loaded and no longer loading.
  // Otherwise it would wait for an answer that never comes.
  EXPECT_TRUE(store->mural.walls["c"].loaded);
  EXPECT_FALSE(store->mural.walls["c"].loading);
}

// The start hook only records, so no bytes move. The tests play the pipeline's part and report
// each outcome themselves, in the order they want to try.
class WallUploadTest : public WallTest {
 protected:
  struct Started {
    std::string id;
    std::string target;
    std::string name;
    uint64_t size;
  };
  std::vector<Started> started;
  std::vector<std::string> cancelled;
  void SetUp() override {
    // Must come first: it builds the store whose hooks are replaced below.
    WallTest::SetUp();
    store->social_hooks.start_upload = [this](Store&, std::string_view id, const boost::json::value& job,
                                              std::string_view name, uint64_t size) {
      // The id and the name arrive as views, so they are copied to outlive the call.
      started.push_back({std::string(id), std::string(job.at("target").as_string()), std::string(name), size});
    };
    store->social_hooks.cancel_upload = [this](Store&, std::string_view id) { cancelled.emplace_back(id); };
  }
  std::filesystem::path file(const std::string& name, size_t size) {
    dir.write(name, std::string(size, 'x'));
    return dir.path() / name;
  }
};

TEST_F(WallUploadTest, FiveFilesUploadFourAndOnePostListsTheIdsInSlotOrder) {
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 5; ++i) files.push_back(file("f" + std::to_string(i), 10 + i));
  store->create_post("c", "t", "", "", false, files);
  // A post takes at most four files and the fifth is dropped without an error. Each started upload
  // is tagged with its slot, "@post:0" to "@post:3".
  ASSERT_EQ(started.size(), 4u);
  EXPECT_EQ(started[3].target, "@post:3");
  EXPECT_EQ(started[1].name, "f1");
  EXPECT_EQ(started[1].size, 11u);
  EXPECT_TRUE(sent_of("post:create").empty());
  // Out of order; a tag's result under another upload id is not this publication's.
  store->apply_post_upload("@post:2", started[2].id, "F2");
  // A result counts only if slot and upload id both match. Otherwise "X" would fill slot 0 and
  // could end up in the post.
  store->apply_post_upload("@post:0", "someone-else", "X");
  store->apply_post_upload("@post:0", started[0].id, "F0");
  store->apply_post_upload("@post:3", started[3].id, "F3");
  // Slots 0, 2 and 3 are filled here. The post goes out with the result that fills the last gap,
  // slot 1, and lists the files by slot and not by arrival.
  EXPECT_TRUE(sent_of("post:create").empty());
  store->apply_post_upload("@post:1", started[1].id, "F1");
  const auto sent = sent_of("post:create");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(R"("files":[{"id":"F0"},{"id":"F1"},{"id":"F2"},{"id":"F3"}])"), std::string::npos)
      << sent[0];
  EXPECT_FALSE(store->mural.pending_post);
}

TEST_F(WallUploadTest, ZeroByteFilesEndThePublicationWithInvalid) {
  // The files are taken in order, so the empty one in front ends the publication before "b" is
  // started.
  store->create_post("c", "t", "", "", false, {file("empty", 0), file("b", 3)});
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(store->mural.posting);
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"That didn't go through"}));
  EXPECT_EQ(played, (std::vector<uint8_t>{17}));

  store->notices = {};
  store->create_post("c", "t", "", "", false, {file("a", 3), file("empty", 0)});
  EXPECT_EQ(started.size(), 1u);  // the first had started
  EXPECT_FALSE(store->mural.posting);
  // The upload already running is stopped.
  EXPECT_TRUE(std::find(cancelled.begin(), cancelled.end(), started[0].id) != cancelled.end());
}

TEST_F(WallUploadTest, AFailedPublicationsLateUploadNeverFillsTheNextOne) {
  // A: its first file is uploading when the server refuses the post.
  store->create_post("c", "A", "", "", false, {file("a0", 5), file("a1", 5)});
  ASSERT_EQ(started.size(), 2u);
  const std::string a0 = started[0].id;
  // Put in by hand, as the replaced start hook hashes nothing. It shows that ending a publication
  // also drops the hash its other files wait for.
  store->frames.hash_waiting[a0] = boost::json::parse(R"({"target":"@post:0"})");
  // One refused file ends the whole publication, so the upload of its neighbour "a0" has to be
  // cancelled too.
  store->on_upload_failed("@post:1", started[1].id, "too-big");
  EXPECT_FALSE(store->mural.posting);
  EXPECT_TRUE(std::find(cancelled.begin(), cancelled.end(), a0) != cancelled.end());
  EXPECT_FALSE(store->frames.hash_waiting.contains(a0));

  // B: one file in the same slot 0.
  store->create_post("c", "B", "", "", false, {file("b0", 5)});
  // `started` keeps counting across publications, so B's upload is at index 2. Its tag is
  // "@post:0", the same as A's first file, and only the upload id tells them apart.
  ASSERT_EQ(started.size(), 3u);
  // A's late outcomes: success and failure both ignored.
  store->apply_post_upload("@post:0", a0, "FILE-OF-A");
  store->on_upload_failed("@post:0", a0, "upload");
  // Had A's late failure been taken for slot 0, B would have ended here.
  EXPECT_TRUE(store->mural.posting);
  EXPECT_TRUE(sent_of("post:create").empty());
  store->apply_post_upload("@post:0", started[2].id, "FILE-OF-B");
  const auto sent = sent_of("post:create");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(R"("files":[{"id":"FILE-OF-B"}])"), std::string::npos);
  EXPECT_EQ(sent[0].find("FILE-OF-A"), std::string::npos);
}

// The real pipeline: hashing on the blocking pool, the slot grants, the PUTs to the fake backend.
TEST_F(WallTest, OverLoopbackFiveFilesUploadFourAndThePostListsTheirIdsInSlotOrder) {
  std::unique_ptr<fake::FakeBackend> backend = *fake::FakeBackend::start();
  store->wait_clock = std::make_shared<gateway::FakeWaitClock>();
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "w" + std::to_string(i) + ".txt";
    // Length and letter both depend on the index, so a mixed-up body would show: "w2.txt" is 102
    // times 'c'.
    dir.write(name, std::string(100 + i, char('a' + i)));
    files.push_back(dir.path() / name);
    backend->set_upload(name, {.status = 200});
  }
  store->create_post("c", "Fotos", "", "", false, files);
  // Hashing runs on other threads, so the requests are waited for and not expected right after
  // create_post.
  ASSERT_TRUE(pump([&] { return sent_of("upload").size() == 4; }));
  // Granted in reverse order: the post still lists the files by slot.
  auto requests = sent_of("upload");
  std::reverse(requests.begin(), requests.end());
  for (const auto& r : requests) {
    const auto v = boost::json::parse(r);
    const std::string name = store::fr::str_or(v, "name", "");
    // Each grant repeats the ref of its own request and makes the media id from the file name, so
    // the ids in the final post show which file landed in which slot.
    feed("{'t':'upload:ok','ref':'" + store::fr::str_or(v, "ref", "") + "','id':'media-" + name + "','put':'" +
         backend->http_url() + "/upload/" + name + "','url':'https://cdn/" + name + "'}");
  }
  ASSERT_TRUE(pump([&] { return !sent_of("post:create").empty(); }));
  const auto sent = sent_of("post:create");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(R"("files":[{"id":"media-w0.txt"},{"id":"media-w1.txt"},{"id":"media-w2.txt"},{"id":"media-w3.txt"}])"),
            std::string::npos)
      << sent[0];
  EXPECT_EQ(backend->uploads().size(), 4u);
  EXPECT_EQ(backend->uploads().at("w2.txt"), std::string(102, 'c'));
  // The backend was told to accept this name as well, so its absence means the fifth file was
  // never sent, not that it was turned away.
  EXPECT_FALSE(backend->uploads().contains("w4.txt"));
}

TEST_F(WallTest, CommentThreadsPagesAndLiveUpdates) {
  store->list_comments("c", "p");
  store->list_comments("c", "p");
  EXPECT_EQ(sent_of("comments:list"), (std::vector<std::string>{R"({"t":"comments:list","id":"c","post":"p"})"}));
  // Asking for the comments does not open the thread; the two states are kept apart.
  EXPECT_FALSE(store->mural.open_comments.contains("p"));
  feed("{'t':'comments','post':'p','first':true,'list':[{'id':'3'},{'id':'4'}],'next':3}");
  // An older page goes in front of what is there. The repeated "3" is dropped, leaving 1, 3, 4,
  // and a "next" that is not a number removes the cursor, so no further page can be asked for.
  feed("{'t':'comments','post':'p','list':[{'id':'1'},{'id':'3','text':'dup'}],'next':'x'}");
  auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& c : store->mural.comments["p"]) out.push_back(c.id);
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_FALSE(store->mural.comment_cursors.contains("p"));
  store->load_older_comments("c", "p");
  EXPECT_EQ(sent_of("comments:list").size(), 1u);

  store->list_posts("c", "", false);
  feed("{'t':'posts','id':'c','topic':'','first':true,'list':[{'id':'p','comments':2}]}");
  // A known id replaces the comment where it stands, so an edit does not move it. The post's
  // counter takes the frame's count and is not worked out from the list.
  feed("{'t':'comment','id':'c','post':'p','count':3,'comment':{'id':'3','text':'edited'}}");
  EXPECT_EQ(ids(), (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_EQ(store->mural.comments["p"][1].text, "edited");
  EXPECT_EQ(store->mural.walls["c"].posts[0].comments, 3u);
  feed("{'t':'comment','id':'c','post':'p','comment':{'id':'5'}}");
  EXPECT_EQ(ids().back(), "5");
  // A frame without a count sets the counter to 0; it neither keeps the 3 nor adds one to it.
  EXPECT_EQ(store->mural.walls["c"].posts[0].comments, 0u);
  feed("{'t':'comment:delete','id':'c','post':'p','count':1,'comment':'1'}");
  EXPECT_EQ(ids(), (std::vector<std::string>{"3", "4", "5"}));
  feed("{'t':'comment:ok'}");
  EXPECT_EQ(store->mural.comments_sent, 1u);

  store->create_comment("c", "p", "  oi  ");
  const auto m = boost::json::parse(link->sent.back());
  EXPECT_EQ(m.at("text").as_string(), "oi");
  EXPECT_EQ(played, (std::vector<uint8_t>{4}));
  // The return value says whether the frame type belongs to the wall. "poll" gives false, which
  // leaves it to another handler.
  EXPECT_TRUE(store->on_wall_frame("comment:ok", boost::json::parse("{}")));
  EXPECT_FALSE(store->on_wall_frame("poll", boost::json::parse("{}")));
}

TEST_F(WallTest, EverySnapshotEmptiesTheWallsAndClearsPosting) {
  store->list_posts("c", "", false);
  store->mural.feed_settings["c"].admins_only = true;
  store->mural.posting = true;
  store->mural.pending_post_ref = "r";
  feed("{'t':'welcome'}");
  // Either outcome will do: no walls at all, or an entry that is no longer loaded. The emptiness
  // test comes first because begin() of an empty map must not be dereferenced.
  EXPECT_TRUE(store->mural.walls.empty() || !store->mural.walls.begin()->second.loaded);
  EXPECT_FALSE(store->mural.posting);
  // The snapshot resets the walls and the posting flag, but the pending ref and the feed settings
  // outlive it.
  EXPECT_EQ(store->mural.pending_post_ref, std::optional<std::string>("r"));
  EXPECT_TRUE(store->feed_settings_of("c").admins_only);
}

}  // namespace
}  // namespace zuna::test
