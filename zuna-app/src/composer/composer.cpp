/*
 * Runs the message editor of a chat: text, mentions, replies, attachments, sending, and the
 * notices that take the editor's place. create() wires the input's events to on_text_changed() and
 * on_enter(), and compares store_digest() at Core's notifications to decide on a redraw. Typing
 * sets `mention`, which feeds mention_candidates(); pick_mention() writes the choice back, and
 * submit() hands text, files and reply to the Store. What render() shows from the Store has to be
 * folded into store_digest() as well, or a change of it stays undrawn until something else causes
 * a render.
 */
#include "zuna-app/src/composer/composer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <set>
#include <system_error>

#include "gui/src/file_chooser.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/chat/format.hpp"
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/conta_readers.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/posting.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/store/uploads.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/search.hpp"
#include "zuna-core/src/texts/times.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::composer {

using shell::with_store;

const char* const kEmojis[24] = {
    "😀", "😂", "🥹", "😍", "😎", "🤔", "😮", "😭", "🔥", "🚀", "⚡", "✨",
    "👏", "🙌", "🙏", "👀", "\u2764\uFE0F", "💚", "✅", "🏁", "🎉", "💡", "\U0001F6E0\uFE0F", "🇧🇷"};

namespace {

constexpr gui::Hsla kBox{0.1667f, 0.0244f, 0.0804f, 1};
constexpr gui::Hsla kBorder{0.1667f, 0.03f, 0.18f, 1};

// Untracked: the composer follows the Store through its digest (`Composer::store_digest`).
const Store& store_of(const Composer& c, const gui::App&) { return *c.core.peek().store; }

// The last accepted typing signal of this app (`store::send_typing`).
struct TypingSent {
  // Empty until a first signal has been recorded; on_text_changed() creates the holder as an app
  // global when it is missing.
  std::optional<Instant> at;
};

// Gives what stands before the first "/": "abc/geral" gives "abc". A key without a slash comes
// back whole, because find() then returns npos.
std::string community_part(std::string_view key) { return std::string(key.substr(0, key.find('/'))); }

// The whole seconds left of the channel's slow mode (the deadline the server's refusal set),
// none once it is over.
std::optional<uint64_t> slow_wait_secs(const Store& s, const std::string& channel) {
  const auto it = s.slow_mode_until.find(channel);
  if (it == s.slow_mode_until.end()) return std::nullopt;
  const Instant now = s.clock().now();
  if (now >= it->second) return std::nullopt;
  // Rounded up, so 4.2 s left gives 5 and 0.3 s gives 1. A value returned is therefore at least 1,
  // which lets store_digest() use 0 for "no wait" and render() subtract one from it.
  return uint64_t(std::chrono::ceil<std::chrono::seconds>(it->second - now).count());
}

// Runs `f(composer, cx, window)` on a click; nothing once the composer is gone.
template <class F>
gui::ClickHandler on_composer(gui::WeakEntity<Composer> weak, F f) {
  // The handler lives in the element tree and holds the composer weakly, so a drawn button doesn't
  // keep a closed composer alive.
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window& w, gui::App& app) mutable {
    weak.update(app, [&](Composer& c, gui::Context<Composer>& cx) { f(c, cx, w); });
  };
}

// Replaces the whole text and leaves the caret at its end with nothing selected. The callers set
// has_text beside it, so the send button fits the new text without relying on a change event.
void set_input_text(Composer& c, gui::App& app, std::string text) {
  c.input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) {
    t.set_text(std::move(text), tcx);
    // The length is read back from the input because `text` has been moved from.
    const size_t end = t.text().size();
    t.select(end, end, tcx);
  });
}

// Searches the categories of each community for the channel. The channel's own pair of translated
// names comes first, then the built-in official name, then the plain stored one; an unknown key
// gives an empty string.
std::string channel_display_name(const Store& s, std::string_view key) {
  for (const auto& c : s.communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels) {
        if (ch.id != key) continue;
        if (ch.names) return s.english ? ch.names->en : ch.names->pt;
        if (auto official = store::official_channel_name(ch.id, s.english)) return std::string(*official);
        return ch.name;
      }
  return {};
}

gui::Div face_row(std::string id) {
  return gui::div()
      .id(std::move(id))
      .w_full()
      .flex_row()
      .items_center()
      .gap(10)
      .px(16)
      .py(14)
      .rounded(14)
      .bg(kBox)
      .border_1()
      .border_color(kBorder)
      .text_size(13.5f)
      .text_color(ui::text_muted);
}

// A picture chip's thumbnail: the file read and decoded through the image module into the
// composer's cache under "file:" + path; nothing while loading or when it cannot be decoded.
std::shared_ptr<gui::ImageData> chip_picture(Composer& c, const std::string& path, gui::App& app,
                                             gui::WeakEntity<Composer> weak) {
  // submit() and remove_attachment() evict thumbnails by this same "file:" + path key, so the form
  // has to stay equal in all three places.
  const std::string key = "file:" + path;
  auto e = c.images.get(key);
  if (!e) {
    // The first render that needs the picture starts its load and shows none. The result is
    // delivered to this composer's cache through the weak handle, and the count of earlier
    // failures for the key goes along with the request.
    c.images.start_load(app, key, images::Source::local_file(path), c.images.previous_failures(key),
                        images::deliver_to(weak, [](Composer& x) -> images::Cache& { return x.images; }));
    return nullptr;
  }
  if (auto* r = std::get_if<images::Ready>(&*e)) return r->image;
  return nullptr;
}

gui::Div icon_toggle(std::string id, std::string_view icon, bool active) {
  return gui::div()
      .id(std::move(id))
      .size(36)
      .rounded(10)
      .flex()
      .items_center()
      .justify_center()
      .cursor_pointer()
      .bg(active ? ui::hover_fill : gui::Hsla{0, 0, 0, 0})
      .child(ui::icon(icon, active ? ui::lime : ui::text_muted, 18));
}

}  // namespace

gui::Entity<gui::TextInput> make_input(gui::App& app) {
  auto input = app.new_entity<gui::TextInput>(1, 8);
  input.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>&) {
    t.set_colors(kInputText, kInputPlaceholder, kInputSelection, kInputCaret);
  });
  return input;
}

