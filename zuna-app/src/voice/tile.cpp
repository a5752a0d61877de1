/*
 * Works out what one person's tile in a voice room shows, and builds the elements that draw it.
 * tile_data gathers the state into one record, with tile_model deriving the level, the speaking
 * flag and the sizes, and participant_tile draws from that record and the caller's TileInputs.
 * tile_digest folds the same record into one number, so a value newly drawn from TileData must
 * also enter the digest or its changes go unseen. Handlers hold Core weakly, change the voice
 * state and then notify Core. The open menu is one user id in VoiceUiState, so opening a person's
 * menu closes another's.
 */
#include "zuna-app/src/voice/tile.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "gui/src/overlay.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/webview_slots.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/ambience.hpp"
#include "zuna-app/src/voice/controls.hpp"
#include "zuna-app/src/voice/effects.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/widgets.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::voice {

namespace {

constexpr uint32_t kGreen = 0x08EC63, kRed = 0xFC4F48, kLime = 0xDBFF5A, kText = 0xF3F2EF;

gui::Hsla hex(uint32_t c, float a = 1) { return gui::rgb(c).alpha(a); }

// Changes to the voice UI state do not announce themselves here, so handlers call this after
// making one. A sound of 0 asks for no effect.
void notify_core(gui::App& app, const gui::WeakEntity<Core>& core, uint8_t sound = 0) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    if (sound) ui::ask_sfx(*k.store, sound);
    cx.notify();
  });
}

