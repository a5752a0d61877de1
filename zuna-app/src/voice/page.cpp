#include "zuna-app/src/voice/page.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_set>

#include "zuna-app/src/media_steps.hpp"
#include "zuna-app/src/pages/digest.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/startup_tasks.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/digest_memo.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/icon_label_button.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/webview_slots.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/apps/room_views.hpp"
#include "zuna-app/src/voice/ambience.hpp"
#include "zuna-app/src/voice/backdrop.hpp"
#include "zuna-app/src/voice/bar_popovers.hpp"
#include "zuna-app/src/voice/controls.hpp"
#include "zuna-app/src/voice/count_badge.hpp"
#include "zuna-app/src/voice/helpers.hpp"
#include "zuna-app/src/voice/music_panel.hpp"
#include "zuna-app/src/voice/page_parts.hpp"
#include "zuna-app/src/voice/panels.hpp"
#include "zuna-app/src/voice/picker.hpp"
#include "zuna-app/src/voice/poll_card.hpp"
#include "zuna-app/src/voice/poll_composer.hpp"
#include "zuna-app/src/voice/room_sync.hpp"
#include "zuna-app/src/voice/effects.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/voice/side_panel.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/tile.hpp"
#include "zuna-app/src/voice/tile_view.hpp"
#include "zuna-app/src/voice/viewer.hpp"
#include "zuna-app/src/voice/widgets.hpp"
#include "zuna-base/src/saturating.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/voz.hpp"
#include "zuna-core/src/store/voz_calls.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/voice.hpp"

namespace zuna::voice {

using namespace room_page;

namespace {

constexpr float kGap = 14;
constexpr float kOverlayWidth = 340;  // the poll card and composer column

using Participants = std::vector<std::pair<std::string, records::VoiceFlags>>;

// The watch list keeps only this room's sharers; the server hears exactly the changes.
void sync_watches(gui::App& app, const gui::Entity<Core>& core, const Participants& people, bool in_room,
                  const std::string& me) {
  std::set<std::string> sharers;
  for (const auto& [id, f] : people)
    if (f.screen && id != me) sharers.insert(id);
  bool ready = core.read(app).store->gateway_state == GatewayState::ready;
  std::set<std::string> on, off;
  with_voice_ui([&](VoiceUiState& v) {
    std::erase_if(v.watched_screens, [&](const std::string& id) { return !sharers.contains(id); });
    std::set<std::string> effective;
    if (in_room) effective.insert(v.watched_screens.begin(), v.watched_screens.end());
    // A watch told while the gateway is not ready is dropped: the set is cleared so the next
    // ready render tells the server again.
    if (!ready) {
      v.announced_watch.clear();
      return;
    }
    if (effective == v.announced_watch) return;
    for (const auto& id : effective)
      if (!v.announced_watch.contains(id)) on.insert(id);
    for (const auto& id : v.announced_watch)
      if (!effective.contains(id)) off.insert(id);
    v.announced_watch = effective;
  });
  if (on.empty() && off.empty()) return;
  core.update(app, [&](Core& k, gui::Context<Core>&) {
    for (const auto& id : on) k.store->watch_stream(id, true);
    for (const auto& id : off) k.store->watch_stream(id, false);
  });
}

}  // namespace

// Until the account information has loaded they stay locked, so a minor never gets them for
// a moment.
bool camera_allowed(const Store& s, const std::string& room, size_t people) {
  const auto& acc = s.account;
  bool loaded = acc.account_info.has_value() || acc.account.has_value();
  if (loaded && !acc.account) return true;
  if (acc.account && acc.account->mode == "completo") return true;
  if (room.starts_with("call:")) return true;
  if (auto found = s.find_channel(room)) {
    const auto* c = found->first;
    bool joined = std::find(c->members.begin(), c->members.end(), s.my_id()) != c->members.end();
    if (joined && !c->is_public && c->members.size() <= 50 && people <= 10) return true;
  }
  return false;
}

GridLayout grid_layout(size_t n_all, bool pinned, bool alone, float W, float H, float reserved) {
  GridLayout g;
  size_t n = pinned && n_all > 0 ? n_all - 1 : n_all;
  size_t N = n_all;
  g.columns = N <= 1 ? 1 : N <= 4 ? 2 : N <= 9 ? 3 : 4;
  float max_w = g.columns == 1 ? 960.f : float(g.columns) * 560.f;
  if (alone) max_w = 560;
  g.grid_width = std::min(max_w, W > 0 ? W : 1100.f);
  float HA = std::max(H - reserved, 130.f);
  if (pinned) g.pinned_width = std::max(200.f, std::min({g.grid_width, 900.f, HA * (n > 0 ? 0.6f : 1.f) * 1.6f}));
  g.rows = int((n + g.columns - 1) / g.columns);
  float tw = (g.grid_width - float(g.columns - 1) * kGap) / float(g.columns);
  if (H > 0 && g.rows >= 1) {
    float P = pinned ? g.pinned_width / 1.6f + kGap : 0.f;
    tw = std::min(tw, ((HA - P - float(g.rows - 1) * kGap) / float(g.rows)) * 1.6f);
  }
  g.tile_width = std::max(tw, 200.f);
  // A stage too narrow for the columns' 200 px tiles side by side (beside a side panel and the
  // poll card) would wrap them into more rows than the height holds, under the control bar:
  // the column count that gives the widest tile within both bounds is taken then, below 200 px.
  if (H > 0 && !pinned && n > 1 && float(g.columns) * 200.f + float(g.columns - 1) * kGap > g.grid_width) {
    float best = 0;
    for (int c = 1; c <= int(n); ++c) {
      const int rows = int((n + size_t(c) - 1) / size_t(c));
      const float w = std::min((g.grid_width - float(c - 1) * kGap) / float(c),
                               ((HA - float(rows - 1) * kGap) / float(rows)) * 1.6f);
      if (w > best) best = w, g.columns = c, g.rows = rows;
    }
    g.tile_width = std::max(std::floor(best), 120.f);  // whole pixels: the row never wraps by a rounding
  }
  return g;
}

std::string call_time_text(int64_t secs) {
  char buf[32];
  if (secs >= 3600)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", (long long)(secs / 3600), (long long)(secs / 60 % 60),
                  (long long)(secs % 60));
  else
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", (long long)(secs / 60), (long long)(secs % 60));
  return buf;
}

std::optional<FocusTimer> focus_timer(const boost::json::value* room) {
  if (!room || !room->is_object()) return std::nullopt;
  const auto* f = room->as_object().if_contains("focus");
  if (!f || !f->is_object()) return std::nullopt;
  const auto& o = f->as_object();
  const auto* st = o.if_contains("startedAt");
  if (!st || !(st->is_int64() || (st->is_uint64() && st->as_uint64() <= uint64_t(INT64_MAX)))) return std::nullopt;
  FocusTimer t;
  t.started_at = st->is_int64() ? st->as_int64() : int64_t(st->as_uint64());
  int64_t minutes = 25;
  if (const auto* m = o.if_contains("minutes")) {
    if (m->is_int64()) minutes = std::max<int64_t>(1, m->as_int64());
    else if (m->is_uint64() && m->as_uint64() <= uint64_t(INT64_MAX)) minutes = int64_t(m->as_uint64());
  }
  minutes = std::min<int64_t>(minutes, INT64_MAX / 60000);
  t.duration_ms = minutes * 60000;
  return t;
}

RoomChatSlot& room_chat_slot() {
  static RoomChatSlot slot;
  return slot;
}

// What a kept room page's last render asked for, asked again by `keep_kept_room`.
struct RoomMarks {
  std::vector<std::string> tiles;                      // tile view keys
  std::vector<std::pair<std::string, float>> cameras;  // camera layers by user and width
  std::vector<std::string> pictures;                   // camera pictures kept
  std::vector<std::pair<std::string, float>> screens;  // screen layers (watched, the theater)
  std::vector<std::string> screen_pictures;            // screen pictures kept (kSelfKey: my own share)
};

