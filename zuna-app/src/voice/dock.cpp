/*
 * Draws the dock at the foot of the rail: a card for the current voice room, the update prompt and
 * the user's own row. dock_model reduces the store and the media snapshot to plain values;
 * voice_dock draws from them and dock_digest hashes them, so both see the same state. Clicks act
 * on the Core through a weak handle, or call back into the DockOwner for what the dock doesn't
 * hold itself: the prompt's open flag, the profile and the modals.
 */
#include "zuna-app/src/voice/dock.hpp"

#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/feed.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::voice {

namespace {

constexpr uint32_t kGreen = 0x08EC63, kRed = 0xFC4F48, kLime = 0xDBFF5A;
constexpr uint32_t kSecondary = 0xA8A6A0, kDim = 0x74726C;

gui::Hsla hex(uint32_t c, float a = 1) { return gui::rgb(c).alpha(a); }

// An empty string counts as blank too, since nothing is found in it. Only spaces are skipped here,
// unlike in trimmed.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Text made only of whitespace gives an empty string; "  my app \n" gives "my app".
std::string trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\n\r");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\n\r");
  return std::string(s.substr(b, e - b + 1));
}

// The room shown on screen right now, so the card hides while it is.
bool room_on_screen(const Store& s, const std::string& room) {
  if (const auto* ch = std::get_if<place::Channel>(&s.place)) return ch->channel == room;
  // A direct chat counts as the room only when it is the chat with the person in the call and the
  // call is in this very room; a chat with somebody else keeps the card visible.
  if (const auto* dm = std::get_if<place::Dm>(&s.place))
    return s.call && dm->peer && *dm->peer == s.call->peer && s.call->room == room;
  return false;
}

}  // namespace

// Reads everything the dock shows and changes nothing. A new field that affects the drawing must
// also be added to dock_digest.
DockModel dock_model(const Store& s, const audio::MediaSnapshot& media) {
  DockModel m;
  std::string me = s.my_id();
  // Without a user id the default model is returned with `shown` false, and voice_dock then draws
  // an empty element.
  if (me.empty()) return m;
  m.shown = true;
  bool en = s.english;
  auto lang = texts::lang_of(en);
  const auto& t = texts::MainTexts::for_language(en);
  bool ready = s.gateway_state == GatewayState::ready;
  auto room = store::current_voice_room(s);
  m.in_voice = room.has_value();
  m.connected = media.connected;
  if (room) {
    m.room = *room;
    // The card is a way back to the room, so it is left out while that room is already on screen.
    m.card = !room_on_screen(s, *room);
    if (s.call && s.call->room == *room) {
      // Only an outgoing call that is still unanswered reads as "calling", and it has no subtitle.
      // Once it is answered, or when the call came in, the title changes and the peer moves to the
      // subtitle.
      if (s.call->outgoing && !s.call->answered) {
        m.title = texts::calling_name(s.call->peer_name, lang);
      } else {
        m.title = t.call_2;
        m.subtitle = texts::on_call_with(s.call->peer_name, lang);
      }
    } else {
      // Both the audio link and the gateway must be up to read as connected. If either one drops,
      // the title goes back to connecting.
      m.title = media.connected && ready ? t.voice_connected : t.connecting_voice;
      // A room that can't be found leaves the subtitle empty, and voice_dock then omits that line.
      if (auto found = s.find_channel(*room)) {
        auto [community, channel] = *found;
        // An official channel's name in the user's language wins; any other channel shows its own
        // stored name.
        std::string label = store::official_channel_name(channel->id, en)
                                .transform([](std::string_view v) { return std::string(v); })
                                .value_or(channel->name);
        m.subtitle = "#" + label + " · " + store::builders_display_name(community->id, community->name, en);
      }
    }
  }
  if (s.voice_session) {
    m.muted = s.voice_session->muted;
    m.deafened = s.voice_session->deafened;
  }
  // Speaking is read only while in a voice room, so an entry left in the frames after leaving
  // doesn't keep the avatar's ring lit.
  if (m.in_voice)
    if (auto it = s.frames.speaking.find(me); it != s.frames.speaking.end()) m.speaking = it->second;
  store::UserCard card = s.user(me);
  m.name = card.name;
  m.avatar = ui::card_avatar(card, 36).reference;
  m.online = ready;
  // The first match wins: reconnecting, then what the user says they are building, then the "code"
  // activity. So a lost connection hides the other two.
  if (!ready) {
    m.status = en ? "Reconnecting…" : "Reconectando…";
  } else if (card.building && !blank(*card.building)) {
    m.status = std::string(texts::MainTexts::for_language(en).building) + " " + *card.building;
  } else if (card.activity && card.activity->app == "code") {
    // A missing label and one made only of whitespace end up the same: both are passed on as no
    // label.
    std::string label = trimmed(card.activity->label.value_or(""));
    m.status = texts::building_in_code(label.empty() ? std::nullopt : std::optional<std::string_view>(label),
                                       card.activity->state == "building", lang);
  }
  // Catches the case where no branch above matched as well as one that produced an empty text.
  if (m.status.empty()) m.status = texts::MainTexts::for_language(en).online_now;
  m.update_version = s.ready_version;
  m.update_after_call = s.update_after_call;
  // A call counts as busy even before there is a voice room, for example while it is still
  // ringing.
  m.busy = m.in_voice || s.call.has_value();
  return m;
}