// Skips leading blanks and cuts at the next one: "  Ana Lima" gives "Ana". An empty or all-blank
// name comes back unchanged.
std::string first_name(const std::string& name) {
  size_t b = name.find_first_not_of(" \t\n\r");
  if (b == std::string::npos) return name;
  size_t e = name.find_first_of(" \t\n\r", b);
  return name.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// The offset is measured from the tile's right edge. With a 30 pixel button, the more button at 10
// ends at 40, and the pin at 46 leaves a gap of 6.
gui::Div corner_button(std::string id, float right) {
  return gui::div().id(std::move(id)).absolute().top(10).right(right).size(30).rounded(10).bg(ui::black_a(0.45f))
      .flex().items_center().justify_center().cursor_pointer();
}

// The div handed to the animation is dropped: the frame function builds the whole element anew
// from the progress. That progress is linear, so each frame function applies its own easing.
template <class F>
gui::AnyElement keyed(std::string id, gui::Duration d, F frame) {
  return gui::with_animation(gui::div(), std::move(id), gui::Animation{d, false, gui::linear},
                             [frame = std::move(frame)](gui::Div, float p) { return frame(p); });
}

// The burst of a quick reaction: it rises and fades over 800 ms; keys with the sequence number
// and combo count replay it for a new burst or a higher count.
gui::AnyElement burst_layer(const store::QuickReactionBurst& b, float avatar) {
  // An avatar of 60 gives 54 pixels, while one of 40 would give 36 and is raised to 48. Above 64
  // pixels, art belonging to an avatar set uses the stock picture instead of the crop.
  float S = std::clamp(0.9f * avatar, 48.f, 88.f);
  std::string tag = std::to_string(b.seq) + "-" + std::to_string(b.count);
  std::string art = b.reaction.art;
  std::string path = S > 64 && store::avatar_set_name(art) ? ui::stock_avatar_path(art) : ui::art_crop_path(art);
  uint64_t seq = b.seq;
  auto box = keyed("tp-" + tag, std::chrono::milliseconds(800), [S, tag, path, seq](float t) {
    // The rise waits for the first tenth, then eases out over 30 pixels: at t = 0.55, bb is 0.5
    // and top is -26.25. Opacity climbs during the first 4% (32 ms) and falls from 78% (624 ms) to
    // zero at the end.
    float bb = std::clamp((t - 0.1f) / 0.9f, 0.f, 1.f), a = std::clamp((t - 0.78f) / 0.22f, 0.f, 1.f);
    float top = -30 * (1 - std::pow(1 - bb, 3.f));
    float op = std::min(std::clamp(t / 0.04f, 0.f, 1.f), 1 - a);
    auto image = keyed("tpi-" + tag, std::chrono::milliseconds(800), [S, path](float u) {
      // The picture pops in over the first 16% (128 ms). It starts at 0.4 S, passes its final size
      // (about 1.05 S when p is 0.5) and settles at exactly S, because q is then 0.
      float p = std::clamp(u / 0.16f, 0.f, 1.f), q = p - 1;
      float side = S * (0.4f + 0.6f * (1 + 2.70158f * q * q * q + 1.70158f * q * q));
      return gui::div().size(side).rounded_full().overflow_hidden().border(2).border_color(hex(kLime))
          .child(gui::img(path).size_full().rounded_full());
    });
    // The outer box keeps the fixed size S and centres its content, so the picture grows and
    // overshoots around its middle without moving the row.
    return gui::div().id("tp-" + tag).relative().size(S).top(top).opacity(op).flex().items_center()
        .justify_center().child(fx_progress(seq + 1000000, S / 2, S / 2)).child(std::move(image));
  });
  return gui::div().absolute().top(gui::pct(18)).left(0).right(0).flex().flex_row().justify_center()
      .child(std::move(box));
}

// Builds the popover from values already in TileData, so a new volume or mute shows once Core is
// notified and the tile renders again. The callbacks copy the user id and hold Core weakly, since
// they run after this call has returned.
gui::AnyElement participant_menu(const TileData& d, const gui::Entity<Core>& core, const std::string& user,
                                 const TileActions& actions) {
  const store::UserCard& card = d.card;
  const float volume = d.volume;
  bool en = d.english;
  const texts::MainTexts& t = texts::MainTexts::for_language(en);
  bool muted = d.muted_for_me;
  bool can_dm = d.can_dm;
  auto weak = core.downgrade();
  auto header = gui::div().flex().flex_row().items_center().gap(10).mb(2)
      .child(ui::avatar(ui::card_avatar(card, 30)))
      .child(gui::div().min_w(0).truncate().whitespace_nowrap().text_size(14).font_weight(700)
                 .text_color(hex(kText)).child(card.name));
  auto values = gui::div().flex().flex_row().justify_between().text_size(12.5f).text_color(hex(0xA8A6A0))
      .child(texts::user_volume_label(first_name(card.name), texts::lang_of(en)))
      .child(gui::div().font_family("Geist Mono").text_color(hex(kText))
                 .child(std::to_string(int(std::lround(volume * 100))) + "%"));
  // The track spans volumes 0 to 2, so the handle sits at half the volume: 1.0 is the middle and
  // 2.0 the right end. Larger values are held at the end, though the percentage above still shows
  // them. The callback passes on the track fraction, not the volume.
  auto slider = panel_slider("sl-" + user, std::clamp(volume / 2, 0.f, 1.f), [weak, user](gui::App& a, float f) {
    weak.update(a, [&](Core& k, gui::Context<Core>& cx) {
      set_member_volume(*k.store, user, f);
      cx.notify();
    });
  });
  auto mute = ui::menu_item("pm-mute-" + user, muted ? "volume-2" : "mic-off",
                            std::string(muted ? t.unmute_me : t.mute_me))
      .on_click([weak, user, muted](const gui::ClickEvent&, gui::Window&, gui::App& a) {
        // The mute state passed here is the one captured at render, which matches the label the
        // person clicked.
        if (weak.upgrade()) toggle_member_mute(a, weak, user, muted);
      });
  // The owner's actions close the popover themselves.
  auto owner_action = [weak, user](const auto& f) {
    // Wraps either callback with the same guards: nothing happens once Core is gone or when the
    // caller left the callback empty.
    return [weak, user, f](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
      if (weak.upgrade() && f) f(w, a, user);
    };
  };
  auto panel = gui::div().id("pm-" + user).w(250).flex().flex_col().gap(8).p(12)
      .rounded(16).bg(hex(0x282826)).border_1().border_color(ui::white_a(0.10f))
      .shadow({ui::black_a(0.55f), {0, 24}, 60, 0})
      .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) {
        // Keeps a left press inside the panel from travelling on to the tile elements around it.
        w.stop_propagation();
      })
      .on_mouse_down_out([weak, user](const gui::MouseDownEvent&, gui::Window&, gui::App& a) {
        // Core is notified only when the dismissal reports a change. The time is passed along
        // because the reopening check depends on how recently the menu was closed.
        if (weak.upgrade() && dismiss_member_popover(user, a.now())) notify_core(a, weak);
      })
      .child(std::move(header)).child(std::move(values)).child(gui::div().w_full().child(std::move(slider)))
      .child(std::move(mute));
  // The message item is added only when can_dm is set, which tile_data works out just for an open
  // menu of another person.
  if (can_dm)
    panel.child(ui::menu_item("pm-dm-" + user, "message-circle", std::string(t.send_message))
                    .on_click(owner_action(actions.open_dm)));
  panel.child(ui::menu_item("pm-prof-" + user, "user", en ? "View profile" : "Ver perfil")
                  .on_click(owner_action(actions.open_profile)));
  // The slide places what it moves in the flow, so the tile's corner is held by a box of its own
  // (in the flow the panel would sit beside the avatar, squeezed to the tile's width); it is
  // painted after the page, over the tiles of the next row, which would otherwise hide its items.
  // A room app's view under the menu hides while the menu paints.
  return gui::deferred(webview::occluding(gui::AnyElement(
                           gui::div().absolute().top(46).right(10).w(250).child(
                               ui::slide_in("pm-in-" + user, 200, std::move(panel), 6)))),
                       1);
}

}  // namespace