// Makes the input first, because the composer takes it as a constructor argument, then connects
// the two. The change, Enter and Core subscriptions are stored in the composer they call back
// into.
gui::Entity<Composer> create(gui::Entity<Core> core, images::Cache cache, gui::App& app) {
  auto input = make_input(app);
  auto comp = app.new_entity<Composer>(input, core, std::move(cache));
  comp.update(app, [&](Composer& c, gui::Context<Composer>& cx) {
    auto changes = cx.subscribe(input, [](Composer& self, const gui::TextInputChange&, gui::Context<Composer>& ccx) {
      self.on_text_changed(ccx);
    });
    auto enters = cx.subscribe(input, [](Composer& self, const gui::TextInputEnter& e, gui::Context<Composer>& ccx) {
      self.on_enter(e, ccx);
    });
    c.input_events = std::move(changes);
    c.enter_events = std::move(enters);
    c.core_changes = cx.observe(c.core, [](Composer& self, gui::Context<Composer>& ccx) {
      // Core notifies about much that the composer doesn't show, and the comparison filters that
      // out. The digest also depends on the composer's own channel, reply, mention and emoji_open,
      // so a change of one of those can let the next Core notification through.
      const uint64_t d = self.store_digest(*self.core.peek().store);
      if (self.last_store_digest == d) return;
      self.last_store_digest = d;
      ++self.store_notifies;
      ccx.notify();
    });
  });
  return comp;
}

void Composer::focus_input(gui::Window& w, gui::App& app) const { input.read(app).focus_handle().focus(w); }

// ---- pure steps ----

std::optional<MentionQuery> mention_query_at(std::string_view text, size_t caret) {
  // Offsets here are bytes, not characters. The clamp covers a caret that lies beyond the text it
  // is given with.
  caret = std::min(caret, text.size());
  const std::string_view before = text.substr(0, caret);
  // The last "@" before the caret is the one that counts. In "oi @an" with the caret at 6, `at` is
  // 3, the space before it is accepted and the query is "an"; in "ana@casa" the letter before the
  // "@" rules a mention out.
  const size_t at = before.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  if (at > 0) {
    // The character before the "@": step back to its first byte.
    size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(before[start]) & 0xC0) == 0x80) --start;
    size_t i = start;
    if (!texts::is_white_space(texts::decode_at(before, i))) return std::nullopt;
  }
  const std::string_view query = before.substr(at + 1);
  // The limit is in bytes, so accented letters use it up faster. Checking it first also keeps the
  // scan below short when an old "@" stands far back in a long text.
  if (query.size() > kMaxQueryBytes) return std::nullopt;
  for (size_t i = 0; i < query.size();)
    if (texts::is_white_space(texts::decode_at(query, i))) return std::nullopt;
  // An "@" just typed gives an empty query, which is still a mention and not the same as none.
  return MentionQuery{at, std::string(query)};
}

// Uses decimal units. KB is rounded to the nearest and never below 1: 0 gives "1 KB", 1499 gives
// "1 KB" and 1500 gives "2 KB". Larger sizes carry one decimal, so 2500000 gives "2.5 MB".
std::string size_text(uint64_t bytes) {
  char buf[32];
  if (bytes < 1'000'000) {
    const auto kb = std::max<uint64_t>(1, (bytes + 500) / 1000);
    std::snprintf(buf, sizeof buf, "%llu KB", static_cast<unsigned long long>(kb));
  } else if (bytes < 1'000'000'000) {
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(bytes) / 1e9);
  }
  return buf;
}

size_t send_split(std::string_view text) {
  // Returns the byte offset at which the first message ends. Leading white space is passed over
  // without counting, then up to kMaxMessageChars code points are taken: two spaces and five
  // characters too many leave those five for the next message. Stepping by code point keeps the
  // cut from splitting a UTF-8 sequence.
  size_t i = 0;
  while (i < text.size()) {
    size_t next = i;
    if (!texts::is_white_space(texts::decode_at(text, next))) break;
    i = next;
  }
  for (size_t n = 0; n < kMaxMessageChars && i < text.size(); ++n) texts::decode_at(text, i);
  return i;
}

// ---- input events ----

void Composer::on_text_changed(gui::Context<Composer>& cx) {
  const auto& in = input.read(cx.app());
  const std::string text = in.text();
  const size_t caret = std::min(in.caret(), text.size());
  // White space alone counts as no text: it sends no typing signal and leaves the send button
  // unlit.
  const bool nonblank = !texts::trim_white_space(text).empty();
  if (nonblank) {
    // One interval for the whole app: the page column's chat and the room chat share it.
    gui::App& app = cx.app();
    if (!app.try_global<TypingSent>()) app.set_global(TypingSent{});
    // A reference into the app global, passed on so that store::send_typing() can record a signal
    // it accepts for the other composers to see.
    auto& last = app.global<TypingSent>().at;
    const std::string key = channel;
    core.update(app, [&](Core& k, gui::Context<Core>&) { store::send_typing(*k.store, key, last); });
  }
  auto next = mention_query_at(text, caret);
  // The input draws its own text, so the composer redraws just for what it draws itself: the
  // mention list and the lit or unlit send button. Ordinary typing in the middle of a sentence
  // changes neither.
  bool redraw = false;
  if (!next) {
    if (mention) {
      mention.reset();
      mention_index = 0;
      redraw = true;
    }
  } else if (!mention || *mention != *next) {
    // A changed query or "@" position means another list, so the highlight goes back to the first
    // row; the old index could point at a different person.
    mention = std::move(next);
    mention_index = 0;
    redraw = true;
  }
  if (has_text != nonblank) {
    has_text = nonblank;
    redraw = true;
  }
  if (redraw) cx.notify();
}

void Composer::on_enter(const gui::TextInputEnter& e, gui::Context<Composer>& cx) {
  // Enter has three outcomes. With Shift it is left alone here; with candidates listed it picks
  // the highlighted one; otherwise it sends. A mention that matches nobody therefore doesn't block
  // sending.
  if (e.shift) return;
  if (mention && !mention_candidates(cx.app()).empty()) {
    pick_mention(mention_index, cx);
    return;
  }
  submit(cx);
}

// ---- sending ----

