/*
 * Draws the channels tab of the community settings and carries out its edits. Each render rebuilds
 * the groups and rows from the community record it is given; clicks and drops go through weak
 * shell handles, and the changes sent from here pass the connection gate and saved mark shared
 * with the other settings. Topic, channel rename and category rename share one edit slot and two
 * text inputs, so an open edit is applied before the next one starts. Open menus, pickers and
 * delete confirmations are held in shell state by id, one of each at a time.
 */
#include "zuna-app/src/comunidade/channels_tab.hpp"

#include <boost/json/object.hpp>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/drag_chip.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-app/src/ui/card_actions.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::comunidade {

namespace {

using ECx = gui::Context<Shell>;

constexpr gui::Hsla kRed{0.00647f, 0.968f, 0.635f, 1};  // #fc4f48
const gui::Hsla kField = ui::packed_rgb(0x191918);
const gui::Hsla kPill = ui::packed_rgb(0x282826);
// Seconds; 0 is off. A click on a row's pill steps through it, and the chips for the default of
// new channels are drawn from it in this order.
constexpr uint32_t kSlowCycle[] = {0, 5, 10, 30, 60, 300, 900};
// People allowed in a voice channel; 0 is what a channel without a limit reads as.
constexpr uint32_t kLimitCycle[] = {0, 2, 4, 6, 8, 10, 12, 20};
// Shared by the channel and category pickers. The emoji is part of its chip's element id, so an
// entry listed twice would give two chips one id.
constexpr std::string_view kChannelEmojis[] = {"💬", "📢", "📌", "👋", "🎮", "🎵", "🎧", "⚽", "📚", "💻", "🎨", "🍳",
                                        "📷", "🎬", "🚀", "💡", "❓", "🔧", "🌎", "🔥", "⭐", "🎉", "🐾", "☕"};

using shell::on_shell;

std::string managed(const Shell& shell) {
  const auto* m = shell.modal ? shell.modal->as<Modal::ManageCommunity>() : nullptr;
  return m ? m->community : std::string();
}

// The two inputs serve all the rows: slot 0 for topics, slot 1 for channel and category names
// alike. That is why one edit can be open at a time.
const Input& topic_input(Shell& shell) { return shell.community_settings.channel_edit_inputs[0]; }
const Input& rename_input(Shell& shell) { return shell.community_settings.channel_edit_inputs[1]; }

std::string trimmed(const Input& in, const gui::App& app) { return std::string(texts::trim_white_space(in.read(app).text())); }

// A group in `categories` counts as a category only when its id has a label; the others hold
// channels without a category.
bool is_category(const store::Community& c, const std::string& id) {
  for (const auto& [cid, name] : c.category_labels)
    if (cid == id) return true;
  return false;
}

// Reads the raw community frames and not the built record. Empty when the community or category is
// not there, which callers show as no emoji.
std::string category_emoji(const Store& s, const std::string& community, const std::string& category) {
  for (const auto& raw : s.frames.communities) {
    if (raw.id != community) continue;
    for (const auto& cat : raw.categories)
      if (cat.id == category) return cat.emoji;
  }
  return "";
}

// The caller attaches the click. The hover colour goes to inactive chips alone, so the active one
// keeps its dark text on the light fill.
gui::Div option_chip(std::string id, std::string label, bool active) {
  auto c = gui::div().id(std::move(id)).h(gui::px(28)).px(gui::px(10)).rounded(8).flex().items_center().text_size(12.5f)
               .cursor_pointer();
  if (active) {
    c.bg(ui::packed_rgb(0xf4f4f5)).text_color(ui::packed_rgb(0x0d0d0c));
  } else {
    c.bg(kPill).text_color(ui::text_muted).hover([](gui::StyleEdit& e) { e.text_color(ui::text_primary); });
  }
  return std::move(c).child(std::move(label));
}

bool send_change(Shell& shell, ECx& cx, const std::function<void(Store&)>& send) { return mark_saved(shell, cx, send); }

bool update_channel(Shell& shell, ECx& cx, const std::string& community, const std::string& channel,
                    const boost::json::object& patch) {
  return send_change(shell, cx, [&](Store& s) { s.update_channel(community, channel, patch); });
}

}  // namespace