namespace {

// Renders of the room views so far, whichever view of a room made them.
RoomViewRenders& room_view_counts(gui::App& app) {
  if (!app.has_global<RoomViewRenders>()) app.set_global(RoomViewRenders{});
  return app.global<RoomViewRenders>();
}

std::optional<FocusTimer> room_focus(const Store& s, const std::string& room) {
  auto it = s.frames.rooms.find(room);
  return it == s.frames.rooms.end() ? std::nullopt : focus_timer(&it->second);
}

void fold_focus(ui::Digest& d, const std::optional<FocusTimer>& focus) {
  d.add(focus.has_value());
  if (focus) d.add(focus->started_at).add(focus->duration_ms);
}

// What the chips show of the Store and the media snapshot. Their times step with the clock
// ticker, which notifies them itself, as it does at the instant a notice is due.
uint64_t chips_digest(const Core& k, const VoiceRoomProps& p) {
  const Store& s = *k.store;
  const bool in_room = s.voice_session && s.voice_session->channel == p.id;
  ui::Digest d;
  d.add(s.english).add(in_room);
  if (in_room) {
    d.add(s.gateway_state == GatewayState::ready).add(s.voice_session->joined_at.time_since_epoch().count());
    d.add(k.media.connected).add(k.media.rtt_ms && *k.media.rtt_ms > 400);
    if (dev_switch()) d.add(k.media.rtt_ms.has_value()).add(k.media.rtt_ms.value_or(0));
    pages::fold(d, radio_now_playing(s, p.id));
  }
  fold_focus(d, room_focus(s, p.id));
  return d.h;
}

// The header's chips: the call's clock, the connection notices, the focus countdown and the
// radio. It peeks Core and follows `chips_digest`; the clock ticker notifies it too.
struct ChipsView {
  gui::Entity<Core> core;
  VoiceRoomProps props;
  bool narrow = false;
  gui::Subscription on_core;

  gui::AnyElement render(gui::Window&, gui::Context<ChipsView>& cx) {
    gui::App& app = cx.app();
    ++room_view_counts(app).chips;
    const Core& k = core.peek();
    const bool in_room = k.store->voice_session && k.store->voice_session->channel == props.id;
    return header_chips(k, props, in_room, narrow, app, core);
  }
};

// A running focus session's countdown and track in the side panel. It peeks Core and follows
// the session; its text steps once a second, so it wakes itself at the instant the countdown
// next reads differently and draws the track's fill as of then (a second of a session moves the
// fill by a fraction of a pixel). The page around it is kept.
struct FocusView {
  gui::Entity<Core> core;
  gui::Subscription on_core;
  gui::Task next_step;

  static uint64_t digest(const Store& s) {
    ui::Digest d;
    d.add(s.english);
    const auto room = store::current_voice_room(s);
    fold_focus(d, room ? room_focus(s, *room) : std::nullopt);
    return d.h;
  }

  gui::AnyElement render(gui::Window&, gui::Context<FocusView>& cx) {
    ++room_view_counts(cx.app()).focus;
    const Store& s = *core.peek().store;
    const auto room = store::current_voice_room(s);
    const std::optional<FocusTimer> focus = room ? room_focus(s, *room) : std::nullopt;
    next_step.cancel();
    if (!focus) return gui::div();
    const int64_t remaining = focus->started_at + focus->duration_ms - s.server_now_ms();
    if (remaining > 0)
      next_step = cx.after(std::chrono::milliseconds(remaining % 1000 + 1),
                           [](FocusView&, gui::Context<FocusView>& c) { c.notify(); });
    return focus_running_block(s, *focus);
  }
};

// The mic button's glow, which follows my level while I speak: a view of its own, so my level
// renders it alone and the page is kept.
struct MicGlowView {
  gui::Entity<Core> core;
  gui::Subscription on_core;

  static uint64_t digest(const Core& k) {
    const auto& m = k.media;
    const float level = m.speaking && !std::isnan(m.mic_level) ? std::clamp(m.mic_level, 0.08f, 1.f) : 0.08f;
    return ui::Digest{}.add(std::bit_cast<uint32_t>(level)).h;
  }

  gui::AnyElement render(gui::Window&, gui::Context<MicGlowView>&) { return mic_glow(core.peek().media); }
};

// One screen's picture (a watched screen, the theater's, my own share's preview): a new frame
// renders it alone, the page around it kept. The page still says whether it shows a picture at
// all (the first frame, the share's end) and asks for its layer.
class ScreenPictureView {
 public:
  ScreenPictureView(gui::Entity<Core> core, std::string user, bool rounded)
      : core_(std::move(core)), user_(std::move(user)), rounded_(rounded) {}

  static gui::Entity<ScreenPictureView> create(const gui::Entity<Shell>& shell, gui::Entity<Core> core,
                                               std::string user, bool rounded, gui::App& app) {
    auto view = app.new_entity<ScreenPictureView>(std::move(core), std::move(user), rounded);
    view.update(app, [&](ScreenPictureView& v, gui::Context<ScreenPictureView>& cx) {
      // The video pump notifies the Shell once per camera or screen frame.
      v.on_shell_ = cx.observe(shell, [](ScreenPictureView& r, gui::Context<ScreenPictureView>& c) {
        if (r.frame_id() != r.shown_) c.notify();
      });
    });
    return view;
  }

  gui::AnyElement render(gui::Window&, gui::Context<ScreenPictureView>& cx) {
    const video::SharedImage f = frame();
    shown_ = f ? uint64_t(f->id) : 0;
    (void)cx;
    if (!f) return gui::div();
    auto picture = gui::img(video::video_tile(user_, video::VideoSource::screen, f, false)).size_full();
    if (rounded_) picture.rounded(17);
    return gui::AnyElement(std::move(picture).contain());
  }

 private:
  video::SharedImage frame() const {
    const auto& video = core_.peek().store->engine().shared()->video;
    return user_ == video::kSelfKey ? video.local_frame(video::VideoSource::screen)
                                    : video.remote_frame(user_, video::VideoSource::screen);
  }
  uint64_t frame_id() const {
    const video::SharedImage f = frame();
    return f ? uint64_t(f->id) : 0;
  }

  gui::Entity<Core> core_;
  std::string user_;
  bool rounded_ = false;
  uint64_t shown_ = 0;
  gui::Subscription on_shell_;
};

class RoomPageView;

}  // namespace

struct RoomRenderNotes {
  gui::WeakEntity<RoomPageView> page;
  std::optional<gui::Entity<ChipsView>>* chips = nullptr;
  std::optional<gui::Entity<FocusView>>* focus = nullptr;
  std::optional<gui::Entity<MicGlowView>>* glow = nullptr;
  // The screens' picture views by place and user; those a render does not show are dropped.
  std::map<std::string, gui::Entity<ScreenPictureView>>* screens = nullptr;
  std::set<std::string> screens_shown;
  // The app stage's and the apps panel's views.
  apps::RoomAppsViews* apps = nullptr;
  // Set by the render: it showed what ticks with the clock besides the chips.
  bool ticks_page = false;
  std::shared_ptr<RoomMarks> marks = std::make_shared<RoomMarks>();
};