void Composer::submit(gui::Context<Composer>& cx) {
  gui::App& app = cx.app();
  const std::string text = input.read(app).text();
  // The three refusals come before anything is cleared, so each leaves text, files and reply as
  // they were. White space alone is refused unless files are attached.
  if (texts::trim_white_space(text).empty() && attachments.empty()) return;
  if (!store_of(*this, app).me) return;  // no identity: the text would be dropped
  // Slow mode: the server would refuse it; the text and files stay, and the wait shows.
  if (slow_wait_secs(store_of(*this, app), channel)) return;
  // One call sends one message's worth. Whatever lies beyond the limit goes back into the input
  // below and needs another Enter.
  const size_t split = send_split(text);
  const std::string sent = text.substr(0, split);
  std::string rest = text.substr(split);
  const std::string key = channel;
  // The id is copied before the reply is reset, because the Store call further down still needs
  // it.
  std::optional<std::string> reply_id;
  if (reply) reply_id = reply->message_id;
  reply.reset();
  // The list is moved out first, so the composer holds no attachments by the time the Store
  // handles them; their thumbnails leave the cache with them.
  std::vector<Attachment> files = std::exchange(attachments, {});
  for (const auto& a : files) images.remove("file:" + a.path);
  with_store(app, core, [&](Store& s) {
    if (files.empty()) {
      // ai_summarize() sees the text first, and a true result means it has dealt with it, so
      // nothing is posted as a message. This applies to a send without files.
      if (!s.ai_summarize(key, sent)) s.send_message(key, sent, reply_id);
      return;
    }
    // One message per file, with text and reply on the first alone: three files and "oi" give
    // three messages, of which the first carries "oi".
    for (size_t i = 0; i < files.size(); ++i)
      s.send_file_message(key, files[i].path, i == 0 ? std::string_view(sent) : std::string_view(),
                          i == 0 ? reply_id : std::nullopt);
  });
  // A remainder of white space is dropped, so the input doesn't look empty while holding blanks.
  if (!texts::trim_white_space(rest).empty()) {
    set_input_text(*this, app, std::move(rest));
    has_text = true;
  } else {
    set_input_text(*this, app, "");
    has_text = false;
  }
  emoji_open = false;
  mention.reset();
  // The text has been sent or is back in the input, so a copy kept for this channel would be out
  // of date.
  unsent_texts.erase(key);
  cx.notify();
}

// ---- mentions ----

bool MentionIndex::holds(const Store& s) const {
  // A cheap test of freshness: two revisions and one summed size instead of comparing names. The
  // sum has to cover the same maps as build_mention_index(), so a new source of cards must be
  // added in both places.
  return presence_rev == store::index_rev(s, store::IndexPart::presence) &&
         cards_rev == store::index_rev(s, store::IndexPart::cards) &&
         cards == s.frames.presence.size() + s.frames.known_users.size() + s.frames.authors.size();
}

std::shared_ptr<const MentionIndex> build_mention_index(const Store& s) {
  auto idx = std::make_shared<MentionIndex>();
  idx->presence_rev = store::index_rev(s, store::IndexPart::presence);
  idx->cards_rev = store::index_rev(s, store::IndexPart::cards);
  idx->cards = s.frames.presence.size() + s.frames.known_users.size() + s.frames.authors.size();
  // These views point into the Store's maps and save copying while sorting. They hold because the
  // Store isn't changed during the build; the loop below makes owned strings of them.
  std::vector<std::pair<std::string_view, std::string_view>> cards;  // name, id
  auto card = [&](const std::string& id, const std::string& name) {
    // The first card seen for an id wins, so presence goes before known_users and that before
    // authors. Cards without an id are left out.
    if (!id.empty() && idx->ids.insert(id).second) cards.emplace_back(name, id);
  };
  for (const auto& [id, u] : s.frames.presence) card(id, u.name);
  for (const auto& [id, u] : s.frames.known_users) card(id, u.name);
  for (const auto& [id, a] : s.frames.authors) card(id, a.name);
  // Sorts by name and then by id, which gives people with equal names a fixed order and keeps the
  // list from shuffling between builds.
  std::sort(cards.begin(), cards.end());
  idx->by_name.reserve(cards.size());
  for (const auto& [name, id] : cards) {
    idx->by_name.push_back({texts::fold_for_search(name), std::string(name), std::string(id)});
    // Row r of `names` must be by_name[r], since mention_candidates_of() uses the row number it
    // gets back as an index. Adding to both in the same pass keeps them in step.
    idx->names.add({idx->by_name.back().folded});
  }
  return idx;
}

std::vector<Candidate> Composer::mention_candidates(const gui::App& app) const {
  return mention_candidates_of(store_of(*this, app));
}

std::vector<Candidate> Composer::mention_candidates_of(const Store& s) const {
  if (!mention) return {};
  // Rebuilt when first needed after a change, not at each Store change. Raising the build count
  // also makes the memo below miss, because the count is part of its key.
  if (!mention_people || !mention_people->holds(s)) {
    mention_people = build_mention_index(s);
    ++mention_index_builds;
  }
  const MentionIndex& people = *mention_people;
  const std::string query = texts::fold_for_search(mention->query);
  const std::string me = s.me ? s.me->id : std::string();
  auto rev = s.revs.find(channel);
  const uint64_t channel_rev = rev == s.revs.end() ? 0 : rev->second;
  // The digest, render() and the key handlers ask for the same list, often several times between
  // two changes. The memo's key names the index build, query, channel, its revision, own id and
  // language; anything new that shapes the list has to join it.
  if (const auto& m = mention_memo; m && m->index_build == mention_index_builds && m->query == query &&
                                    m->channel == channel && m->channel_rev == channel_rev && m->me == me &&
                                    m->english == s.english)
    return m->list;

  std::vector<Candidate> out;
  // Known people come first, in the index's name order and without the user. The callback's result
  // turns false once kMaxCandidates is reached, which ends the search.
  people.names.each_match(query, [&](size_t r) {
    const auto& e = people.by_name[r];
    if (e.id != me) out.push_back({e.id, e.name});
    return out.size() < kMaxCandidates;
  });
  // Then the channel's newest 200 authors without a card.
  if (auto it = s.messages.find(channel); out.size() < kMaxCandidates && it != s.messages.end()) {
    std::set<std::string_view, std::less<>> seen;
    const auto& msgs = it->second;
    // Counts the messages looked at, repeats and skipped ones too, so the backward walk ends after
    // 200 messages even when few people wrote them.
    size_t taken = 0;
    for (auto m = msgs.rbegin(); m != msgs.rend() && taken < 200 && out.size() < kMaxCandidates; ++m, ++taken) {
      const std::string& id = m->author;
      if (id.empty() || id == me || people.ids.contains(id) || !seen.emplace(id).second) continue;
      const std::string name = s.user(id).name;
      // The query may stand anywhere in the name, so "na" finds "Ana". The same folding is applied
      // to both sides.
      if (texts::fold_for_search(name).find(query) != std::string::npos) out.push_back({id, name});
    }
  }
  mention_memo = MentionMemo{mention_index_builds, query, channel, me, channel_rev, s.english, out};
  return out;
}