// The prompt warns about leaving a call, so it needs a ready update and a busy user, and it has no
// purpose once the restart is already set for after the call.
bool dock_prompt_allowed(const DockModel& m) {
  return m.update_version && !m.update_after_call && m.busy;
}

void dock_open_room(gui::App& app, const gui::Entity<Core>& core, const std::string& room) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    Store& s = *k.store;
    // A "call:" room leads to the chat with the peer, because it isn't a channel. If the call has
    // ended by the time of the click and no channel matches, the place stays as it is.
    if (room.starts_with("call:") && s.call) {
      s.open_chat(place::Dm{s.call->peer});
    } else if (auto found = s.find_channel(room)) {
      s.open_chat(place::Channel{found->first->id, room});
    }
    cx.notify();
  });
}

void dock_leave(gui::App& app, const gui::Entity<Core>& core) {
  // A call is ended with hang_up; leave_voice is for a channel, when there is no call.
  core.update(app, [](Core& k, gui::Context<Core>& cx) {
    if (k.store->call)
      k.store->hang_up();
    else
      k.store->leave_voice(false);
    cx.notify();
  });
}

// Folds the model into one number that changes when the dock's content does. The prompt's open
// flag is not part of the model, so it isn't covered here.
uint64_t dock_digest(const Store& s, const audio::MediaSnapshot& media) {
  const DockModel m = dock_model(s, media);
  ui::Digest d;
  d.add(s.english).add(s.my_id()).add(m.shown).add(m.card).add(m.room).add(m.title).add(m.subtitle);
  d.add(m.connected).add(m.in_voice).add(m.muted).add(m.deafened).add(m.speaking);
  d.add(m.name).add(m.status).add(m.avatar).add(m.online);
  // Presence and text are added separately, so "no update" and "an update with an empty version"
  // hash differently.
  d.add(m.update_version.has_value()).add(m.update_version.value_or(""));
  d.add(m.update_after_call).add(m.busy);
  return d.h;
}