// Finds the value and takes the one after it, the modulo leading from 900 back to 0: 30 gives 60.
// A value outside the cycle, such as 45, restarts at 5.
uint32_t next_slow(uint32_t seconds) {
  for (size_t i = 0; i < std::size(kSlowCycle); ++i)
    if (kSlowCycle[i] == seconds) return kSlowCycle[(i + 1) % std::size(kSlowCycle)];
  return 5;
}

// Same stepping: 12 gives 20, 20 gives 0, and a limit outside the cycle, such as 3, becomes 2.
uint32_t next_limit(uint32_t limit) {
  for (size_t i = 0; i < std::size(kLimitCycle); ++i)
    if (kLimitCycle[i] == limit) return kLimitCycle[(i + 1) % std::size(kLimitCycle)];
  return 2;
}

// Whole minutes, the rest cut off: 30 gives "30 s", 300 gives "5 min", 90 gives "1 min". Callers
// handle 0 themselves, as it would read "0 s".
std::string slow_label(uint32_t seconds) {
  return seconds >= 60 ? std::to_string(seconds / 60) + " min" : std::to_string(seconds) + " s";
}

// Opens an edit for one row: fills the input that fits the kind, focuses it and records the edit
// with its starting text. The next render then shows the input in the row.
void channel_row_action(Shell& shell, const ChannelEdit& edit, const std::string& text, gui::Window& w, ECx& cx) {
  // Must come first: it reads the inputs that are overwritten below, and it empties the edit slot
  // that is filled at the end.
  apply_channel_edit(shell, cx);
  const Input& in = edit.kind == ChannelEdit::Topic ? topic_input(shell) : rename_input(shell);
  in.update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text(text, tc);
    tc.notify();
  });
  in.read(cx.app()).focus_handle().focus(w);
  ChannelEdit e = edit;
  e.started_from = text;
  shell.community_ui.channel_edit = std::move(e);
  cx.notify();
}

// Closes the open edit and sends it if the text changed. The edit is closed even when nothing is
// sent, so an empty name or a missing connection drops what was typed.
void apply_channel_edit(Shell& shell, ECx& cx) {
  auto taken = std::move(shell.community_ui.channel_edit);
  // A moved-from optional still counts as holding a value, so without the reset the edit would
  // stay open.
  shell.community_ui.channel_edit.reset();
  const std::string community = managed(shell);
  if (community.empty() || !taken) return;
  cx.notify();
  const std::string topic = trimmed(topic_input(shell), cx.app());
  const std::string name = trimmed(rename_input(shell), cx.app());
  // The store's current record, so a community or channel removed while its edit was open sends
  // nothing.
  const store::Community* c = shell.core().read(cx.app()).store->community(community);
  if (!c) return;
  switch (taken->kind) {
    case ChannelEdit::Topic: {
      // Compared with the text the edit started from (the topic in the language shown), so an
      // untouched edit sends nothing.
      if (topic == texts::trim_white_space(taken->started_from)) return;
      boost::json::object patch;
      // An emptied topic is sent as "", whereas an empty name below sends nothing.
      patch["topic"] = topic;
      update_channel(shell, cx, community, taken->id, patch);
      return;
    }
    case ChannelEdit::Rename: {
      const store::Channel* ch = c->find_channel(taken->id);
      // Compared with the stored name, which is also the text the edit starts from.
      if (name.empty() || !ch || name == ch->name) return;
      // The missing last value leaves the people limit out of this call; the limit pill leaves out
      // the name instead.
      send_change(shell, cx, [&](Store& s) { s.save_channel_settings(community, taken->id, name, std::nullopt); });
      return;
    }
    case ChannelEdit::RenameCategory: {
      if (name.empty()) return;
      for (const auto& [id, old] : c->category_labels) {
        if (id != taken->id) continue;
        if (old == name) return;
        send_change(shell, cx, [&](Store& s) { s.rename_category(community, taken->id, name); });
        return;
      }
      return;
    }
  }
}