// Pure derivation from its arguments. The own level comes from the microphone and another person's
// from their entry in the media snapshot. Someone without an entry has level 0, but may still
// count as speaking through the Store's speaking map.
TileModel tile_model(const Store& s, const audio::MediaSnapshot& media, const TileInputs& in) {
  TileModel m;
  const audio::PeerLevel* peer = nullptr;
  for (const auto& p : media.peers)
    if (p.user == in.user) {
      // Points into the snapshot's list, so it is valid only while the snapshot is unchanged;
      // nothing derived from it outlives this call as a pointer.
      peer = &p;
      break;
    }
  bool muted = in.flags.muted;
  auto speaking_entry = [&] {
    auto it = s.frames.speaking.find(in.user);
    return it != s.frames.speaking.end() && it->second;
  };
  float level = 0;
  if (in.is_me) {
    level = media.mic_level;
    m.speaking = !muted && speaking_entry();
  } else if (peer) {
    level = peer->level;
    m.speaking = !muted && peer->talking;
  } else {
    m.speaking = !muted && speaking_entry();
  }
  // NaN is tested first because std::clamp would hand it back unchanged, and it would then spread
  // into the opacities and ring sizes.
  m.level = muted || std::isnan(level) ? 0.f : std::clamp(level, 0.f, 1.f);
  // Another person spins while media is connecting, or when their entry exists but is not listed
  // yet. A muted person's unlisted entry does not count, and a missing entry alone starts no
  // spinner.
  m.spinner = in.in_room && !in.is_me && (media.connecting || (peer && !peer->listed && !muted));
  m.weak_network = peer && peer->loss > 0.05f;
  // Half the tile's height, as the tile is 1.6 times wider than high: a width of 240 gives 75.
  // Widths below 128 stay at 40, and those above 268.8 stop at 84.
  m.avatar = std::clamp(0.5f * in.width / 1.6f, 40.f, 84.f);
  m.you_label = in.is_me && in.width > 180;
  m.more_button = !in.is_me;
  return m;
}

void right_press_opens_menu(const std::string& user, gui::Instant now) {
  if (!may_open_member_popover(user, now)) return;
  with_voice_ui([&](VoiceUiState& v) { v.participant_menu_user = user; });
}

void more_button_click(const std::string& user, gui::Instant now) {
  // Asked before the voice UI state is borrowed, so the check does not run inside the borrow.
  // Closing ignores the answer; it only limits opening.
  const bool may_open = may_open_member_popover(user, now);
  with_voice_ui([&](VoiceUiState& v) {
    if (v.participant_menu_user == user)
      v.participant_menu_user.reset();
    else if (may_open)
      v.participant_menu_user = user;
  });
}

namespace {

// Hashes the float's exact bits, so the smallest change moves the digest, and 0 and -0 count as
// different.
void add_bits(ui::Digest& h, float v) { h.add(std::bit_cast<uint32_t>(v)); }

}  // namespace

