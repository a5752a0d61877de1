// The rows of the message list: the item dispatch, the conversation start, message groups and
// bodies, reactions, the hover toolbar, the header and the starter checklist.
#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "gui/src/entrance.hpp"
#include "gui/src/wheel_hover.hpp"
#include "zuna-app/src/chat/attachment.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/images/remote.hpp"
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/personaliza.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/tip_views.hpp"
#include "zuna-base/src/hash/siphash.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/conta_readers.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/projects.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::chat {

using shell::with_store;
namespace {

// "Não enviada · Tentar de novo": the table's sentence loses its full stop in the line.
std::string failed_line(const texts::MainTexts& t) {
  // Stripped in a loop, so a sentence that ends in several dots loses them all. An empty sentence
  // ends the loop at once.
  std::string_view sent = t.not_sent;
  while (sent.ends_with('.')) sent.remove_suffix(1);
  return std::string(sent) + " \u00B7 " + std::string(t.retry);
}

// The author name under the pointer ("g-nm-" + head id): one pointer, one per UI thread.
std::string& hovered_author_name() {
  // Empty means that no name is under the pointer. MessageGroup writes it and underlines the
  // matching name; row_digest reads it, so the two must build the same "g-nm-" id or the head's
  // row would not be redrawn on hover.
  thread_local std::string id;
  return id;
}

constexpr gui::Hsla kGreen{0.3999f, 0.934f, 0.478f, 1};
constexpr gui::Hsla kBodyText{0.6667f, 0.0556f, 0.9294f, 1};
constexpr ui::CubicBezier kEntrance{0.16f, 1.f, 0.3f, 1.f};

// True while a message is less than 400 ms old: at 399 ms the row still rises, at 400 ms it is
// plain. An arrival stamped later than `now` counts as fresh, and an id with no entry in
// `arrivals` counts as old.
bool fresh(const ChatView& v, const std::string& id, gui::Instant now) {
  auto it = v.arrivals.find(id);
  if (it == v.arrivals.end()) return false;
  return it->second > now || now - it->second < std::chrono::milliseconds(400);
}

// Runs `f(view, cx)` on the chat view; nothing when it is gone.
template <class F>
gui::ClickHandler on_view(gui::WeakEntity<ChatView> weak, F f) {
  // The handler owns `f` and holds the view weakly, so an element that is still around does not
  // keep a closed chat view alive. `mutable` lets `f` change its own captures.
  return [weak, f = std::move(f)](const gui::ClickEvent& ev, gui::Window& w, gui::App& app) mutable {
    weak.update(app, [&](ChatView& v, gui::Context<ChatView>& cx) { f(v, cx, ev, w); });
  };
}

// Changes nothing itself: it emits OpenProfile from the chat view and leaves the opening to
// whoever listens. `user` is held by value because the click comes long after the render that
// built the handler.
gui::ClickHandler open_profile(gui::WeakEntity<ChatView> weak, std::string user) {
  return on_view(std::move(weak), [user](ChatView&, gui::Context<ChatView>& cx, const gui::ClickEvent&, gui::Window&) {
    cx.emit(OpenProfile{user});
  });
}

// The part of the key before the first slash: "c1/general" gives "c1". A key without a slash is
// returned whole, since find gives npos and substr then takes everything. Direct messages have no
// community, hence nullopt.
std::optional<std::string> community_of(std::string_view key) {
  if (key.starts_with("dm:")) return std::nullopt;
  return std::string(key.substr(0, key.find('/')));
}

// The pointer goes into `s.communities`, so it holds only as long as that list is not changed.
// Callers use it within one render or digest and do not keep it.
const store::Community* find_community(const Store& s, std::string_view id) {
  for (const auto& c : s.communities)
    if (c.id == id) return &c;
  return nullptr;
}

// What a message needs from its community. A direct message or an unknown community gives the
// default context. `role` is written only when the community is found, so the caller must start it
// empty; it may be null when no name is drawn. The right to moderate depends on the author too, so
// a context must not be reused for another author's messages.
CommunityContext community_context(const Store& s, std::string_view key, std::string_view me,
                                   std::string_view author, std::optional<uint32_t>* role) {
  CommunityContext cc;
  const auto id = community_of(key);
  if (!id) return cc;
  if (const auto* c = find_community(s, *id)) {
    cc.emojis = c->emojis;
    cc.may_moderate = c->can_manage(me, author, "messages");
    if (role) *role = c->member_color(author);
  }
  return cc;
}

gui::Hsla hsla_of_rgb(uint32_t rgb) { return ui::packed_rgb(rgb); }

// Fades in while rising from `offset` px below, once per id (the row and group entrances). The
// motion is paint-only: the row is laid out at its place, so the list and the rows around it
// keep their layout while it rises, and the chat view is kept between its steps.
gui::AnyElement rise_in(std::string id, gui::Div d, uint32_t ms, float offset) {
  // one_shot is called here for its easing alone; the duration is passed beside it, and both come
  // from `ms`. The id decides whether the entrance has already run, so it must be stable between
  // renders and differ between rows.
  return gui::entrance(std::move(d), std::move(id),
                       {std::chrono::milliseconds(ms), ui::one_shot(std::chrono::milliseconds(ms), kEntrance).easing, offset});
}

}  // namespace

std::function<gui::AnyView(gui::Window&, gui::App&)> text_tooltip(std::string text) {
  // The closure keeps the text and hands a copy to a new Tip entity on each call, so one element's
  // tooltip can be built again and again.
  return [text = std::move(text)](gui::Window&, gui::App& app) -> gui::AnyView {
    struct Tip {
      std::string text;
      gui::AnyElement render(gui::Window&, gui::Context<Tip>&) { return ui::tip_element(text, ui::TipForm::Rich); }
    };
    return gui::AnyView(app.new_entity<Tip>(Tip{text}));
  };
}

// Size factor of a clicked emoji for t in 0..1. It grows from 1 to 1.18 during the first 40% and
// shrinks back to 1 in the rest, each part with its own eased run. The parts meet at t = 0.4,
// where both give 1.18, so there is no jump. At the peak, 12.5 px text is drawn at 14.75 px.
float reaction_pop_scale(float t) {
  if (t < 0.4f) return 1 + 0.18f * ui::ease_cubic_bezier(kEntrance, t / 0.4f);
  return 1.18f - 0.18f * ui::ease_cubic_bezier(kEntrance, (t - 0.4f) / 0.6f);
}

// Where the six particles of a burst end, as offsets from the chip's centre. The seed is a hash of
// the message, the emoji and the serial, so a render in the middle of the animation gets the same
// targets again and the particles keep their paths.
std::vector<gui::Point> burst_targets(std::string_view message, std::string_view emoji, uint64_t serial) {
  SipHasher13 h;
  h.write_str(message);
  h.write_str(emoji);
  h.write_u64(serial);
  uint64_t state = h.finish();
  std::vector<gui::Point> out;
  for (int j = 0; j < 6; ++j) {
    // One step of a linear congruential generator; the unsigned product wraps at 64 bits by
    // design. The next line takes the top 31 bits, because the low bits of such a generator are
    // the least random, and scales them to 0 up to but not including 1.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double r = static_cast<double>(state >> 33) * std::ldexp(1.0, -31);
    // From 28 px to just under 44 px from the centre.
    const double distance = 28 + 16 * r;
    // The particles are 26 degrees apart and centred on -90, which is straight up because y grows
    // downwards. j = 0 gives (-2.5 * 26) - 90 = -155 and j = 5 gives -25, so all six fly into the
    // upper half.
    const double angle = ((j - 2.5) * 26 - 90) * M_PI / 180.0;
    out.push_back({static_cast<float>(std::cos(angle) * distance), static_cast<float>(std::sin(angle) * distance)});
  }
  return out;
}

// Place, scale and opacity of one particle at time t. The scale grows from 0.3 to 1 while the
// opacity falls from 1 to 0. The 6.5 and 8 px offsets pull the glyph back over its point and grow
// with the scale, so it stays centred. For target (0, -36) at t = 0.5 the scale is 0.65, the place
// is (-4.2, -23.2) and the opacity 0.5.
Particle reaction_burst_particle(gui::Point target, float t) {
  const float b = 0.3f + 0.7f * t;
  return {target.x * t - 6.5f * b, target.y * t - 8 * b, b, 1 - t};
}

// Picks a picture from the code alone, so an invite shows the same art each time. The hash is
// 32-bit FNV-1a, whose product wraps on purpose. An empty code leaves the start value, and
// 2166136261 % 9 = 7 gives "paodeacucar".
std::string_view invite_stock_art(std::string_view code) {
  static constexpr std::string_view kArts[] = {"amazonia", "arara", "chapada",     "copacabana", "lencois",
                                               "onca",     "harpia", "paodeacucar", "cristo"};
  uint32_t h = 2166136261u;
  // Read as unsigned bytes, so that a byte above 127 is not sign-extended into the upper bits of
  // the hash.
  for (unsigned char c : code) {
    h ^= c;
    h *= 16777619u;
  }
  // The 9 is the length of kArts and must change with it. Changing the list's length or order
  // gives existing codes other pictures.
  return kArts[h % 9];
}

std::optional<std::vector<Piece>> split_custom_emojis(std::string_view text,
                                                      const std::vector<records::CEmoji>& emojis) {
  // Returns early for the common message. nullopt means "no custom emoji here", and MessageBody
  // then takes its plain text path, where the segmented text is cached.
  if (emojis.empty() || text.find(':') == std::string_view::npos) return std::nullopt;
  std::string buffer;
  std::vector<Piece> pieces;
  bool found = false;
  std::string_view rest = text;
  while (true) {
    // Looks at the text between one colon and the next. With an emoji named "gato", the text "oi
    // :x:gato:" first tries "x", misses, keeps "oi :" and goes on from "x:gato:". There it finds
    // "gato", so the pieces are "oi :x" and the emoji.
    const size_t a = rest.find(':');
    if (a == std::string_view::npos) break;
    const size_t b = rest.find(':', a + 1);
    if (b == std::string_view::npos) break;
    const std::string_view candidate = rest.substr(a + 1, b - a - 1);
    const auto name = store::parse_emoji_code(std::string(":") + std::string(candidate) + ":");
    const records::CEmoji* hit = nullptr;
    if (name)
      for (const auto& e : emojis)
        if (e.name == *name) {
          hit = &e;
          break;
        }
    // The text gathered so far becomes a piece before the emoji, and std::exchange empties the
    // buffer for what follows. No piece is made of empty text, so two emojis side by side give
    // just two pieces.
    if (hit) {
      buffer.append(rest.substr(0, a));
      if (!buffer.empty()) pieces.push_back({std::exchange(buffer, {}), std::nullopt});
      pieces.push_back({{}, *hit});
      found = true;
      rest = rest.substr(b + 1);
    } else {
      // On a miss only the first colon is consumed, not the second: the second may open the next
      // code. At least one character goes each time, so the loop ends.
      buffer.append(rest.substr(0, a + 1));
      rest = rest.substr(a + 1);
    }
  }
  // What is left after the last code, including a colon without a partner, stays ordinary text.
  buffer.append(rest);
  if (!buffer.empty()) pieces.push_back({std::move(buffer), std::nullopt});
  if (!found) return std::nullopt;
  return pieces;
}