void Composer::pick_mention(size_t index, gui::Context<Composer>& cx) {
  const auto list = mention_candidates(cx.app());
  // The index may come from a row drawn earlier, so it is checked against the list as it is now,
  // which can be shorter.
  if (index >= list.size() || !mention) return;
  const MentionQuery q = *std::exchange(mention, std::nullopt);
  const std::string name = list[index].name;
  input.update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) {
    const size_t caret = std::min(t.caret(), t.text().size());
    // Replaces everything from the "@" to the caret: in "oi @an" the bytes 3 to 6 become "@Ana ".
    // Should the caret have moved before the "@", std::max makes the range empty, and the name is
    // inserted there without deleting anything.
    t.replace_range(q.at, std::max(caret, q.at), "@" + name + " ", tcx);
  });
  mention.reset();  // the replacement's own change event may have opened none; keep it closed
  mention_index = 0;
  with_store(cx.app(), core, [](Store& s) { s.play_sfx(3); });
  cx.notify();
}

bool Composer::on_move(int delta, gui::Context<Composer>& cx) {
  // The result tells the key handlers in render() whether the arrow was used. False lets it go on
  // to the input, where it moves the caret.
  if (!mention) return false;
  const size_t n = mention_candidates(cx.app()).size();
  if (n == 0) return false;
  // Wraps at both ends and avoids going below zero by adding n - 1 for a step up. With three rows,
  // up from 0 gives 2 and down from 2 gives 0. The remainder also brings back an index left too
  // high by a list that shrank.
  mention_index = static_cast<uint32_t>((mention_index + (delta < 0 ? n - 1 : 1)) % n);
  cx.notify();
  return true;
}

bool Composer::on_indent(gui::Context<Composer>& cx) {
  // Without a list to pick from, the indent action stays unused and goes on to the input.
  if (!mention || mention_candidates(cx.app()).empty()) return false;
  pick_mention(mention_index, cx);
  return true;
}

bool Composer::on_escape(gui::Context<Composer>& cx) {
  // One press closes the mention list, both popups and the reply together, while text and files
  // stay. With none of them open the key is passed on for others to handle.
  if (!mention && !emoji_open && !tavro_open && !reply) return false;
  mention.reset();
  emoji_open = false;
  tavro_open = false;
  reply.reset();
  cx.notify();
  return true;
}

void Composer::insert_text(std::string_view text, gui::Window& w, gui::Context<Composer>& cx) {
  input.update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) { t.insert(text, tcx); });
  // A click on a popup button may have moved the focus; giving it back lets the user go on typing.
  // emoji_open isn't touched, so several emojis can be picked in a row.
  focus_input(w, cx.app());
  with_store(cx.app(), core, [](Store& s) { s.play_sfx(14); });
  cx.notify();
}

// ---- attachments ----

void Composer::add_files(std::vector<std::filesystem::path> paths, gui::Window* w, gui::Context<Composer>& cx) {
  bool folder = false, over = false;
  size_t added = 0;
  for (auto& p : paths) {
    std::error_code ec;
    const auto st = std::filesystem::status(p, ec);
    // A path that can't be read or no longer exists is skipped without a message, and the
    // remaining ones still go on.
    if (ec || !std::filesystem::exists(st)) continue;
    if (std::filesystem::is_directory(st)) {
      folder = true;
      continue;
    }
    // Compares normalised text, so "/a/./b.png" and "/a/b.png" count as one file. Because each
    // accepted path joins `attachments` at once, a repeat within the same drop is caught too.
    const std::filesystem::path norm = p.lexically_normal();
    if (std::any_of(attachments.begin(), attachments.end(),
                    [&](const Attachment& a) { return std::filesystem::path(a.path).lexically_normal() == norm; }))
      continue;
    // Comes after the duplicate test, so dropping an attached file again at the limit raises no
    // toast. The break leaves the rest of the paths unexamined.
    if (attachments.size() >= kMaxAttachments) {
      over = true;
      break;
    }
    const auto size = std::filesystem::file_size(p, ec);
    // A size that can't be read is stored as 0, and the file is attached all the same.
    attachments.push_back({p.string(), ec ? 0 : static_cast<uint64_t>(size)});
    ++added;
  }
  with_store(cx.app(), core, [&](Store& s) {
    const bool en = s.english;
    // One toast at most per call: going over the limit takes precedence over a folder. The sound
    // plays whenever at least one file was added, even beside a toast.
    if (over) {
      s.push_toast(en ? "Up to " + std::to_string(kMaxAttachments) + " files per message"
                      : "Até " + std::to_string(kMaxAttachments) + " arquivos por mensagem",
                   en ? "The ones over the limit were left out." : "Os que passaram do limite ficaram de fora.");
    } else if (folder) {
      s.push_toast(en ? "Folders can't be sent" : "Pastas não vão",
                   en ? "Drop the files inside the folder instead." : "Solte os arquivos de dentro da pasta.");
    }
    if (added > 0) s.play_sfx(3);
  });
  // The file picker passes no window, so the focus is left where it is in that case.
  if (w) focus_input(*w, cx.app());
  cx.notify();
}

void Composer::remove_attachment(size_t index, gui::Context<Composer>& cx) {
  if (index >= attachments.size()) return;
  // The thumbnail has to go first, because its key is read from the element erased on the next
  // line.
  images.remove("file:" + attachments[index].path);
  attachments.erase(attachments.begin() + static_cast<std::ptrdiff_t>(index));
  cx.notify();
}