// Collects plain copies and shared pointers, so the result can be drawn without holding the voice
// UI borrow. The frame and photo stay alive as long as the record does.
TileData tile_data(const Store& s, const audio::MediaSnapshot& media, const TileInputs& in, bool app_reduced) {
  TileData d;
  const std::string& id = in.user;
  d.m = tile_model(s, media, in);
  d.card = s.user(id);
  // Only the variant that holds loaded image data fills the photo. The pointer stays null
  // otherwise, and its change on loading is what moves the digest.
  if (auto img = ui::avatar_image(ui::card_avatar(d.card, d.m.avatar));
      auto* data = std::get_if<std::shared_ptr<gui::ImageData>>(&img))
    d.photo = *data;
  d.english = s.english;
  d.reduced = s.prefs.reduce_motion || app_reduced;
  auto vol_it = s.prefs.volumes.find(id);
  // No saved entry means full normal volume, 1, not silence.
  d.volume = vol_it == s.prefs.volumes.end() ? 1.f : vol_it->second;
  with_voice_ui([&](VoiceUiState& v) {
    d.menu_open = v.participant_menu_user == id;
    d.muted_for_me = v.muted_for_me.contains(id);
  });
  if (d.menu_open && !in.is_me) d.can_dm = s.can_dm(id);
  const auto& engine = s.engine();
  if (in.is_me) {
    // The own frame is asked for only while the Store is in a voice room with video on in its
    // session. Mirroring applies to this picture alone; other people's frames stay as sent.
    if (store::current_voice_room(s) && s.voice_session && s.voice_session->video) {
      d.frame = engine.shared()->video.local_frame(video::VideoSource::camera);
      d.mirror = s.prefs.mirror_camera;
    }
  } else if (in.in_room && in.flags.video) {
    d.frame = engine.shared()->video.remote_frame(id, video::VideoSource::camera);
  }
  for (const auto& r : s.recent_reactions)
    if (r.sender == id) d.reactions.push_back(r);
  if (!d.reduced) {
    const auto& bursts = s.live.room_bursts;
    // Walks from the back so the first match is this person's last burst in the list. With motion
    // reduced the search is skipped and the burst stays empty.
    for (auto it = bursts.rbegin(); it != bursts.rend(); ++it)
      if (it->user == id) {
        d.burst = *it;
        break;
      }
  }
  return d;
}

// Covers the TileData values the tile draws from; TileInputs are left out and must be compared
// separately by whoever keeps a tile. Equal digests mean the drawn tile can stay.
uint64_t tile_digest(const TileData& d) {
  ui::Digest h;
  add_bits(h, d.m.level);
  add_bits(h, d.m.avatar);
  h.add(d.m.speaking).add(d.m.spinner).add(d.m.weak_network).add(d.m.you_label).add(d.m.more_button);
  // Hashing the presence beside the text keeps a missing photo distinct from one whose text is
  // empty.
  h.add(std::string_view(d.card.name)).add(d.card.photo.has_value()).add(std::string_view(d.card.photo.value_or("")));
  add_bits(h, d.card.frame.x);
  add_bits(h, d.card.frame.y);
  add_bits(h, d.card.frame.z);
  // The address stands for the picture, so a load from null to data, or a swap to another object,
  // counts as a change without reading pixels.
  h.add(reinterpret_cast<uintptr_t>(d.photo.get()));
  h.add(d.english).add(d.reduced).add(d.menu_open).add(d.muted_for_me).add(d.can_dm).add(d.mirror);
  add_bits(h, d.volume);
  h.add(d.frame != nullptr).add(d.frame ? d.frame->id : 0);
  // The count goes in before the items, so lists of different lengths differ from the start of
  // their hashed sequence.
  h.add(d.reactions.size());
  for (const auto& r : d.reactions) h.add(r.seq).add(std::string_view(r.emoji)).add(std::string_view(r.label.value_or("")));
  h.add(d.burst.has_value());
  if (d.burst) h.add(d.burst->seq).add(d.burst->count).add(std::string_view(d.burst->reaction.art));
  return h.h;
}