// --- reactions ---

gui::AnyElement ReactionsRow(ChatView& v, const records::Msg& m, const std::string& me,
                             const std::vector<records::CEmoji>& emojis, gui::App& app) {
  const Store& s = v.store(app);
  const gui::Instant now = app.now();
  // Forgets pops of the whole view, not just of this message, once they are 900 ms old. That is
  // past the longest animation, 700 ms. It has to happen, because row_digest gives 0 for a message
  // as long as one of its pops is in the map. A pop stamped after `now` is kept.
  std::erase_if(v.reaction_pops, [&](const auto& kv) {
    return kv.second.at <= now && now - kv.second.at >= std::chrono::milliseconds(900);
  });
  auto row = gui::div().flex_row().flex_wrap().gap(4).mt(4);
  for (const auto& [emoji, users] : m.reactions) {
    // The names in the order of the reaction's users, joined for the chip's tooltip.
    std::string names;
    for (const auto& u : users) {
      if (!names.empty()) names += ", ";
      names += v.user(s, u).name;
    }
    const bool mine = std::find(users.begin(), users.end(), me) != users.end();
    gui::AnyElement face = gui::AnyElement(gui::div().child(emoji));
    // A custom emoji is stored as its code, such as ":gato:". The size limits leave names of 2 to
    // 14 bytes, and the check below allows lower-case letters, digits and underscores. A code that
    // matches no emoji of this community keeps the face set above, its own text.
    if (emoji.size() >= 4 && emoji.size() <= 16 && emoji.front() == ':' && emoji.back() == ':') {
      const std::string_view name = std::string_view(emoji).substr(1, emoji.size() - 2);
      const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      });
      if (plain)
        for (const auto& e : emojis)
          if (e.name == name) {
            face = gui::AnyElement(ui::custom_emoji(e.file, 16));
            break;
          }
    }
    auto boxed = gui::div().size(17).flex().items_center().justify_center().text_size(12.5f).child(std::move(face));
    gui::AnyElement emoji_el = gui::AnyElement(std::move(boxed));
    std::optional<gui::AnyElement> particles;
    // A pop exists only after a click on this chip. `pop.at` may lie after this render's `now`,
    // and such a pop is drawn as if it had just begun.
    if (auto p = v.reaction_pops.find({m.id, emoji}); p != v.reaction_pops.end()) {
      const auto& pop = p->second;
      const auto age = now - pop.at;
      const bool future = pop.at > now;
      if (future || age < std::chrono::milliseconds(380)) {
        emoji_el = ui::animated("pop-" + m.id + "-" + emoji + "-" + std::to_string(pop.serial),
                                {std::chrono::milliseconds(380), false, gui::linear}, [emoji](float t) -> gui::AnyElement {
                                  return gui::div().size(17).flex().items_center().justify_center()
                                      .text_size(12.5f * reaction_pop_scale(t)).child(emoji);
                                });
      }
      // The burst runs for 700 ms and so outlasts the 380 ms pop. Each has its own test, so the
      // emoji goes back to its resting form while the particles still fly.
      if (pop.burst && (future || age < std::chrono::milliseconds(700))) {
        // The layer has no size and sits at the middle of the chip, which is `relative`. The
        // particles are placed from it, so the offsets of burst_targets count from the chip's
        // centre.
        auto layer = gui::div().id("burst-" + m.id + "-" + emoji).absolute().left(gui::pct(50)).top(gui::pct(50));
        const auto targets = burst_targets(m.id, emoji, pop.serial);
        // The index in the id gives each particle its own animation. The target is copied into the
        // closure because `targets` is gone when the later steps run.
        for (size_t j = 0; j < targets.size(); ++j) {
          layer.child(ui::animated("burst-" + m.id + "-" + emoji + "-" + std::to_string(pop.serial) + "-" + std::to_string(j),
                                   ui::one_shot(std::chrono::milliseconds(700), {0.22f, 1.f, 0.36f, 1.f}),
                                   [emoji, target = targets[j]](float t) -> gui::AnyElement {
                                     const Particle q = reaction_burst_particle(target, t);
                                     return gui::div().absolute().left(q.x).top(q.y).text_size(13 * q.scale)
                                         .opacity(q.opacity).child(emoji);
                                   }));
        }
        particles = gui::AnyElement(std::move(layer));
      }
    }
    const gui::Hsla lime = ui::lime;
    auto chip = gui::div()
                    .id("r-" + m.id + "-" + emoji)
                    .relative()
                    .flex_row()
                    .items_center()
                    .gap(5)
                    .h(26)
                    .px(9)
                    .rounded(9999)
                    .border_1()
                    .text_size(12.5f)
                    .cursor_pointer()
                    .child(std::move(emoji_el))
                    .child(std::to_string(users.size()))
                    .child(std::move(particles));
    if (mine) {
      chip.bg(lime.alpha(0.10f)).border_color(lime.alpha(0.40f)).text_color(lime).hover([lime](gui::StyleEdit& e) {
        e.bg(lime.alpha(0.16f));
      });
    } else {
      chip.bg(ui::hover_fill).border_color(ui::white_a(0.06f)).text_color(ui::text_muted).hover([](gui::StyleEdit& e) {
        e.bg(ui::icon_hover_fill).border_color(ui::white_a(0.10f));
      });
    }
    chip.tooltip(text_tooltip(names));
    // First the view notes the pop and asks for a redraw, then the Store gets the reaction. `mine`
    // is the state at render time: `!mine` asks for a burst when the user had not reacted yet, and
    // a click on the user's own reaction pops without one. When the view is gone, `core` is empty
    // and nothing is sent.
    chip.on_click([weak = v.self, key = v.key, id = m.id, emoji = emoji, mine](const gui::ClickEvent&, gui::Window&,
                                                                               gui::App& a) {
      auto core = weak.update(a, [&](ChatView& view, gui::Context<ChatView>& cx) {
        view.reaction_pops[{id, emoji}] = ReactionPop{a.now(), !mine, view.burst_serial};
        cx.notify();
        return view.core;
      });
      if (!core) return;
      with_store(a, *core, [&](Store& s) { s.react(key, id, emoji); });
    });
    row.child(std::move(chip));
  }
  return row;
}

// --- toolbar ---

namespace {

// Declared ahead because MessageToolbar, which is outside the unnamed namespace, calls it before
// its definition.
gui::Div toolbar_holder(ChatView& v, const records::Msg& m, bool mine, const CommunityContext& community, gui::App& app);

}  // namespace

// The entrance is paint-only (a fade, and a rise of 4 px to the toolbar's place): the toolbar is
// built once with its row, and the entrance's steps paint it alone, so neither the row nor the
// chat view renders or lays out for them.
gui::AnyElement MessageToolbar(ChatView& v, const records::Msg& m, bool mine, uint64_t generation, bool entrance,
                               const CommunityContext& community, gui::App& app) {
  // Counts how often toolbars are built. The steps of the entrance do not pass here and so do not
  // raise it.
  ++v.toolbar_renders;
  gui::Div holder = toolbar_holder(v, m, mine, community, app);
  if (!entrance) return gui::AnyElement(std::move(holder));
  const gui::Animation a = ui::one_shot(std::chrono::milliseconds(140), kEntrance);
  // The generation is part of the id, so showing the toolbar again under a new generation plays
  // the entrance again, while a rebuild under the same one carries on.
  return gui::entrance(gui::AnyElement(std::move(holder)), "tools-in-" + m.id + "-" + std::to_string(generation),
                       {a.duration, a.easing, 4});
}