void Composer::open_file_picker(gui::Window&, gui::Context<Composer>& cx) {
  gui::FileChooserOptions o;
  o.multiple = true;
  // The answer arrives later, when the composer may be gone, so it is held weakly and the update
  // then does nothing.
  gui::choose_files(o, [weak = cx.weak_entity(), app = &cx.app()](gui::FileChooserResult r) {
    if (!r) {
      // A chooser that failed is logged without telling the user. The other kinds of error lead to
      // a toast that names dragging and pasting as ways to attach files.
      if (r.error().kind == gui::FileChooserError::Kind::Failed) {
        log::warn_fields("tavro_zuna", "seletor de arquivos falhou", {{"error", r.error().message}});
        return;
      }
      weak.update(*app, [&](Composer& c, gui::Context<Composer>& ccx) {
        with_store(ccx.app(), c.core, [](Store& s) {
          s.push_toast(s.english ? "No file chooser" : "Sem seletor de arquivos",
                       s.english ? "Drag the files into the chat or paste them here."
                                 : "Arraste os arquivos para a conversa ou cole-os aqui.");
        });
      });
      return;
    }
    if (r->empty()) return;
    std::vector<std::filesystem::path> paths(r->begin(), r->end());
    weak.update(*app, [&](Composer& c, gui::Context<Composer>& ccx) { c.add_files(std::move(paths), nullptr, ccx); });
  });
}

// ---- render ----

uint64_t Composer::store_digest(const Store& s) const {
  // Folds what render() reads from the Store, in a fixed order. Parts that depend on an open
  // popup, a reply or a mention are folded while these are present, so hidden details cause no
  // redraw.
  ui::Digest d;
  const bool dm = channel.starts_with("dm:");
  d.add(channel).add(s.english).add(s.gateway_state == GatewayState::ready).add(s.me.has_value());
  const std::string me = s.me ? s.me->id : std::string();
  d.add(me);
  if (!channel.empty() && !dm) {
    const std::string community = community_part(channel);
    const auto [out, until] = s.timeout_until(community);
    d.add(out).add(until.value_or(-1));
    // The notice shows a bare time when the timeout ends today and a full date otherwise, so its
    // text changes at midnight though the deadline doesn't.
    if (out && until) d.add(chat::local_date(s.clock().wall_ms()).day);
    if (const store::Community* c = s.community(community)) {
      d.add(c->name).add(c->rulesAccept).add(c->rules).add(int(c->role_of(me))).add(c->rulesAccepted).add(c->rulesAt);
      if (emoji_open)
        for (const auto& e : c->emojis) d.add(e.id).add(e.name).add(e.file);
    }
  }
  if (auto peer = s.dm_peer(channel)) {
    // Covers the closed-conversation notice as well: whether the peer is closed, the flag stored
    // with it and the friend state together choose the sentence and the button.
    d.add(*peer).add(s.user(*peer).name);
    if (auto closed = s.closed_dms.find(*peer); closed != s.closed_dms.end()) d.add(1).add(closed->second);
    for (const auto& f : s.frames.friends)
      if (f.id == *peer) d.add(f.state);
  } else {
    d.add(channel_display_name(s, channel));
  }
  // Folds whether a draft waits for this channel. That redraw is what puts it into the input,
  // since render() takes it from the Store.
  d.add(s.draft_restore && s.draft_restore->first == channel);
  d.add(slow_wait_secs(s, channel).value_or(0));
  d.add(!channel.empty() && store::ai_allowed_in(channel, {}, s.frames.communities));
  if (reply) d.add(s.user(reply->author).name);
  if (mention) {
    // The candidates come from the cards and the channel's newest authors.
    if (auto it = s.revs.find(channel); it != s.revs.end()) d.add(it->second);
    d.add(store::index_rev(s, store::IndexPart::presence)).add(store::index_rev(s, store::IndexPart::cards));
    for (const auto& c : mention_candidates_of(s)) {
      const auto card = s.user(c.id);
      // The frame's numbers are folded by their bits, so even a slight change of an avatar's crop
      // counts.
      d.add(c.id).add(c.name).add(card.tone).add(card.photo.value_or(""))
          .add(std::bit_cast<uint32_t>(card.frame.x)).add(std::bit_cast<uint32_t>(card.frame.y))
          .add(std::bit_cast<uint32_t>(card.frame.z));
    }
  }
  return d.h;
}