namespace {

// What the page shows of the Shell (and of the voice UI record a Shell update may change) while
// it does not read the Shell tracked; none: not known now, so it renders. The video pump's
// notify of the Shell comes once per camera or screen frame: a screen's frame (watched, the
// theater, my own share's preview) is in it, a camera's is its tile's alone.
std::optional<uint64_t> room_shell_digest(const Shell& sh, const Store& s, const std::string& room) {
  if (detail::voice_ui_borrowed()) return std::nullopt;
  ui::Digest d;
  d.add(sh.channel_status_input.id());
  const auto* poll = s.room_poll(room);
  d.add(poll && sh.poll_composer.keyed.contains(poll->id));
  d.add(sh.apps_ui.panel_open).add(apps_ui().apps_panel_open).add(sh.apps_ui.expanded.contains(room));
  d.add(ui::UploadedImages::current().picture_changes());
  // The room chat panel's view (made by the chat view's owner).
  d.add(bool(sh.chat));
  if (s.live.poll_composer_open) {
    // The composer's rows; what is typed renders the inputs in place.
    const auto& pc = sh.poll_composer;
    d.add(pc.shown_options).add(pc.option_inputs.size()).add(bool(pc.question_input));
    if (pc.question_input) d.add(pc.question_input.id());
    for (const auto& in : pc.option_inputs) d.add(in.id());
  }
  const auto& video = s.engine().shared()->video;
  auto screen_frame = [&](const std::string& user) {
    const video::SharedImage f =
        user == video::kSelfKey ? video.local_frame(video::VideoSource::screen) : video.remote_frame(user, video::VideoSource::screen);
    d.add(bool(f));
  };
  with_voice_ui([&](VoiceUiState& v) {
    d.add(v.side_panel_open).add(uint8_t(v.side_panel_tab)).add(v.room_chat_open);
    d.add(v.mic_popover_open).add(v.reactions_popover_open).add(v.more_menu_open).add(v.lock_popover_open);
    d.add(v.theater_user.value_or("")).add(v.theater_user.has_value()).add(v.share_picker.has_value());
    d.add(v.watched_screens.size());
    for (const auto& id : v.watched_screens) d.add(id);
    d.add(v.pinned_user.value_or("")).add(v.pinned_user.has_value());
    d.add(v.participant_menu_user.value_or("")).add(v.participant_menu_user.has_value());
    if (auto it = v.room_chat_seen_at.find(room); it != v.room_chat_seen_at.end()) d.add(it->second);
    if (v.share_picker) {
      const auto& pick = *v.share_picker;
      d.add(pick.loading).add(pick.failed).add(pick.share_audio).add(pick.sources.size());
      for (const auto& src : pick.sources)
        d.add(src.id).add(src.title).add(src.kind).add(reinterpret_cast<uintptr_t>(src.thumbnail.get()));
    }
    if (v.pending_ambience_mix) {
      d.add(v.pending_ambience_mix->room).add(v.pending_ambience_mix->mix.size());
      for (const auto& [key, volume] : v.pending_ambience_mix->mix) d.add(key).add(std::bit_cast<uint32_t>(volume));
    }
  });
  // The screens the page may show, read after the record is released (the engine locks).
  std::vector<std::string> screens = with_voice_ui([](VoiceUiState& v) {
    std::vector<std::string> out = v.watched_screens;
    if (v.theater_user) out.push_back(*v.theater_user);
    return out;
  });
  for (const auto& user : screens) screen_frame(user);
  if (s.voice_session && s.voice_session->screen) {
    screen_frame(video::kSelfKey);
    const auto stats = video.sender_stats(video::VideoSource::screen);
    d.add(stats ? uint64_t(stats->layers[0].height) : uint64_t(0));
  }
  return d.h;
}

// What the open parts over the room show of the Store: the popovers, the share picker, the
// theater's sharer, the radio panel, a watched screen's bar. Each takes it through its own render,
// so a field one of them starts to show goes here too, or it stays stale while the page is kept.
struct OpenParts {
  bool mic = false, reactions = false, more = false, lock = false, picker = false, radio = false;
  std::optional<std::string> theater;
  std::vector<std::string> watched;
  std::map<std::string, gui::Instant> screen_waits;
};

void fold_open_flags(ui::Digest& d, const OpenParts& open) {
  d.add(open.mic).add(open.reactions).add(open.more).add(open.lock).add(open.picker).add(open.radio);
}

void fold_open_parts(ui::Digest& d, const Store& s, const VoiceRoomProps& p, const OpenParts& open) {
  fold_open_flags(d, open);
  if (open.mic) d.add(uint8_t(s.prefs.noise)).add(s.prefs.push_to_talk);
  if (open.reactions) {
    // The cheers grey out until the bucket refills; the page wakes itself at the refill.
    d.add(cheers_ready(s.live, s.clock().now())).add(std::bit_cast<uint64_t>(s.live.reaction_tokens));
    d.add(s.live.reaction_refill_at ? s.live.reaction_refill_at->time_since_epoch().count() : int64_t(-1));
  }
  if (open.more) {
    const PollMenuRow poll = poll_menu_row(s, p.id);
    d.add(poll.shown).add(poll.new_poll);
    pages::fold(d, radio_now_playing(s, p.id));
    // The report row and its target's label.
    d.add(s.account.account_info.has_value()).add(s.account.account.has_value());
    if (auto found = s.find_channel(p.id)) {
      d.add(found->first->id).add(found->first->name).add(found->second->id).add(found->second->name);
    }
  }
  if (open.lock) d.add(s.account.account.has_value());
  if (open.picker) d.add(store::effective_screen_preset(s.prefs.screen_preset)).add(s.prefs.screen_motion);
  if (open.radio) {
    const RadioState radio = room_radio_state(s);
    pages::fold(d, radio.track);
    pages::fold(d, radio.by);
    const AmbienceMix mix = room_ambience_mix(s);
    d.add(mix.size());
    for (const auto& [key, level] : mix) d.add(key).add(std::bit_cast<uint32_t>(level));
    d.add(std::bit_cast<uint32_t>(s.prefs.music_volume)).add(std::bit_cast<uint32_t>(s.prefs.ambient_volume));
    d.add(s.prefs.duck);
  }
  if (open.theater) d.add(*open.theater).add(s.user(*open.theater).name);
  // A watched screen: its sharer's name, its volume, and since when it is awaited (the retry
  // shows once the wait is over, at which instant the page wakes itself).
  for (const auto& user : open.watched) {
    d.add(user).add(s.user(user).name);
    const auto volume = s.prefs.stream_volumes.find(user);
    d.add(volume != s.prefs.stream_volumes.end()).add(
        std::bit_cast<uint32_t>(volume == s.prefs.stream_volumes.end() ? 0.f : volume->second));
    const auto wait = open.screen_waits.find(user);
    d.add(wait == open.screen_waits.end() ? int64_t(-1) : wait->second.time_since_epoch().count());
  }
}

OpenParts open_parts() {
  return with_voice_ui([](VoiceUiState& v) {
    OpenParts out;
    out.mic = v.mic_popover_open;
    out.reactions = v.reactions_popover_open;
    out.more = v.more_menu_open;
    out.lock = v.lock_popover_open;
    out.picker = v.share_picker.has_value();
    out.radio = v.side_panel_open && v.side_panel_tab == SidePanelTab::radio;
    out.theater = v.theater_user;
    out.watched = v.watched_screens;
    for (const auto& user : v.watched_screens)
      if (auto it = v.screen_wait_started.find(user); it != v.screen_wait_started.end()) out.screen_waits.emplace(user, it->second);
    return out;
  });
}

// What the Store's share below reads besides the Store, which moves `changes` (each notify of
// Core but the media poll's step alone): the open parts, the room chat's seen mark, the clock's
// marks (the call-in's, the cheers' refill), the media snapshot's notices and reduced motion.
uint64_t room_store_key(const Core& k, const VoiceRoomProps& p, bool reduced_motion, const OpenParts& open,
                        uint64_t changes) {
  const Store& s = *k.store;
  ui::Digest d;
  d.add(changes).add(reduced_motion);
  pages::fold(d, k.media.audio_error);
  pages::fold(d, k.media.mic_elsewhere);
  fold_open_flags(d, open);
  pages::fold(d, open.theater);
  d.add(open.watched.size());
  for (const auto& user : open.watched) d.add(user);
  for (const auto& [user, at] : open.screen_waits) d.add(user).add(at.time_since_epoch().count());
  d.add(with_voice_ui([&](VoiceUiState& v) {
    const auto it = v.room_chat_seen_at.find(p.id);
    return it == v.room_chat_seen_at.end() ? int64_t(-1) : it->second;
  }));
  d.add(s.room_call_recent(p.id));
  // An ended poll's result lapses by the clock alone.
  const store::LivePoll* shown_poll = s.room_poll(p.id);
  d.add(shown_poll ? std::string_view(shown_poll->id) : std::string_view());
  if (open.reactions) d.add(cheers_ready(s.live, s.clock().now()));
  return d.h;
}

// What the page itself shows of the Store and the media snapshot, its nested views' share left
// to them (the tiles, the chips, the mic's glow, the focus countdown, the screens' pictures, an
// app's stage, the apps panel, the room chat), the open parts' share included, the poll
// composer's too (its inputs are views of their own). The people come in the order the page
// lays their tiles in (by arrival): a level or who speaks is the tiles' alone.
uint64_t room_store_digest(const Core& k, const VoiceRoomProps& p, bool reduced_motion, const OpenParts& open) {
  const Store& s = *k.store;
  const std::string me = s.my_id();
  const bool in_room = s.voice_session && s.voice_session->channel == p.id;
  const Participants people = s.room_participants(p.id);
  auto among = [&](const std::string& user) {
    return std::any_of(people.begin(), people.end(), [&](const auto& e) { return e.first == user; });
  };
  ui::Digest d;
  // The reactions floating up from the room's people (each its own motion, by its number).
  for (const auto& r : s.recent_reactions)
    if (!r.target && among(r.sender)) {
      const auto c = s.user(r.sender);
      d.add(r.emoji).add(r.seq);
      pages::fold(d, c.photo);
      pages::fold(d, c.frame);
    }
  d.add(s.english).add(me).add(in_room).add(s.voice_session.has_value());
  d.add(s.gateway_state == GatewayState::ready);
  d.add(people.size());
  for (const auto& [id, f] : people) d.add(id).add(f.muted).add(f.deafened).add(f.video).add(f.screen).add(f.at);
  fold_focus(d, room_focus(s, p.id));
  if (!p.call_mode) pages::fold(d, s.room_status_text(p.id));
  if (p.call_mode) {
    d.add(s.call.has_value());
    if (s.call) d.add(s.call->outgoing).add(s.call->answered);
  }
  if (people.size() <= 1) {
    // The empty room and its call-in.
    const auto found = s.find_channel(p.id);
    d.add(found && found->first->hosted).add(s.room_call_recent(p.id));
    const auto members = s.callable_members(p.id);
    d.add(members.size());
    for (size_t i = 0; i < members.size() && i < 4; ++i) {
      const auto c = s.user(members[i]);
      pages::fold(d, c.photo);
      pages::fold(d, c.frame);
    }
  }
  if (in_room) {
    // The poll composer: its rows' box is named by the room's poll count; its error.
    d.add(s.live.poll_composer_open);
    if (s.live.poll_composer_open) {
      const auto polls = s.live.live_polls.find(p.id);
      d.add(polls == s.live.live_polls.end() ? size_t(0) : polls->second.size());
      pages::fold(d, s.live.poll_error);
    }
    fold_open_parts(d, s, p, open);
    // The poll card, which the composer hides: the poll as it reads, whether I may end it, the
    // last error.
    const store::LivePoll* poll = s.live.poll_composer_open ? nullptr : s.room_poll(p.id);
    d.add(poll != nullptr);
    if (poll) {
      d.add(poll->id).add(poll->by).add(poll->question).add(poll->total).add(poll->open);
      d.add(poll->closed_at.value_or(0)).add(poll->closed_at.has_value()).add(poll->mine.value_or(255)).add(poll->mine.has_value());
      d.add(poll->options.size()).add(poll->counts.size());
      for (const auto& o : poll->options) d.add(o);
      for (uint32_t c : poll->counts) d.add(c);
      const auto host = s.live.poll_hosts.find(p.id);
      d.add(host != s.live.poll_hosts.end() && host->second);
      pages::fold(d, s.live.poll_error);
    }
    // The bursts' banners (each its own motion, by its number and count).
    d.add(s.prefs.reduce_motion || reduced_motion);
    for (const auto& b : s.live.room_bursts)
      if (among(b.user) && banner_running(b, s.clock().now())) {
        d.add(b.user).add(b.seq).add(b.count).add(b.reaction.key).add(b.reaction.art).add(b.source.has_value());
        d.add(s.user(b.user).name);
      }
    const auto& vs = *s.voice_session;
    d.add(vs.muted).add(vs.deafened).add(vs.video).add(vs.screen);
    d.add(camera_allowed(s, p.id, people.size())).add(s.camera_starting).add(s.prefs.push_to_talk);
    if (!p.id.starts_with("call:")) d.add(unread_count(s, p.id));
    pages::fold(d, k.media.audio_error);
    pages::fold(d, k.media.mic_elsewhere);
    // The screens shared and not watched: their sharers' names and faces.
    for (const auto& [id, f] : people)
      if (f.screen && id != me) {
        const auto c = s.user(id);
        d.add(c.name);
        pages::fold(d, c.photo);
        pages::fold(d, c.frame);
      }
  }
  // Shown on any room's page while I am in a voice room, this one or another: my share's card
  // with its watchers, and an app on the stage.
  const bool sharing = s.voice_session && s.voice_session->screen;
  d.add(sharing ? s.screen_watchers.size() : size_t(0));
  d.add(!p.call_mode && s.voice_session.has_value() && s.apps.room_apps.contains(p.id));
  return d.h;
}

class RoomPageView {
 public:
  RoomPageView(gui::WeakEntity<Shell> shell, gui::Entity<Core> core, VoiceRoomProps props)
      : shell_(std::move(shell)), core_(std::move(core)), props_(std::move(props)) {}

