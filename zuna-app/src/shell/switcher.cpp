// The quick switcher's list and actions; its drawing is with the other overlays.
#include <algorithm>
#include <unordered_set>

#include "gui/src/window.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/switcher_index.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/search.hpp"
#include "zuna-core/src/texts/search_index.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna {

namespace {

constexpr size_t kSwitcherRows = 9;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The people of the current voice room, in the room's order.
std::vector<std::string> room_people(const Store& st) {
  std::vector<std::string> out;
  if (auto room = st.voice_room()) {
    if (auto it = st.frames.voice.find(*room); it != st.frames.voice.end()) {
      for (const auto& [user, flags] : it->second) out.push_back(user);
    }
  }
  return out;
}

// The rows a query searches, folded once per change of what they show (the store's index
// revisions and the language), with a substring index over them: the switcher asks on every
// keystroke and after every notify while open, and a scan of thousands of folded rows per
// keystroke cost far more than the few rows a query's rarest pair of letters names. The
// revisions are unique to the store that made them, so a thread's index never serves another
// store's roster.
struct SwitcherIndex {
  bool built = false;
  uint64_t communities_rev = 0, presence_rev = 0;
  size_t communities = 0, present_count = 0;  // beside the revisions, for a writer that moved none
  bool english = false;
  uint64_t builds = 0;
  std::vector<SwitcherItem> channels;
  // People present, by name as the switcher lists them (name lowered, stable).
  std::vector<SwitcherItem> present;
  texts::SubstringIndex channel_text, present_text;  // title and subtitle, folded
  // For the empty query, which lists the rows with unread messages: rows by id, and the
  // official community's channels.
  std::unordered_map<std::string, std::vector<uint32_t>> channel_rows;
  std::unordered_map<std::string, uint32_t> present_rows;
  std::vector<uint32_t> official_rows;
  // A person's row subtitle in the index's language, and folded.
  std::string dm, dm_folded;

