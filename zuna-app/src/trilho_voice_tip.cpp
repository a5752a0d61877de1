/*
 * Builds the hover card of a rail entry at the moment the tooltip is asked for. The closure
 * creates the view, subscribes it to Core, sends a first occupancy request and starts a repeating
 * one; the view then owns both the subscription and the timer. Rendering keeps no list of its own:
 * people are counted again from the store's voice map at each render, so a fresh answer shows once
 * Core notifies. Both callbacks reach the view through a weak handle.
 */
#include "zuna-app/src/trilho_voice_tip.hpp"

#include <chrono>

#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-core/src/store/frames_state.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::trilho {

namespace {

using gui::px;

const gui::Hsla kCard = gui::hsla(0.16667f, 0.02564f, 0.15294f, 1);
const gui::Hsla kBubble = gui::hsla(0.16667f, 0.03093f, 0.1902f, 1);
const gui::Hsla kNearWhite = gui::hsla(0.125f, 0.14286f, 0.94510f, 1);
const gui::Hsla kCountGrey = gui::hsla(0.125f, 0.03571f, 0.43922f, 1);
const gui::Hsla kVoiceGreen = gui::hsla(0.39985f, 0.93443f, 0.47843f, 1);
constexpr auto kRefresh = std::chrono::seconds(4);

// Goes through Core's update because the store is changed there. The notify wakes Core's
// observers, the open card among them, whether or not the store sent a request this time.
void peek(const gui::Entity<Core>& core, gui::App& app, const std::string& community) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    k.store->peek_voice(community);
    cx.notify();
  });
}

}  // namespace

// Walks the voice rooms of all communities and keeps those that belong to this one. People are
// counted room by room, without matching ids across rooms. With a limit of 5 and rooms of 3 and 4
// people, `ids` takes 3 + 2 and `total` is 7.
VoicePeople voice_people_of(const Store& s, std::string_view community, size_t limit) {
  VoicePeople out;
  for (const auto& [room, people] : s.frames.voice) {
    if (store::community_of(room) != community) continue;
    out.total += people.size();
    for (const auto& [id, _] : people)
      if (out.ids.size() < limit) out.ids.push_back(id);
  }
  return out;
}

// Zero takes the plural form: "0 pessoas em voz".
std::string in_voice_count(uint64_t n, bool english) {
  if (n == 1) return english ? "1 person in voice" : "1 pessoa em voz";
  return std::to_string(n) + (english ? " people in voice" : " pessoas em voz");
}

gui::AnyElement VoiceTip::render(gui::Window&, gui::Context<VoiceTip>& cx) {
  const Store& s = *core.read(cx.app()).store;
  const VoicePeople people = voice_people_of(s, community, 5);
  // The comparison guards an unsigned subtraction: 7 people with 5 faces leave 2, and equal counts
  // leave 0, which hides the bubble.
  const uint64_t others = people.total > people.ids.size() ? people.total - people.ids.size() : 0;
  gui::Div faces = gui::div().id("rvt-faces").flex().items_center().gap(px(10));
  faces.child(ui::icon("volume-2", kVoiceGreen, 18));
  gui::Div row = gui::div().flex().items_center();
  bool first = true;
  for (const auto& id : people.ids) {
    const store::UserCard card = s.user(id);
    ui::AvatarSpec spec = ui::card_avatar(card, 28);
    // The card's own colour in packed form: kCard has lightness 0.15294 * 255 = 39, which its
    // saturation spreads to 40, 40, 38, or 0x282826. Change the two together, or the avatar's ring
    // colour stops blending into the card.
    spec.ring_color = 0x282826;
    gui::Div face = gui::div().id("rvt-face-" + id).rounded_full().child(ui::avatar(std::move(spec)));
    // Each later face overlaps the one before by 7 px, so five faces take 28 + 4 * 21 = 112 px.
    // The first keeps its place, or it would eat into the gap after the icon.
    if (!first) face.ml(px(-7));
    first = false;
    row.child(std::move(face));
  }
  if (others > 0) {
    // As high as a face, and at least as wide, so it stays round for short numbers and grows into
    // a pill for long ones. The unblurred 2.5 px shadow in the card's colour sets it off from the
    // face it overlaps.
    gui::Div bubble = gui::div()
                          .id("rvt-more")
                          .h(px(28))
                          .min_w(px(28))
                          .px(px(8))
                          .rounded_full()
                          .bg(kBubble)
                          .shadow({kCard, {}, 0, 2.5f})
                          .flex()
                          .items_center()
                          .justify_center()
                          .text_size(12)
                          .font_weight(600)
                          .text_color(kNearWhite)
                          .child("+" + std::to_string(others));
    if (!people.ids.empty()) bubble.ml(px(-7));
    row.child(std::move(bubble));
  }
  faces.child(std::move(row));
  return gui::AnyElement(gui::div()
                             .id("rail-voice-tip")
                             .min_w(px(160))
                             .max_w(px(300))
                             .py(px(12))
                             .px(px(14))
                             .rounded(14)
                             .bg(kCard)
                             .border_1()
                             .border_color(gui::white().alpha(0.10f))
                             .shadow({gui::black().alpha(0.5f), {0, 16}, 40})
                             .font_family("Geist")
                             .flex_col()
                             .gap(px(10))
                             .child(gui::div().text_size(14).font_weight(600).text_color(kNearWhite).child(name))
                             .child(std::move(faces))
                             .child(gui::div().id("rvt-count").text_size(11.5f).text_color(kCountGrey).child(
                                 in_voice_count(people.total, s.english))));
}

gui::Div rail_voice_tip(gui::Div entry, const std::string& community, const std::string& name) {
  return std::move(entry).tooltip([community, name](gui::Window&, gui::App& app) -> gui::AnyView {
    auto* handle = app.try_global<CoreHandle>();
    // Without a Core there is nothing to count or follow, so the tooltip is the plain name.
    if (!handle) return gui::AnyView(app.new_entity<ui::TipView>(ui::TipView{name}));
    gui::Entity<Core> core = handle->core;
    // The subscription and the task start empty because their callbacks need a handle to the view,
    // which has to exist first.
    auto tip = app.new_entity<VoiceTip>(VoiceTip{core, community, name, {}, {}});
    // The view will own both callbacks; a strong handle inside them would form a cycle that keeps
    // the view alive.
    auto weak = tip.downgrade();
    gui::Subscription sub = app.observe(core, [weak](gui::App& a) {
      weak.update(a, [](VoiceTip&, gui::Context<VoiceTip>& cx) { cx.notify(); });
    });
    // Sent after the observer is in place, so the notify in `peek` already concerns this card.
    peek(core, app, community);
    gui::Task task = app.every(kRefresh, [weak](gui::App& a) {
      // A closed card makes the tick do nothing. While it runs, `t` keeps the view alive, and with
      // it the `core` and `community` that are passed on by reference.
      auto t = weak.upgrade();
      if (!t) return;
      const VoiceTip& v = t->read(a);
      peek(v.core, a, v.community);
    });
    // Left as locals, the subscription and the task would be destroyed when this closure returns.
    tip.update(app, [&](VoiceTip& v, gui::Context<VoiceTip>&) {
      v.subscription = std::move(sub);
      v.refresh = std::move(task);
    });
    return gui::AnyView(tip);
  });
}

}  // namespace zuna::trilho