  static gui::Entity<RoomPageView> create(gui::Entity<Shell> shell, gui::Entity<Core> core, VoiceRoomProps props,
                                          gui::App& app) {
    auto view = app.new_entity<RoomPageView>(shell.downgrade(), std::move(core), std::move(props));
    view.update(app, [&](RoomPageView& v, gui::Context<RoomPageView>& cx) {
      v.core_calls_ = core_notify_calls(app, v.core_.id());
      v.on_shell_ = cx.observe(shell, [](RoomPageView& r, gui::Context<RoomPageView>& c) { r.follow_shell(c); });
      v.on_core_ = cx.observe(v.core_, [](RoomPageView& r, gui::Context<RoomPageView>& c) { r.follow_core(c); });
    });
    return view;
  }

  gui::AnyElement render(gui::Window& w, gui::Context<RoomPageView>& cx) {
    gui::App& app = cx.app();
    ++room_view_counts(app).page;
    auto sh = shell_.upgrade();
    if (!sh) return gui::div();
    RoomRenderNotes notes;
    notes.page = cx.weak_entity();
    notes.chips = &chips;
    notes.focus = &focus;
    notes.glow = &glow;
    notes.screens = &screens;
    notes.apps = &apps;
    // Screens' frames come from the decoders' threads: one posted while the page drew would be
    // in a digest taken after, and the page would stay on the frame it drew. Taken on both sides,
    // a digest that moved meanwhile is not kept, so the next notify renders again.
    const auto before = room_shell_digest(sh->peek(), *core_.peek().store, props_.id);
    // Its reads are gathered apart: Core's is left to the digest of what it shows while that
    // covers it, the rest handed on.
    std::unordered_set<gui::EntityId> reads;
    auto* outer = app.swap_read_tracker(&reads);
    gui::AnyElement out =
        sh->update(app, [&](Shell& shell, gui::Context<Shell>& scx) { return VoiceRoomPage::render(shell, props_, w, scx, &notes); });
    app.swap_read_tracker(outer);
    store_shown_ = store_digest(app);
    for (gui::EntityId id : reads)
      if (!store_shown_ || id != core_.id()) app.record_read(id);
    marks = std::move(notes.marks);
    wake_when_called_lapses(cx);
    wake_when_poll_result_lapses(cx);
    wake_when_screen_wait_ends(cx);
    std::erase_if(screens, [&](const auto& e) { return !notes.screens_shown.contains(e.first); });
    shown_ = room_shell_digest(sh->peek(), *core_.peek().store, props_.id);
    if (shown_) {
      // Taken afresh: the memo holds it until the Shell or the Store moves.
      shell_memo_.key = shell_key();
      shell_memo_.digest = *shown_;
    }
    if (shown_ && before != shown_) shown_.reset();
    return out ? std::move(out) : gui::AnyElement(gui::div());
  }

  uint64_t store_changes() const { return store_changes_; }

  const VoiceRoomProps& props() const { return props_; }
  const gui::Entity<Core>& core() const { return core_; }

  std::optional<gui::Entity<ChipsView>> chips;
  std::optional<gui::Entity<FocusView>> focus;
  std::optional<gui::Entity<MicGlowView>> glow;
  std::map<std::string, gui::Entity<ScreenPictureView>> screens;
  apps::RoomAppsViews apps;
  std::shared_ptr<const RoomMarks> marks;

 private:
  // The Store's share of what the page shows, walked again only when the Store or what else it
  // reads moved (`room_store_key`): a level step (up to 30 a second in a call) walks nothing.
  std::optional<uint64_t> store_digest(gui::App& app) {
    if (detail::voice_ui_borrowed()) return std::nullopt;
    const Core& k = core_.peek();
    const OpenParts open = open_parts();
    const bool reduced = app.reduced_motion();
    return store_memo_.get(room_store_key(k, props_, reduced, open, store_changes_), [&] {
      ++room_view_counts(app).store_walks;
      return room_store_digest(k, props_, reduced, open);
    });
  }

  // The Shell's share, as of the Shell's notifies and the Store's changes (it reads the room's
  // poll and my share): a level step takes it from the last one.
  uint64_t shell_key() const { return ui::Digest{}.add(shell_changes_).add(store_changes_).h; }
  std::optional<uint64_t> shell_digest(const Shell& sh) {
    if (detail::voice_ui_borrowed()) return std::nullopt;
    return shell_memo_.get(shell_key(), [&] { return *room_shell_digest(sh, *core_.peek().store, props_.id); });
  }

  // A notify of the Shell renders the page only when what it shows of it moved.
  void follow_shell(gui::Context<RoomPageView>& cx) {
    ++shell_changes_;
    auto sh = shell_.upgrade();
    if (!sh) return;
    const auto d = shell_digest(sh->peek());
    if (d && shown_ && *d == *shown_) return;
    shown_.reset();
    cx.notify();
  }