  bool holds(const Store& st) const {
    return built && communities_rev == store::index_rev(st, store::IndexPart::communities) &&
           presence_rev == store::index_rev(st, store::IndexPart::presence) &&
           communities == st.communities.size() && present_count == st.frames.presence.size() &&
           english == st.english;
  }
};

// The last query's rows and what they were taken from: the switcher's digest asks after every
// notify of Core and the Shell, and most of those move nothing a row shows.
struct SwitcherMemo {
  bool valid = false;
  uint64_t index_build = 0;
  std::string query;  // folded
  std::string self;
  uint64_t room = 0;    // the voice room's people and their names
  uint64_t unread = 0;  // for the empty query: which conversations have unread messages
  std::vector<SwitcherItem> rows;
  uint64_t runs = 0;
};

struct SwitcherCache {
  SwitcherIndex index;
  SwitcherMemo memo;
};

SwitcherCache& cache() {
  thread_local SwitcherCache c;
  return c;
}

const SwitcherIndex& switcher_index(const Store& st) {
  SwitcherIndex& idx = cache().index;
  if (idx.holds(st)) return idx;
  const uint64_t builds = idx.builds + 1;
  idx = SwitcherIndex{};
  idx.builds = builds;
  idx.built = true;
  idx.communities_rev = store::index_rev(st, store::IndexPart::communities);
  idx.presence_rev = store::index_rev(st, store::IndexPart::presence);
  idx.communities = st.communities.size();
  idx.present_count = st.frames.presence.size();
  idx.english = st.english;
  for (const auto& c : st.communities) {
    const std::string sub = store::builders_display_name(c.id, c.name, st.english);
    const std::string sub_folded = texts::fold_for_search(sub);
    for (const auto& cat : c.categories) {
      for (const auto& ch : cat.channels) {
        auto official = store::official_channel_name(ch.id, st.english);
        SwitcherItem r{ch.id, official ? std::string(*official) : ch.name, sub, std::nullopt, c.id, ch.id, ch.voice};
        const auto row = static_cast<uint32_t>(idx.channels.size());
        idx.channel_text.add({texts::fold_for_search(r.title), sub_folded});
        idx.channel_rows[r.id].push_back(row);
        if (r.id.size() >= 6 && r.id.starts_with("tavro/")) idx.official_rows.push_back(row);
        idx.channels.push_back(std::move(r));
      }
    }
  }
  std::vector<std::pair<std::string, const decltype(st.frames.presence)::value_type*>> by_name;
  for (const auto& entry : st.frames.presence) by_name.emplace_back(lower(entry.second.name), &entry);
  std::stable_sort(by_name.begin(), by_name.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  idx.dm = texts::MainTexts::for_language(st.english).messages;
  idx.dm_folded = texts::fold_for_search(idx.dm);
  for (const auto& [key, entry] : by_name) {
    const auto& [id, u] = *entry;
    SwitcherItem r{"dm-" + id, u.name, idx.dm, id, std::nullopt, id, false};
    idx.present_text.add({texts::fold_for_search(u.name), idx.dm_folded});
    idx.present_rows.emplace(r.id, static_cast<uint32_t>(idx.present.size()));
    idx.present.push_back(std::move(r));
  }
  return idx;
}

bool has_unread(const Store& st, const std::string& id) {
  auto it = st.unread.find(id);
  return it != st.unread.end() && it->second != 0;
}

// The conversations with unread messages, in no order: the empty query's rows follow them.
uint64_t unread_digest(const Store& st) {
  const std::hash<std::string_view> h;
  uint64_t sum = st.unread.size();
  for (const auto& [id, n] : st.unread)
    if (n != 0) {
      uint64_t x = h(id) * 0xff51afd7ed558ccdULL;
      sum += x ^ (x >> 29);
    }
  return sum;
}

std::vector<SwitcherItem> run_query(const Store& st, const SwitcherIndex& idx, const std::string& q,
                                    const std::vector<std::pair<std::string, std::string>>& room) {
  std::vector<SwitcherItem> out;
  auto full = [&] { return out.size() == kSwitcherRows; };
  // The empty query lists the official channels and the conversations with unread messages.
  std::vector<uint32_t> rows;
  if (q.empty()) {
    rows = idx.official_rows;
    for (const auto& [id, n] : st.unread)
      if (n != 0)
        if (auto it = idx.channel_rows.find(id); it != idx.channel_rows.end())
          rows.insert(rows.end(), it->second.begin(), it->second.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (uint32_t r : rows) {
      out.push_back(idx.channels[r]);
      if (full()) return out;
    }
  } else {
    idx.channel_text.each_match(q, [&](size_t r) {
      out.push_back(idx.channels[r]);
      return !full();
    });
    if (full()) return out;
  }

  // People: the voice room's first (their names as the store knows them), then those present.
  // Who may be written to is asked at each run: it follows the account and the conversations.
  const std::string self = st.me ? st.me->id : std::string();
  std::unordered_set<std::string> seen;
  auto admit = [&](const std::string& id, const std::string& name) {
    if (id == self || name.empty() || seen.count(id) || !st.can_dm(id)) return false;
    seen.insert(id);
    return true;
  };
  for (const auto& [id, name] : room) {
    if (!admit(id, name)) continue;
    SwitcherItem r{"dm-" + id, name, idx.dm, id, std::nullopt, id, false};
    const bool keep = q.empty() ? has_unread(st, r.id)
                                : texts::fold_for_search(name).find(q) != std::string::npos ||
                                      idx.dm_folded.find(q) != std::string::npos;
    if (!keep) continue;
    out.push_back(std::move(r));
    if (full()) return out;
  }
  auto take_present = [&](size_t r) {
    const SwitcherItem& item = idx.present[r];
    if (admit(item.target, item.title)) out.push_back(item);
    return !full();
  };
  if (q.empty()) {
    rows.clear();
    for (const auto& [id, n] : st.unread)
      if (n != 0)
        if (auto it = idx.present_rows.find(id); it != idx.present_rows.end()) rows.push_back(it->second);
    std::sort(rows.begin(), rows.end());
    for (uint32_t r : rows)
      if (!take_present(r)) break;
  } else {
    idx.present_text.each_match(q, take_present);
  }
  return out;
}

}  // namespace

uint64_t switcher_index_builds() { return cache().index.builds; }
uint64_t switcher_queries_run() { return cache().memo.runs; }

std::vector<SwitcherItem> switcher_items_of(const Store& st, std::string_view query) {
  const SwitcherIndex& idx = switcher_index(st);
  SwitcherMemo& memo = cache().memo;
  std::string q = texts::fold_for_search(query);
  std::string self = st.me ? st.me->id : std::string();
  std::vector<std::pair<std::string, std::string>> room;
  ui::Digest room_digest;
  for (auto& id : room_people(st)) {
    std::string name = st.user(id).name;
    room_digest.add(std::string_view(id)).add(std::string_view(name));
    room.emplace_back(std::move(id), std::move(name));
  }
  const uint64_t unread = q.empty() ? unread_digest(st) : 0;
  // A minor's account may write only to friends and earlier conversations: those answers are
  // asked afresh on each run.
  const bool dm_open = !st.account.account || !st.account.account->minor;
  if (dm_open && memo.valid && memo.index_build == idx.builds && memo.query == q && memo.self == self &&
      memo.room == room_digest.h && memo.unread == unread)
    return memo.rows;
  ++memo.runs;
  memo.rows = run_query(st, idx, q, room);
  memo.valid = dm_open;
  memo.index_build = idx.builds;
  memo.query = std::move(q);
  memo.self = std::move(self);
  memo.room = room_digest.h;
  memo.unread = unread;
  return memo.rows;
}

std::vector<SwitcherItem> Shell::switcher_items(const gui::App& app) const {
  const std::string query = switcher_input ? switcher_input.read(app).text() : std::string();
  return switcher_items_of(*core_.read(app).store, query);
}

void Shell::move_switcher_selection(int delta, gui::App& app, gui::Context<Shell>& cx) {
  const auto items = switcher_items(app);
  if (items.empty()) return;
  const int64_t next = std::clamp<int64_t>(static_cast<int64_t>(switcher_selected) + delta, 0,
                                           static_cast<int64_t>(items.size()) - 1);
  if (static_cast<uint64_t>(next) == switcher_selected) return;
  switcher_selected = static_cast<uint64_t>(next);
  cx.notify();
}

void Shell::choose_switcher_row(size_t row, gui::Window& w, gui::Context<Shell>& cx) {
  auto items = switcher_items(cx.app());
  if (row >= items.size()) return;
  SwitcherItem item = std::move(items[row]);
  switcher_open = false;
  focus.focus(w);
  if (!item.community) {
    open_chat(place::Dm{item.target}, cx);
    return;
  }
  if (item.voice) {
    core_.update(cx.app(), [&](Core& k, gui::Context<Core>& kc) {
      k.store->join_voice(item.target);
      kc.notify();
    });
  }
  open_chat(place::Channel{*item.community, item.target}, cx);
}

void Shell::close_switcher(gui::Window& w, gui::Context<Shell>& cx) {
  if (!switcher_open) return;
  switcher_open = false;
  focus.focus(w);
  core_.update(cx.app(), [](Core& k, gui::Context<Core>& kc) {
    k.store->play_sfx(16);
    kc.notify();
  });
  cx.notify();
}

void Shell::toggle_switcher(gui::Window& w, gui::Context<Shell>& cx) {
  if (!core_.read(cx.app()).store->me) return;
  if (switcher_open) {
    close_switcher(w, cx);
    return;
  }
  switcher_open = true;
  switcher_selected = 0;
  placeholder_lang = 2;
  sync_placeholders(cx.app());
  if (switcher_input) {
    switcher_input.update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_text("", tc);
      t.select(0, 0, tc);
    });
    switcher_input.read(cx.app()).focus_handle().focus(w);
  }
  core_.update(cx.app(), [](Core& k, gui::Context<Core>& kc) {
    k.store->play_sfx(15);
    kc.notify();
  });
  cx.notify();
}

}  // namespace zuna
