/*
 * Keeps the posts and comments of each wall in the store's mural state, from the frames that
 * arrive and the actions the user takes. Store::on_wall_frame moves the wall revision and hands
 * each frame to one handler, while most of the outgoing calls only send a message and leave the
 * change to the answering frame. A post with files is held back: create_post parks its message and
 * starts the uploads, apply_post_upload fills one slot per file, and the last one sends it. The
 * posting flag then stays set until "post:ok" or a failure arrives, so one publication runs at a
 * time.
 */
#include "zuna-core/src/store/mural.hpp"

#include <boost/json/array.hpp>

#include <algorithm>
#include <charconv>
#include <system_error>
#include <unordered_set>

#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/records/frame_fields.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/upload_failures.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::store {

namespace {

using boost::json::value;

// An empty string means no photo, the same as a missing field.
std::optional<std::string> photo_of(const value& v) {
  auto p = fr::str(v, "photo");
  if (!p || p->empty()) return std::nullopt;
  return std::string(*p);
}

// Trimming comes before the cut, so leading white space does not use up the limit.
std::string clip(std::string_view text, size_t n) {
  return std::string(account::first_chars(texts::trim_white_space(text), n));
}

// Anything but an array gives an empty list, so a first page without one clears the wall.
std::vector<WallPost> posts_of(const value& v) {
  std::vector<WallPost> out;
  if (const auto* a = v.if_array())
    for (const auto& p : *a) out.push_back(wall_post_from_json(p));
  return out;
}

// Byte-wise, a shorter id first when one is a prefix of the other.
bool newer_than(const WallPost& a, const WallPost& b) {
  // Equal times are decided by the id, which gives every pair of different posts one fixed order:
  // at the same time, "b" counts as newer than "a".
  return a.at > b.at || (a.at == b.at && a.id > b.id);
}

}  // namespace


WallComment wall_comment_from_json(const value& v) {
  WallComment c;
  c.id = fr::str_or(v, "id", "");
  c.author = fr::str_or(v, "author", "");
  c.name = fr::str_or(v, "name", "");
  c.photo = photo_of(v);
  c.at = fr::i64(fr::field(v, "at")).value_or(0);
  c.edited = fr::i64(fr::field(v, "edited")).value_or(0);
  c.text = fr::str_or(v, "text", "");
  return c;
}

// Missing fields leave the defaults: a highlight exists only when the frame holds an object for
// it, and any post policy other than "admins" leaves admins_only false.
FeedSettings feed_settings_from_json(const value& v) {
  FeedSettings s;
  if (const auto& h = fr::field(v, "highlight"); h.is_object()) {
    FeedHighlight x;
    x.kind = fr::str_or(h, "kind", "");
    x.cover = fr::str_or(h, "cover", "");
    x.title = fr::str_or(h, "title", "");
    x.text = fr::str_or(h, "text", "");
    x.cta = fr::str_or(h, "cta", "");
    x.target = fr::str_or(h, "target", "");
    x.auto_ = fr::flag(h, "auto");
    s.highlight = std::move(x);
  }
  s.admins_only = fr::str(v, "postPolicy") == std::optional<std::string_view>("admins");
  if (auto c = fr::str(v, "mainCall"); c && !c->empty()) s.main_call = std::string(*c);
  return s;
}

// Reads the file's position back out of an upload target made by create_post. "@post:3" gives 3,
// while "@post:", "@post:3x", "@post:-1" and a number too large for size_t give none.
std::optional<size_t> post_slot_of(std::string_view target) {
  if (!fr::starts_with(target, "@post:")) return std::nullopt;
  std::string_view digits = target.substr(6);
  size_t slot = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), slot);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
    return std::nullopt;
  return slot;
}