namespace {

// Builds the bar and, when it is open, the emoji panel below it. The handlers run after this call
// has returned, so they hold copies of ids, key and text and a weak handle to the view, never
// references to `v` or `m`.
gui::Div toolbar_holder(ChatView& v, const records::Msg& m, bool mine, const CommunityContext& community, gui::App& app) {
  const Store& s = v.store(app);
  const bool en = s.english;
  const auto weak = v.self;
  const std::string key = v.key;
  auto tool = [](std::string id, gui::AnyElement content) {
    const std::string group = "g" + id;
    return gui::div()
        .id(id)
        .group(group)
        .w(30)
        .h(28)
        .rounded(8)
        .flex()
        .items_center()
        .justify_center()
        .text_size(15)
        .cursor_pointer()
        .hover([](gui::StyleEdit& e) { e.bg(gui::Hsla{0.167f, 0.031f, 0.190f, 1}); })
        .child(std::move(content));
  };
  auto icon = [](std::string_view name, float size) { return gui::AnyElement(ui::icon(name, ui::text_muted, size)); };
  auto bar = gui::div().id("tools-" + m.id).flex_row().gap(2).p(3).rounded(12)
                 .bg(gui::Hsla{0.167f, 0.026f, 0.153f, 1}).border_1().border_color(ui::white_a(0.1f))
                 .shadow({ui::black_a(0.45f), {0, 10}, 30, 0});
  // Reports the toolbar half of the hover state and leaves the row half alone with nullopt.
  // MessageBody keeps the toolbar as long as either half is set, so moving from the row onto the
  // bar, which sticks out above it, does not close it.
  bar.on_hover([weak, id = m.id](bool hovered, gui::Window&, gui::App& a) {
    weak.update(a, [&](ChatView& view, gui::Context<ChatView>& cx) { view.set_row_state(id, std::nullopt, hovered, cx); });
  });
  // Four ready-made reactions. They go straight to the Store and write no entry in
  // `reaction_pops`, so the chip's pop and burst belong to clicks on the chip itself.
  for (std::string_view q : {"🔥", "🚀", "👏", "😂"}) {
    bar.child(ui::tooltip(tool("q-" + m.id + "-" + std::string(q), gui::AnyElement(gui::div().child(std::string(q))))
                              .on_click([weak, key, id = m.id, emoji = std::string(q)](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                                auto core = weak.update(a, [](ChatView& view, gui::Context<ChatView>&) { return view.core; });
                                if (core) with_store(a, *core, [&](Store& st) { st.react(key, id, emoji); });
                              }),
                          texts::MainTexts::for_language(en).react));
  }
  std::optional<gui::AnyElement> panel;
  // `community.emojis` is empty in direct messages and for unknown communities, so the button is
  // left out there.
  if (!community.emojis.empty()) {
    const bool open = v.open_panel && *v.open_panel == m.id;
    // The view holds one open panel at most, by message id: opening it on another message closes
    // the first, and a second click on the same button closes it.
    auto rx = tool("rx-" + m.id, icon("smile", 15)).on_click(on_view(weak, [id = m.id](ChatView& view, gui::Context<ChatView>& cx, const gui::ClickEvent&, gui::Window&) {
      if (view.open_panel && *view.open_panel == id) view.open_panel.reset();
      else view.open_panel = id;
      cx.notify();
    }));
    if (open) rx.bg(gui::Hsla{0.167f, 0.031f, 0.190f, 1});
    bar.child(ui::tooltip(std::move(rx), en ? "Community emojis" : "Emojis da comunidade"));
    if (open) {
      // The panel is placed from the holder, not from the bar. The bar is 36 px high (28 px tools,
      // 3 px padding and 1 px border on both sides), so top 38 leaves a gap of 2 px.
      auto cells = gui::div().absolute().top(38).right(0).w(218).flex_row().flex_wrap().p(6).gap(2).rounded(14)
                       .bg(gui::Hsla{0.167f, 0.026f, 0.153f, 1}).border_1().border_color(ui::white_a(0.1f))
                       .shadow({ui::black_a(0.5f), {0, 16}, 40, 0});
      for (const auto& e : community.emojis) {
        cells.child(gui::div().id("rxe-" + m.id + "-" + e.id).size(34).rounded(9).flex().items_center().justify_center()
                        .cursor_pointer().hover([](gui::StyleEdit& st) { st.bg(ui::icon_hover_fill); })
                        .tooltip(text_tooltip(":" + e.name + ":"))
                        .child(ui::custom_emoji(e.file, 24))
                        .on_click([weak, key, id = m.id, code = ":" + e.name + ":"](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                          // Picking an emoji closes the panel first and then reacts with its code,
                          // colons included. That is the form ReactionsRow recognises and turns
                          // back into a picture.
                          auto core = weak.update(a, [](ChatView& view, gui::Context<ChatView>& cx) {
                            view.open_panel.reset();
                            cx.notify();
                            return view.core;
                          });
                          if (core) with_store(a, *core, [&](Store& st) { st.react(key, id, code); });
                        }));
      }
      panel = gui::AnyElement(std::move(cells));
    }
  }
  bar.child(ui::tooltip(tool("rp-" + m.id, icon("corner-up-left", 15))
                            .on_click(on_view(weak, [id = m.id, author = m.author](ChatView& view, gui::Context<ChatView>& cx,
                                                                                    const gui::ClickEvent&, gui::Window& w) {
                              // The composer is an entity of its own, so its reply target is set
                              // in its own update and its own notify redraws it. The focus moves
                              // there in the same step, so the user can type the answer right
                              // away.
                              view.composer.update(cx.app(), [&](composer::Composer& c, gui::Context<composer::Composer>& ccx) {
                                c.reply = composer::ReplyTarget{id, author};
                                c.focus_input(w, ccx.app());
                                ccx.notify();
                              });
                              with_store(cx.app(), view.core, [](Store& st) { st.play_sfx(3); });
                            })),
                        texts::MainTexts::for_language(en).reply));
  bar.child(ui::tooltip(tool("cp-" + m.id, icon("copy", 14))
                            .on_click(on_view(weak, [text = m.text](ChatView& view, gui::Context<ChatView>& cx,
                                                                    const gui::ClickEvent&, gui::Window&) {
                              // The message's raw text as it was at render time. Custom emojis are
                              // copied as their codes, not as pictures.
                              cx.app().write_clipboard(text);
                              with_store(cx.app(), view.core, [](Store& st) { st.play_sfx(18); });
                            })),
                        std::string(texts::MainTexts::for_language(en).copy_text)));
  // A report needs an account that is loaded and signed in. row_context_digest adds the same
  // condition, so rows that were kept pick up the button after a sign-in. Change both together.
  const bool account_loaded = s.account.account.has_value() && s.account.session_state == account::SessionState::signed_in;
  if (!mine && !m.pending && m.author != "tavro" && account_loaded) {
    // A message with a file is reported as "file" under the file's own id, or under the message's
    // id while the file has none. The author's name is taken now, so the report shows what the
    // user saw.
    account::ReportTarget target{m.file ? "file" : "message",
                                 m.file && m.file->id ? *m.file->id : m.id, key, v.user(s, m.author).name};
    bar.child(ui::tooltip(tool("rep-" + m.id, icon("flag", 14))
                              .on_click(on_view(weak, [target](ChatView& view, gui::Context<ChatView>& cx, const gui::ClickEvent&, gui::Window&) {
                                with_store(cx.app(), view.core, [&](Store& st) {
                                  store::with_account(st, [&](account::AccountState& as, account::AccountHost& h) {
                                    account::begin_report(as, h, target);
                                  });
                                });
                              })),
                          texts::AccountTexts::for_language(en).report));
  }
  // Authors may delete their own messages, and moderators those of the authors they can manage.
  // Pending messages get neither this button nor the report button.
  if ((mine || community.may_moderate) && !m.pending) {
    bar.child(ui::tooltip(tool("del-" + m.id, icon("trash-2", 14))
                              .on_click(on_view(weak, [key, id = m.id](ChatView& view, gui::Context<ChatView>& cx, const gui::ClickEvent&, gui::Window&) {
                                with_store(cx.app(), view.core, [&](Store& st) { st.delete_message(key, id); });
                              })),
                          texts::MainTexts::for_language(en).delete_message));
  }
  // Absolute inside the row: 16 px above its top and 8 px past its right edge. It takes no room
  // there, so showing or hiding it leaves the row's height and the list's measurements as they
  // were. An empty `panel` adds no child.
  auto holder = gui::div().absolute().top(-16).right(-8).child(std::move(bar)).child(std::move(panel));
  return holder;
}

}  // namespace

// --- message body ---