// Builds the complete new order as a flat list of channel and category, with the dragged channel
// taken out and put back at its new place. With a and b in X and c in Y, dropping a before c with
// category Y gives b in X, a in Y, c in Y.
std::vector<store::LayoutEntry> layout_after_drop(const store::Community& c, const std::string& dragged,
                                                  const std::optional<std::string>& before,
                                                  const std::optional<std::string>& category) {
  std::vector<store::LayoutEntry> entries;
  for (const auto& group : c.categories) {
    const std::optional<std::string> cat = is_category(c, group.id) ? std::optional(group.id) : std::nullopt;
    // The dragged channel is left out here, so the index found below already fits the list it is
    // inserted into.
    for (const auto& ch : group.channels)
      if (ch.id != dragged) entries.push_back({ch.id, cat});
  }
  size_t at = entries.size();
  if (before) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].channel == *before) {
        at = i;
        break;
      }
  } else {
    std::optional<size_t> last;
    // No row to go before: the place is after the last channel of the same category. Where there
    // is none, a category gets the end of the list and no category gets the front.
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].category == category) last = i;
    at = last ? *last + 1 : category ? entries.size() : 0;
  }
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), {dragged, category});
  return entries;
}

// True only when the category was sent. On false the form stays open with its text, so an offline
// attempt can be repeated.
bool on_new_category_enter(Shell& shell, ECx& cx) {
  const std::string community = managed(shell);
  const Input& in = shell.community_settings.new_category_input;
  const std::string name = trimmed(in, cx.app());
  if (community.empty() || name.empty()) return false;
  if (!send_change(shell, cx, [&](Store& s) { s.create_category(community, name); })) return false;
  in.update(cx.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text("", tc);
    tc.notify();
  });
  shell.community_ui.adding_category = false;
  return true;
}

