/*
 * Builds small pieces of the voice views and answers lookups about a room from the Store. The
 * builders return elements that the caller completes with content or handlers, while the lookups
 * only read the Store and report an empty result when the room is unknown. The radio line joins
 * two independent sources, the room's radio object and its ambience levels at server time. The pin
 * toggle is the one function here that writes shared state, through the voice UI state.
 */
#include "zuna-app/src/voice/widgets.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "gui/src/text.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-core/src/radio.hpp"
#include "zuna-core/src/texts/voice.hpp"

namespace zuna::voice {

namespace {

gui::Hsla hex(uint32_t c, float a = 1) { return gui::rgb(c).alpha(a); }

// Titles are the same in both app languages. An empty result marks an unknown track, which
// radio_now_playing relies on to leave it out.
std::string_view track_title(std::string_view track) {
  if (track == "bossa") return "Bossa de madrugada";
  if (track == "garoa") return "Garoa";
  if (track == "alcantara") return "Alcântara";
  if (track == "orbita") return "Órbita baixa";
  return {};
}

// This order is the order of the names in the now-playing line, whatever order the mix holds them
// in.
constexpr std::array<std::string_view, 5> kLayers = {"chuva", "mar", "floresta", "vento", "fogueira"};

}  // namespace

float steady_time_width(const std::string& text, float size, int weight) {
  if (text.empty()) return 0;
  gui::TextSystem& ts = gui::text_system();
  gui::ResolvedTextStyle style;
  style.size = size;
  style.weight = weight;
  style.nowrap = true;
  char widest = '0';
  // Starting below zero lets '0' set the first real width; on a tie the earlier digit stays.
  float most = -1;
  for (char c = '0'; c <= '9'; ++c) {
    const float wd = ts.shape(std::string(1, c), style, {}, std::nullopt)->size.width;
    if (wd > most) most = wd, widest = c;
  }
  // Only digits are replaced, so separators keep their own width. If '8' were the widest digit,
  // "05:09" would be measured as "88:88". The string is shaped whole, so spacing between its
  // characters counts too.
  std::string even = text;
  for (char& c : even)
    if (c >= '0' && c <= '9') c = widest;
  return std::ceil(ts.shape(even, style, {}, std::nullopt)->size.width);
}

gui::Div steady_time_text(std::string text, float size, int weight) {
  // The box sets no font itself: `size` and `weight` must match what the text inherits from its
  // parent, or the reserved width will not fit. The width is measured before `text` is moved into
  // the child.
  const float wd = steady_time_width(text, size, weight);
  return gui::div().min_w(gui::px(wd)).whitespace_nowrap().child(std::move(text));
}

gui::Div room_chip(std::string id) {
  // The blur is an absolute first child that fills the chip, so it takes no room in the row and
  // the caller's content is appended after it. The first callback has nothing to prepare and
  // returns a dummy 0.
  auto blur = gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                          [](gui::Bounds b, int&, gui::Window& w, gui::App&) {
                            w.paint_backdrop_blur({b, gui::Corners::all(13), 8});
                          })
                  .still().absolute().top(0).left(0).size_full();
  return gui::div().id(std::move(id)).relative().h(28).px(11).rounded_full().bg(ui::black_a(0.35f)).border_1()
      .border_color(ui::white_a(0.14f)).flex().flex_row().items_center().gap(7).flex_none().text_size(12.5f)
      .font_weight(500).text_color(ui::white_a(0.86f)).whitespace_nowrap().child(std::move(blur));
}

gui::Div locked_avatar(std::string id, std::string_view icon, std::string tooltip) {
  // The negative offsets hang the lock past the icon's corner, and being absolute it does not
  // shift the icon.
  auto badge = gui::div().absolute().right(-7).bottom(-6).size(15).rounded_full().bg(hex(0x32322F)).flex()
                   .items_center().justify_center().child(ui::icon("lock", hex(0xF3F2EF), 9));
  auto content = gui::div().relative().child(ui::icon(icon, ui::white_a(0.38f), 20)).child(std::move(badge));
  // The arrow cursor is set on the finished button, so it replaces whatever cursor the builder
  // chose.
  return ui::round_control_button(std::move(id), 0, std::move(content), std::move(tooltip)).cursor(gui::Cursor::Arrow);
}