// Children are added in painting order: blur, level border, glow, then video or avatar, name pill,
// reactions, burst, corner buttons and menu. Moving one changes what covers it. The width fixes
// the height, so 240 wide is 150 high, and a video there is prepared for 238 by 148.
gui::AnyElement participant_tile(const TileData& d, const gui::Entity<Core>& core, const TileInputs& in,
                                 const TileActions& actions) {
  bool en = d.english;
  const texts::MainTexts& t = texts::MainTexts::for_language(en);
  const std::string& id = in.user;
  const TileModel& m = d.m;
  float W = in.width, H = W / 1.6f, A = m.avatar, L = m.level;
  const store::UserCard& card = d.card;
  bool menu_open = d.menu_open;
  auto weak = core.downgrade();
  std::string group = "tv-" + id;

  // The video, when a frame has arrived (the page asks for its layer), made at the box it fills:
  // the tile's padding box, inside its one-pixel border.
  constexpr float kBorder = 1;
  std::shared_ptr<gui::ImageData> image;
  if (d.frame)
    image = video::video_tile(in.is_me ? video::kSelfKey : id, video::VideoSource::camera, d.frame, d.mirror,
                              {W - 2 * kBorder, H - 2 * kBorder});

  // A speaker's border follows the level. The frosted layer blurs the tile's own pixels, so a
  // border painted under it would make every level step blur the tile again: the tile's own
  // border is left clear and the level's border is painted over the kept blur instead (a
  // camera tile blurs nothing and keeps its border).
  const bool border_over = m.speaking && !image;
  // Even a silent moment keeps the border visible: level 0 gives 0.4 opacity, 0.5 gives 0.7 and 1
  // gives full green.
  const gui::Hsla level_border = hex(kGreen, 0.4f + 0.6f * L);
  auto tile = gui::div().id("tile-" + id).group(group).relative().w(W).h(H).flex_none().rounded(20)
      .bg(hex(0x181716, 0.34f)).border(kBorder)
      .border_color(border_over ? hex(kGreen, 0) : m.speaking ? level_border : ui::white_a(0.14f)).flex()
      .items_center().justify_center();
  // The video covers the frosted layer entirely: blurring under it would be wasted work.
  if (!image)
    tile.child(gui::div().absolute().top(0).left(0).size_full().rounded(19).backdrop_blur(22));
  if (border_over)
    tile.child(gui::div().id("tv-edge-" + id).absolute().top(-kBorder).left(-kBorder).w(W).h(H).rounded(20)
                   .border(kBorder).border_color(level_border));
  if (m.speaking) {
    // The glow follows the level in sixteenths: a step moves its faint outer edge by under four
    // pixels, and the few pictures those steps make are kept and shared by the speaking tiles.
    // Its pixels follow only its bounds and the level it holds, so it is still: a tile whose
    // level holds is kept, and the call's clock ticking beside it renders none of the speakers.
    ui::GlowParams g = ui::glow_params(std::round(L * 16) / 16, W, H);
    tile.child(gui::div().id("tv-glow-" + id).absolute().left(-g.inset).top(-g.inset).w(W + 2 * g.inset)
                   .h(H + 2 * g.inset)
                   .child(gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                                      [g](gui::Bounds b, int&, gui::Window& w, gui::App&) { ui::glow_rings(g, b, w); })
                              .still()
                              .size_full()));
  }
  if (image) {
    // The picture rounds its own corners; a rounded clip around it would send every frame of
    // it down the renderer's slow path (scaled again on each paint).
    tile.child(gui::div().id("tv-video-" + id).absolute().top(0).left(0).size_full().rounded(19)
                   .child(gui::img(image).size_full().rounded(19).cover()));
  } else {
    auto block = gui::div().id("tv-avatar-" + id).relative().size(A).flex_none();
    if (m.speaking) {
      // With A = 75 and L = 0.5 the outer ring is about 118.5 pixels and the inner about 93.3.
      // Both exceed the avatar even at level 0, so their top and left offsets are negative, which
      // centres them without changing the block's size.
      float outer = 1.38f * A * (0.92f + 0.45f * L), inner = 1.19f * A * (0.92f + 0.25f * L);
      block.child(gui::div().id("tv-ring-" + id).absolute().top((A - outer) / 2).left((A - outer) / 2).size(outer)
                      .rounded_full().border_1().border_color(hex(kGreen, 0.8f * L)));
      block.child(gui::div().absolute().top((A - inner) / 2).left((A - inner) / 2).size(inner).rounded_full()
                      .border(2).border_color(hex(kGreen)));
    }
    block.child(ui::avatar(ui::card_avatar(card, A)));
    tile.child(std::move(block));
  }

  // The name pill.
  gui::AnyElement mark;
  // One mark is shown, by rank: deafened hides muted, and either hides the speaking dot.
  if (in.flags.deafened)
    mark = gui::div().id("tv-deaf-" + id).child(ui::icon("headphone-off", hex(kRed), 13));
  else if (in.flags.muted)
    mark = gui::div().id("tv-muted-" + id).child(ui::icon("mic-off", hex(kRed), 13));
  else if (m.speaking)
    mark = gui::div().id("tv-dot-" + id).size(7).rounded_full().flex_none().bg(hex(kGreen))
               .shadow({hex(kGreen), {0, 0}, 8, 0});
  else
    mark = gui::div().id("tv-dot-" + id).size(7).rounded_full().flex_none().bg(ui::white_a(0.30f));
  // The maximum width leaves 10 pixels on both sides. The name may shrink to nothing and is cut
  // short, so the marks after it keep their room.
  auto pill = gui::div().id("tv-name-" + id).absolute().left(10).bottom(10).max_w(W - 20).flex().flex_row()
      .items_center().gap(6).pt(4).pr(10).pb(4).pl(8).rounded_full().bg(ui::black_a(0.45f)).text_size(12.5f)
      .font_weight(600).text_color(hex(kText)).cursor_pointer()
      .child(std::move(mark))
      .child(gui::div().min_w(0).flex_shrink().truncate().whitespace_nowrap().child(card.name))
      .on_click([weak, id, open = actions.open_profile](const gui::ClickEvent& e, gui::Window& w, gui::App& a) {
        // Without this, a double click on the name would also reach the tile's own handler and
        // toggle the pin.
        w.stop_propagation();
        // The second click of a double click arrives with a count of 2 and is ignored, so the
        // profile opens once. Keyboard activation passes whatever its count.
        if (!weak.upgrade() || !(e.keyboard || e.click_count == 1)) return;
        if (open) open(w, a, id);
      });
  if (m.you_label)
    pill.child(gui::div().id("tv-you-" + id).text_size(10).font_weight(600).text_color(ui::white_a(0.72f))
                   .child(std::string(t.you)));
  if (in.flags.screen) pill.child(ui::icon("monitor-up", ui::white_a(0.86f), 12));
  if (m.spinner) pill.child(gui::div().id("tv-spin-" + id).child(ui::spinner_view("tv-spin-" + id, 10)));
  if (m.weak_network) pill.child(gui::div().id("tv-weak-" + id).child(ui::icon("wifi", hex(0xFFD38A), 12)));
  tile.child(std::move(pill));

  // Floating reactions, then the burst.
  std::span<const RecentReaction> cursor(d.reactions);
  while (auto el = art_thumbs_next(cursor)) tile.child(std::move(*el));
  if (d.burst) tile.child(burst_layer(*d.burst, A));

  // Corner buttons.
  auto pin = corner_button("tv-pin-" + id, 46)
      // The drawn icon, not a canvas: a canvas would keep the tile's view from being kept.
      .child(ui::icon("pin", in.featured ? hex(kLime) : hex(kText), 14))
      .on_click([weak, id](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
        w.stop_propagation();
        if (!weak.upgrade()) return;
        toggle_pinned(id);
        notify_core(a, weak);
      });
  // An unpinned tile's button is transparent until the pointer is over the tile, which is the
  // hover group; a featured one stays visible.
  if (!in.featured) pin.opacity(0).group_hover(group, [](gui::StyleEdit& st) { st.opacity(1); });
  tile.child(ui::tooltip(std::move(pin), in.featured ? t.unpin : t.pin));
  if (m.more_button) {
    auto dots = gui::div().flex().flex_row().gap(3.3f);
    for (int i = 0; i < 3; ++i) dots.child(gui::div().size(2.7f).rounded_full().bg(hex(kText)));
    auto more = corner_button("tv-more-" + id, 10).child(std::move(dots))
        .on_click([weak, id](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
          w.stop_propagation();
          if (!weak.upgrade()) return;
          more_button_click(id, a.now());
          notify_core(a, weak);
        });
    // The button stays visible while its menu is open, even when the pointer has left the tile for
    // the panel.
    if (!menu_open) more.opacity(0).group_hover(group, [](gui::StyleEdit& st) { st.opacity(1); });
    tile.child(ui::tooltip_owned(std::move(more), texts::user_volume_label(card.name, texts::lang_of(en))));
  }
  if (menu_open && !in.is_me) tile.child(participant_menu(d, core, id, actions));

  tile.on_click([weak, id](const gui::ClickEvent& e, gui::Window&, gui::App& a) {
    // Exactly two clicks toggle the pin. A third click in a row has a count of 3 and so does not
    // undo it.
    if (!weak.upgrade() || e.keyboard || e.click_count != 2) return;
    toggle_pinned(id);
    notify_core(a, weak);
  });
  // The own tile gets no right-press menu, matching its missing more button and the guard on the
  // menu itself.
  if (!in.is_me)
    tile.on_mouse_down(gui::MouseButton::Right, [weak, id](const gui::MouseDownEvent&, gui::Window&, gui::App& a) {
      if (!weak.upgrade()) return;
      right_press_opens_menu(id, a.now());
      notify_core(a, weak);
    });
  return tile;
}

}  // namespace zuna::voice