namespace {

// Role level in a relayed community: 3 owner, 2 admin, 1 mod, else 0. Stand-in for the
// community model's Community::role_of.
int role_level(const records::RelayCommunity& c, std::string_view user) {
  // The empty check keeps an unknown user from matching a community whose owner field is empty.
  if (!user.empty() && c.owner == user) return 3;
  auto it = c.roles.find(std::string(user));
  if (it == c.roles.end()) return 0;
  return it->second == "admin" ? 2 : it->second == "mod" ? 1 : 0;
}

// The end of the timeout is compared with the server's clock, so a wrong local clock does not
// shift it. A community that is not listed counts as no timeout.
bool is_timed_out(const Store& s, std::string_view community) {
  for (const auto& c : s.frames.communities) {
    if (c.id != community) continue;
    auto it = c.timeouts.find(s.my_id());
    return it != c.timeouts.end() && it->second > s.server_now_ms();
  }
  return false;
}

bool looking_at_wall(const Store& s, std::string_view wall) {
  const auto* ch = std::get_if<place::Channel>(&s.place);
  return ch && ch->community == wall && ch->channel.ends_with("/~feed");
}

void fail_notice(Store& s, std::string body) {
  s.play_sfx(17);
  s.push_toast(fr::pick(s.english, "Não publicou", "That didn't go through"), std::move(body),
               std::nullopt, 1);
}

// Drops the held publication together with the posting flag and its reference, so that a new post
// can start. It also runs when no files are held, and then only clears the flag and the reference.
void end_publication(Store& s) {
  auto& m = s.mural;
  if (m.pending_post) {
    // Uploads of an ended publication must never reach the next one.
    for (const auto& id : m.pending_post->uploads) {
      // A slot whose upload was never started still has an empty id, and there is nothing to
      // cancel for it.
      if (id.empty()) continue;
      s.frames.hash_waiting.erase(id);
      s.frames.uploads_awaiting.erase(id);
      if (s.social_hooks.cancel_upload) s.social_hooks.cancel_upload(s, id);
    }
  }
  m.pending_post.reset();
  m.posting = false;
  m.pending_post_ref.reset();
}

}  // namespace