std::optional<std::string> radio_now_playing(const Store& s, std::string_view room) {
  auto it = s.frames.rooms.find(std::string(room));
  if (it == s.frames.rooms.end()) return std::nullopt;
  std::vector<std::string> parts;
  if (const auto* obj = it->second.if_object()) {
    if (const auto* r = obj->if_contains("radio"); r && r->is_object()) {
      const auto& radio = r->as_object();
      const auto* track = radio.if_contains("track");
      const auto* playing = radio.if_contains("playing");
      // Only an explicit `false` silences the track: a missing or non-boolean "playing" counts as
      // on.
      bool on = !playing || !playing->is_bool() || playing->as_bool();
      // An unknown track would lead the line with a bare separator: it is left out.
      if (track && track->is_string() && on && !track_title(track->as_string()).empty())
        parts.emplace_back(track_title(track->as_string()));
    }
  }
  // The ambience is read even when the radio is off or absent, so a room can show layers alone.
  // With track "garoa" playing, "chuva" at 0.4 and "mar" at 0.005, the line is "Garoa", the
  // separator and the name of "chuva".
  auto mix = radio::room_ambient_levels(it->second, s.server_now_ms());
  for (auto key : kLayers) {
    auto m = mix.find(std::string(key));
    if (m != mix.end() && m->second > 0.01f) parts.emplace_back(texts::ambience_name(key, texts::lang_of(s.english)));
  }
  if (parts.empty()) return std::nullopt;
  std::string out = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) out += " · " + parts[i];
  return out;
}

std::string pick_room_art(std::string_view requested, std::string_view room, bool second_set) {
  static constexpr std::array<std::string_view, 5> first{"room-earth-sp", "earth-sp-night", "earth-dawn", "cover-04",
                                                         "cover-07"};
  static constexpr std::array<std::string_view, 5> second{"room-elevator", "room-milkyway", "room-orbit-window",
                                                          "room-earth-sp", "room-rooftop"};
  // The array has more slots than names, and the spare ones are empty views. The `!k.empty()` test
  // in `known` keeps an empty request from matching them.
  static constexpr std::array<std::string_view, 27> known_first{
      "moon", "orbit", "lencois", "chapada", "cover-01", "cover-02", "cover-03", "cover-04", "cover-05",
      "cover-06", "cover-07", "cover-08", "cover-09", "cover-10", "cover-11", "cover-12", "amazonia",
      "earth-dawn", "copacabana", "room-milkyway", "earth-sp-night", "pad-floodlights"};
  static constexpr std::array<std::string_view, 10> known_second{
      "elevator", "flags-wave", "lineup-wall", "crowd-flags", "hand-raised", "banner-vote", "march-depth",
      "march-street", "portrait-green", "banner-crosswalk"};
  std::vector<std::string_view> pool(second_set ? second.begin() : first.begin(),
                                     second_set ? second.end() : first.end());
  auto known = [&](auto& set) {
    return std::any_of(set.begin(), set.end(), [&](std::string_view k) { return !k.empty() && k == requested; });
  };
  // A known request joins the pool as a sixth candidate; it is not sure to be chosen. It also
  // changes the modulus: room "a" hashes to 0xE40C292C, which picks index 0 of five
  // ("room-earth-sp") but index 4 of six ("cover-07"). Callers must pass the same request for a
  // room to get the same art.
  if (second_set ? known(known_second) : known(known_first)) pool.push_back(requested);
  uint32_t h = 0x811C9DC5u;
  for (unsigned char c : room) h = (h ^ c) * 0x01000193u;
  return std::string(pool[h % pool.size()]);
}

int64_t room_chat_latest_at(const Store& s, std::string_view room) {
  auto it = s.messages.find(std::string(room));
  if (it == s.messages.end()) return 0;
  // All messages are scanned, so their order does not matter. A room with only pending messages
  // gives 0, just like an unknown room.
  int64_t latest = 0;
  for (const auto& m : it->second)
    if (!m.pending) latest = std::max(latest, m.at);
  return latest;
}

// There is one pin at a time, so pinning a second user replaces the first. Core is not notified
// here, unlike in the viewer's click handlers.
void toggle_pinned(const std::string& user) {
  with_voice_ui([&](VoiceUiState& v) {
    if (v.pinned_user == user)
      v.pinned_user.reset();
    else
      v.pinned_user = user;
  });
}

}  // namespace zuna::voice