  // A notify of Core renders the page only when what it shows moved: of the Store, or of the
  // voice UI record, which a step changes before it notifies Core. While the digest does not
  // cover the page, its tracked read renders it.
  void follow_core(gui::Context<RoomPageView>& cx) {
    if (!media_step_alone(cx.app(), core_.id(), core_calls_)) ++store_changes_;
    if (!store_shown_) return;
    auto sh = shell_.upgrade();
    if (!sh) return;
    const auto d = store_digest(cx.app());
    const auto own = shell_digest(sh->peek());
    if (d && *d == *store_shown_ && own && shown_ && *own == *shown_) return;
    store_shown_.reset();
    cx.notify();
  }

  // A watched screen that has not come shows a spinner and, past `kScreenWait`, the retry; no
  // frame means no notify, so the kept page wakes itself at the soonest wait's end.
  void wake_when_screen_wait_ends(gui::Context<RoomPageView>& cx) {
    const gui::Instant now = cx.app().now();
    const auto waits = with_voice_ui([](VoiceUiState& v) { return v.screen_wait_started; });
    const auto& video = core_.peek().store->engine().shared()->video;
    std::optional<gui::Instant> first;
    for (const auto& [user, started] : waits) {
      const gui::Instant end = started + kScreenWait + std::chrono::milliseconds(1);
      if (end <= now || video.remote_frame(user, video::VideoSource::screen)) continue;
      if (!first || end < *first) first = end;
    }
    if (!first) return;
    ui::wake_once(cx, "vr-screen-wait", first->time_since_epoch().count(),
                  std::chrono::ceil<std::chrono::milliseconds>(*first - now));
  }

  // The call-in's "Called" mark lapses with nothing notifying Core: a kept page wakes itself then.
  void wake_when_called_lapses(gui::Context<RoomPageView>& cx) {
    const Store& s = *core_.peek().store;
    const auto it = s.frames.room_called_at.find(props_.id);
    if (it == s.frames.room_called_at.end() || !s.room_call_recent(props_.id)) return;
    const Instant lapse = it->second + store::kCallInGap;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(lapse - s.clock().now());
    ui::wake_once(cx, "vr-called-" + props_.id, lapse.time_since_epoch().count(), left + std::chrono::milliseconds(1));
  }

  // So does an ended poll's result card (and the More menu's poll row).
  void wake_when_poll_result_lapses(gui::Context<RoomPageView>& cx) {
    const Store& s = *core_.peek().store;
    const store::LivePoll* poll = s.room_poll(props_.id);
    if (!poll || poll->open || !poll->closed_at) return;
    const int64_t lapse = add_sat(*poll->closed_at, store::kPollResultLastsMs);
    ui::wake_once(cx, "vr-poll-" + props_.id, lapse,
                  std::chrono::milliseconds(add_sat(sub_sat(lapse, s.server_now_ms()), 1)));
  }

  gui::WeakEntity<Shell> shell_;
  gui::Entity<Core> core_;
  VoiceRoomProps props_;
  std::optional<uint64_t> shown_;  // none: not known, so the next notify of the Shell renders it
  std::optional<uint64_t> store_shown_;  // none: the page reads Core tracked
  // Notifies of Core that may have changed the Store (all but the media poll's steps alone), the
  // count of Core's notifies they are told by, and the Shell's notifies.
  uint64_t store_changes_ = 0, core_calls_ = 0, shell_changes_ = 0;
  ui::DigestMemo store_memo_, shell_memo_;
  gui::Subscription on_shell_, on_core_;
};

bool same_props(const VoiceRoomProps& a, const VoiceRoomProps& b) {
  return a.id == b.id && a.name == b.name && a.caption == b.caption && a.art == b.art && a.voice_icon == b.voice_icon &&
         a.call_mode == b.call_mode && a.full == b.full;
}

// The community's room page now on screen (one at a time).
struct RoomPageSlot {
  std::optional<gui::Entity<RoomPageView>> view;
};

RoomPageSlot& room_page_slot(gui::App& app) {
  if (!app.has_global<RoomPageSlot>()) app.set_global(RoomPageSlot{});
  return app.global<RoomPageSlot>();
}

// The chips' element inside the room's view: the same view while its inputs hold.
gui::AnyElement chips_view(RoomRenderNotes& notes, const VoiceRoomProps& p, bool narrow, const gui::Entity<Core>& core,
                           gui::App& app) {
  auto& chips = *notes.chips;
  if (!chips || chips->peek().narrow != narrow) {
    chips = app.new_entity<ChipsView>(ChipsView{core, p, narrow, {}});
    chips->update(app, [&](ChipsView& v, gui::Context<ChipsView>& cx) {
      v.on_core = ui::follow_store(cx, core, [](const ChipsView& c, const Core& k) { return chips_digest(k, c.props); });
    });
  }
  return gui::AnyElement(gui::view(*chips));
}

// A screen's picture inside the room's view: the same view while the page shows it there.
gui::AnyElement screen_picture(RoomRenderNotes& notes, const char* place, const std::string& user, bool rounded,
                               const gui::Entity<Shell>& shell, const gui::Entity<Core>& core, gui::App& app) {
  const std::string key = std::string(place) + "/" + user;
  notes.screens_shown.insert(key);
  auto it = notes.screens->find(key);
  if (it == notes.screens->end())
    it = notes.screens->emplace(key, ScreenPictureView::create(shell, core, user, rounded, app)).first;
  return gui::AnyElement(gui::view(it->second));
}

TickerTarget page_target(const gui::WeakEntity<RoomPageView>& page) {
  return [page](gui::App& app, bool notify) {
    auto v = page.upgrade();
    if (!v) return false;
    if (notify) app.notify(v->id());
    return true;
  };
}

// The clock's target for a room's own view: its chips, and the page itself while it ticks too.
TickerTarget room_clock_target(const RoomRenderNotes& notes) {
  std::optional<gui::WeakEntity<ChipsView>> chips;
  if (*notes.chips) chips = (*notes.chips)->downgrade();
  return [page = notes.page, chips, whole = notes.ticks_page](gui::App& app, bool notify) {
    auto v = page.upgrade();
    if (!v) return false;
    if (!notify) return true;
    if (whole) app.notify(v->id());
    if (chips)
      if (auto c = chips->upgrade()) app.notify(c->id());
    return true;
  };
}

}  // namespace

gui::AnyElement voice_room_view(Shell& shell, const VoiceRoomProps& props, gui::Context<Shell>& cx) {
  RoomPageSlot& slot = room_page_slot(cx.app());
  if (!slot.view || !same_props(slot.view->peek().props(), props))
    slot.view = RoomPageView::create(cx.entity(), shell.core(), props, cx.app());
  return gui::AnyElement(gui::view(*slot.view));
}

void drop_room_page(gui::App& app) {
  if (auto* slot = app.try_global<RoomPageSlot>()) slot->view.reset();
}

void keep_kept_room(gui::Window&, gui::App& app) {
  auto* slot = app.try_global<RoomPageSlot>();
  if (!slot || !slot->view) return;
  const RoomPageView& v = slot->view->peek();
  const Store& s = *v.core().peek().store;
  // The page column shows the room while the store's place is its channel, or a direct call's
  // while the place is the call's conversation (the frame being built has not placed anything
  // yet, so the window cannot say).
  const auto* here = std::get_if<place::Channel>(&s.place);
  const auto* dm = std::get_if<place::Dm>(&s.place);
  const bool shown = v.props().call_mode
                         ? dm && dm->peer && s.call && s.call->peer == *dm->peer && s.call->room == v.props().id
                         : here && here->channel == v.props().id;
  if (!shown) {
    slot->view.reset();
    return;
  }
  if (!v.marks) return;
  for (const auto& [user, width] : v.marks->cameras) video::request_tile_layer(s.engine(), user, video::VideoSource::camera, width);
  for (const auto& user : v.marks->pictures) keep_camera_picture(user);
  for (const auto& [user, width] : v.marks->screens) video::request_tile_layer(s.engine(), user, video::VideoSource::screen, width);
  if (!v.marks->screen_pictures.empty())
    video::with_tile_state([&](video::TileVideoState& st) {
      for (const auto& user : v.marks->screen_pictures)
        if (auto it = st.images.find(video::TileKey{user, video::VideoSource::screen}); it != st.images.end())
          it->second.used = true;
    });
  keep_tile_views(app, v.marks->tiles);
}

