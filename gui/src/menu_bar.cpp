/*
 * Draws the application menu over a window's page and steers it by keyboard, pointer and a bare
 * Alt. A per-window record on the UI thread holds the bar's view, present while the bar shows, and
 * whether an Alt press is still unaccompanied. Input and focus events change that record; while
 * the bar shows, keys go to bar_key, which edits the view's menu, open and item fields. Rendering
 * reads those fields as indices into the app's menu list. menu_bar_layer puts the view into the
 * frame, and forget_menu_bar must run when a window goes away.
 */
#include "gui/src/menu_bar.hpp"

#include <cctype>
#include <unordered_map>
#include <utility>

#include "gui/src/overlay.hpp"
#include "gui/src/window.hpp"

namespace gui {

namespace {

constexpr float kBarHeight = 30;

Hsla bar_bg() { return hsla(240 / 360.f, 0.06f, 0.10f, 0.98f); }
Hsla menu_bg() { return hsla(240 / 360.f, 0.06f, 0.13f, 1); }
Hsla highlight() { return hsla(0, 0, 1, 0.10f); }
Hsla text_main() { return hsla(0, 0, 0.93f, 1); }
Hsla text_dim() { return hsla(0, 0, 0.62f, 1); }
Hsla rule() { return hsla(0, 0, 1, 0.08f); }

bool actionable(const MenuItem& i) { return i.kind == MenuItem::Kind::Action; }

// The next actionable item from `from` in direction `step`, wrapping; `from` when none is.
size_t step_item(const std::vector<MenuItem>& items, size_t from, int step) {
  const size_t n = items.size();
  if (n == 0) return 0;
  size_t i = from;
  // At most n steps, the last of which lands on `from` again, so a lone actionable item steps to
  // itself.
  for (size_t k = 0; k < n; ++k) {
    // size_t(-1) wraps, and the modular sum comes out as i + n - 1; adding n keeps that from
    // passing below zero. With 4 items, stepping back from 0 gives (0 + 4 - 1) % 4 = 3.
    i = (i + n + size_t(step)) % n;
    if (actionable(items[i])) return i;
  }
  return from;
}

// 0 also stands for an empty list or one with nothing actionable, so the index must be checked
// before it is used, as Enter does in bar_key.
size_t first_item(const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    if (actionable(items[i])) return i;
  return 0;
}

// Hides the bar, then runs the item's action along the window's focus path as its key would.
void run_item(Window& w, const MenuItem& item) {
  // Copied before the bar is hidden, so the dispatch does not depend on `item` outliving the view.
  const std::string action = item.action;
  hide_menu_bar(w);
  if (!action.empty()) w.dispatch_action(action);
}

// Edits the view's state and notifies, so the bar renders again with it; a hidden bar has no view
// and nothing happens.
void change(Window& w, const std::function<void(MenuBar&)>& f) {
  if (auto bar = menu_bar(w))
    bar->update(w.app(), [&](MenuBar& b, Context<MenuBar>& cx) {
      f(b);
      cx.notify();
    });
}

}  // namespace

std::string keystroke_label(const std::string& keystroke) {
  auto k = Keystroke::parse(keystroke);
  // Text that does not parse as a keystroke is shown unchanged.
  if (!k) return keystroke;
  std::string out;
  if (k->modifiers.control) out += "Ctrl+";
  if (k->modifiers.alt) out += "Alt+";
  if (k->modifiers.shift) out += "Shift+";
  if (k->modifiers.super) out += "Super+";
  std::string key = k->key;
  // Single characters and function keys are uppercased whole ("k" to "K", "f5" to "F5"); named
  // keys get just a capital first letter ("enter" to "Enter").
  if (key.size() == 1 || (key[0] == 'f' && key.size() <= 3 && std::isdigit(static_cast<unsigned char>(key[1])))) {
    for (auto& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
  } else if (!key.empty()) {
    key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
  }
  return out + key;
}

AnyElement MenuBar::render(Window& w, Context<MenuBar>&) {
  const auto& all = menus(w.app()).app_menus;
  auto bar = div()
                 .id("menu-bar")
                 .absolute()
                 .top(0)
                 .left(0)
                 .right(0)
                 .h(kBarHeight)
                 .occlude()  // a press on the bar is the bar's, not the page's beneath (a title bar's move)
                 .flex_row()
                 .items_center()
                 .px(6)
                 .gap(2)
                 .bg(bar_bg())
                 .border_b(1)
                 .border_color(rule())
                 .text_size(13)
                 .text_color(text_main())
                 .on_mouse_down_out([](const MouseDownEvent& e, Window& w, App&) {
                   // The open menu hangs below the bar's box but is the bar's own.
                   if (auto open = w.element_bounds("menu-bar-menu"); open && open->contains(e.position)) return;
                   // Hiding on a press inside the open menu would drop the view before the click
                   // that runs the item arrives.
                   hide_menu_bar(w);
                 });
  for (size_t m = 0; m < all.size(); ++m) {
    const bool here = m == menu;
    auto title = div()
                     .id("menu-bar-" + std::to_string(m))
                     .h(24)
                     .px(10)
                     .flex_row()
                     .items_center()
                     .rounded(4)
                     .cursor_pointer()
                     .when(here, [](Div& d) { d.bg(highlight()); })
                     .child(all[m].name)
                     .on_click([m](const ClickEvent&, Window& w, App&) {
                       change(w, [m, &w](MenuBar& b) {
                         // Clicking the title of the open menu closes it; clicking another title
                         // while a menu is open switches to that one and leaves it open.
                         b.open = !(b.open && b.menu == m);
                         b.menu = m;
                         b.item = first_item(menus(w.app()).app_menus[m].items);
                       });
                     });
    auto slot = div().relative().child(std::move(title));
    // The list is a child of its title's slot, which is the positioned parent, so it drops down
    // right under that title.
    if (here && open) {
      auto list = div()
                      .id("menu-bar-menu")
                      .absolute()
                      .occlude()
                      .top(27)
                      .left(0)
                      .min_w(240)
                      .flex_col()
                      .py(4)
                      .rounded(6)
                      .bg(menu_bg())
                      .border(1)
                      .border_color(rule())
                      .shadow(BoxShadow{hsla(0, 0, 0, 0.45f), {0, 8}, 24, 0});
      const auto& items = all[m].items;
      // `i` counts separators too, so it matches MenuBar::item, which indexes the same full list.
      for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& it = items[i];
        if (!actionable(it)) {
          list.child(div().flex_none().h(1).my(4).mx(8).bg(rule()));
          continue;
        }
        list.child(div()
                       .id("menu-bar-item-" + std::to_string(i))
                       .flex_none()
                       .flex_row()
                       .items_center()
                       .justify_between()
                       .gap(28)
                       .mx(4)
                       .px(10)
                       .h(26)
                       .rounded(4)
                       .cursor_pointer()
                       .when(i == item, [](Div& d) { d.bg(highlight()); })
                       .hover([](StyleEdit& st) { st.bg(highlight()); })
                       .child(div().whitespace_nowrap().child(it.label))
                       .child(div()
                                  .id("menu-bar-key-" + std::to_string(i))
                                  .whitespace_nowrap()
                                  .text_color(text_dim())
                                  .child(keystroke_label(it.keystroke)))
                       .on_click([it](const ClickEvent&, Window& w, App&) { run_item(w, it); }));
      }
      slot.child(std::move(list));
    }
    bar.child(std::move(slot));
  }
  return bar;
}

namespace {

// The bar of each window that has been touched, and whether a bare Alt is down. The UI thread's
// own: windows live there.
struct BarState {
  // Empty while the bar is hidden; the record itself stays, to keep the Alt state.
  std::optional<Entity<MenuBar>> view;
  bool alt_alone = false;
};
// Keyed by address: a record left behind would be picked up by a later window at the same address,
// hence forget_menu_bar.
thread_local std::unordered_map<const Window*, BarState> bars;
// How many records hold a view. At zero the queries below skip the map lookup, so each place that
// sets or drops a view must keep it in step.
thread_local size_t shown = 0;

BarState* state_of(const Window& w) {
  auto it = bars.find(&w);
  return it == bars.end() ? nullptr : &it->second;
}

// What the bar does with a key while it shows.
bool bar_key(Window& w, const KeyDownEvent& e);

}  // namespace

void show_menu_bar(Window& w) {
  if (menus(w.app()).app_menus.empty()) return;
  BarState& s = bars[&w];
  // A second call keeps the open menu and highlight as they are, and does not count the bar twice.
  if (s.view) return;
  s.view = w.app().new_entity<MenuBar>();
  ++shown;
  w.refresh();
}

void hide_menu_bar(Window& w) {
  BarState* s = state_of(w);
  // Harmless on a hidden bar, which callers rely on: losing the focus hides without asking first.
  if (!s || !s->view) return;
  s->view.reset();
  --shown;
  w.refresh();
}

bool menu_bar_visible(const Window& w) {
  const BarState* s = shown ? state_of(w) : nullptr;
  return s && s->view;
}

std::optional<Entity<MenuBar>> menu_bar(const Window& w) {
  const BarState* s = shown ? state_of(w) : nullptr;
  return s ? s->view : std::nullopt;
}

namespace detail {

bool menu_bar_key_down(Window& w, const KeyDownEvent& e) {
  if (e.keystroke.key == "alt") {
    // Auto-repeat must not arm again: after Alt, K, further repeats of the held Alt would
    // otherwise make its release look bare.
    if (!e.is_held) bars[&w].alt_alone = true;
    return true;
  }
  BarState* s = state_of(w);
  if (!s) return false;
  // Another key went down during the Alt, so it is a chord and its release must not toggle the
  // bar.
  s->alt_alone = false;
  return s->view && bar_key(w, e);
}

bool menu_bar_key_up(Window& w, const KeyUpEvent& e) {
  if (e.keystroke.key != "alt") return false;
  BarState* s = state_of(w);
  // Reads and clears the flag in one step, so one press toggles at most once. The release of an
  // Alt used in a chord is still taken, without effect.
  if (!s || !std::exchange(s->alt_alone, false)) return true;
  if (s->view) hide_menu_bar(w);
  else show_menu_bar(w);
  return true;
}

void menu_bar_pointer_down(Window& w) {
  if (BarState* s = state_of(w)) s->alt_alone = false;
}

void menu_bar_window_left(Window& w) {
  if (BarState* s = state_of(w)) s->alt_alone = false;
  hide_menu_bar(w);
}

namespace {

// The page and the bar side by side in one layout root the viewport's size, the bar after the
// page (it is deferred) and absolute, so the page lays out as it would alone. The layer takes
// no frame identity: the page's element state is the same with the bar as without.
class BarLayer final : public Element {
 public:
  BarLayer(AnyElement page, AnyElement bar) : page_(std::move(page)), bar_(std::move(bar)) {}
  LayoutId request_layout(Window& w) override {
    // Both children are laid out first, since the layer's own node is added with their ids.
    const LayoutId kids[2] = {page_->request_layout(w), bar_->request_layout(w)};
    const Size vp = w.viewport_size();
    style_.width = px(vp.width);
    style_.height = px(vp.height);
    style_.direction = FlexDirection::Column;
    return lid_ = w.layout_engine().add(style_, kids);  // the engine keeps the style's address
  }
  void prepaint(Window& w, Point origin) override {
    const Point at = origin + w.layout_engine().bounds(lid_).origin;
    page_->prepaint(w, at);
    bar_->prepaint(w, at);
  }
  void paint(Window& w) override {
    page_->paint(w);
    // Deferred's paint is empty: its prepaint has queued the bar, which is drawn after the main
    // tree.
    bar_->paint(w);
  }