// The frame steps.
namespace {

// Takes one page of a wall's posts. A first page replaces the posts and the pinned ones; a later
// page is added at the end.
void on_posts(Store& s, const std::string& wall, const value& frame) {
  auto& feed = s.mural.walls[wall];
  const std::string topic = fr::str_or(frame, "topic", "");
  const bool material = fr::str(frame, "kind") == std::optional<std::string_view>("material");
  // The answer belongs to a filter that has since been changed in list_posts. It is dropped whole,
  // and loading stays set for the request that replaced it.
  if (topic != feed.topic || material != feed.material) return;
  auto list = posts_of(fr::field(frame, "list"));
  if (fr::flag(frame, "first")) {
    feed.posts = std::move(list);
    feed.pinned = posts_of(fr::field(frame, "pinned"));
  } else {
    // A later page can repeat a post already held, for example one inserted by on_post, so known
    // ids are skipped.
    const auto ids = records::wall_post_ids(feed.posts);
    for (auto& p : list)
      if (!ids.contains(p.id)) feed.posts.push_back(std::move(p));
  }
  // No cursor means the last page was reached: load_older_posts then sends nothing, and on_post
  // may add a post at the very end.
  if (const auto* next = fr::field(frame, "next").if_object())
    feed.cursor = *next;
  else
    feed.cursor.reset();
  feed.preview = fr::flag(frame, "preview");
  feed.can_post = fr::flag(frame, "canPost");
  feed.loaded = true;
  feed.loading = false;
  if (s.social_hooks.read_sponsored) s.social_hooks.read_sponsored(s, wall, frame);
  s.mural.feed_settings[wall] = feed_settings_from_json(fr::field(frame, "settings"));
}

// Serves new and changed posts alike: the old copy is taken out of both lists and the post is put
// back where it now belongs. A changed pin or topic therefore moves it or removes it from view.
void on_post(Store& s, const std::string& wall, const value& frame) {
  WallPost post = wall_post_from_json(fr::field(frame, "post"));
  const bool fresh = fr::flag(frame, "new");
  const bool others = fresh && post.author != s.my_id();
  auto it = s.mural.walls.find(wall);
  // A wall that was never opened keeps no posts; a new post by someone else only marks it as
  // unseen.
  if (it == s.mural.walls.end()) {
    if (others) s.mural.unseen_walls.insert(wall);
    return;
  }
  auto& feed = it->second;
  std::erase_if(feed.posts, [&](const auto& p) { return p.id == post.id; });
  std::erase_if(feed.pinned, [&](const auto& p) { return p.id == post.id; });
  const bool matches =
      (feed.topic.empty() || feed.topic == post.topic) && (!feed.material || post.material);
  if (matches) {
    if (post.pinned) {
      feed.pinned.insert(feed.pinned.begin(), post);
    } else {
      // The list runs from newest to oldest, so the post goes before the first older one. With
      // times 50, 30 and 10, a post at 20 lands between 30 and 10.
      auto older = std::find_if(feed.posts.begin(), feed.posts.end(),
                                [&](const auto& p) { return newer_than(post, p); });
      // A post older than all the loaded ones is added only when no cursor is left. Otherwise it
      // would sit directly after posts it does not follow, and an older page can still bring it in
      // its place.
      if (older != feed.posts.end())
        feed.posts.insert(older, post);
      else if (!feed.cursor)
        feed.posts.push_back(post);
    }
  }
  // Does not depend on the filter: a new post hidden by the chosen topic still marks the wall.
  if (others && !looking_at_wall(s, wall)) s.mural.unseen_walls.insert(wall);
}

void on_post_delete(Store& s, const std::string& wall, const value& frame) {
  const std::string post = fr::str_or(frame, "post", "");
  if (auto it = s.mural.walls.find(wall); it != s.mural.walls.end()) {
    std::erase_if(it->second.posts, [&](const auto& p) { return p.id == post; });
    std::erase_if(it->second.pinned, [&](const auto& p) { return p.id == post; });
  }
  s.mural.comments.erase(post);
  s.mural.open_comments.erase(post);
}

void on_feed_settings(Store& s, const std::string& wall, const value& frame) {
  FeedSettings settings = feed_settings_from_json(fr::field(frame, "settings"));
  bool can_post = true;
  if (is_timed_out(s, wall)) {
    can_post = false;
  } else if (settings.admins_only) {
    can_post = false;
    for (const auto& c : s.frames.communities)
      if (c.id == wall) {
        can_post = role_level(c, s.my_id()) >= 2;
        break;
      }
  }
  // A preview keeps the value that came with its page.
  if (auto it = s.mural.walls.find(wall); it != s.mural.walls.end() && !it->second.preview)
    it->second.can_post = can_post;
  s.mural.feed_settings[wall] = std::move(settings);
}

void on_post_ok(Store& s, const value& frame) {
  std::optional<std::string> ref;
  if (auto r = fr::str(frame, "ref")) ref = std::string(*r);
  // An answer carrying the reference of a publication that was ended or replaced is ignored, so it
  // cannot release the current one.
  if (ref != s.mural.pending_post_ref) return;
  s.mural.posting = false;
  s.mural.pending_post_ref.reset();
  ++s.mural.posts_sent;
  s.play_sfx(4);
}

void on_feed_failed(Store& s, const std::string& wall, const value& frame) {
  const std::string op = fr::str_or(frame, "op", "");
  // A failed listing shows no notice. Clearing loading matters, because list_posts and
  // load_older_posts hold back while it is set.
  if (op == "posts:list") {
    if (auto it = s.mural.walls.find(wall); it != s.mural.walls.end()) {
      it->second.loaded = true;
      it->second.loading = false;
    }
    return;
  }
  // Only a failed creation ends the publication. A failed pin or comment shows its notice and
  // leaves running uploads alone.
  if (op == "post:create") end_publication(s);
  std::optional<uint64_t> retry = fr::u64(fr::field(frame, "retryAfter"));
  fail_notice(s, texts::wall_error(fr::str_or(frame, "reason", ""), retry,
                                   texts::lang_of(s.english)));
}

void on_comments(Store& s, const value& frame) {
  const std::string post = fr::str_or(frame, "post", "");
  std::vector<WallComment> page;
  if (const auto* a = fr::field(frame, "list").if_array())
    for (const auto& c : *a) page.push_back(wall_comment_from_json(c));
  // Creates the entry even for an empty page; from then on on_comment keeps this post's list up to
  // date.
  auto& list = s.mural.comments[post];
  if (fr::flag(frame, "first")) {
    list = std::move(page);
  } else {
    std::unordered_set<std::string> ids;
    for (const auto& c : list) ids.insert(c.id);
    // Older pages go in front. With c4 and c5 loaded, a page of c2, c3 and c4 first loses its c4,
    // and the result is c2, c3, c4, c5.
    std::erase_if(page, [&](const auto& c) { return ids.contains(c.id); });
    page.insert(page.end(), std::make_move_iterator(list.begin()),
                std::make_move_iterator(list.end()));
    list = std::move(page);
  }
  // Without a cursor the entry is erased, and load_older_comments then sends nothing.
  if (auto next = fr::i64(fr::field(frame, "next")))
    s.mural.comment_cursors[post] = *next;
  else
    s.mural.comment_cursors.erase(post);
}

// Handles added, changed and deleted comments. The frame's count is copied to the post in both
// lists, and the comment list is touched only if it was loaded.
void on_comment(Store& s, std::string_view type, const std::string& wall, const value& frame) {
  const std::string post = fr::str_or(frame, "post", "");
  const uint64_t count = fr::u64(fr::field(frame, "count")).value_or(0);
  if (auto it = s.mural.walls.find(wall); it != s.mural.walls.end() && it->second.loaded) {
    for (auto& p : it->second.posts)
      if (p.id == post) p.comments = count;
    for (auto& p : it->second.pinned)
      if (p.id == post) p.comments = count;
  }
  auto it = s.mural.comments.find(post);
  if (it == s.mural.comments.end()) return;
  auto& list = it->second;
  if (type == "comment:delete") {
    const std::string id = fr::str_or(frame, "comment", "");
    std::erase_if(list, [&](const auto& c) { return c.id == id; });
    return;
  }
  WallComment c = wall_comment_from_json(fr::field(frame, "comment"));
  // A comment with a known id replaces the old one in place, so an edit does not move it to the
  // end.
  for (auto& x : list) {
    if (x.id == c.id) {
      x = std::move(c);
      return;
    }
  }
  list.push_back(std::move(c));
}

}  // namespace

}  // namespace zuna::store

