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

}  // namespace

std::vector<SwitcherItem> switcher_items_of(const Store& st, std::string_view query) {
  std::vector<SwitcherItem> rows;
  for (const auto& c : st.communities) {
    const std::string sub = store::builders_display_name(c.id, c.name, st.english);
    for (const auto& cat : c.categories) {
      for (const auto& ch : cat.channels) {
        auto official = store::official_channel_name(ch.id, st.english);
        rows.push_back({ch.id, official ? std::string(*official) : ch.name, sub, std::nullopt, c.id, ch.id, ch.voice});
      }
    }
  }
  const std::string self = st.me ? st.me->id : std::string();
  std::vector<std::pair<std::string, std::string>> people;
  std::unordered_set<std::string> seen;
  auto push = [&](const std::string& id, std::string name) {
    if (id == self || name.empty() || seen.count(id) || !st.can_dm(id)) return;
    seen.insert(id);
    people.emplace_back(id, std::move(name));
  };
  for (const auto& id : room_people(st)) push(id, st.user(id).name);
  std::vector<std::pair<std::string, std::string>> present;
  for (const auto& [id, u] : st.frames.presence) present.emplace_back(id, u.name);
  std::stable_sort(present.begin(), present.end(),
                   [](const auto& a, const auto& b) { return lower(a.second) < lower(b.second); });
  for (auto& [id, name] : present) push(id, name);
  for (auto& [id, name] : people) {
    rows.push_back({"dm-" + id, name, st.english ? "Messages" : "Mensagens", id, std::nullopt, id, false});
  }

  const std::string q = texts::fold_for_search(query);
  std::vector<SwitcherItem> out;
  for (auto& r : rows) {
    bool keep;
    if (q.empty()) {
      auto it = st.unread.find(r.id);
      keep = (it != st.unread.end() && it->second != 0) || (r.id.size() >= 6 && r.id.starts_with("tavro/"));
    } else {
      keep = texts::fold_for_search(r.title).find(q) != std::string::npos ||
             texts::fold_for_search(r.subtitle).find(q) != std::string::npos;
    }
    if (!keep) continue;
    out.push_back(std::move(r));
    if (out.size() == kSwitcherRows) break;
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