namespace {

// The media hidden for strangers: images and videos by their declared type. The test is
// case-sensitive, and other kinds, such as audio or documents, are shown as usual.
bool hidden_media(const records::FileInfo& f) {
  return f.type.size() >= 6 && (f.type.starts_with("image/") || f.type.starts_with("video/"));
}

// Works in two steps. Searches on a lower-cased copy decide whether the text holds an invite link
// at all, and then chat_link_target reads the code. Lowering touches A to Z only, byte by byte, so
// UTF-8 text is left intact.
std::optional<std::string> invite_code_in(std::string_view text) {
  std::string lower(text);
  for (auto& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  const std::string site = ui::site_url(false);
  const std::string web = store::invite_link("");
  bool found = false;
  for (std::string_view form : {std::string_view("tavrozuna://c/"), std::string_view("tavrovimo://c/"),
                                std::string_view("tavrofanu://c/")})
    found = found || lower.find(form) != std::string::npos;
  if (!found && !web.empty()) {
    std::string w = web;
    for (auto& c : w) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (w.starts_with("https://")) w = w.substr(8);
    found = lower.find(w) != std::string::npos;
  }
  if (!found) return std::nullopt;
  // Works on the text as written, not on the lowered copy. A result equal to the whole trimmed
  // text is refused along with an empty one, so a message is not taken for a code itself.
  std::string code = store::chat_link_target(text);
  if (code.empty() || code == texts::trim_white_space(text)) return std::nullopt;
  return code;
}

// The card for an invite found in a message. It notes the code and the message in the view. For a
// noted message row_digest gives 0, because the card reads communities, counts and the user's
// membership, which the digest does not cover.
gui::AnyElement invite_card(ChatView& v, const records::Msg& m, const std::string& code, gui::App& app) {
  const Store& s = v.store(app);
  v.shown_invites.insert(code);
  v.invite_messages.insert(m.id);
  const bool en = s.english;
  std::string title, seed = code, art;
  std::optional<std::string> second;
  std::optional<std::string> target;
  bool in_list = false;
  // Looks for a community the user already has under this code; the first match wins. Its second
  // line prefers the number of people online. With nobody online it falls back to the member
  // count, and when that is unknown the line is left out.
  for (const auto& c : s.communities)
    if (c.hosted && c.invite && *c.invite == code) {
      title = c.name;
      seed = c.id;
      art = c.cover_art;
      target = c.id;
      in_list = true;
      if (const uint64_t online = s.online_count(c); online > 0) second = std::to_string(online) + " " + std::string(texts::MainTexts::for_language(en).online);
      else if (auto n = s.member_count(c)) second = texts::members_count(static_cast<uint64_t>(*n), texts::lang_of(en));
      break;
    }
  // An unknown community gets a general title and a picture chosen from the code, and no second
  // line, as there is nothing to count.
  if (!in_list) {
    title = en ? "A Tavro Fanu community" : "Uma comunidade da Fanu";
    art = std::string(invite_stock_art(code));
  }
  auto button = ui::button("inv-" + m.id, in_list ? ui::ButtonKind::Light : ui::ButtonKind::Primary,
                           in_list ? std::string(texts::MainTexts::for_language(en).open) : (en ? "See invite" : "Ver convite"))
                    .h(34)
                    .on_click([weak = v.self, code, target, in_list](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                      // `target` has a value exactly when `in_list` is true, so the dereference
                      // below holds. Both are from render time.
                      auto core = weak.update(a, [](ChatView& view, gui::Context<ChatView>&) { return view.core; });
                      if (!core) return;
                      with_store(a, *core, [&](Store& st) {
                        // A known community is entered at once. For another, the invite needs a
                        // ready gateway and a known user; until then the code is put in
                        // `pending_invite` instead of being opened.
                        if (in_list) st.enter_community(*target);
                        else if (st.gateway_state != GatewayState::ready || !st.me) st.pending_invite = code;
                        else st.open_invite_link(code);
                      });
                    });
  return gui::div()
      .id("invite-" + m.id)
      .w(360)
      .max_w(gui::pct(100))
      .flex_row()
      .items_center()
      .gap(12)
      .p(10)
      .rounded(16)
      .border_1()
      .border_color(ui::white_a(0.1f))
      .bg(ui::hover_fill)
      .mt(4)
      .child(gui::div().id("inv-art-" + m.id).size(48).rounded(14).overflow_hidden().child(
          ui::cover_image(ui::art_image(art, ui::ArtKind::Thumb), gui::Corners::all(14))))
      .child(gui::div()
                 .flex_col()
                 .flex_1()
                 .child(gui::div().text_size(11).font_weight(600).text_color(ui::text_muted).child(en ? "Invite" : "Convite"))
                 .child(gui::div().text_size(15).font_weight(600).text_color(ui::text_primary).child(title))
                 .child(second ? std::optional<gui::Div>(gui::div().text_size(12.5f).text_color(ui::text_muted).child(*second))
                               : std::nullopt))
      .child(std::move(button));
}

// Text with clickable links. The click handler outlives this call and may outlive the cached runs,
// so it takes its own copies of the links and the runs.
gui::Div text_bubble(const MessageRuns& runs, std::string id, gui::WeakEntity<ChatView>) {
  auto links = runs.links;
  auto rs = runs.runs;
  return gui::div().id(std::move(id)).child(
      gui::styled_text(runs.display, runs.runs)
          .on_run_click([links, rs](size_t run, const gui::ClickEvent& ev, gui::Window& w, gui::App& app) {
            // The handler gets the index of a run, not of a link, and there are runs that are no
            // links. A link is recognised by starting at the same position as the clicked run. An
            // index past the end is ignored.
            if (run >= rs.size()) return;
            for (const auto& l : links)
              if (l.start == rs[run].start) ui::open_link(l.url)(ev, w, app);
          }));
}

}  // namespace

// One message without its author: attachment, bot pictures, text, invite card, failure line and
// reactions, top to bottom, with the toolbar laid over them. `own_entrance` is false when the
// surrounding group already rises, since the message would otherwise fade and move twice. What is
// drawn here and can change must also go into row_digest, or a kept row goes stale.
gui::AnyElement MessageBody(ChatView& v, const records::Msg& m, const std::string& me, bool own_entrance,
                            std::optional<StrangerMedia> stranger, const CommunityContext& community,
                            gui::Window& w, gui::App& app) {
  const Store& s = v.store(app);
  const bool en = s.english;
  const bool mine = m.author == me;
  // Counts only the row half of the hover state. With the pointer on the toolbar alone, the
  // toolbar stays but the time and the lighter fill go.
  const bool hovered = v.row_state && v.row_state->id == m.id && v.row_state->row;
  auto row = gui::div().id("bw-" + m.id).relative().flex_col().w_full().py(1);
  // Reports the row half and leaves the toolbar half with nullopt. The last argument is false when
  // the hover follows a turn of the wheel, that is, when the row moved under a resting pointer.
  row.on_hover([weak = v.self, id = m.id](bool h, gui::Window& win, gui::App& a) {
    weak.update(a, [&](ChatView& view, gui::Context<ChatView>& cx) {
      view.set_row_state(id, h, std::nullopt, cx, !gui::hover_after_wheel(win));
    });
  });

  if (m.file) {
    // Media of a stranger is replaced by a placeholder until the user reveals this very message.
    // `stranger` is set by the caller, and `revealed` is kept per message id in the view.
    if (hidden_media(*m.file) && stranger && !v.revealed.contains(m.id)) {
      auto ph = gui::div().id("hid-" + m.id).w(320).h(200).rounded(16).border_1().border_color(ui::white_a(0.06f))
                    .bg(ui::hover_fill).flex_col().items_center().justify_center().gap(10)
                    .child(ui::icon("eye-off", ui::text_faint, 22));
      if (!m.text.empty()) ph.m(3);
      // A minor gets the placeholder without a button, so there is no way to reveal the media from
      // here.
      if (!stranger->minor)
        ph.child(ui::button("show-" + m.id, ui::ButtonKind::Glass, en ? "Show" : "Mostrar")
                     .on_click(on_view(v.self, [id = m.id](ChatView& view, gui::Context<ChatView>& cx, const gui::ClickEvent&, gui::Window&) {
                       view.revealed.insert(id);
                       // The attachment is seldom as high as the 200 px placeholder, so the list
                       // has to measure its rows again before the redraw.
                       view.list.remeasure();
                       cx.notify();
                     })));
      row.child(std::move(ph));
    } else {
      AttachmentMessage am{m.id, m.pending, m.uploading ? std::optional<float>(m.upload_progress) : std::nullopt, m.local_path};
      const gui::Instant now = app.now();
      // When a picture arrives, the callback stores it in the view and raises `images_generation`.
      // row_digest adds that number for rows with a file or pictures, so this is what makes a kept
      // row render again and show it.
      AttachmentInputs in{am, *m.file, en, v.images,
                          [weak = v.self](gui::App& a, std::string k, images::Entry e) {
                            weak.update(a, [&](ChatView& view, gui::Context<ChatView>& cx) {
                              view.images.insert(std::move(k), std::move(e));
                              ++view.images_generation;
                              cx.notify();
                            });
                          },
                          [&v, now](const std::string& id, float p) { return v.progress_bar(id, p, now); }};
      row.child(ChatAttachmentView(app, in));
    }
  }
  // Pictures beside the text are drawn for bot messages only. The index in the id keeps several
  // pictures of one message apart.
  if (m.bot && !m.images.empty()) {
    auto imgs = gui::div().flex_row().flex_wrap().gap(6);
    for (size_t i = 0; i < m.images.size(); ++i)
      imgs.child(images::remote_image(app, v.images, m.id + "-" + std::to_string(i), m.images[i].url,
                                      [weak = v.self](gui::App& a, std::string k, images::Entry e) {
                                        weak.update(a, [&](ChatView& view, gui::Context<ChatView>& cx) {
                                          view.images.insert(std::move(k), std::move(e));
                                          ++view.images_generation;
                                          cx.notify();
                                        });
                                      }));
    row.child(std::move(imgs));
  }

  // The time appears beside the bubble while the row is hovered, and not for a message still being
  // sent. nullopt adds no child.
  auto time_label = [&]() -> std::optional<gui::Div> {
    if (!hovered || m.pending) return std::nullopt;
    return gui::div().id("time-" + m.id).min_w(40).flex_shrink_0().pl(6).whitespace_nowrap().text_size(11).text_color(ui::text_faint)
        .child(format_message_time(m.at));
  };
  // The bubble's frame, shared by plain text and by text with emojis. A mention gets a lime tint
  // that does not react to hovering; other bubbles get a lighter fill. A pending message is drawn
  // at 55% opacity.
  auto bubble_frame = [&](bool mention) {
    auto b = gui::div().max_w(640).py(9).px(14).rounded(18).border_1().text_size(14.5f).line_height(21.5f)
                 .text_color(gui::Hsla{0.6667f, 0.0556f, 0.9294f, 1});
    if (mention) b.bg(ui::lime.alpha(0.07f)).border_color(ui::lime.alpha(0.28f));
    else b.border_color(ui::white_a(0.06f)).bg(hovered ? ui::icon_hover_fill : ui::hover_fill);
    if (m.pending) b.opacity(0.55f);
    return b;
  };

  const auto pieces = split_custom_emojis(m.text, community.emojis);
  if (pieces) {
    // White space between emojis does not count as text: ":gato: :gato:" splits into an emoji, a
    // blank and an emoji, and is still shown as two large pictures. The blank pieces are skipped
    // below and the 4 px gap takes their place.
    const bool only_emojis = std::all_of(pieces->begin(), pieces->end(), [](const Piece& p) {
      return p.emoji || texts::trim_white_space(p.text).empty();
    });
    if (only_emojis) {
      auto big = gui::div().id("t-" + m.id).flex_row().gap(4);
      if (m.pending) big.opacity(0.55f);
      for (const auto& p : *pieces)
        if (p.emoji)
          big.child(gui::div().id("je-" + m.id + "-" + p.emoji->name).tooltip(text_tooltip(":" + p.emoji->name + ":"))
                        .child(ui::custom_emoji(p.emoji->file, 44)));
      row.child(std::move(big));
    } else {
      // Text and emojis mixed: each piece is an element of its own in a wrapping row. The ids use
      // the piece's index, because the same emoji can occur twice in one message.
      auto b = bubble_frame(false).id("t-" + m.id).flex_row().flex_wrap().items_center();
      for (size_t i = 0; i < pieces->size(); ++i) {
        const auto& p = (*pieces)[i];
        if (p.emoji) {
          b.child(gui::div().id("ie-" + m.id + "-" + std::to_string(i)).tooltip(text_tooltip(":" + p.emoji->name + ":"))
                      .child(ui::custom_emoji(p.emoji->file, 22)));
        } else {
          const auto runs = segment_message_text(p.text, *v.mention_names, v.me_token);
          b.child(text_bubble(runs, "t-" + m.id + "-" + std::to_string(i), v.self));
        }
      }
      row.child(gui::div().flex_row().items_end().child(std::move(b)).child(time_label()));
    }
  } else if (!m.text.empty()) {
    // The key holds all that shapes the segmented text: the message, a hash of its text, the
    // fingerprint of the names that can be mentioned, and the language. An edited text or a
    // changed name therefore gets a new entry instead of an outdated one, and hovering a row does
    // not segment its text again.
    const BodyKey k{m.id, siphash13(m.text.data(), m.text.size()), v.names_fingerprint.value_or(0), en};
    auto it = v.render_cache.find(k);
    if (it == v.render_cache.end())
      it = v.render_cache.insert_or_assign(k, std::make_shared<const MessageRuns>(
                                                  segment_message_text(m.text, *v.mention_names, v.me_token)))
               .first;
    // A shared pointer of its own, so the runs stay alive for this render whatever happens to the
    // cache.
    const auto runs = it->second;
    // The user's own messages are not tinted, even when they mention the user.
    const bool mention = !mine && runs->mentions_me;
    auto b = bubble_frame(mention).id("t-" + m.id).child(text_bubble(*runs, "tx-" + m.id, v.self));
    row.child(gui::div().flex_row().items_end().child(std::move(b)).child(time_label()));
  }

  // Tested on the raw text, so the card comes in addition to the link shown in the bubble.
  if (auto code = invite_code_in(m.text)) row.child(invite_card(v, m, *code, app));

  if (m.failed && mine) {
    row.child(gui::div()
                  .id("fail-" + m.id)
                  .flex_row()
                  .items_center()
                  .gap(5)
                  .mt(3)
                  .text_size(12.5f)
                  .text_color(ui::danger)
                  .cursor_pointer()
                  .child(ui::icon("refresh-cw", ui::danger, 12))
                  .child(failed_line(texts::MainTexts::for_language(en)))
                  .on_click(on_view(v.self, [key = v.key, id = m.id, file = m.file.has_value()](
                                               ChatView& view, gui::Context<ChatView>& cx, const gui::ClickEvent&, gui::Window&) {
                    // A failed message with a file goes through retry_message and one with text
                    // alone through resend_pending. `file` was noted at render time.
                    with_store(cx.app(), view.core, [&](Store& st) {
                      if (file) st.retry_message(key, id);
                      else st.resend_pending(key, id);
                    });
                  })));
  }
  if (!m.reactions.empty()) row.child(ReactionsRow(v, m, me, community.emojis, app));
  // Hovering comes first, with the generation and entrance of the hover state. The second branch
  // keeps the toolbar of an open panel after the pointer has left, or the panel would vanish with
  // it; its generation is a fixed 0.
  if (v.row_state && v.row_state->id == m.id && (v.row_state->row || v.row_state->toolbar))
    row.child(MessageToolbar(v, m, mine, v.row_state->generation, v.row_state->entrance, community, app));
  else if (v.open_panel && *v.open_panel == m.id)
    row.child(MessageToolbar(v, m, mine, 0, true, community, app));

  (void)w;
  // The same 400 ms window as `fresh`. The entrance itself lasts 320 ms, so it can finish before
  // the row goes back to being plain.
  if (own_entrance) {
    if (auto a = v.arrivals.find(m.id); a != v.arrivals.end()) {
      const gui::Instant now = app.now();
      if (a->second > now || now - a->second < std::chrono::milliseconds(400))
        return rise_in("bin-" + m.id, std::move(row), 320, 8);
    }
  }
  return row;
}

// --- message group ---

gui::AnyElement MessageGroup(ChatView& v, const std::string& author, size_t start, size_t end, gui::Window& w,
                             gui::App& app) {
  // Draws the messages from `start` up to but not including `end`, all by one author, with avatar,
  // name and time taken from the first. render_item passes one message here and draws the others
  // of the group through MessageFollow.
  const Store& s = v.store(app);
  const bool en = s.english;
  const std::string me = s.my_id();
  auto it = s.messages.find(v.key);
  if (it == s.messages.end()) return gui::div();
  const auto& all = it->second;
  // Item positions can be older than the message list, so both ends are clamped to it. With 10
  // messages, a range of 12 to 13 becomes 10 to 10 and gives an empty element. After this check
  // `msgs.front()` exists.
  end = std::min(end, all.size());
  start = std::min(start, end);
  if (start == end) return gui::div();
  // The group's messages where the Store keeps them: nothing in a render changes the list.
  const std::span<const records::Msg> msgs(all.data() + start, end - start);
  const auto& head = msgs.front();
  store::UserCard card = v.user(s, author);
  if (author == "tavro") {
    card.name = "Tavro";
    card.tone = "#dbff5a";
  }
  // The quoted message of a reply.
  std::optional<std::pair<std::string, std::string>> quote;
  // The quote needs the original in the loaded list. An id that is not indexed, or an index past
  // the end of the list, leaves the reply without a quote.
  if (head.replyTo)
    if (auto q = v.message_index.find(*head.replyTo); q && *q < all.size()) {
      const auto& r = all[*q];
      // The quote is one truncated line, so line breaks become spaces. A message without text is
      // shown by a symbol: a camera for an image or when there is no file, a paper clip for other
      // files.
      std::string preview = r.text;
      std::replace(preview.begin(), preview.end(), '\n', ' ');
      if (r.text.empty())
        preview = (!r.file || (r.file->type.size() > 5 && r.file->type.starts_with("image/"))) ? "📷" : "📎";
      quote = {v.user(s, r.author).name, preview};
    }
  // One line stands for everything a blocked author wrote in this group: MessageFollow gives empty
  // elements for the rest. It returns before names, pictures or text are built.
  if (s.frames.blocked_set.contains(author))
    return gui::div().id("blk-" + head.id).flex_row().items_center().gap(6).py(6).text_size(12.5f).text_color(ui::text_muted)
        .child(ui::icon("eye-off", ui::text_muted, 13))
        .child(en ? "Message from someone you blocked" : "Mensagem de alguém que você bloqueou");

  std::optional<StrangerMedia> stranger;
  if (s.blur_strangers(author)) stranger = StrangerMedia{s.account.account && s.account.account->minor};
  std::optional<uint32_t> role;
  const CommunityContext cc = community_context(s, v.key, me, author, &role);

  // A join notice replaces the whole group layout: a welcome line with its time, and no bubble or
  // avatar column. Only the first message is drawn.
  if (head.sys && *head.sys == "join") {
    // The name stored in the message wins; a missing or blank one falls back to the author's
    // current name.
    std::string member = head.name && !texts::trim_white_space(*head.name).empty() ? *head.name : card.name;
    std::string line;
    if (head.tpl && !texts::trim_white_space(*head.tpl).empty()) {
      line = *head.tpl;
      // The search goes on behind the inserted name, so a name that contains the placeholder
      // cannot make the loop endless. "Oi {nome}!" with "Ana" is replaced at 3 and searched again
      // from 6.
      for (std::string_view ph : {"{nome}", "{name}"})
        for (size_t p = line.find(ph); p != std::string::npos; p = line.find(ph, p + member.size()))
          line.replace(p, ph.size(), member);
    } else {
      line = texts::member_joined(member, texts::lang_of(en));
    }
    auto row = gui::div().id("sys-" + head.id).relative().flex_row().items_center().gap(8).py(6);
    row.on_hover([weak = v.self, id = head.id](bool h, gui::Window& win, gui::App& a) {
      weak.update(a, [&](ChatView& view, gui::Context<ChatView>& cx) {
        view.set_row_state(id, h, std::nullopt, cx, !gui::hover_after_wheel(win));
      });
    });
    row.child(gui::div().id("sysl-" + head.id).cursor_pointer().on_click(open_profile(v.self, head.author))
                  .child(personaliza::welcome_line(ui::live_user(card), line, member)));
    row.child(gui::div().text_size(11).text_color(ui::text_faint).child(format_message_time(head.at)));
    auto col = gui::div().flex_col().relative().child(std::move(row));
    if (!head.reactions.empty()) col.child(ReactionsRow(v, head, me, cc.emojis, app));
    // An empty `gen` means no toolbar. The choice is the one MessageBody makes: the hover state
    // first, then an open panel with generation 0.
    std::optional<uint64_t> gen;
    bool entrance = true;
    if (v.row_state && v.row_state->id == head.id && (v.row_state->row || v.row_state->toolbar)) {
      gen = v.row_state->generation;
      entrance = v.row_state->entrance;
    } else if (v.open_panel && *v.open_panel == head.id) {
      gen = 0;
    }
    // The wrapper gives the toolbar its anchor. The holder places itself by its right edge, and in
    // a row without a bubble that edge would be far from the short notice, so it is measured from
    // 360 px instead.
    if (gen)
      col.child(gui::div().absolute().top(0).left(360).child(
          MessageToolbar(v, head, head.author == me, *gen, entrance, cc, app)));
    return col;
  }

  const gui::Instant now = app.now();
  // Decides who rises: for a fresh first message the whole group does, avatar and name included,
  // and the message is told to skip its own entrance. Later messages in the range keep theirs.
  const bool is_fresh = fresh(v, head.id, now);
  auto rows = gui::div().flex_col().gap(2);
  for (size_t i = 0; i < msgs.size(); ++i)
    rows.child(MessageBody(v, msgs[i], me, !(i == 0 && is_fresh), stranger, cc, w, app));

  gui::AnyElement avatar;
  if (author == "tavro") {
    avatar = gui::AnyElement(gui::div().size(40).rounded(9999).bg(ui::paper).flex().items_center().justify_center()
                                 .child(gui::svg().path("icons/tavro-mark.svg").w(17).h(18).text_color(ui::on_paper)));
  } else {
    avatar = gui::AnyElement(ui::avatar(ui::card_avatar(card, 40)));
  }
  auto av = gui::div().id("g-av-" + head.id).flex_shrink_0().cursor_pointer().child(std::move(avatar));
  if (author != "tavro") av.on_click(open_profile(v.self, author));

  auto header = gui::div().flex_row().items_center().gap(8);
  // The name is underlined (1 px, its own colour) while the pointer is on it.
  const std::string name_id = "g-nm-" + head.id;
  auto name = gui::div()
                  .id(name_id)
                  .font_weight(600)
                  .text_size(14.5f)
                  .cursor_pointer()
                  .text_color(role ? hsla_of_rgb(*role) : ui::text_primary)
                  .on_click(open_profile(v.self, author))
                  .on_hover([weak = v.self, name_id](bool hovered, gui::Window&, gui::App& a) {
                    std::string& current = hovered_author_name();
                    // Leaves when nothing changes. This also settles the order of events between
                    // two names: if the new name is entered before the old one reports the pointer
                    // gone, the old one finds another id stored, returns here and does not clear
                    // it.
                    if (hovered == (current == name_id)) return;
                    if (hovered)
                      current = name_id;
                    else
                      current.clear();
                    weak.update(a, [](ChatView&, gui::Context<ChatView>& cx) { cx.notify(); });
                  });
  // The underline is a text run over the whole name, counted in bytes like std::string. The row
  // has to render for it, which is why the hover handler notifies the view.
  if (hovered_author_name() == name_id)
    name.child(gui::styled_text(card.name, {gui::TextRun{.start = 0, .length = card.name.size(), .underline = true}}));
  else
    name.child(card.name);
  header.child(std::move(name));
  // An answer by a bot that someone asked for: a label marks it, and the line names the person in
  // `via`.
  if (head.via && head.bot) {
    header.child(gui::div().id("ai-" + head.id).px(6).py(1).rounded(9999).text_size(10.5f).font_weight(700)
                     .text_color(ui::lime).bg(ui::lime.alpha(0.14f)).child(std::string(texts::MainTexts::for_language(en).ai)));
    header.child(gui::div().text_size(12).text_color(ui::text_muted).child(texts::asked_by(v.user(s, *head.via).name, texts::lang_of(en))));
  }
  header.child(gui::div().text_size(11.5f).text_color(ui::text_faint).child(format_message_time(head.at)));

  auto content = gui::div().flex_col().flex_1().min_w(0).gap(2).child(std::move(header));
  if (quote)
    content.child(gui::div()
                      .id("q-of-" + head.id)
                      .flex_row()
                      .items_center()
                      .gap(6)
                      .text_size(12)
                      .text_color(ui::text_muted)
                      .child(gui::div().w(18).h(10).border_t(2).border_l(2).border_color(ui::white_a(0.1f)).rounded_tl(8))
                      .child(gui::div().font_weight(600).child(quote->first))
                      .child(gui::div().truncate().child(quote->second)));
  content.child(std::move(rows));
  auto group = gui::div().id("grp-" + head.id).flex_row().gap(12).pt(10).w_full().child(std::move(av)).child(std::move(content));
  // Wraps the finished group, so avatar, header and messages rise as one.
  if (is_fresh) return rise_in("gin-" + head.id, std::move(group), 320, 8);
  return group;
}

// A later message of a group as a list row of its own: `first` is the group's first message and
// `ix` the one to draw. With a row per message the list need not rebuild a long group when one
// message changes.
gui::AnyElement MessageFollow(ChatView& v, const std::string& author, size_t first, size_t ix, gui::Window& w,
                              gui::App& app) {
  const Store& s = v.store(app);
  auto it = s.messages.find(v.key);
  // `first >= ix` would name the head itself, which MessageGroup draws. Like an index past the
  // end, it gives an empty element.
  if (it == s.messages.end() || ix >= it->second.size() || first >= ix) return gui::div();
  const auto& all = it->second;
  // The head's row says it once for the whole group.
  if (s.frames.blocked_set.contains(author)) return gui::div();
  const std::string me = s.my_id();
  std::optional<StrangerMedia> stranger;
  if (s.blur_strangers(author)) stranger = StrangerMedia{s.account.account && s.account.account->minor};
  // No role colour is asked for, since this row has no name.
  const CommunityContext cc = community_context(s, v.key, me, author, nullptr);
  // Where the group's own row put it: beside the avatar's column, 2 px below the message above.
  auto side = gui::div().w(40).flex_shrink_0().cursor_pointer();
  if (author != "tavro") side.on_click(open_profile(v.self, author));
  auto row = gui::div().flex_row().gap(12).w_full().child(std::move(side))
                 .child(gui::div().flex_col().flex_1().min_w(0).pt(2).child(MessageBody(v, all[ix], me, true, stranger, cc, w, app)));
  // Rows of a group still rising come up with it.
  if (fresh(v, all[first].id, app.now())) return rise_in("gin-" + all[ix].id, std::move(row), 320, 8);
  return row;
}

// --- starter checklist and conversation start ---

gui::AnyElement ChannelStarterChecklist(ChatView& v, bool invite_done, bool message_done, bool voice_done,
                                        std::optional<std::string> invite_link,
                                        std::optional<std::pair<std::string, std::string>> voice_target,
                                        gui::App& app) {
  const bool en = v.store(app).english;
  // A finished step is struck through by one run over the whole label, whose length is in bytes.
  // An open one passes no runs and is drawn plain. `button` may be empty.
  auto row = [](std::string id, bool done, std::string label, std::optional<gui::Div> button) {
    std::vector<gui::TextRun> runs;
    if (done) {
      gui::TextRun r;
      r.length = label.size();
      r.strikethrough = true;
      runs.push_back(r);
    }
    return gui::div()
        .id(std::move(id))
        .h(44)
        .px(12)
        .flex_row()
        .items_center()
        .gap(12)
        .child(ui::icon(done ? "circle-check" : "circle", done ? kGreen : ui::text_faint, 18))
        .child(gui::div().flex_1().text_size(14).text_color(done ? ui::text_faint : ui::text_primary).child(gui::styled_text(label, runs)))
        .child(std::move(button));
  };
  // A button appears only for an open step that can be acted on: the invite needs a link and the
  // voice step needs a room. Sending the first message has no button.
  std::optional<gui::Div> invite_btn, voice_btn;
  if (!invite_done && invite_link)
    invite_btn = ui::button("st-invite-btn", ui::ButtonKind::Light, en ? "Copy invite" : "Copiar convite")
                     .h(30).px(12).text_size(12.5f)
                     .on_click(on_view(v.self, [link = *invite_link](ChatView& view, gui::Context<ChatView>& cx,
                                                                    const gui::ClickEvent&, gui::Window&) {
                       cx.app().write_clipboard(link);
                       with_store(cx.app(), view.core, [&](Store& st) {
                         st.play_sfx(3);
                         st.push_toast(st.english ? "Invite link copied" : "Link do convite copiado", link);
                       });
                     }));
  if (!voice_done && voice_target)
    voice_btn = ui::button("st-voice-btn", ui::ButtonKind::Outline, en ? "Open room" : "Abrir sala")
                    .h(30).px(12).text_size(12.5f)
                    .on_click(on_view(v.self, [target = *voice_target](ChatView& view, gui::Context<ChatView>& cx,
                                                                       const gui::ClickEvent&, gui::Window&) {
                      // The step counts as done with the click, before the room is joined and
                      // whether or not that works out. The channel is then opened before the voice
                      // room is joined.
                      mark_voice_step_done(target.first);
                      with_store(cx.app(), view.core, [&](Store& st) {
                        st.open_chat(place::Channel{target.first, target.second});
                        st.join_voice(target.second);
                      });
                    }));
  const int done = int(invite_done) + int(message_done) + int(voice_done);
  return gui::div()
      .id("checklist")
      .w_full()
      .mt(28)
      .mb(14)
      .border_1()
      .border_color(ui::white_a(0.1f))
      .bg(ui::hover_fill)
      .rounded(20)
      .px(18)
      .pt(24)
      .pb(16)
      .flex_col()
      .child(gui::div().flex_row().items_center().justify_between().gap(12).mb(8)
                 .child(ui::title(en ? "Get your community ready." : "Deixe a comunidade pronta.", 20))
                 .child(gui::div().id("st-count").text_size(12.5f).text_color(ui::text_faint).child(std::to_string(done) + "/3")))
      .child(row("st-invite", invite_done, en ? "Invite 3 people." : "Convide 3 pessoas.", std::move(invite_btn)))
      .child(row("st-msg", message_done, en ? "Send the first message." : "Mande a primeira mensagem.", std::nullopt))
      .child(row("st-voice", voice_done, en ? "Open a voice room." : "Abra uma sala de voz.", std::move(voice_btn)));
}

namespace {

// Entrance of part `n` of the hero: it waits 80 ms times n, then fades in for 900 ms while rising
// 18 px. The animation runs linearly over wait and fade together, and the easing is applied inside
// to the fade alone. For n = 1 the total is 980 ms; at x = 0.5, 490 ms have passed and t = (490 -
// 80) / 900 = 0.46. At x = 1 the part is at rest.
gui::AnyElement hero_part(const std::string& key, unsigned n, gui::Div part) {
  const uint32_t total = 900 + 80 * n;
  return gui::with_animation(std::move(part), "hero-" + std::to_string(n) + "-" + key,
                             gui::Animation{std::chrono::milliseconds(total), false, gui::linear},
                             [n, total](gui::Div d, float x) {
                               const float elapsed = x * float(total);
                               // The clamp holds the part invisible during its wait, when the
                               // value is negative.
                               const float t = std::clamp((elapsed - 80.f * float(n)) / 900.f, 0.f, 1.f);
                               const float e = ui::ease_cubic_bezier(kEntrance, t);
                               d.opacity(e).top(gui::px((1 - e) * 18));
                               return d;
                             });
}

// The top of a conversation, by kind: a person's card, the owner's checklist, the first channel's
// hero, or a plain channel heading. An empty conversation may get the hint about Tavro below it.
// row_digest gives 0 for this row because it depends on so much.
gui::AnyElement intro(ChatView& v, gui::App& app) {
  // The compact view has no room for an introduction and gets 6 px of space.
  if (v.compact) return gui::div().id("intro").h(6);
  const Store& s = v.store(app);
  const bool en = s.english;
  const std::string me = s.my_id();
  auto msgs_it = s.messages.find(v.key);
  const bool has_messages = msgs_it != s.messages.end() && !msgs_it->second.empty();
  auto block = gui::div().id("intro").w_full().flex_col();

  if (auto peer = s.dm_peer(v.key)) {
    const auto card = v.user(s, *peer);
    std::optional<std::string> subtitle;
    // What the person is building comes first. The hint to start talking appears only while there
    // are no messages.
    if (card.building) subtitle = *card.building;
    else if (!has_messages)
      subtitle = std::string(texts::MainTexts::for_language(en).start_conversation_only_two);
    block.child(gui::div().id("dm-start").flex_col().gap(8).pt(28).pb(14)
                    .child(ui::avatar(ui::card_avatar(card, 72)))
                    .child(gui::div().text_size(26).font_weight(700).line_height(30).text_color(ui::text_primary).child(card.name))
                    .child(subtitle ? std::optional<gui::Div>(gui::div().text_size(13.5f).text_color(ui::text_muted).child(*subtitle))
                                    : std::nullopt));
  } else if (auto found = s.find_channel(v.key)) {
    const auto* com = found->first;
    const auto* ch = found->second;
    std::string name = ch->name;
    if (auto o = store::official_channel_name(ch->id, en)) name = std::string(*o);
    const auto* first = com->first_channel();
    // Only the community's first channel gets the checklist or the hero. A community without
    // channels has no first one, hence the null check.
    const bool is_first = first && first->id == ch->id;
    bool checklist_shown = false;
    // The checklist is for the owner of a hosted community. Others see the hero in the same place.
    if (is_first && com->hosted && com->owner == me) {
      // Four members are the owner and the three invited people. An unknown count is taken as 0,
      // so the step stays open until the number is there.
      const bool invite_done = s.member_count(*com).value_or(0) >= 4;
      bool message_done = false;
      std::optional<std::pair<std::string, std::string>> voice_target;
      // One pass over all channels for two answers. The first voice room becomes the target of the
      // button, and a nonzero lookup in any voice room marks the voice step as done. In the other
      // channels it looks for a message by the owner among those the Store holds.
      for (const auto& cat : com->categories)
        for (const auto& c : cat.channels) {
          if (c.voice) {
            if (!voice_target) voice_target = {com->id, c.id};
            if (s.channel_lookup(c.id) != 0) mark_voice_step_done(com->id);
            continue;
          }
          if (auto m = s.messages.find(c.id); m != s.messages.end())
            message_done = message_done || std::any_of(m->second.begin(), m->second.end(),
                                                       [&](const records::Msg& x) { return x.author == me; });
        }
      // Read after the loop, which may just have marked the step.
      const bool voice_done = voice_step_is_done(com->id);
      // Once all three steps are done the checklist is not drawn, and the hero takes its place
      // below.
      if (!(invite_done && message_done && voice_done)) {
        std::optional<std::string> link;
        if (com->invite && !com->invite->empty()) link = store::invite_link(*com->invite);
        block.child(ChannelStarterChecklist(v, invite_done, message_done, voice_done, link, voice_target, app));
        checklist_shown = true;
      }
    }
    if (!checklist_shown && is_first) {
      const std::string cover(store::channel_cover_art(*com, ch->id));
      auto text = gui::div().absolute().left(28).top(0).bottom(0).w(gui::pct(52)).flex_col().justify_center().gap(8)
                      .child(gui::div().text_size(30).font_weight(700).line_height(34).text_color(ui::white_a(0.96f))
                                 .child(texts::welcome_to_channel(name, texts::lang_of(en))))
                      .child(gui::div().text_size(13.5f).line_height(21).text_color(ui::white_a(0.78f))
                                 .child(ch->topic ? ch->topic->pick(en)
                                                  : std::string(texts::MainTexts::for_language(en).start_channel_say_hi)));
      auto art = gui::div().absolute().inset(0).child(ui::cover_image(ui::art_image(cover, ui::ArtKind::Full), gui::Corners::all(20)));
      // The order of the children is the order of painting: picture, darkening gradient, text.
      // Picture and text are parts 0 and 1 of the entrance, so the text starts 80 ms later; the
      // gradient is there from the start and keeps the text readable.
      block.child(gui::div()
                      .id("hero")
                      .relative()
                      .w_full()
                      .mt(20)
                      .mb(14)
                      .h(230)
                      .rounded(20)
                      .overflow_hidden()
                      .child(hero_part(v.key, 0, std::move(art)))
                      .child(gui::div().absolute().inset(0).bg(gui::LinearGradient{270, {{gui::Hsla{0.667f, 0.048f, 0.041f, 0}, 0.2f},
                                                                                   {gui::Hsla{0.667f, 0.048f, 0.041f, 0.86f}, 0.62f}}}))
                      .child(hero_part(v.key, 1, std::move(text))));
    } else if (!checklist_shown) {
      block.child(gui::div().id("channel-start").flex_row().gap(14).pt(28).pb(14)
                      .child(gui::div().size(44).rounded(14).bg(ui::hover_fill).flex().items_center().justify_center()
                                 .child(ui::icon("hash", ui::text_muted, 20)))
                      .child(gui::div().flex_col()
                                 .child(gui::div().text_size(18).font_weight(600).line_height(24).text_color(ui::text_primary)
                                            .child(texts::channel_start(name, texts::lang_of(en))))
                                 .child(ch->topic ? std::optional<gui::Div>(gui::div().text_size(13.5f).line_height(19).text_color(ui::text_muted)
                                                                                .child(ch->topic->pick(en)))
                                                  : std::nullopt)));
    }
  } else {
    block.child(gui::div().h(24));
  }

  // The hint needs three things: an empty conversation, a session token, and a place where the AI
  // is allowed. It goes away with the first message.
  if (!has_messages && s.account_io.token->get() &&
      store::ai_allowed_in(v.key, {}, s.frames.communities)) {
    block.child(gui::div()
                    .flex_row()
                    .flex_wrap()
                    .items_center()
                    .gap(8)
                    .pt(4)
                    .pb(10)
                    .child(ui::icon("sparkles", ui::lime, 14))
                    .child(gui::div().text_size(13).line_height(19).text_color(ui::text_muted).child(
                        en ? "Need a hand? Type @Tavro and your question. The answer shows up right here for everyone in the chat."
                           : "Precisa de uma mão? Escreva @Tavro e a sua pergunta. A resposta aparece aqui, para todo mundo da conversa."))
                    .child(gui::div()
                               .id("tavro-hint-" + v.key)
                               .flex_row()
                               .items_center()
                               .gap(3)
                               .text_color(ui::lime)
                               .cursor_pointer()
                               .hover([](gui::StyleEdit& e) { e.opacity(0.8f); })
                               .on_click(ui::open_link(ui::site_url(en) + (en ? "" : "/pt-br")))
                               .child(en ? "Meet Tavro AI" : "Conhecer a Tavro IA")
                               .child(ui::icon("external-link", ui::lime, 12))));
  }
  return block;
}

}  // namespace

gui::AnyElement ChatView::render_item(size_t ix, gui::Window& w, gui::App& app) {
  // The list may ask for a row that no longer exists after `items` has shrunk; it gets an empty
  // element, which is not counted.
  if (ix >= items.size()) return gui::div();
  ++row_renders;
  const float side = compact ? 12 : 28;
  gui::AnyElement inner;
  const auto& it = items[ix];
  if (const auto* d = std::get_if<item::Day>(&it)) {
    const bool en = store(app).english;
    inner = gui::AnyElement(gui::div().id("day-" + std::to_string(ix)).w_full().flex_row().justify_center().pt(22).pb(10)
                                .child(day_pill(day_label(d->date, texts::lang_of(en), local_date(store(app).clock().wall_ms())))));
  } else if (std::holds_alternative<item::NewDivider>(it)) {
    const bool en = store(app).english;
    inner = gui::AnyElement(gui::div().id("new-divider").w_full().flex_row().items_center().gap(10).pt(18).pb(4)
                                .child(gui::div().flex_1().h(1).bg(ui::lime))
                                .child(gui::div().text_size(11).font_weight(600).text_color(ui::lime).child(en ? "NEW" : "NOVAS")));
  } else if (const auto* g = std::get_if<item::Group>(&it)) {
    const std::string author = g->author;
    // Only the first message of the group. The rest are Follow items, each with a row of its own.
    inner = MessageGroup(*this, author, g->first, g->first + 1, w, app);
  } else if (const auto* f = std::get_if<item::Follow>(&it)) {
    // Finds the group's head by walking back: the items of a group stand one after another, so the
    // head is as many rows up as the message is behind the first. Row 10 with first 40 and ix 42
    // gives head row 8. A distance larger than the row gives 0 instead of wrapping, and the type
    // check below refuses anything that is not a group.
    const size_t h = f->ix - f->first <= ix ? ix - (f->ix - f->first) : 0;
    if (const auto* head = std::get_if<item::Group>(&items[h])) inner = MessageFollow(*this, head->author, f->first, f->ix, w, app);
    else inner = gui::div();
  } else {
    inner = intro(*this, app);
  }
  return gui::div().px(side).w_full().child(std::move(inner));
}

// Sums up what all rows depend on, so that row_digest need not read it for each row. Anything that
// can change the look of many rows at once belongs here: if it is left out, kept rows show the old
// state. It changes nothing in the view or the Store.
uint64_t ChatView::row_context_digest(const Store& s) const {
  ui::Digest d;
  d.add(s.english).add(s.my_id()).add(s.me ? s.me->name : std::string()).add(me_token).add(compact);
  d.add(names_fingerprint.value_or(0)).add(uint64_t(mention_names->size()));
  // Day labels are worked out against today, so the rows have to render again when the date
  // changes.
  const LocalDate today = local_date(s.clock().wall_ms());
  d.add(today.year).add(today.month).add(today.day);
  // Minors get no button on hidden media, and the report button needs a signed-in account. Both
  // can change while the messages stay the same.
  d.add(s.account.account && s.account.account->minor);
  d.add(s.account.account.has_value() && s.account.session_state == account::SessionState::signed_in);
  // Uploaded avatars and custom emojis are drawn once they land.
  d.add(ui::UploadedImages::current().picture_changes());
  // A renamed, added or replaced emoji changes how messages are split and drawn, so id, name and
  // file all count.
  if (const auto id = community_of(key))
    if (const auto* c = find_community(s, *id))
      for (const auto& e : c->emojis) d.add(e.id).add(e.name).add(e.file);
  return d.h;
}

// A number that changes when the row would look different. 0 is reserved for rows that have no
// such number: those missing from the list, those in motion and those that read too much to sum
// up. Whatever the rendering of a message reads must be added here or in row_context_digest.
uint64_t ChatView::row_digest(size_t ix, gui::App& app) {
  if (ix >= items.size()) return 0;
  const auto& it = items[ix];
  ui::Digest d;
  // The kind of item is added too, so that rows of different kinds do not match by chance.
  d.add(row_context).add(uint64_t(it.index()));
  // A day's row is named by its place.
  if (const auto* day = std::get_if<item::Day>(&it)) return d.add(ix).add(day->date.year).add(day->date.month).add(day->date.day).h;
  if (std::holds_alternative<item::NewDivider>(it)) return d.h;
  std::string_view author;
  size_t first = 0, shown = 0;
  if (const auto* g = std::get_if<item::Group>(&it)) {
    author = g->author;
    first = shown = g->first;
  } else if (const auto* f = std::get_if<item::Follow>(&it)) {
    // The same walk back to the head as in render_item. The two must agree, or the digest would
    // describe another author than the one drawn.
    const size_t h = f->ix - f->first <= ix ? ix - (f->ix - f->first) : 0;
    const auto* head = std::get_if<item::Group>(&items[h]);
    if (!head) return 0;
    author = head->author;
    first = f->first;
    shown = f->ix;
  } else {
    return 0;  // the conversation's start: its checklist and hero read much of the Store
  }
  const Store& s = store(app);
  const auto msgs_it = s.messages.find(key);
  // `shown` is the message this row draws and `first` the head of its group; for a head they are
  // the same. An index past the list has nothing to sum up.
  if (msgs_it == s.messages.end() || shown >= msgs_it->second.size()) return 0;
  const auto& all = msgs_it->second;
  const records::Msg& m = all[shown];
  // An upload moves its progress bar all the time, and an invite card depends on communities and
  // counts that are not added here.
  if (m.uploading || invite_messages.contains(m.id)) return 0;
  // The map is ordered by message id and then emoji. An empty emoji sorts before all others, so
  // lower_bound finds this message's first pop, whichever emoji it has. While there is one the row
  // has to render, and ReactionsRow removes it after 900 ms.
  if (auto p = reaction_pops.lower_bound({m.id, std::string()}); p != reaction_pops.end() && p->first.first == m.id)
    return 0;
  d.add(m.id).add(message_stamp(m)).add(author).add(m.author).add(m.replyTo.value_or("")).add(m.via.value_or(""));
  d.add(m.name.value_or("")).add(m.tpl.value_or("")).add(m.sys.value_or("")).add(m.bot).add(m.local_path.value_or(""));
  // A failed picture's pause ending hands the failure to the view again, which moves
  // `images_generation`: the row renders then and asks for it again.
  if (m.file) {
    // `images_generation` belongs to the whole view, so one arriving picture renders the rows with
    // files or bot pictures again and leaves plain text rows alone.
    d.add(m.file->id.value_or("")).add(m.file->name).add(m.file->size).add(m.file->type).add(m.file->url.value_or(""));
    d.add(images_generation);
  }
  for (const auto& i : m.images) d.add(i.url);
  if (!m.images.empty()) d.add(images_generation);
  const store::UserCard card = user(s, author);
  d.add(card.name).add(card.tone).add(card.photo.value_or(""));
  // The floats go in as their exact bits, so the smallest change of the frame counts and nothing
  // is lost by rounding.
  for (float f : {card.frame.x, card.frame.y, card.frame.z}) d.add(std::bit_cast<uint32_t>(f));
  d.add(s.frames.blocked_set.contains(std::string(author))).add(s.blur_strangers(author));
  // The role colour of the name. The default 0xffffffff plus 1 wraps to 0, so "no colour" becomes
  // 0, while black, which is 0, becomes 1 and stays distinct.
  if (const auto id = community_of(key))
    if (const auto* c = find_community(s, *id)) d.add(c->member_color(author).value_or(0xffffffffu) + 1);
  if (m.via) d.add(user(s, *m.via).name);
  // The chip's tooltip lists these people by name, so a rename has to reach it.
  for (const auto& [emoji, users] : m.reactions)
    for (const auto& u : users) d.add(user(s, u).name);
  // A reply shows the text and author of another message. An edit there, or its arrival in the
  // list, must redraw this row too.
  if (m.replyTo)
    if (auto q = message_index.find(*m.replyTo); q && *q < all.size())
      d.add(message_stamp(all[*q])).add(user(s, all[*q].author).name);
  const gui::Instant now = app.now();
  // Both flags turn false when the 400 ms are over, which gives the row one more render without
  // its entrance. The head's flag counts because later rows rise with their group.
  d.add(fresh(*this, all[first].id, now)).add(fresh(*this, m.id, now));
  if (row_state && row_state->id == m.id) {
    // The three flags are packed into one number from 1 to 8: row and entrance without toolbar
    // give 1 + 1 + 4 = 6. The leading 1 sets a row with a state but no flags apart from 0.
    d.add(1 + row_state->row + 2 * row_state->toolbar + 4 * row_state->entrance).add(row_state->generation);
    // Moderation rights decide on the delete button, which is part of the toolbar, so they are
    // looked up for the row with the hover state and not for all.
    if (const auto id = community_of(key))
      if (const auto* c = find_community(s, *id)) d.add(c->can_manage(s.my_id(), m.author, "messages"));
  }
  d.add(open_panel && *open_panel == m.id).add(revealed.contains(m.id));
  // Only a head draws the author's name. The id must be spelled as in MessageGroup, or the
  // underline would not appear.
  if (shown == first) d.add(hovered_author_name() == "g-nm-" + m.id);
  // A digest that happens to be 0 becomes 1, since 0 means that there is none.
  return d.h ? d.h : 1;
}

// --- header ---

gui::AnyElement ChatHeader(ChatView& v, bool members_toggle, gui::App& app) {
  // The bar above the messages. A direct message shows the person and the call buttons and returns
  // early, so the members button belongs to channels alone.
  const Store& s = v.store(app);
  const bool en = s.english;
  const auto lang = texts::lang_of(en);
  auto bar = gui::div().id("chat-header").h(60).flex_shrink_0().pl(22).pr(16).flex_row().items_center().gap(12)
                 .border_b(1).border_color(ui::white_a(0.06f));
  if (auto peer = s.dm_peer(v.key)) {
    const auto card = v.user(s, *peer);
    std::optional<std::string> status;
    // The status by rank: what the person says they are building, then their activity in code,
    // then being online. An activity that gives an empty sentence falls through to the online
    // line, and with none of these the line is left out.
    if (card.building) {
      status = *card.building;
    } else if (card.activity && card.activity->app == "code") {
      std::optional<std::string_view> label;
      if (card.activity->label && !texts::trim_white_space(*card.activity->label).empty()) label = *card.activity->label;
      const std::string t = texts::building_in_code(label, card.activity->state == "building", lang);
      if (!t.empty()) status = t;
    }
    if (!status && card.online) status = std::string(texts::MainTexts::for_language(en).online_now);
    auto spec = ui::card_avatar(card, 34);
    spec.presence = card.online ? ui::Presence::Online : ui::Presence::Offline;
    bar.child(gui::div()
                  .id("dm-head-person")
                  .flex_row()
                  .items_center()
                  .gap(12)
                  .cursor_pointer()
                  .on_click(open_profile(v.self, *peer))
                  .child(ui::avatar(spec))
                  .child(gui::div().flex_col()
                             .child(gui::div().text_size(15).font_weight(600).text_color(ui::text_primary).child(card.name))
                             .child(status ? std::optional<gui::Div>(gui::div().id("dm-status").text_size(12).text_color(ui::text_faint).child(*status))
                                           : std::nullopt)));
    bar.child(gui::div().flex_1());
    // No call buttons for people the user may not write to, nor for the user.
    if (s.can_dm(*peer) && *peer != s.my_id()) {
      if (card.online) {
        for (const auto& [id, icon_name, tip, video] :
             {std::tuple{"dm-video", "video", std::string_view(en ? "Video call" : "Chamada de vídeo"), true},
              std::tuple{"dm-call", "phone", texts::MainTexts::for_language(en).call, false}}) {
          bar.child(ui::tooltip(ui::icon_button(id, icon_name, ui::text_muted, 18)
                                    .on_click([core = v.core, p = *peer, video = video](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                                      with_store(a, core, [&](Store& st) { st.call_user(p, video); });
                                    }),
                                tip));
        }
      } else {
        // For someone offline the phone is dimmed and has no click handler; the tooltip explains
        // why.
        bar.child(ui::tooltip(gui::div().id("dm-call-off").size(32).rounded(10).opacity(0.35f).flex().items_center()
                                  .justify_center().child(ui::icon("phone", ui::text_muted, 18)),
                              std::string(texts::MainTexts::for_language(en).can_only_call_people)));
      }
    }
    return bar;
  }
  // Searches by channel id through communities and categories. A break leaves one loop only, so
  // each outer loop tests `channel` again to stop at the first match. The pointer goes into the
  // Store and is used within this call.
  const store::Channel* channel = nullptr;
  for (const auto& c : s.communities) {
    for (const auto& cat : c.categories) {
      for (const auto& ch : cat.channels)
        if (ch.id == v.key) {
          channel = &ch;
          break;
        }
      if (channel) break;
    }
    if (channel) break;
  }
  std::string name;
  // With no match the header still appears, with an empty name and the icon for an empty emoji.
  // Official channels show their name in the user's language instead of the stored one.
  if (channel) {
    name = channel->name;
    if (auto o = store::official_channel_name(channel->id, en)) name = std::string(*o);
  }
  bar.child(gui::div().flex_row().items_center().gap(8)
                .child(ui::channel_icon(channel ? channel->emoji : "", false, ui::text_faint, 18))
                .child(gui::div().id("ch-name").text_size(16).font_weight(600).text_color(ui::text_primary).child(name)));
  // The topic and the empty element in its place both fill the free width, so the members button
  // stays at the right edge either way. A long topic is cut off and can be read in full in the
  // tooltip.
  if (channel && channel->topic) {
    const std::string topic = channel->topic->pick(en);
    bar.child(gui::div().id("ch-topic").flex_1().min_w(0).pl(12).border_l(1).border_color(ui::white_a(0.1f))
                  .text_size(13).text_color(ui::text_muted).truncate().tooltip(text_tooltip(topic)).child(topic));
  } else {
    bar.child(gui::div().flex_1());
  }
  if (members_toggle) {
    const bool shown = s.prefs.show_members;
    bar.child(ui::tooltip(ui::icon_button("members-toggle", "users", shown ? ui::text_primary : ui::text_faint, 18)
                              .on_click([core = v.core](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                                with_store(a, core, [&](Store& st) {
                                  // The store's current value: two clicks before a redraw still toggle twice.
                                  st.prefs.show_members = !st.prefs.show_members;
                                  // The change is made directly on `prefs`, so it has to be
                                  // reported as well.
                                  st.mark_prefs_changed();
                                  st.play_sfx(3);
                                });
                              }),
                          std::string(texts::MainTexts::for_language(en).members_2)));
  }
  return bar;
}

}  // namespace zuna::chat