 private:
  AnyElement page_, bar_;
  Style style_;
  LayoutId lid_ = 0;
};

}  // namespace

AnyElement menu_bar_layer(Window& w, AnyElement tree) {
  auto bar = menu_bar(w);
  if (!bar) return tree;
  // The large priority puts the bar after other deferred elements of lower priority, so it covers
  // popovers and tooltips too.
  return BarLayer(std::move(tree), deferred(view(*bar), 1 << 20));
}

void forget_menu_bar(const Window& w) {
  auto it = bars.find(&w);
  if (it == bars.end()) return;
  // A window can go with its bar still showing; without this the count would never return to zero.
  if (it->second.view) --shown;
  bars.erase(it);
}

}  // namespace detail

namespace {

// True means the bar consumed the key; false hands it back, and by then the bar has been hidden.
bool bar_key(Window& w, const KeyDownEvent& e) {
  auto bar = menu_bar(w);
  if (!bar) return false;
  const auto& all = menus(w.app()).app_menus;
  // The app may have replaced its menus with none while the bar was up; this also keeps n - 1 and
  // % n below valid.
  if (all.empty()) {
    hide_menu_bar(w);
    return false;
  }
  const MenuBar& b = bar->read(w.app());
  const std::string& key = e.keystroke.key;
  // A chord is not for the bar: an open menu swallows it, a closed bar hides and lets it through.
  // Tab is exempt because Shift+Tab walks backwards.
  if (!(e.keystroke.modifiers == Modifiers{}) && key != "tab") {
    if (b.open) return true;
    hide_menu_bar(w);
    return false;
  }
  const size_t n = all.size();
  // The menu list may have become shorter since the index was set, so it is clamped to the last
  // menu.
  const auto& items = all[std::min(b.menu, n - 1)].items;
  if (key == "left" || key == "right") {
    change(w, [&](MenuBar& m) {
      // Left adds n - 1 rather than subtracting 1, to stay unsigned: with 3 menus, left from 0
      // gives (0 + 3 + 2) % 3 = 2.
      m.menu = (m.menu + n + (key == "left" ? n - 1 : 1)) % n;
      m.item = first_item(all[m.menu].items);
    });
  } else if (key == "down" || key == "up") {
    const int step = key == "down" ? 1 : -1;
    change(w, [&](MenuBar& m) {
      if (!m.open) {
        m.open = true;
        // Up on a closed menu opens it at its last actionable item, by stepping back from index 0.
        m.item = step > 0 ? first_item(items) : step_item(items, 0, -1);
      } else {
        m.item = step_item(items, m.item, step);
      }
    });
  } else if (key == "enter" || key == "space") {
    // The first Enter or Space opens the menu, the next runs the highlighted item; a menu with
    // nothing actionable just takes the key.
    if (!b.open) change(w, [&](MenuBar& m) {
        m.open = true;
        m.item = first_item(items);
      });
    else if (b.item < items.size() && actionable(items[b.item])) run_item(w, MenuItem(items[b.item]));
  } else if (key == "escape") {
    // Two stages: the first Escape closes the menu, the second hides the bar.
    if (b.open) change(w, [](MenuBar& m) { m.open = false; });
    else hide_menu_bar(w);
  } else if (key == "tab") {
    change(w, [&](MenuBar& m) {
      m.menu = (m.menu + (e.keystroke.modifiers.shift ? n - 1 : 1)) % n;
      m.item = first_item(all[m.menu].items);
    });
  } else {
    // A key the bar has no use for: with a menu open it is swallowed; with only the bar
    // showing, the bar goes and the key does what it does without it.
    if (b.open) return true;
    hide_menu_bar(w);
    return false;
  }
  return true;
}

}  // namespace

}  // namespace gui