namespace zuna {

namespace fr = store::fr;
using boost::json::value;

bool Store::on_wall_frame(std::string_view type, const value& frame) {
  static constexpr std::string_view kTypes[] = {
      "posts",    "post",           "post:delete", "feed:settings", "post:ok",
      "feed:failed", "comments", "comment",     "comment:delete", "comment:ok"};
  // Unknown types leave before the revision moves, so unrelated frames do not make the wall look
  // changed.
  if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes)) return false;
  const std::string wall = fr::str_or(frame, "id", "");
  // Moves for every wall frame, even one its handler then drops.
  store::move_view_rev(*this, store::ViewPart::wall);
  if (type == "posts") store::on_posts(*this, wall, frame);
  else if (type == "post") store::on_post(*this, wall, frame);
  else if (type == "post:delete") store::on_post_delete(*this, wall, frame);
  else if (type == "feed:settings") store::on_feed_settings(*this, wall, frame);
  else if (type == "post:ok") store::on_post_ok(*this, frame);
  else if (type == "feed:failed") store::on_feed_failed(*this, wall, frame);
  else if (type == "comments") store::on_comments(*this, frame);
  else if (type == "comment:ok") ++mural.comments_sent;
  else store::on_comment(*this, type, wall, frame);
  return true;
}

// Opens a wall under a filter and asks for its first page. The posts already held stay until that
// page replaces them.
void Store::list_posts(std::string_view wall, std::string_view topic, bool material) {
  const std::string id(wall);
  // Opening the wall clears its unseen mark even when the request below is skipped.
  mural.unseen_walls.erase(id);
  store::move_view_rev(*this, store::ViewPart::wall);
  auto& feed = mural.walls[id];
  // The same request is already under way. A different filter goes on and overwrites the stored
  // one, which is how on_posts recognises the earlier answer as outdated.
  if (feed.loading && feed.topic == topic && feed.material == material) return;
  feed.topic = std::string(topic);
  feed.material = material;
  feed.loading = true;
  boost::json::object m;
  m["t"] = "posts:list";
  m["id"] = wall;
  m["topic"] = topic;
  m["kind"] = material ? "material" : "";
  send_value(m);
}

// Needs an opened wall, a cursor from the last page and no listing in progress; otherwise nothing
// is sent. The filter is the stored one, so the page continues the same list.
void Store::load_older_posts(std::string_view wall) {
  auto it = mural.walls.find(std::string(wall));
  if (it == mural.walls.end() || !it->second.cursor || it->second.loading) return;
  auto& feed = it->second;
  feed.loading = true;
  store::move_view_rev(*this, store::ViewPart::wall);
  boost::json::object m;
  m["t"] = "posts:list";
  m["id"] = wall;
  m["topic"] = feed.topic;
  m["kind"] = feed.material ? "material" : "";
  const auto* before = feed.cursor->if_contains("before");
  const auto* before_id = feed.cursor->if_contains("beforeId");
  // Both cursor parts are sent even when the server's cursor lacked one; the missing part goes out
  // as null.
  m["before"] = before ? *before : value(nullptr);
  m["beforeId"] = before_id ? *before_id : value(nullptr);
  send_value(m);
}