gui::AnyElement voice_dock(const Core& core, bool prompt_open, const gui::Entity<Core>& handle,
                           DockOwner owner) {
  DockModel m = dock_model(*core.store, core.media);
  if (!m.shown) return gui::div();
  bool en = core.store->english;
  auto lang = texts::lang_of(en);
  const auto& t = texts::MainTexts::for_language(en);
  // Several click handlers need the owner after this function returns, so they share one copy that
  // lives as long as the last of them.
  auto shared = std::make_shared<DockOwner>(std::move(owner));
  auto weak = handle.downgrade();
  auto root = gui::div().id("voice-dock-root").flex().flex_col().flex_none().gap(8).p(10).border_t(1)
      .border_color(ui::white_a(0.06f));

  if (m.card) {
    auto bars = gui::div().flex().flex_row().items_end().gap(2).h(11);
    // Uneven bars mean the audio is connected; three equal 3 px bars mean it is not yet.
    for (float h : m.connected ? std::array{5.f, 11.f, 7.f} : std::array{3.f, 3.f, 3.f})
      bars.child(gui::div().w(2).h(h).rounded(2).bg(hex(kGreen)));
    // Basis 0 and minimum width 0 let this column shrink below its text's width, so a long title
    // doesn't push the leave button out of the card.
    auto left = gui::div().flex().flex_col().flex_grow().flex_shrink().flex_basis(0).min_w(0)
        .child(gui::div().id("dock-title").flex().flex_row().items_center().gap(6).text_size(13)
                   .font_weight(600).text_color(hex(kGreen)).child(m.title).child(std::move(bars)));
    if (!m.subtitle.empty())
      left.child(gui::div().id("dock-subtitle").text_size(12).text_color(hex(kSecondary)).child(m.subtitle));
    auto leave = ui::tooltip(ui::icon_button("dock-leave", "phone-off", hex(kRed), 18), texts::MainTexts::for_language(en).leave);
    leave.on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      // The button lies inside the clickable card. Without this, leaving would also trigger the
      // card's click and open the room.
      w.stop_propagation();
      if (auto c = weak.upgrade()) dock_leave(app, *c);
    });
    root.child(gui::div().id("voice-dock").flex().flex_row().items_center().gap(10).pt(10).pr(8).pb(10)
                   .pl(12).rounded(14).cursor_pointer()
                   .bg(gui::linear_gradient(180, hex(kGreen, 0.08f), hex(kGreen, 0.02f))).border_1()
                   .border_color(hex(kGreen, 0.18f))
                   .on_click([weak, room = m.room](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                     if (auto c = weak.upgrade()) dock_open_room(app, *c, room);
                   })
                   .child(std::move(left)).child(std::move(leave)));
  }

  // The open flag alone is not enough: if the call ends while the prompt is open, the model no
  // longer allows it and it disappears on the next render.
  if (prompt_open && dock_prompt_allowed(m)) {
    auto now = ui::button("update-now", ui::ButtonKind::Primary, en ? "Update now" : "Atualizar agora")
        .h(30).px(12).text_size(12.5f).rounded(8)
        .on_click([shared](const gui::ClickEvent&, gui::Window&, gui::App& app) {
          // The prompt is closed before the restart is requested, so it isn't left open if the app
          // keeps running.
          shared->prompt(app, [](bool& open) { open = false; });
          atualizar::restart_now_deferred(app);
        });
    auto later = ui::button("update-later", ui::ButtonKind::Outline, std::string(texts::AccountTexts::for_language(en).later))
        .h(30).px(12).text_size(12.5f).rounded(8)
        .on_click([shared](const gui::ClickEvent&, gui::Window&, gui::App& app) {
          shared->prompt(app, [](bool& open) { open = false; });
        });
    auto link = gui::div().id("update-after-call").text_size(12.5f).text_color(hex(kSecondary))
        .hover([](gui::StyleEdit& s) { s.text_color(hex(0xF3F2EF)); }).cursor_pointer()
        .child(en ? "Update when I leave the call" : "Atualizar ao sair da call")
        .on_click([shared](const gui::ClickEvent&, gui::Window&, gui::App& app) {
          shared->prompt(app, [](bool& open) { open = false; });
          // Deferred so that it runs after this click's own update has finished and not inside it.
          app.defer([](gui::App& a) { atualizar::restart_after_call(a); });
        });
    root.child(gui::div().id("update-confirm").flex().flex_col().gap(10).p(12).rounded(14)
                   .bg(ui::white_a(0.04f)).border_1().border_color(ui::white_a(0.14f))
                   .child(gui::div().text_size(13).line_height(17).text_color(ui::white_a(0.96f))
                              .child(en ? "You'll leave the call for a few seconds."
                                        : "Você vai sair da call por alguns segundos."))
                   .child(gui::div().flex().flex_row().gap(8).child(std::move(now)).child(std::move(later)))
                   .child(std::move(link)));
  }

  std::string me = core.store->my_id();
  ui::AvatarSpec spec{m.avatar, 36};
  spec.presence = m.online ? ui::Presence::Online : ui::Presence::Offline;
  spec.ring = m.speaking;
  auto avatar = gui::div().id("me-avatar").cursor_pointer().rounded_full().flex_none()
      .child(ui::avatar(spec))
      .on_click([shared, me](const gui::ClickEvent&, gui::Window& w, gui::App& app) { shared->open_profile(w, app, me); });
  auto row = gui::div().id("dock-me").flex().flex_row().items_center().gap(10).pt(4).pr(4).pb(4).pl(6)
      .rounded(12).child(std::move(avatar))
      .child(gui::div().flex().flex_col().flex_grow().flex_shrink().flex_basis(0).min_w(0).line_height(17)
                 .child(gui::div().id("dock-name").text_size(13.5f).font_weight(600).truncate().child(m.name))
                 .child(gui::div().id("dock-status").text_size(12).text_color(hex(kDim)).truncate().child(m.status)));
  // Mute and deafen are offered only in a voice room. Each button's tooltip names what a click
  // will do, while its icon and colour show the present state.
  if (m.in_voice) {
    auto mute = ui::tooltip(ui::icon_button("dock-mute", m.muted ? "mic-off" : "mic",
                                            hex(m.muted ? kRed : kSecondary), 18),
                            m.muted ? t.unmute_microphone : t.mute_microphone);
    mute.on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      if (auto c = weak.upgrade())
        c->update(app, [](Core& k, gui::Context<Core>& cx) {
          k.store->toggle_mute();
          cx.notify();
        });
    });
    auto deaf = ui::tooltip(ui::icon_button("dock-deaf", m.deafened ? "headphone-off" : "headphones",
                                            hex(m.deafened ? kRed : kSecondary), 18),
                            m.deafened ? t.undeafen : t.deafen);
    deaf.on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      if (auto c = weak.upgrade())
        c->update(app, [](Core& k, gui::Context<Core>& cx) {
          k.store->toggle_deafen();
          cx.notify();
        });
    });
    row.child(std::move(mute)).child(std::move(deaf));
  }
  if (m.update_version) {
    auto pill = gui::div().id("dock-update").h(26).rounded(999).flex_none().flex().flex_row().items_center()
        .justify_center().gap(5).text_size(12.5f).font_weight(600).cursor_pointer();
    // Lime text on an outline marks an update already set for after the call; dark text on solid
    // lime marks one still waiting for the user.
    gui::Hsla ink = m.update_after_call ? hex(kLime) : hex(0x0B1400);
    if (m.update_after_call)
      pill.border_1().border_color(hex(kLime, 0.5f)).text_color(ink)
          .hover([](gui::StyleEdit& s) { s.bg(hex(kLime, 0.08f)); });
    else
      pill.bg(hex(kLime)).text_color(ink).shadow({hex(kLime, 0.22f), {0, 6}, 18, 0, false});
    pill.child(ui::icon("refresh-cw", ink, 12));
    // In voice the row also holds mute and deafen, so the pill shrinks to a 26 px circle with the
    // icon alone, and the tooltip carries the words.
    if (m.in_voice)
      pill.w(26);
    else
      pill.px(10).child(en ? "Update" : "Atualizar");
    pill = ui::tooltip_owned(std::move(pill), m.update_after_call
                                                  ? texts::update_ready_after_call(*m.update_version, lang)
                                                  : texts::update_ready_restart(*m.update_version, lang));
    bool busy = m.busy, after = m.update_after_call;
    pill.on_click([shared, busy, after](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      // When busy, the click toggles the prompt, or does nothing if the restart is already set for
      // after the call. When not busy there is no call to lose, so it restarts without asking.
      if (busy) {
        if (!after) shared->prompt(app, [](bool& open) { open = !open; });
      } else {
        atualizar::restart_now_deferred(app);
      }
    });
    row.child(std::move(pill));
  }
  auto settings = ui::tooltip(ui::icon_button("dock-settings", "settings", hex(kSecondary), 18),
                              texts::MainTexts::for_language(en).settings);
  settings.on_click([shared](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    shared->open_modal(w, app, Modal::Settings{kSettingsProfilePage});
  });
  row.child(std::move(settings));
  root.child(std::move(row));
  return root;
}

}  // namespace zuna::voice