gui::AnyElement Composer::render(gui::Window& w, gui::Context<Composer>& cx) {
  // Four faces are tried in order: timeout, rules, closed conversation, editor. The first that
  // applies returns, so someone both timed out and facing unread rules sees the timeout.
  ++renders;
  gui::App& app = cx.app();
  const Store& s = store_of(*this, app);
  const bool en = s.english;
  const bool dm = channel.starts_with("dm:");
  const std::string community = dm ? std::string() : community_part(channel);
  auto weak = cx.weak_entity();
  images.release_retired(w);
  auto wrap = gui::div().id("composer-wrap").relative().w_full().pb(12).flex_col().gap(8);

  // 1. Timed out.
  if (!channel.empty() && !dm) {
    if (auto [out, until] = s.timeout_until(community); out && until) {
      const int64_t now = s.clock().wall_ms();
      // Compares calendar days, not hours left: at 23:50, an end at 00:10 is shown with its date.
      const bool same_day = chat::local_date(now) == chat::local_date(*until);
      const std::string when = same_day ? texts::time_hm(*until, texts::lang_of(en))
                                        : texts::local_datetime_from_ms(*until, texts::lang_of(en));
      return std::move(wrap).child(face_row("composer-timeout")
                            .child(ui::icon("timer", ui::text_muted, 16))
                            .child((en ? "You can write again at " : "Você pode voltar a escrever às ") + when + "."));
    }
  }
  // 2. Rules gate.
  if (!channel.empty() && !dm) {
    const store::Community* c = s.community(community);
    const std::string me = s.me ? s.me->id : std::string();
    // The gate stands for plain members alone, and when there is some rule text to read. A rulesAt
    // later than the stored acceptance brings it back for someone who had agreed before.
    if (c && c->rulesAccept && !texts::trim_white_space(c->rules).empty() &&
        c->role_of(me) == store::RoleLevel::member && c->rulesAccepted < c->rulesAt) {
      // The click comes after this render, so the handler carries a copy of the id and not the
      // pointer into the Store.
      const std::string id = c->id;
      auto head = gui::div().flex_row().items_center().gap(8).text_size(15).font_weight(600).text_color(ui::text_primary)
                      .child(ui::icon("shield", ui::lime, 16))
                      .child(en ? c->name + " rules" : "Regras de " + c->name);
      auto body = gui::div().id("rules-text").max_h(180).overflow_y_scroll().text_size(13.5f).text_color(ui::text_primary)
                      .child(c->rules);
      auto ok = ui::button("rules-ok", ui::ButtonKind::Primary, en ? "I agree" : "Li e aceito")
                    .on_click(on_composer(weak, [id](Composer& self, gui::Context<Composer>& ccx, gui::Window&) {
                      with_store(ccx.app(), self.core, [&](Store& st) { st.accept_rules(id); });
                    }));
      auto foot = gui::div().flex_row().items_center().justify_between().gap(12)
                      .child(gui::div().text_size(12.5f).text_color(ui::text_muted)
                                 .child(en ? "To post here, read and accept the rules." : "Para escrever aqui, leia e aceite as regras."))
                      .child(std::move(ok));
      return std::move(wrap).child(face_row("rules-gate").flex_col().items_start().child(std::move(head)).child(std::move(body))
                            .child(std::move(foot).w_full()));
    }
  }
  // 3. Closed conversation.
  if (auto peer = s.dm_peer(channel)) {
    if (auto closed = s.closed_dms.find(*peer); closed != s.closed_dms.end()) {
      // Stays empty when the peer isn't among the friends. A pending request decides the notice
      // first; without one, the flag stored with the closed conversation chooses between offering
      // a friend request and a plain refusal without a button.
      std::string state;
      for (const auto& f : s.frames.friends)
        if (f.id == *peer) state = f.state;
      auto row = face_row("dm-closed").child(ui::icon("lock", ui::text_muted, 16));
      std::optional<std::pair<std::string, bool>> button;  // (label, accept)
      if (state == "outgoing") {
        row.child(en ? "Friend request sent. The chat opens once they accept."
                     : "Pedido de amizade enviado. A conversa abre quando a pessoa aceitar.");
      } else if (state == "incoming") {
        row.child(en ? "This person sent you a friend request. Accept it to chat."
                     : "Essa pessoa pediu sua amizade. Aceite para conversar.");
        button = {std::string(texts::AccountTexts::for_language(en).accept), true};
      } else if (closed->second) {
        row.child(en ? "You need to be friends to send messages." : "Para mandar mensagem, vocês precisam ser amigos.");
        button = {std::string(texts::AccountTexts::for_language(en).add_friend), false};
      } else {
        row.child(en ? "You can't send messages to this person." : "Você não pode mandar mensagem para essa pessoa.");
      }
      if (button) {
        const std::string who = *peer;
        const bool accept = button->second;
        row.child(gui::div().flex_1());
        row.child(ui::button("dm-closed-friend", ui::ButtonKind::Primary, button->first)
                      .on_click(on_composer(weak, [who, accept](Composer& self, gui::Context<Composer>& ccx, gui::Window&) {
                        with_store(ccx.app(), self.core, [&](Store& st) {
                          store::with_account(st, [&](auto& a, auto& h) {
                            if (accept)
                              account::accept_friend(a, h, who);
                            else
                              account::request_friend(a, h, who);
                          });
                        });
                      })));
      }
      return std::move(wrap).child(std::move(row));
    }
  }

  // 4. The editor.
  const bool offline = s.gateway_state != GatewayState::ready;
  std::string ph;
  if (offline)
    ph = en ? "Offline. Your message goes out when you're back." : "Sem conexão. Sua mensagem sai quando voltar.";
  else if (auto peer = s.dm_peer(channel))
    ph = texts::message_placeholder_dm(s.user(*peer).name, texts::lang_of(en));
  else
    ph = texts::message_placeholder_channel(channel_display_name(s, channel), texts::lang_of(en));
  // Touching the input on each render would be wasted work, so the last placeholder is remembered
  // and passed on when it differs.
  if (ph != placeholder) {
    placeholder = ph;
    input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) { t.set_placeholder(ph, tcx); });
  }
  if (s.draft_restore && s.draft_restore->first == channel) {
    std::string restored;
    // The exchange takes the draft out of the Store, so it is restored once and the digest returns
    // to "no draft".
    core.update(app, [&](Core& k, gui::Context<Core>&) { restored = std::exchange(k.store->draft_restore, std::nullopt)->second; });
    // Text the user has typed meanwhile has priority: the draft is put back just into an empty or
    // blank input.
    if (texts::trim_white_space(input.read(app).text()).empty()) {
      set_input_text(*this, app, restored);
      has_text = !texts::trim_white_space(restored).empty();
    }
  }
  const Store& st = store_of(*this, app);
  // The focus is the window's (a change of it renders every view): the input's own changes
  // render the input alone.
  const bool focused = input.peek().focus_handle().is_focused(w);
  const std::optional<uint64_t> slow_wait = slow_wait_secs(st, channel);
  // Governs the button's look. A click reaches submit() either way, and submit() repeats the
  // checks for itself.
  const bool can_send = (has_text || !attachments.empty()) && !slow_wait;
  const auto candidates = mention_candidates(app);
  const bool ai = !channel.empty() && store::ai_allowed_in(channel, {}, st.frames.communities);

  // Captured on the wrapper, so the composer sees these actions before the input inside it.
  // Propagation is stopped when the composer used the key; otherwise the input handles it as
  // usual.
  wrap.capture_action<gui::input::MoveUp>([weak](const gui::input::MoveUp&, gui::Window& win, gui::App& a) {
    weak.update(a, [&](Composer& c, gui::Context<Composer>& ccx) {
      if (c.on_move(-1, ccx)) win.stop_propagation();
    });
  });
  wrap.capture_action<gui::input::MoveDown>([weak](const gui::input::MoveDown&, gui::Window& win, gui::App& a) {
    weak.update(a, [&](Composer& c, gui::Context<Composer>& ccx) {
      if (c.on_move(1, ccx)) win.stop_propagation();
    });
  });
  wrap.capture_action<gui::input::IndentInline>([weak](const gui::input::IndentInline&, gui::Window& win, gui::App& a) {
    weak.update(a, [&](Composer& c, gui::Context<Composer>& ccx) {
      if (c.on_indent(ccx)) win.stop_propagation();
    });
  });
  wrap.capture_action<gui::input::Escape>([weak](const gui::input::Escape&, gui::Window& win, gui::App& a) {
    weak.update(a, [&](Composer& c, gui::Context<Composer>& ccx) {
      if (c.on_escape(ccx)) win.stop_propagation();
    });
  });
  wrap.capture_action<gui::input::Paste>([weak](const gui::input::Paste&, gui::Window& win, gui::App& a) {
    weak.update(a, [&](Composer& c, gui::Context<Composer>& ccx) {
      if (c.on_paste(win, ccx)) win.stop_propagation();
    });
  });

  if (reply) {
    wrap.child(gui::div().id("reply-bar").flex_row().items_center().gap(8).px(12).py(6).rounded(10).bg(kBox)
                   .text_size(12.5f).text_color(ui::text_muted)
                   .child(ui::icon("corner-up-left", ui::text_muted, 13))
                   .child(std::string(texts::MainTexts::for_language(en).replying) + st.user(reply->author).name)
                   .child(gui::div().flex_1())
                   .child(gui::div().id("cancel-reply").size(24).rounded(8).flex().items_center().justify_center().cursor_pointer()
                              .child(ui::icon("x", ui::text_muted, 13))
                              .on_click(on_composer(weak, [](Composer& c, gui::Context<Composer>& ccx, gui::Window&) {
                                c.reply.reset();
                                ccx.notify();
                              }))));
  }
  if (!attachments.empty()) {
    auto strip = gui::div().id("attachments").flex_row().flex_wrap().gap(8);
    for (size_t i = 0; i < attachments.size(); ++i) {
      const auto& a = attachments[i];
      const std::string name = std::filesystem::path(a.path).filename().string();
      // Judged by the file's name, as the content isn't loaded yet. Until the thumbnail is ready,
      // or when it can't be decoded, the chip shows an icon, the name and the size.
      const bool image = store::mime_for_name(name).starts_with("image/");
      std::shared_ptr<gui::ImageData> thumb;
      if (image) thumb = chip_picture(*this, a.path, app, weak);
      auto chip = gui::div().id("att-chip-" + std::to_string(i)).relative().rounded(12);
      if (thumb) {
        // A picture is its own chip: cropped to fill, nothing beside it.
        chip.w(120).h(84).overflow_hidden().child(
            gui::div().id("att-thumb-" + std::to_string(i)).size_full().child(gui::img(thumb).size_full().cover()));
      } else {
        // An image's placeholder has the 84 px height of the finished picture chip, so the strip
        // keeps its height when the thumbnail arrives.
        chip.w(220).h(image ? 84 : 64).bg(kBox).border_1().border_color(kBorder).flex_row().items_center().gap(10).px(12)
            .child(ui::icon(image ? "image" : "file-text", ui::text_muted, 18))
            .child(gui::div().flex_col().min_w(0).flex_1()
                       .child(gui::div().text_size(13).text_color(ui::text_primary).truncate().child(name))
                       .child(gui::div().text_size(11.5f).text_color(ui::text_faint).child(size_text(a.size))));
      }
      chip.child(gui::div().id("unattach-" + std::to_string(i)).absolute().top(5).right(5).size(22).rounded(9999)
                                 .bg(ui::on_paper).flex().items_center().justify_center().cursor_pointer()
                                 .child(ui::icon("x", ui::text_primary, 13))
                                 .on_click(on_composer(weak, [i](Composer& c, gui::Context<Composer>& ccx, gui::Window&) {
                                   c.remove_attachment(i, ccx);
                                 })));
      strip.child(ui::slide_in("att-" + std::to_string(i), 180, std::move(chip), 4));
    }
    wrap.child(std::move(strip));
  }

  auto attach = ui::tooltip(gui::div().id("attach").size(36).rounded(10).flex().items_center().justify_center()
                                .cursor_pointer().child(ui::icon("paperclip", ui::text_muted, 18)),
                            texts::MainTexts::for_language(en).send_file);
  if (!offline)
    attach.on_click(on_composer(weak, [](Composer& c, gui::Context<Composer>& ccx, gui::Window& win) {
      c.open_file_picker(win, ccx);
    }));
  auto row = gui::div().id("composer-row").relative().flex_row().items_end().gap(4).px(8).py(6).rounded(16).bg(kBox)
                 .border_1().border_color(focused ? ui::lime.alpha(0.5f) : kBorder)
                 .child(ui::disabled_if(std::move(attach), offline))
                 .child(gui::div().id("composer-input").flex_1().min_w(0).py(8).text_size(14.5f).line_height(21.75f)
                            .child(gui::view(input)));
  if (ai) {
    row.child(ui::tooltip(icon_toggle("tavro", "sparkles", tavro_open)
                              .on_click(on_composer(weak, [](Composer& c, gui::Context<Composer>& ccx, gui::Window&) {
                                c.tavro_open = !c.tavro_open;
                                c.emoji_open = false;
                                // Chosen after the flip: 15 for a popup that has just opened, 16
                                // for one just closed.
                                const uint8_t sound = c.tavro_open ? 15 : 16;
                                with_store(ccx.app(), c.core, [&](Store& x) { x.play_sfx(sound); });
                                ccx.notify();
                              })),
                          en ? "/tavro asks just for you, /resumo sums up what you missed"
                             : "/tavro pergunta só para você, /resumo resume o que você perdeu"));
  }
  row.child(ui::tooltip(icon_toggle("emoji", "smile", emoji_open)
                            .on_click(on_composer(weak, [](Composer& c, gui::Context<Composer>& ccx, gui::Window&) {
                              c.emoji_open = !c.emoji_open;
                              const uint8_t sound = c.emoji_open ? 15 : 16;
                              with_store(ccx.app(), c.core, [&](Store& x) { x.play_sfx(sound); });
                              ccx.notify();
                            })),
                        texts::MainTexts::for_language(en).emoji));
  auto send = gui::div().id("send").size(36).rounded(12).flex().items_center().justify_center().cursor_pointer()
                  .bg(can_send ? ui::lime : ui::hover_fill)
                  .child(ui::icon("arrow-up", can_send ? ui::on_lime : ui::text_faint, 18))
                  .on_click(on_composer(weak, [](Composer& c, gui::Context<Composer>& ccx, gui::Window&) { c.submit(ccx); }));
  if (can_send) send.shadow({ui::lime.alpha(0.35f), {0, 6}, 18, 0});
  row.child(std::move(send));

  // The pops float above the input row.
  if (ai && tavro_open) {
    // Needs `ai` as well as the flag, so a popup left open isn't drawn in a channel where the
    // button itself is missing.
    auto pop = gui::div().id("tavro-pop").w(240).flex_col().p(6).rounded(14).bg(kBox).border_1().border_color(kBorder)
                   .child(gui::div().id("tavro-miss").flex_row().items_center().gap(8).px(10).py(8).rounded(10).cursor_pointer()
                              .child(ui::icon("history", ui::text_muted, 16)).child(en ? "What did I miss" : "O que perdi")
                              .on_click(on_composer(weak, [](Composer& c, gui::Context<Composer>& ccx, gui::Window&) {
                                c.tavro_open = false;
                                const std::string key = c.channel;
                                with_store(ccx.app(), c.core, [&](Store& x) {
                                  x.ai_reply(key, x.english ? "What did I miss in this conversation?" : "O que perdi nesta conversa?",
                                             true, false);
                                });
                                ccx.notify();
                              })))
                   .child(gui::div().id("tavro-ask").flex_row().items_center().gap(8).px(10).py(8).rounded(10).cursor_pointer()
                              .child(ui::icon("message-circle-question", ui::text_muted, 16)).child(en ? "Ask Tavro" : "Perguntar ao Tavro")
                              .on_click(on_composer(weak, [](Composer& c, gui::Context<Composer>& ccx, gui::Window& win) {
                                c.tavro_open = false;
                                // Puts the command and its space in place of the current text,
                                // with the caret behind it, so the user types the question and
                                // sends it like any message.
                                set_input_text(c, ccx.app(), "/tavro ");
                                c.has_text = true;
                                c.focus_input(win, ccx.app());
                                ccx.notify();
                              })));
    wrap.child(gui::div().absolute().bottom(72).right(0).child(ui::slide_in("tavro-pop", 200, std::move(pop), 6)));
  }
  if (emoji_open) {
    auto grid = gui::div().flex_row().flex_wrap().gap(2).w(8 * 36);
    for (size_t i = 0; i < std::size(kEmojis); ++i)
      grid.child(gui::div().id("emoji-" + std::to_string(i)).size(36).rounded(8).flex().items_center().justify_center()
                     .cursor_pointer().text_size(20).child(kEmojis[i])
                     .on_click(on_composer(weak, [i](Composer& c, gui::Context<Composer>& ccx, gui::Window& win) {
                       c.insert_text(kEmojis[i], win, ccx);
                     })));
    auto pop = gui::div().id("emoji-pop").flex_col().gap(6).p(8).rounded(14).bg(kBox).border_1().border_color(kBorder).child(std::move(grid));
    if (!dm)
      if (const auto* c = st.community(community); c && !c->emojis.empty()) {
        pop.child(gui::div().text_size(11).font_weight(700).text_color(ui::text_faint)
                      .child(en ? "FROM THIS COMMUNITY" : "DESTA COMUNIDADE"));
        auto custom = gui::div().flex_row().flex_wrap().gap(2).w(8 * 36);
        for (const auto& e : c->emojis) {
          // A community emoji enters the text as its name between colons: "festa" becomes ":festa:
          // ". The picture on the button is found by file, or by id when no file is set.
          const std::string insert = ":" + e.name + ": ";
          custom.child(gui::div().id("cemoji-" + e.id).size(36).rounded(8).flex().items_center().justify_center().cursor_pointer()
                           .child(ui::custom_emoji(e.file.empty() ? e.id : e.file, 24))
                           .on_click(on_composer(weak, [insert](Composer& self, gui::Context<Composer>& ccx, gui::Window& win) {
                             self.insert_text(insert, win, ccx);
                           })));
        }
        pop.child(std::move(custom));
      }
    wrap.child(gui::div().absolute().bottom(72).right(0).child(ui::slide_in("emoji-pop", 200, std::move(pop), 6)));
  }
  // Without candidates the popup is hidden although `mention` is still set, in line with
  // on_enter(), which then sends instead of picking.
  if (mention && !candidates.empty()) {
    auto pop = gui::div().id("mention-pop").w(300).flex_col().p(6).rounded(14).bg(kBox).border_1().border_color(kBorder);
    for (size_t i = 0; i < candidates.size(); ++i) {
      const auto card = st.user(candidates[i].id);
      pop.child(gui::div().id("mention-" + std::to_string(i)).flex_row().items_center().gap(8).px(8).py(6).rounded(10)
                    .cursor_pointer().bg(i == mention_index ? ui::hover_fill : gui::Hsla{0, 0, 0, 0})
                    .child(ui::avatar(ui::card_avatar(card, 26)))
                    .child(gui::div().text_size(13.5f).text_color(ui::text_primary).child(candidates[i].name))
                    .on_click(on_composer(weak, [i](Composer& c, gui::Context<Composer>& ccx, gui::Window&) {
                      c.pick_mention(i, ccx);
                    })));
    }
    wrap.child(gui::div().absolute().bottom(72).left(0).child(ui::slide_in("mention-pop", 200, std::move(pop), 6)));
  }
  if (slow_wait) {
    // Once a second while it counts down: a notify as the number shown changes.
    const Instant until = st.slow_mode_until.at(channel);
    // The moment the number shown drops by one. With 4.2 s left the wait reads 5, so this is the
    // deadline less 4 s, 0.2 s from now; at 1 it is the deadline itself. Renders within the same
    // shown second compute the same moment.
    const Instant changes = until - std::chrono::seconds(*slow_wait - 1);
    // Rounded up to whole milliseconds: waking a little early would find the old number still
    // valid.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(changes - st.clock().now());
    ui::wake_once(cx, "composer-slow", changes.time_since_epoch().count(), delay);
    wrap.child(gui::div().id("composer-slow").flex_row().items_center().gap(6).px(12).text_size(12.5f)
                   .text_color(ui::text_muted)
                   .child(ui::icon("timer", ui::text_muted, 13))
                   .child(texts::slow_mode_wait(*slow_wait, texts::lang_of(en))));
  }
  // Added last, so the reply bar, the attachments and the slow-mode line stand above the input row
  // in the column.
  wrap.child(std::move(row));
  return wrap;
}

}  // namespace zuna::composer