void Store::pin_post(std::string_view wall, std::string_view post, bool on) {
  boost::json::object m;
  m["t"] = "post:pin";
  m["id"] = wall;
  m["post"] = post;
  m["on"] = on;
  send_value(m);
}

// The post stays in the lists until a "post:delete" frame comes back and on_post_delete removes it
// along with its comments.
void Store::delete_post(std::string_view wall, std::string_view post) {
  boost::json::object m;
  m["t"] = "post:delete";
  m["id"] = wall;
  m["post"] = post;
  send_value(m);
}

void Store::update_feed_settings(std::string_view wall, const value& patch) {
  boost::json::object m;
  m["t"] = "feed:settings";
  m["id"] = wall;
  m["patch"] = patch;
  send_value(m);
}

// Builds the message, then either sends it at once or holds it while its files upload. A blank
// title and text are allowed when there is at least one file.
void Store::create_post(std::string_view wall, std::string_view title, std::string_view text,
                        std::string_view topic, bool material,
                        const std::vector<std::filesystem::path>& files) {
  auto& mu = mural;
  if (mu.posting) return;
  const std::string t = store::clip(title, store::kMaxPostTitle);
  const std::string body = store::clip(text, store::kMaxPostText);
  if (t.empty() && body.empty() && files.empty()) return;
  // Checked before any state is set, so a refusal here leaves no posting flag behind.
  if (gateway_state != GatewayState::ready) {
    push_toast(fr::pick(english, "Não publicou", "That didn't go through"),
               fr::pick(english, "Sem conexão agora. Tente de novo quando voltar.",
                        "No connection right now. Try again once it's back."),
               std::nullopt, 1);
    return;
  }
  const std::string ref = store::uuid_v4(random());
  boost::json::object post;
  post["title"] = t;
  post["text"] = body;
  post["topic"] = topic;
  post["kind"] = material ? "material" : "post";
  boost::json::object m;
  m["t"] = "post:create";
  m["id"] = wall;
  m["ref"] = ref;
  m["post"] = std::move(post);
  mu.posting = true;
  mu.pending_post_ref = ref;
  // Files beyond the limit are left out without a notice.
  const size_t n = std::min(files.size(), store::kMaxPostFiles);
  if (n == 0) {
    send_value(m);
    return;
  }
  // An earlier publication still held (its uploads running) ends here for good.
  if (mu.pending_post) {
    // end_publication also clears the flag and the reference set just above, so both are put back
    // for the new publication.
    const std::string keep_ref = ref;
    store::end_publication(*this);
    mu.posting = true;
    mu.pending_post_ref = keep_ref;
  }
  store::WallPendingPost pp;
  // The three lists run in parallel, one entry per file: the file id received, whether it is done,
  // and the upload id expected.
  pp.slots.assign(n, std::nullopt);
  pp.done.assign(n, false);
  pp.uploads.assign(n, std::string());
  pp.message = std::move(m);
  mu.pending_post = std::move(pp);
  // A limit of 0 means the account frame gave none, and the size test below then uses 524,288,000
  // bytes.
  const uint64_t max_size = frames.last_account
                                ? fr::u64(fr::field(fr::field(*frames.last_account, "limits"),
                                                    "file_max"))
                                      .value_or(0)
                                : 0;
  for (size_t i = 0; i < n; ++i) {
    const auto& path = files[i];
    std::string name = path.filename().string();
    // A path without a usable last part still needs a name for the upload.
    if (name.empty() || name == "." || name == "..") name = "arquivo";
    std::error_code ec;
    // The error_code form reports a missing or unreadable file instead of throwing; the test below
    // refuses it as invalid, like an empty file.
    const uint64_t size = std::filesystem::file_size(path, ec);
    const std::string key = std::to_string(i);
    const std::string tag = "@post:" + key;
    std::optional<std::string_view> refused;
    if (ec || size == 0)
      refused = "invalid";
    else if (size > (max_size ? max_size : uint64_t{524'288'000}))
      refused = "too-big";
    if (refused) {
      // A refused file has no upload id, so its key takes that place in the slot and is passed on
      // as the id. The remaining files are not started.
      mu.pending_post->uploads[i] = key;
      on_upload_failed(tag, key, *refused);
      return;
    }
    const std::string id = store::uuid_v4(random());
    // Stored before the upload starts, because apply_post_upload ignores a result whose id is not
    // the one in its slot.
    mu.pending_post->uploads[i] = id;
    boost::json::object job;
    job["target"] = tag;
    job["key"] = key;
    job["id"] = id;
    job["path"] = path.string();
    job["mime"] = "";  // the upload pipeline picks the type by the name
    if (social_hooks.start_upload) social_hooks.start_upload(*this, id, job, name, size);
  }
}