namespace {

// Builds one channel's row: the bar with grip, name and pill, then the topic input while that is
// being edited, then the menu panel while it is open. Handlers capture ids and values by copy
// because they run after this call, when `ch` and `c` may have been replaced.
gui::Div channel_row(Shell& shell, const store::Community& c, const store::Channel& ch, const std::optional<std::string>& group,
                     bool last_channel, bool en, ECx& cx) {
  auto& ui = shell.community_ui;
  const gui::WeakEntity<Shell> weak = cx.weak_entity();
  const std::string cid = c.id, id = ch.id;
  const std::string name = Store::channel_name(ch, en);
  const std::string topic = ch.topic ? ch.topic->pick(en) : std::string();
  const bool renaming = ui.channel_edit && ui.channel_edit->kind == ChannelEdit::Rename && ui.channel_edit->id == id;
  const bool editing_topic = ui.channel_edit && ui.channel_edit->kind == ChannelEdit::Topic && ui.channel_edit->id == id;
  const bool menu = ui.channel_menu == id;

  // The hover group is named by channel id, so pointing at a row reveals that row's grip and no
  // other.
  auto header = gui::div().id("cs-row-" + id).group("csr-" + id).relative().w_full().min_h(gui::px(44)).px(gui::px(6))
                    .gap(gui::px(10)).flex_row().items_center().rounded(12).bg(kField).text_size(13.5f).text_color(ui::text_muted)
                    .child(gui::div().w(gui::px(16)).flex_none().cursor(gui::Cursor::OpenHand)
                               .child(ui::icon("grip-vertical", ui::text_faint, 14).opacity(0)
                                          .group_hover("csr-" + id, [](gui::StyleEdit& e) { e.opacity(1); })))
                    .child(ui::channel_icon(ch.emoji, ch.voice, ui::text_muted, 15))
                    .on_drag(DragCh{ch.id, name, ch.voice},
                             [](const DragCh& d, gui::Window&, gui::App& app) {
                               return gui::AnyView(app.new_entity<DragCh>(DragCh(d)));
                             })
                    .drag_over<DragCh>([](gui::StyleEdit& e) { e.border_t(2).border_color(ui::lime); })
                    .on_drop<DragCh>([weak, cid, id, group](const DragCh& d, gui::Window& w, gui::App& app) {
                      // The surrounding group box takes drops too and would handle this one a
                      // second time, without a row to go before.
                      w.stop_propagation();  // a drop on a row is the row's alone
                      // The dragged channel goes before this row and into this row's group; the
                      // top border shown while dragging marks that spot.
                      weak.update(app, [&](Shell& s, ECx& x) { save_channel_layout(s, x, cid, {d.id, id, group}); });
                    });
  if (renaming) {
    header.child(gui::div().id("cs-rename-box").flex_1().h(gui::px(30)).px(gui::px(10)).rounded(8).bg(ui::packed_rgb(0x20201e))
                     .border_1().border_color(ui::white_a(0.28f)).flex().items_center().text_color(ui::text_primary)
                     .child(gui::view(rename_input(shell))));
  } else {
    auto block = gui::div().id("cs-name-" + id).flex_1().min_w(gui::px(0)).py(gui::px(6)).flex_col().cursor(gui::Cursor::IBeam)
                     .child(gui::div().truncate().text_color(ui::text_primary).child(name));
    if (!topic.empty()) block.child(gui::div().truncate().text_size(12).text_color(ui::text_faint).child(topic));
    // Starts from the stored name, not the one shown: the two can differ by language, and
    // apply_channel_edit compares with the stored one, so an untouched edit sends nothing.
    block.on_click(on_shell(weak, [id, stored = ch.name](Shell& sh, gui::Window& w, ECx& x) {
      channel_row_action(sh, ChannelEdit{ChannelEdit::Rename, id, {}}, stored, w, x);
    }));
    header.child(std::move(block));
  }
  if (ch.voice) {
    const uint32_t limit = ch.user_limit.value_or(0);
    header.child(ui::tooltip(ui::people_limit_pill("cs-lim-" + id, limit, en), texts::MainTexts::for_language(en).people_limit)
                     .cursor_pointer()
                     .on_click(on_shell(weak, [cid, id, limit](Shell& sh, gui::Window&, ECx& x) {
                       // Steps from the limit drawn in this render, so two clicks before the next
                       // render send the same value.
                       send_change(sh, x, [&](Store& s) { s.save_channel_settings(cid, id, std::nullopt, next_limit(limit)); });
                     })));
  } else {
    const bool on = ch.slow > 0;
    auto pill = gui::div().id("cs-slow-" + id).h(gui::px(28)).px(gui::px(10)).gap(gui::px(6)).rounded_full().flex_row()
                    .items_center().border_1().text_size(12.5f).cursor_pointer()
                    .border_color(on ? ui::lime.alpha(0.4f) : ui::white_a(0.10f))
                    .child(ui::icon("timer", on ? ui::lime : ui::text_faint, 13));
    if (on) pill.text_color(ui::text_primary).child(slow_label(ch.slow));
    header.child(ui::tooltip(std::move(pill), en ? "Slow mode" : "Modo lento")
                     .on_click(on_shell(weak, [cid, id, slow = ch.slow](Shell& sh, gui::Window&, ECx& x) {
                       boost::json::object patch;
                       patch["slow"] = next_slow(slow);
                       update_channel(sh, x, cid, id, patch);
                     })));
  }
  header.child(ui::icon_button("cs-more-" + id, "ellipsis", ui::text_muted, 15).size(gui::px(28))
                   .on_click(on_shell(weak, [id](Shell& sh, gui::Window&, ECx& x) {
                     auto& u = sh.community_ui;
                     // A second click on the same row closes its menu; a click on another row
                     // moves the single open menu there.
                     if (u.channel_menu == id) {
                       u.channel_menu.reset();
                     } else {
                       u.channel_menu = id;
                     }
                     // Cleared on each toggle, so a menu opened again starts without a waiting
                     // delete confirmation.
                     u.channel_delete_pending.reset();
                     x.notify();
                   })));

  auto col = gui::div().flex_col().w_full().child(std::move(header));
  // Outside the menu panel, so the input stays visible when the menu is closed during the edit.
  if (editing_topic) {
    col.child(gui::div().id("cs-topic-box").mt(gui::px(4)).ml(gui::px(32)).h(gui::px(34)).px(gui::px(12)).rounded(10).bg(kField)
                  .border_1().border_color(ui::white_a(0.28f)).flex().items_center().text_size(13.5f)
                  .text_color(ui::text_primary).child(gui::view(topic_input(shell))));
  }
  if (!menu) return col;

  auto panel = gui::div().id("cs-menu-" + id).flex_row().flex_wrap().items_center().gap(gui::px(6)).mt(gui::px(6)).mb(gui::px(4))
                   .ml(gui::px(32));
  if (!ch.voice) {
    panel.child(option_chip("cs-tp-" + id, en ? "Topic" : "Tópico", false)
                    .on_click(on_shell(weak, [id, topic](Shell& sh, gui::Window& w, ECx& x) {
                      channel_row_action(sh, ChannelEdit{ChannelEdit::Topic, id, {}}, topic, w, x);
                    })));
  }
  auto emojis = gui::div().w_full().flex_row().flex_wrap().items_center().gap(gui::px(4))
                    .child(gui::div().text_size(12).text_color(ui::text_faint).child(std::string("Emoji:")));
  // Used within this call alone, so it captures by reference; the click handler inside it copies
  // what it needs. The empty value stands for no emoji and shows the icon of the channel's kind.
  auto emoji_chip = [&](std::string_view value) {
    const bool selected = ch.emoji == value;
    auto chip = gui::div().id("cs-em-" + id + "-" + std::string(value)).size(gui::px(28)).rounded(8).flex().items_center()
                    .justify_center().cursor_pointer();
    if (selected) {
      chip.bg(ui::white_a(0.14f)).border_1().border_color(ui::lime.alpha(0.6f));
    } else {
      chip.hover([](gui::StyleEdit& e) { e.bg(kPill); });
    }
    if (value.empty()) {
      chip.child(ui::icon(ch.voice ? "volume-2" : "hash", ui::text_muted, 14));
    } else {
      chip.text_size(15).child(std::string(value));
    }
    chip.on_click(on_shell(weak, [cid, id, v = std::string(value)](Shell& sh, gui::Window&, ECx& x) {
      boost::json::object patch;
      patch["emoji"] = v;
      update_channel(sh, x, cid, id, patch);
    }));
    if (value.empty()) return ui::tooltip(std::move(chip), en ? "No emoji" : "Sem emoji");
    return chip;
  };
  emojis.child(emoji_chip(""));
  for (std::string_view e : kChannelEmojis) emojis.child(emoji_chip(e));
  panel.child(std::move(emojis));
  if (!c.category_labels.empty()) {
    panel.child(gui::div().text_size(12).text_color(ui::text_faint).child(std::string(en ? "Move to:" : "Mover para:")));
    // `target` and `group` are both empty for a channel without a category, so "No category" is
    // then the active chip.
    auto move_chip = [&](const std::optional<std::string>& target, std::string label) {
      return option_chip("cs-mv-" + id + "-" + target.value_or(""), std::move(label), target == group)
          .on_click(on_shell(weak, [cid, id, target](Shell& sh, gui::Window&, ECx& x) {
            // The menu closes whether or not the change can be sent, so the notify below is
            // needed: offline, mark_saved asks for no render of the shell.
            sh.community_ui.channel_menu.reset();
            boost::json::object patch;
            if (target) {
              patch["category"] = *target;
            } else {
              patch["category"] = nullptr;
            }
            update_channel(sh, x, cid, id, patch);
            x.notify();
          }));
    };
    panel.child(move_chip(std::nullopt, en ? "No category" : "Sem categoria"));
    for (const auto& [cat_id, cat_name] : c.category_labels) panel.child(move_chip(cat_id, cat_name));
  }
  // The community's last channel offers no delete.
  if (!last_channel) {
    // Deleting takes two clicks: the first stores this channel's id, and the render then puts the
    // confirm button where the delete chip was.
    if (ui.channel_delete_pending == id) {
      panel.child(gui::div().text_size(12.5f).text_color(ui::text_muted)
                      .child(std::string(en ? "Delete? Its messages go too." : "Apagar? As mensagens somem.")))
          .child(ui::button("cs-delok-" + id, ui::ButtonKind::Danger, en ? "Delete" : "Apagar").h(gui::px(28)).px(gui::px(12))
                     .text_size(12.5f)
                     .on_click(on_shell(weak, [cid, id](Shell& sh, gui::Window&, ECx& x) {
                       // Closed only once the delete is sent; offline the confirmation stays for
                       // another try.
                       if (send_change(sh, x, [&](Store& s) { s.delete_channel(cid, id); })) {
                         sh.community_ui.channel_menu.reset();
                         sh.community_ui.channel_delete_pending.reset();
                       }
                     })));
    } else {
      panel.child(gui::div().id("cs-del-" + id).h(gui::px(28)).px(gui::px(10)).gap(gui::px(6)).rounded(8).flex_row().items_center()
                      .text_size(12.5f).text_color(kRed).cursor_pointer().hover([](gui::StyleEdit& e) { e.bg(kRed.alpha(0.12f)); })
                      .child(ui::icon("trash-2", kRed, 13)).child(std::string(en ? "Delete" : "Apagar"))
                      .on_click(on_shell(weak, [id](Shell& sh, gui::Window&, ECx& x) {
                        sh.community_ui.channel_delete_pending = id;
                        x.notify();
                      })));
    }
  }
  col.child(std::move(panel));
  return col;
}

}  // namespace