RoomViewRenders room_view_renders(gui::App& app) {
  const auto* counts = app.try_global<RoomViewRenders>();
  RoomViewRenders out = counts ? *counts : RoomViewRenders{};
  const auto* slot = app.try_global<RoomPageSlot>();
  out.view = slot && slot->view ? slot->view->id() : 0;
  out.store_changes = slot && slot->view ? slot->view->peek().store_changes() : 0;
  return out;
}

gui::AnyElement VoiceRoomPage::render(Shell& shell, const VoiceRoomProps& p, gui::Window& w, gui::Context<Shell>& cx,
                                      RoomRenderNotes* notes) {
  gui::App& app = cx.app();
  const gui::Entity<Core>& core = shell.core();
  const Store& s = *core.read(app).store;
  bool en = s.english;
  std::string me = s.my_id();
  bool in_room = s.voice_session && s.voice_session->channel == p.id;
  Participants people = s.room_participants(p.id);
  auto weak = core.downgrade();
  auto weak_shell = cx.weak_entity();

  if (!s.voice_session)
    with_voice_ui([](VoiceUiState& v) {
      v.reactions_popover_open = false;
      v.clear_panel_flags();
    });
  sync_watches(app, core, people, in_room, me);
  auto focus_state = s.frames.rooms.find(p.id);
  const auto focus_now = focus_state == s.frames.rooms.end() ? std::nullopt : focus_timer(&focus_state->second);
  const bool focus_runs = focus_now.has_value();
  if (focus_runs) {
    // Outside the room the ticker stops with the voice session: it keeps the countdown going
    // until the timer's end, on the local wall clock.
    const int64_t local = wall_ms(s);
    const int64_t end = focus_now->started_at + focus_now->duration_ms - (s.server_now_ms() - local);
    with_voice_ui([end](VoiceUiState& v) { v.keep_ticking_until_ms = std::max(v.keep_ticking_until_ms, end); });
  }
  // The room's own view points the ticker at its chips once it knows what ticks (below).
  const bool clock_runs = in_room || focus_runs;
  if (clock_runs && !notes) ensure_clock_ticker(cx, core);
  if (in_room) ensure_video_ticker(cx, core);

  auto v = with_voice_ui([](VoiceUiState& u) { return u; });
  std::optional<gui::Size> measured = p.call_mode ? v.page_size.call : v.page_size.room;
  const bool narrow = (v.page_size.room ? v.page_size.room->width : 0.f) < 760;
  float W = measured ? measured->width : 0, H = measured ? measured->height : 0;

  TileActions actions;
  actions.open_profile = [weak_shell](gui::Window& win, gui::App& a, const std::string& user) {
    weak_shell.update(a, [&](Shell& sh, gui::Context<Shell>& c) { show_member_profile(sh, win, c, user); });
  };
  actions.open_dm = [weak_shell](gui::Window&, gui::App& a, const std::string& user) {
    weak_shell.update(a, [&](Shell& sh, gui::Context<Shell>& c) { message_member(sh, c, user); });
  };

  // Screens.
  std::vector<std::string> unwatched;
  std::optional<std::string> featured;
  if (in_room) {
    for (const auto& [id, f] : people)
      if (f.screen && id != me && std::find(v.watched_screens.begin(), v.watched_screens.end(), id) == v.watched_screens.end())
        unwatched.push_back(id);
    if (!v.watched_screens.empty()) featured = v.watched_screens.back();
  }
  bool own_share = s.voice_session && s.voice_session->screen;
  float R = (unwatched.empty() ? 0.f : 58.f) + (own_share ? 110.f : 0.f);

  // Each tile is a view of its own. A kept one runs no code, so the page asks for its camera's
  // layer and keeps its picture cached here, every render.
  const gui::Entity<Shell> shell_entity = cx.entity();
  auto tile_for = [&](const std::string& id, const records::VoiceFlags& f, float width, TilePlace place) {
    const bool is_me = id == me;
    if (!is_me && in_room && f.video) video::request_tile_layer(s.engine(), id, video::VideoSource::camera, width);
    keep_camera_picture(is_me ? video::kSelfKey : id);
    if (notes) {
      if (!is_me && in_room && f.video) notes->marks->cameras.emplace_back(id, width);
      notes->marks->pictures.push_back(is_me ? video::kSelfKey : id);
      notes->marks->tiles.push_back(tile_view_key(p.id, place, id));
    }
    TileInputs in{id, f, is_me, width, in_room, place == TilePlace::pinned};
    auto view = tile_view(app, core, shell_entity, p.id, place, in, actions);
    return ui::slide_in("tv-in-" + id, 600, gui::div().flex_none().child(gui::view(view)), 18);
  };

  auto stage = gui::div().flex().flex_col().items_center().gap(kGap).w_full().flex_grow();
  bool app_stage = !featured && !p.call_mode && s.voice_session && apps::room_has_app(shell, p.id, app);
  auto strip_of_people = [&] {
    auto strip = gui::div().id("vr-strip").flex().flex_row().gap(kGap).max_w(gui::pct(100)).overflow_x_scroll();
    for (const auto& [id, f] : people) strip.child(tile_for(id, f, 160, TilePlace::strip));
    return strip;
  };
  if (app_stage) {
    // The app takes the stage; the people move to the strip under it, as under a shared
    // screen, so the grid never pushes the bar off the page.
    float AW = W > 0 ? std::min(W, 1400.f) : 900.f;
    float AH = H > 0 ? std::max((H - R) * 0.66f, 280.f) : 480.f;
    stage.child(notes ? apps::room_apps_stage_view(*notes->apps, shell, p.id, AW, AH, cx)
                      : apps::RoomAppsStage(shell, p.id, AW, AH, w, cx));
    stage.child(strip_of_people());
  } else if (featured) {
    float SW = W > 0 ? std::min(W, 1600.f) : 900.f;
    float SH = H > 0 ? std::min(H - R - 114, SW * 9 / 16) : std::min(500.f, SW * 9 / 16);
    SH = std::max(SH, 160.f);
    SW = std::min(SH * 16 / 9, SW);
    std::function<gui::AnyElement()> picture;
    if (notes)
      picture = [&, user = *featured] { return screen_picture(*notes, "watched", user, true, cx.entity(), core, app); };
    stage.child(screen_share_viewer(w, app, core, *featured, SW, SH, picture));
    if (notes) {
      notes->marks->screens.emplace_back(*featured, SW);
      notes->marks->screen_pictures.push_back(*featured);
    }
    stage.child(strip_of_people());
  } else {
    std::optional<std::string> pinned;
    if (v.pinned_user && std::any_of(people.begin(), people.end(), [&](auto& e) { return e.first == *v.pinned_user; }))
      pinned = v.pinned_user;
    bool alone = in_room && people.size() == 1 && !p.call_mode;
    GridLayout g = grid_layout(people.size(), pinned.has_value(), alone, W, H, R);
    auto area = gui::div().id("vr-tiles-" + p.id).flex().flex_col().items_center().gap(kGap).w(g.grid_width);
    if (pinned)
      for (const auto& [id, f] : people)
        if (id == *pinned) area.child(tile_for(id, f, g.pinned_width, TilePlace::pinned));
    auto grid = gui::div().flex().flex_row().flex_wrap().justify_center().gap(kGap).w_full();
    for (const auto& [id, f] : people)
      if (id != pinned) grid.child(tile_for(id, f, g.tile_width, TilePlace::grid));
    area.child(std::move(grid));
    stage.child(std::move(area));
    if (people.size() <= 1 && (people.empty() || alone)) stage.child(empty_room(s, p, alone, core, people.size()));
  }
  for (const auto& id : unwatched) {
    auto c = s.user(id);
    stage.child(gui::div().id("si-" + id).flex().flex_row().items_center().gap(10).h(44).px(14).rounded(14)
                    .bg(ui::black_a(0.45f)).border_1().border_color(ui::white_a(0.12f)).cursor_pointer()
                    .text_size(13).text_color(hex(kText))
                    .child(ui::avatar(ui::card_avatar(c, 20)))
                    .child(en ? c.name + " is sharing their screen" : c.name + " está mostrando a tela")
                    .child(ui::tooltip(gui::div().font_weight(600).text_color(hex(kLime)).child(en ? "Watch" : "Assistir"),
                                       en ? "The screen only comes in once you click to watch."
                                          : "A tela só chega quando você clica para assistir."))
                    .on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                      with_voice_ui([&](VoiceUiState& u) {
                        std::erase(u.watched_screens, id);
                        u.watched_screens.push_back(id);
                        u.screen_wait_started[id] = a.now();
                      });
                      with_store(a, weak, [](Store& st) { st.play_sfx(15); });
                    }));
  }
  if (own_share) {
    std::optional<gui::AnyElement> preview;
    if (notes && s.engine().shared()->video.local_frame(video::VideoSource::screen))
      preview = screen_picture(*notes, "own", video::kSelfKey, false, cx.entity(), core, app);
    stage.child(own_share_card(s, core, std::move(preview)));
    if (notes) notes->marks->screen_pictures.push_back(video::kSelfKey);
  }

  // Header.
  auto head = gui::div().flex().flex_col().gap(4).min_w(0).flex_shrink();
  auto caption = gui::div().id("vr-caption").flex().flex_row().items_center().gap(8).text_size(11.5f).font_weight(600)
      .text_color(ui::white_a(0.72f));
  if (p.voice_icon) caption.child(ui::icon("volume-2", ui::white_a(0.72f), 13));
  caption.child(p.caption);
  float title = p.call_mode ? 26 : 44;
  head.child(std::move(caption))
      .child(gui::div().id("vr-title").text_size(title).line_height(title * 1.05f).font_weight(700)
                 .text_color(ui::white_a(0.96f)).child(p.name));
  if (!p.call_mode && in_room && shell.channel_status_input)
    head.child(gui::div().id("vr-status").w(460).max_w(gui::pct(100)).h(30).ml(-8).px(8).rounded(8).flex()
                   .items_center().text_size(14).text_color(ui::white_a(0.78f)).border_1()
                   .border_color(ui::white_a(0)).hover([](gui::StyleEdit& st) { st.border_color(ui::white_a(0.14f)); })
                   .child(gui::div().w_full().child(gui::view(shell.channel_status_input))));
  else if (!p.call_mode)
    if (auto status = s.room_status_text(p.id))
      head.child(gui::div().id("vr-status").max_w(460).ml(-8).px(8).py(4).rounded(8).text_size(14)
                     .border_1().border_color(ui::white_a(0))
                     .text_color(ui::white_a(0.78f)).child(*status));
  // In a call the conversations page writes its kicker over the stage's top-left corner (18 px
  // down): the header starts under it.
  auto header = gui::div().flex().flex_row().items_start().justify_between().gap(16).pt(p.call_mode ? 40 : 24)
      .child(std::move(head))
      .child(notes ? chips_view(*notes, p, narrow, core, app) : header_chips(core.read(app), p, in_room, narrow, app, core));

  // Bottom: the control bar, the ringing call's cancel or the join button.
  bool ringing = p.call_mode && s.call && s.call->outgoing && !s.call->answered;
  gui::AnyElement bottom;
  if (ringing) {
    bottom = gui::div().id("call-cancel").h(48).px(24).rounded_full().bg(hex(kRed)).flex().flex_row().items_center()
        .gap(8).text_size(15).font_weight(600).text_color(gui::white()).cursor_pointer()
        .child(ui::icon("phone-off", gui::white(), 18)).child(std::string(texts::MainTexts::for_language(en).cancel))
        .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
          with_store(a, weak, [](Store& st) {
            if (st.call && st.call->outgoing && !st.call->answered) st.hang_up();
          });
        });
  } else if (in_room) {
    std::optional<gui::AnyElement> glow;
    if (notes) {
      auto& view = *notes->glow;
      if (!view) {
        view = app.new_entity<MicGlowView>(MicGlowView{core, {}});
        view->update(app, [&](MicGlowView& g, gui::Context<MicGlowView>& gcx) {
          g.on_core = ui::follow_store(gcx, core, [](const MicGlowView&, const Core& k) { return MicGlowView::digest(k); });
        });
      }
      glow = gui::AnyElement(gui::view(*view));
    }
    bottom = control_bar(shell, s, p.id, people.size(), core, weak_shell, app, app_stage, std::move(glow));
  } else if (!p.call_mode) {
    auto join = gui::div().id("st-join").h(52).px(28).rounded_full().bg(hex(kLime)).flex().flex_row().items_center()
        .gap(8).text_size(15).font_weight(600).text_color(hex(0x0B1400)).cursor_pointer()
        .child(ui::icon("volume-2", hex(0x0B1400), 18)).child(std::string(p.full ? texts::MainTexts::for_language(en).room_full : texts::MainTexts::for_language(en).join))
        .on_click([weak, room = p.id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
          with_store(a, weak, [&](Store& st) { st.join_voice(room); });
        });
    if (p.full) join.opacity(0.5f);
    else join.shadow({hex(kLime, 0.22f), {0, 8}, 28, 0});
    bottom = std::move(join);
  }

  // Overlays: the poll card, the microphone notices.
  // They keep a column at the stage's right edge: the stage is laid out beside it, never under it.
  bool overlay_shown = false;
  auto overlay = gui::div().id("vr-overlays").absolute().top(0).right(0).w(kOverlayWidth).flex().flex_col().gap(10)
      .items_end();
  if (in_room) {
    if (s.live.poll_composer_open) {
      overlay.child(poll_composer(shell, s, p.id, weak_shell));
      overlay_shown = true;
    } else if (const auto* poll = s.room_poll(p.id); poll && !shell.poll_composer.keyed.contains(poll->id)) {
      PollCardInputs in;
      in.english = en;
      auto host = s.live.poll_hosts.find(p.id);
      in.may_end = host != s.live.poll_hosts.end() && host->second;
      in.error = s.live.poll_error;
      in.hide = [weak_shell](gui::App& a, const std::string& id) {
        weak_shell.update(a, [&](Shell& sh, gui::Context<Shell>& c) {
          sh.poll_composer.keyed.insert(id);
          c.notify();
        });
      };
      overlay.child(live_poll_card(*poll, in, core));
      overlay_shown = true;
    }
    const auto& media = core.read(app).media;
    const auto& elsewhere = media.mic_elsewhere;
    overlay_shown |= media.audio_error || elsewhere;
    if (media.audio_error)
      overlay.child(gui::div().id("vr-mic-error").px(14).py(8).rounded(12).bg(hex(kRed, 0.10f)).text_size(12.5f)
                        .text_color(hex(kRed)).child(mic_error_text(texts::MainTexts::for_language(en), *media.audio_error)));
    else if (elsewhere) {
      const gui::Hsla warm = gui::hsla(0.125f, 0.1429f, 0.9451f, 1);
      overlay.child(gui::div().id("vr-mic-elsewhere").px(14).py(8).rounded(12).bg(warm.alpha(0.08f)).text_size(12.5f)
                        .text_color(warm).child(texts::mic_in_use_elsewhere_text(*elsewhere, texts::lang_of(en))));
    }
  }

  // Side area.
  gui::AnyElement side;
  if (!p.call_mode && s.voice_session && v.room_chat_open) {
    auto panel = gui::div().id("vr-chat-panel").w(360).h_full().flex().flex_col().flex_none()
        .bg(gui::hsla(0.6667f, 0.0303f, 0.0647f, 0.9f)).border_1().border_color(ui::white_a(0.08f))
        .child(gui::div().flex().flex_row().items_center().justify_between().pt(16).pr(14).pb(10).pl(18)
                   .child(gui::div().text_size(13).font_weight(600).text_color(gui::hsla(0.125f, 0.044f, 0.6431f, 1))
                              .child(en ? "Room chat" : "Chat da sala"))
                   .child(ui::tooltip(gui::div().id("vp-chat-close").size(32).rounded(10).flex().items_center()
                                          .justify_center().cursor_pointer()
                                          .hover([](gui::StyleEdit& st) { st.bg(gui::hsla(0.1667f, 0.0256f, 0.1529f, 1)); })
                                          .child(ui::icon("x", hex(kText), 16))
                                          .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                                            if (auto c = weak.upgrade()) set_room_chat_open(a, *c, false);
                                          }),
                                      texts::MainTexts::for_language(en).close)));
    auto body = gui::div().flex_grow().min_h(0).w_full();
    if (auto& slot = room_chat_slot()) body.child(slot(shell, p.id, w, cx));
    panel.child(std::move(body));
    side = ui::animated("vr-chat-in", ui::one_shot(std::chrono::milliseconds(350)),
                        [panel = std::make_shared<gui::Div>(std::move(panel))](float t) mutable {
                          return gui::AnyElement(panel_slide_in(std::move(*panel), t));
                        });
  }
  if (!side && !p.call_mode && in_room && v.side_panel_open) {
    std::function<gui::AnyElement()> running_focus;
    if (notes)
      running_focus = [&] {
        auto& focus = *notes->focus;
        if (!focus) {
          focus = app.new_entity<FocusView>(FocusView{core, {}, {}});
          focus->update(app, [&](FocusView& f, gui::Context<FocusView>& fcx) {
            f.on_core = ui::follow_store(fcx, core, [](const FocusView&, const Core& k) { return FocusView::digest(*k.store); });
          });
        }
        return gui::AnyElement(gui::view(*focus));
      };
    side = room_side_panel(app, core, notes ? page_target(notes->page) : ticker_target(cx), running_focus);
  }
  bool apps_open = apps_panel_shown(shell);  // also settles a close made in either record
  if (!side && !p.call_mode && in_room && apps_open) {
    side = notes ? apps::apps_panel_view(*notes->apps, shell, p.id, cx) : apps::AppsPanel(shell, p.id, w, cx);
  }

  // The theater: one participant's screen over the whole page.
  gui::AnyElement theater;
  if (v.theater_user && in_room &&
      std::any_of(people.begin(), people.end(), [&](auto& e) { return e.first == *v.theater_user; })) {
    std::string user = *v.theater_user;
    video::request_tile_layer(s.engine(), user, video::VideoSource::screen, W > 0 ? W : 1400);
    if (notes) {
      notes->marks->screens.emplace_back(user, W > 0 ? W : 1400);
      notes->marks->screen_pictures.push_back(user);
    }
    gui::AnyElement content = ui::spinner_view("theater-spin", 22);
    if (auto f = s.engine().shared()->video.remote_frame(user, video::VideoSource::screen))
      content = notes ? screen_picture(*notes, "theater", user, false, cx.entity(), core, app)
                      : gui::AnyElement(gui::img(video::video_tile(user, video::VideoSource::screen, f, false)).size_full().contain());
    auto exit = [weak](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
      if (auto c = weak.upgrade()) exit_theater(a, *c, win);
    };
    // The picture itself leaves only on a mouse double click.
    auto exit_on_double = [weak](const gui::ClickEvent& e, gui::Window& win, gui::App& a) {
      if (e.keyboard || e.click_count < 2) return;
      if (auto c = weak.upgrade()) exit_theater(a, *c, win);
    };
    theater = gui::div().id("theater").absolute().top(0).left(0).size_full().bg(gui::black()).flex().items_center()
        .justify_center().child(std::move(content))
        .child(gui::div().absolute().top(16).left(16).flex().flex_row().gap(8).items_center().text_size(13)
                   .text_color(hex(kText)).child(live_badge(en))
                   .child(texts::sharing_screen_text(s.user(user).name, texts::lang_of(en))))
        .child(ui::tooltip(gui::div().id("theater-exit").absolute().top(16).right(16).size(34).rounded(10).flex()
                               .items_center().justify_center().cursor_pointer()
                               .hover([](gui::StyleEdit& st) { st.bg(ui::white_a(0.12f)); })
                               .child(ui::icon("shrink", hex(kText), 16)).on_click(exit),
                           en ? "Exit full screen" : "Sair da tela cheia"))
        .on_click(exit_on_double);
  }

  // Floating reactions from the room's people, and, while the user is in it, their effects.
  std::vector<std::string> people_ids;
  for (const auto& e : people) people_ids.push_back(e.first);
  gui::AnyElement floats, effects;
  if (auto reactions = room_reactions(s, people_ids); !reactions.empty()) {
    std::vector<FloatingReaction> items;
    for (auto& r : reactions) items.push_back({r.emoji, std::move(r.sender), r.seq});
    std::span<const FloatingReaction> rest(items);
    EasingFn ease = [](float x) { return gui::ease_cubic_bezier(0.3f, 0.6f, 0.4f, 1, x); };
    auto layer = gui::div().id("vr-floats").absolute().top(0).left(0).size_full();
    while (auto el = floating_reaction_next(rest, ease)) layer.child(std::move(*el));
    floats = std::move(layer);
  }
  if (in_room) {
    std::vector<store::QuickReactionBurst> bursts;
    for (const auto& b : s.live.room_bursts)
      if (std::find(people_ids.begin(), people_ids.end(), b.user) != people_ids.end() &&
          banner_running(b, s.clock().now()))
        bursts.push_back(b);
    if (!bursts.empty()) {
      std::span<const store::QuickReactionBurst> rest(bursts);
      auto layer = gui::div().id("vr-effects").absolute().top(90).left(0).right(0).flex().flex_col().items_center().gap(8);
      while (auto el = reaction_banner_next(rest, s, s.prefs.reduce_motion || app.reduced_motion())) layer.child(std::move(*el));
      effects = std::move(layer);
    }
  }

  // The size measured in the previous frame drives this frame's layout. It is the stage region
  // between the header and the control bar: the rules' reserves (the share cards, the strip
  // under a featured screen) are what that region must also hold.
  float pad_x = p.call_mode ? 20 : 28, pad_y = p.call_mode ? 12 : 22;
  bool call_mode = p.call_mode;
  auto measure = gui::canvas(
      [call_mode](gui::Bounds b, gui::Window& win, gui::App&) {
        gui::Size size = b.size;
        bool changed = with_voice_ui([&](VoiceUiState& u) {
          auto& slot = call_mode ? u.page_size.call : u.page_size.room;
          if (slot && std::abs(slot->width - size.width) <= 0.5f && std::abs(slot->height - size.height) <= 0.5f)
            return false;
          slot = size;
          return true;
        });
        if (changed) win.refresh();
        return 0;
      },
      [](gui::Bounds, int&, gui::Window&, gui::App&) {}).still().absolute().top(0).left(0).size_full();

  auto background = room_backdrop(ui::art_full_path(p.art.empty() ? pick_room_art("", p.id, false) : p.art));
  // The overlay floats above the tiles, except while a participant menu is open: the menu then
  // paints over it (paint order is tree order).
  bool menu_open = v.participant_menu_user.has_value();
  auto middle = gui::div().relative().flex_grow().min_h(0).flex().flex_row().my(16);
  std::optional<gui::Div> overlay_slot;
  if (overlay_shown) overlay_slot.emplace(std::move(overlay));
  if (menu_open && overlay_slot) middle.child(std::move(*overlay_slot)), overlay_slot.reset();
  middle.child(gui::div().relative().flex_grow().min_w(0).h_full().flex().flex_col().items_center().justify_center()
                   .child(std::move(measure)).child(std::move(stage)));
  if (overlay_shown) middle.child(gui::div().w(kOverlayWidth + kGap).h_full().flex_none());
  if (overlay_slot) middle.child(std::move(*overlay_slot));
  auto main = gui::div().relative().flex().flex_col().flex_grow().min_w(0).h_full().px(pad_x).pt(0).pb(pad_y);
  main.child(std::move(header))
      .child(std::move(middle))
      .child(gui::div().flex().flex_row().justify_center().pt(12).child(std::move(bottom)));
  auto root = gui::div().id("voice-room-" + p.id).relative().size_full().overflow_hidden().flex().flex_row()
      .child(std::move(background)).child(std::move(main));
  if (floats) root.child(std::move(floats));
  if (effects) root.child(std::move(effects));
  if (side) root.child(std::move(side));
  if (theater) root.child(std::move(theater));
  if (v.share_picker && in_room) root.child(screen_share_picker(app, core, app_stage || apps_open));
  if (!notes) {
    // Drawn inside another view (tests): it renders every frame, as it always has.
    w.note_uncacheable();
  } else {
    // An app's stage and the apps panel are views of their own that follow their digests
    // (apps/room_views.hpp). The rest is in `room_shell_digest` or notifies Core.
    // The focus panel's countdown and track are a view of their own (`FocusView`); the reactions
    // popover's cheers come back when the bucket refills.
    bool cheers_wait = false;
    if (v.reactions_popover_open && in_room && !cheers_ready(s.live, s.clock().now()) && s.live.reaction_refill_at) {
      const auto ready_at = *s.live.reaction_refill_at +
                            std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(
                                std::max(0.0, 1.0 - s.live.reaction_tokens) * 1.5));
      const auto left = ready_at > s.clock().now() ? ready_at - s.clock().now() : Instant::duration(0);
      clock_text_changes_at(app, app.now() + std::chrono::duration_cast<gui::Duration>(left) + std::chrono::milliseconds(1));
      cheers_wait = true;
    }
    notes->ticks_page = cheers_wait;
    if (clock_runs) ensure_clock_ticker(app, room_clock_target(*notes), core.downgrade());
  }
  return root;
}

}  // namespace zuna::voice