// One failed file ends the whole publication and cancels its other uploads. Nothing is held after
// that, so a second failure shows no second notice.
void Store::notify_post_upload_failed(std::string_view code) {
  if (!mural.pending_post) return;
  store::end_publication(*this);
  store::fail_notice(*this, store::upload_error_text_of(*this, code));
}

void Store::apply_post_upload(std::string_view target, std::string_view upload_id,
                              std::optional<std::string> file_id) {
  auto slot = store::post_slot_of(target);
  auto& pp = mural.pending_post;
  // Lets through only the upload this slot is waiting for; a late result of an ended publication
  // carries another id and is dropped.
  if (!pp || !slot || *slot >= pp->slots.size() || pp->uploads[*slot] != upload_id) return;
  if (!file_id) {
    notify_post_upload_failed("upload");
    return;
  }
  pp->slots[*slot] = std::move(file_id);
  pp->done[*slot] = true;
  // Uploads may finish in any order. If files 0, 1 and 2 finish as 2, 0, 1, the message goes out
  // after file 1 and still lists them as 0, 1, 2.
  if (!std::all_of(pp->done.begin(), pp->done.end(), [](bool d) { return d; })) return;
  boost::json::array list;
  for (const auto& f : pp->slots) {
    boost::json::object o;
    o["id"] = f.value_or("");
    list.push_back(std::move(o));
  }
  // The message is moved out before the reset destroys its holder. The posting flag and the
  // reference stay set, as the server has yet to answer.
  boost::json::object m = std::move(pp->message);
  pp.reset();
  if (auto* post = m["post"].if_object()) (*post)["files"] = std::move(list);
  send_value(m);
}

// The sound plays on sending, not on the answer. The comment itself appears only when a "comment"
// frame brings it.
void Store::create_comment(std::string_view wall, std::string_view post, std::string_view text) {
  const std::string body = store::clip(text, store::kMaxCommentText);
  if (body.empty()) return;
  play_sfx(4);
  boost::json::object m;
  m["t"] = "comment:create";
  m["id"] = wall;
  m["post"] = post;
  m["text"] = body;
  m["ref"] = store::uuid_v4(random());
  send_value(m);
}

void Store::list_comments(std::string_view wall, std::string_view post) {
  const std::string id(post);
  store::move_view_rev(*this, store::ViewPart::wall);
  // Works as a switch: if the comments were open, erasing the id closes them and nothing is sent.
  // Opening them again asks for the first page anew.
  if (mural.open_comments.erase(id)) return;
  mural.open_comments.insert(id);
  boost::json::object m;
  m["t"] = "comments:list";
  m["id"] = wall;
  m["post"] = post;
  send_value(m);
}

void Store::load_older_comments(std::string_view wall, std::string_view post) {
  auto it = mural.comment_cursors.find(std::string(post));
  // No cursor means no older page is known, either because none was loaded or because the start
  // was reached.
  if (it == mural.comment_cursors.end()) return;
  boost::json::object m;
  m["t"] = "comments:list";
  m["id"] = wall;
  m["post"] = post;
  m["before"] = it->second;
  send_value(m);
}

void Store::delete_comment(std::string_view wall, std::string_view post, std::string_view comment) {
  boost::json::object m;
  m["t"] = "comment:delete";
  m["id"] = wall;
  m["post"] = post;
  m["comment"] = comment;
  send_value(m);
}

// Returns a copy, with default settings for a wall that has not received its own yet.
store::FeedSettings Store::feed_settings_of(std::string_view wall) const {
  auto it = mural.feed_settings.find(std::string(wall));
  return it == mural.feed_settings.end() ? store::FeedSettings{} : it->second;
}

}  // namespace zuna
