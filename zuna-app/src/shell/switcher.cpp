// The quick switcher's list and actions; its drawing is with the other overlays.
#include <algorithm>
#include <unordered_set>

#include "gui/src/window.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/search.hpp"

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

// The rows a query searches, folded and sorted once per change of what they show: the switcher
// asks on every keystroke and every frame it is open, and folding and sorting thousands of
// channels and people each time cost far more than a digest of them. Keyed by the digest alone
// (not by the store's address), so an index never outlives the content it was built from.
struct SwitcherIndex {
  uint64_t digest = 0;
  bool built = false;
  struct Row {
    SwitcherItem item;
    std::string title_folded, subtitle_folded;
  };
  std::vector<Row> channels;
  // People present, by name as the switcher lists them (name lowered, stable).
  std::vector<Row> present;
  // A person's row subtitle in the index's language, and folded.
  std::string dm, dm_folded;
};

uint64_t switcher_digest(const Store& st) {
  const std::hash<std::string_view> h;
  uint64_t sum = st.english ? 0x51ed27ULL : 0x2545f4ULL;
  auto mix = [&](std::string_view v, uint64_t salt) {
    uint64_t x = (h(v) + salt) * 0xff51afd7ed558ccdULL;
    x ^= x >> 29;
    sum = (sum ^ x) * 0xc4ceb9fe1a85ec53ULL;
  };
  for (const auto& c : st.communities) {
    mix(c.id, 1);
    mix(c.name, 2);
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels) {
        mix(ch.id, ch.voice ? 3 : 4);
        mix(ch.name, 5);
      }
  }
  for (const auto& [id, u] : st.frames.presence) {
    mix(id, 6);
    mix(u.name, 7);
  }
  return sum;
}

const SwitcherIndex& switcher_index(const Store& st) {
  thread_local SwitcherIndex idx;
  const uint64_t digest = switcher_digest(st);
  if (idx.built && idx.digest == digest) return idx;
  idx = SwitcherIndex{};
  idx.digest = digest;
  idx.built = true;
  for (const auto& c : st.communities) {
    const std::string sub = store::builders_display_name(c.id, c.name, st.english);
    const std::string sub_folded = texts::fold_for_search(sub);
    for (const auto& cat : c.categories) {
      for (const auto& ch : cat.channels) {
        auto official = store::official_channel_name(ch.id, st.english);
        SwitcherIndex::Row r{{ch.id, official ? std::string(*official) : ch.name, sub, std::nullopt, c.id, ch.id, ch.voice}, {}, sub_folded};
        r.title_folded = texts::fold_for_search(r.item.title);
        idx.channels.push_back(std::move(r));
      }
    }
  }
  std::vector<std::pair<std::string, const decltype(st.frames.presence)::value_type*>> by_name;
  for (const auto& entry : st.frames.presence) by_name.emplace_back(lower(entry.second.name), &entry);
  std::stable_sort(by_name.begin(), by_name.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  idx.dm = st.english ? "Messages" : "Mensagens";
  idx.dm_folded = texts::fold_for_search(idx.dm);
  for (const auto& [key, entry] : by_name) {
    const auto& [id, u] = *entry;
    SwitcherIndex::Row r{{"dm-" + id, u.name, idx.dm, id, std::nullopt, id, false}, texts::fold_for_search(u.name), idx.dm_folded};
    idx.present.push_back(std::move(r));
  }
  return idx;
}

}  // namespace

std::vector<SwitcherItem> switcher_items_of(const Store& st, std::string_view query) {
  const SwitcherIndex& idx = switcher_index(st);
  const std::string q = texts::fold_for_search(query);
  std::vector<SwitcherItem> out;
  auto keep = [&](const SwitcherItem& r, std::string_view title_folded, std::string_view subtitle_folded) {
    if (q.empty()) {
      auto it = st.unread.find(r.id);
      return (it != st.unread.end() && it->second != 0) || (r.id.size() >= 6 && r.id.starts_with("tavro/"));
    }
    return title_folded.find(q) != std::string_view::npos || subtitle_folded.find(q) != std::string_view::npos;
  };
  auto take = [&](const SwitcherItem& r, std::string_view title_folded, std::string_view subtitle_folded) {
    if (keep(r, title_folded, subtitle_folded)) out.push_back(r);
    return out.size() == kSwitcherRows;
  };
  for (const auto& r : idx.channels)
    if (take(r.item, r.title_folded, r.subtitle_folded)) return out;

  // People: the voice room's first (their names as the store knows them), then those present.
  // Who may be written to is asked at each call: it follows the account and the conversations.
  const std::string self = st.me ? st.me->id : std::string();
  std::unordered_set<std::string> seen;
  auto admit = [&](const std::string& id, const std::string& name) {
    if (id == self || name.empty() || seen.count(id) || !st.can_dm(id)) return false;
    seen.insert(id);
    return true;
  };
  for (const auto& id : room_people(st)) {
    std::string name = st.user(id).name;
    if (!admit(id, name)) continue;
    SwitcherItem r{"dm-" + id, name, idx.dm, id, std::nullopt, id, false};
    if (take(r, texts::fold_for_search(name), idx.dm_folded)) return out;
  }
  for (const auto& r : idx.present) {
    if (!admit(r.item.target, r.item.title)) continue;
    if (take(r.item, r.title_folded, r.subtitle_folded)) return out;
  }
  return out;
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