// Sorts the channels into groups, then lays out, from the top, one box per group, the new-channel
// form, the new-category form and the slow-mode default. Inputs and open editors come from shell
// state, so the tree can be rebuilt on each render.
gui::Div CommunityChannelsTab(Shell& shell, const store::Community& c, gui::Window&, ECx& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const gui::WeakEntity<Shell> weak = cx.weak_entity();
  auto& ui = shell.community_ui;
  const std::string cid = c.id;

  // The groups: no category first (every group whose id names no category), then each category.
  struct Group {
    // None for the loose group, which therefore gets no rename, icon or delete controls.
    std::optional<std::string> id;
    std::string name;
    std::vector<store::Channel> channels;
  };
  std::vector<Group> groups;
  Group loose{std::nullopt, en ? "No category" : "Sem categoria", {}};
  // Counted over all groups, since a row can be the last of its group without being the last of
  // the community.
  size_t total = 0;
  for (const auto& g : c.categories) {
    total += g.channels.size();
    // Several unlabelled groups merge into one, in their order.
    if (!is_category(c, g.id)) loose.channels.insert(loose.channels.end(), g.channels.begin(), g.channels.end());
  }
  // Hidden when empty, unless there is no category at all: the tab then still shows one box. While
  // it is hidden, a channel leaves its category through the row menu's "No category" chip.
  if (!loose.channels.empty() || c.category_labels.empty()) groups.push_back(std::move(loose));
  // Follows the labels and not the channel groups, so a category without channels still gets a box
  // to drop into.
  for (const auto& [id, name] : c.category_labels) {
    Group g{id, name, {}};
    for (const auto& cat : c.categories)
      if (cat.id == id) g.channels = cat.channels;
    groups.push_back(std::move(g));
  }

  auto col = gui::div().id("cs-channels").flex_col().gap(gui::px(4)).w_full();
  col.child(ui::hint_text(en ? "Drag to change the order or the category." : "Arraste para mudar a ordem ou a categoria.").mb(gui::px(6)));
  const gui::Hsla accent = gui::hsla(73.f / 360.f, 1.f, 0.68f, 1.f);
  for (const auto& g : groups) {
    auto box = gui::div().id("cs-cat-" + g.id.value_or("")).group("cs-cat").flex_col().gap(gui::px(4)).w_full().rounded(12)
                   .p(gui::px(6))
                   .drag_over<DragCh>([accent](gui::StyleEdit& e) { e.bg(accent.alpha(0.08f)); })
                   .on_drop<DragCh>([weak, cid, cat = g.id](const DragCh& d, gui::Window&, gui::App& app) {
                     // Takes drops that miss a row: the category is known, but there is no row to
                     // go before.
                     weak.update(app, [&](Shell& sh, ECx& x) { save_channel_layout(sh, x, cid, {d.id, std::nullopt, cat}); });
                   });
    auto head = gui::div().h(gui::px(28)).px(gui::px(6)).gap(gui::px(4)).flex_row().items_center();
    const bool renaming = g.id && ui.channel_edit && ui.channel_edit->kind == ChannelEdit::RenameCategory && ui.channel_edit->id == *g.id;
    if (renaming) {
      head.child(gui::div().id("cs-catname-box").flex_1().h(gui::px(28)).px(gui::px(10)).rounded(8).bg(ui::packed_rgb(0x20201e))
                     .border_1().border_color(ui::white_a(0.28f)).flex().items_center().text_size(13).text_color(ui::text_primary)
                     .child(gui::view(rename_input(shell))));
    } else {
      // Upper case is for display; the rename below starts from the name as stored.
      head.child(gui::div().flex_1().text_size(11).font_weight(500).letter_spacing(0.16f).text_color(ui::text_muted)
                     .child(ui::to_upper(g.name)));
      if (g.id) {
        const std::string cat = *g.id;
        const std::string emoji = category_emoji(s, cid, cat);
        auto icon = gui::div().id("pci-" + cat).size(gui::px(24)).rounded(6).flex().items_center().justify_center().cursor_pointer()
                        .hover([](gui::StyleEdit& e) { e.bg(kPill); });
        if (emoji.empty()) {
          icon.child(ui::icon("smile", ui::text_muted, 13));
        } else {
          icon.text_size(13).child(emoji);
        }
        head.child(ui::tooltip(std::move(icon), en ? "Category icon" : "Ícone da categoria")
                       .on_click(on_shell(weak, [cat](Shell& sh, gui::Window&, ECx& x) {
                         auto& u = sh.community_ui;
                         if (u.icon_picker == cat) {
                           u.icon_picker.reset();
                         } else {
                           u.icon_picker = cat;
                         }
                         x.notify();
                       })))
            .child(ui::tooltip(ui::icon_button("cat-ren-" + cat, "pencil", ui::text_muted, 13), texts::MainTexts::for_language(en).rename)
                       .on_click(on_shell(weak, [cat, name = g.name](Shell& sh, gui::Window& w, ECx& x) {
                         channel_row_action(sh, ChannelEdit{ChannelEdit::RenameCategory, cat, {}}, name, w, x);
                       })))
            .child(ui::tooltip(ui::icon_button("cat-del-" + cat, "trash-2", ui::text_muted, 13), en ? "Delete" : "Apagar")
                       .on_click(on_shell(weak, [cid, cat](Shell& sh, gui::Window&, ECx& x) {
                         send_change(sh, x, [&](Store& st) { st.delete_category(cid, cat); });
                       })));
      }
    }
    box.child(std::move(head));
    if (g.id && ui.icon_picker == *g.id) {
      const std::string cat = *g.id;
      // Read from the frames on each render, so the highlight follows the store rather than the
      // click.
      const std::string current = category_emoji(s, cid, cat);
      auto picker = gui::div().id("pci-picker-" + cat).flex_row().flex_wrap().gap(gui::px(4)).px(gui::px(6)).pb(gui::px(6));
      auto pick = [&](std::string_view value) {
        auto chip = gui::div().id("pcie-" + cat + "-" + std::string(value)).size(gui::px(30)).rounded(8).flex().items_center()
                        .justify_center().text_size(15).cursor_pointer();
        if (current == value) {
          chip.bg(ui::white_a(0.14f)).border_1().border_color(ui::lime.alpha(0.6f));
        } else {
          chip.hover([](gui::StyleEdit& e) { e.bg(kPill); });
        }
        if (value.empty()) {
          chip.child(ui::icon("x", ui::text_muted, 13));
        } else {
          chip.child(std::string(value));
        }
        chip.on_click(on_shell(weak, [cid, cat, v = std::string(value)](Shell& sh, gui::Window&, ECx& x) {
          // The picker closes first, whatever the gate says; the explicit notify below redraws the
          // tab even when nothing was sent.
          sh.community_ui.icon_picker.reset();
          send_change(sh, x, [&](Store& st) { st.update_category(cid, cat, v); });
          x.notify();
        }));
        if (value.empty()) return ui::tooltip(std::move(chip), en ? "No emoji" : "Sem emoji");
    return chip;
      };
      picker.child(pick(""));
      for (std::string_view e : kChannelEmojis) picker.child(pick(e));
      box.child(std::move(picker));
    }
    for (const auto& ch : g.channels) box.child(channel_row(shell, c, ch, g.id, total < 2, en, cx));
    col.child(std::move(box));
  }

  // New channel.
  const bool voice = shell.new_channel_voice;
  auto kinds = gui::div().flex_row().gap(gui::px(6)).mt(gui::px(14));
  for (uint8_t k = 0; k < 2; ++k) {
    kinds.child(option_chip("cs-kind-" + std::to_string(k), k == 0 ? std::string(texts::MainTexts::for_language(en).text) : std::string(texts::MainTexts::for_language(en).voice_4), voice == (k == 1))
                    .on_click(on_shell(weak, [k](Shell& sh, gui::Window&, ECx& x) { pick_new_channel_kind(sh, x, k); })));
  }
  col.child(std::move(kinds));
  auto create = gui::div().flex_row().items_center().gap(gui::px(8)).h(gui::px(36)).w_full()
                    .child(gui::div().id("cs-newch").flex_1().h(gui::px(36)).px(gui::px(12)).rounded(10).bg(kField).border_1()
                               .border_color(ui::white_a(0.10f)).flex().items_center().text_size(14).text_color(ui::text_primary)
                               .child(gui::view(shell.new_channel_name_input)));
  if (voice) {
    // The draft's limit lives in the shared form state, not in the shell, so the click has to ask
    // for the render itself.
    const uint32_t limit = ChannelFormState::current().limit;
    create.child(ui::tooltip(ui::people_limit_pill("cs-new-lim", limit, en), texts::MainTexts::for_language(en).people_limit)
                     .cursor_pointer()
                     .on_click(on_shell(weak, [limit](Shell& sh, gui::Window&, ECx& x) {
                       ChannelFormState::current().limit = next_limit(limit);
                       shell::with_store(x.app(), sh.core(), [](Store& st) { ui::ask_sfx(st, 3); });
                       x.notify();
                     })));
  }
  // Read at render time. A name of white space alone leaves the button without a handler as well
  // as drawn disabled.
  const bool no_name = texts::trim_white_space(shell.new_channel_name_input.read(cx.app()).text()).empty();
  auto add = ui::button("cs-add-ch", ui::ButtonKind::Primary, en ? "Channel" : "Canal").h(gui::px(36));
  if (!no_name) add.on_click(on_shell(weak, [](Shell& sh, gui::Window&, ECx& x) { create_channel_from_modal(sh, x.app()); }));
  create.child(ui::disabled_if(std::move(add), no_name));
  col.child(std::move(create));

  // New category.
  if (ui.adding_category) {
    col.child(gui::div().flex_row().items_center().gap(gui::px(8)).mt(gui::px(8)).w_full()
                  .child(gui::div().id("cs-newcat").flex_1().h(gui::px(36)).px(gui::px(12)).rounded(10).bg(kField).border_1()
                             .border_color(ui::white_a(0.10f)).flex().items_center().text_size(14).text_color(ui::text_primary)
                             .child(gui::view(shell.community_settings.new_category_input)))
                  .child(ui::button("cs-cat-cancel", ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).cancel)).h(gui::px(36))
                             .on_click(on_shell(weak, [](Shell& sh, gui::Window&, ECx& x) {
                               // Hides the form without clearing the input; on_new_category_enter
                               // clears it after a create that was sent.
                               sh.community_ui.adding_category = false;
                               x.notify();
                             }))));
  } else {
    col.child(gui::div().mt(gui::px(8)).flex_row().child(
        gui::div().id("cs-add-cat").h(gui::px(32)).px(gui::px(12)).gap(gui::px(6)).rounded_full().flex_row().items_center()
            .bg(kPill).text_size(12.5f).text_color(ui::text_primary).cursor_pointer()
            .child(ui::icon("folder-plus", ui::text_muted, 14)).child(std::string(en ? "Category" : "Categoria"))
            .on_click(on_shell(weak, [](Shell& sh, gui::Window& w, ECx& x) {
              sh.community_ui.adding_category = true;
              // The input belongs to the shell and exists before the form is drawn, so it can take
              // the focus in the same click.
              sh.community_settings.new_category_input.read(x.app()).focus_handle().focus(w);
              x.notify();
            }))));
  }

  // Slow mode of new text channels.
  col.child(ui::field_label(en ? "Slow mode for new channels" : "Modo lento dos canais novos").mt(gui::px(14)))
      .child(ui::hint_text(en ? "Every new text channel starts like this. You can change each one later."
                              : "Cada canal de texto novo já nasce assim. Dá para mudar canal por canal."));
  auto slow = gui::div().flex_row().flex_wrap().gap(gui::px(6));
  for (uint32_t v : kSlowCycle) {
    // A default outside the cycle, such as 45, leaves all the chips unselected.
    const bool selected = c.slowDefault == v;
    auto chip = option_chip("cs-slowdef-" + std::to_string(v), v == 0 ? std::string(texts::AccountTexts::for_language(en).off) : slow_label(v), selected);
    // The current choice gets no handler, so clicking it sends nothing.
    if (!selected) {
      chip.on_click(on_shell(weak, [cid, v](Shell& sh, gui::Window&, ECx& x) {
        boost::json::object patch;
        patch["slowDefault"] = v;
        // Goes through the community patch, which also plays a sound; the channel edits above use
        // the gate alone.
        apply_settings_change(sh, x, cid, patch);
      }));
    }
    slow.child(std::move(chip));
  }
  col.child(std::move(slow));
  return col;
}

}  // namespace zuna::comunidade
