/*
 * Fills the Shell's form state when a modal opens, so that nothing typed or picked in an earlier
 * opening shows through. The shared inputs are prefilled according to the modal's kind, while the
 * event and project forms have preparers of their own. Pictures come from a stored reference, a
 * hash of the identity's id or the wall clock. Event times are turned into a day relative to today
 * and a minute of that day, in either the local zone or the event's own offset.
 */
#include "zuna-app/src/shell/prepare.hpp"

#include <ctime>

#include "gui/src/window.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-base/src/civil_date.hpp"

namespace zuna {

namespace {

void set_text(const Input& in, std::string text, gui::App& app) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_text(std::move(text), cx); });
}

void set_placeholder(const Input& in, std::string text, gui::App& app) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_placeholder(std::move(text), cx); });
}

bool one_to_32(std::optional<uint32_t> n) { return n && *n >= 1 && *n <= 32; }

// The local zone's offset from UTC in seconds at `t`.
std::optional<int64_t> local_offset(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!::localtime_r(&tt, &tm)) return std::nullopt;
  return tm.tm_gmtoff;
}

// The day number and minute of day of UTC seconds `t` seen at fixed offset `off` seconds.
std::pair<int64_t, uint64_t> day_and_minute(int64_t t, int64_t off) {
  const int64_t local = t + off;
  int64_t day = local / 86400;
  int64_t rem = local % 86400;
  // Division truncates toward zero, so a time before the epoch needs its day moved back. With t =
  // -60 and off = 0, day is 0 and rem is -60; they become day -1 and 86340 seconds, which is
  // minute 1439.
  if (rem < 0) {
    rem += 86400;
    --day;
  }
  return {day, static_cast<uint64_t>(rem / 60)};
}

}  // namespace

int64_t local_seconds_of_day(const Store& s) {
  const std::time_t t = std::chrono::system_clock::to_time_t(s.clock().wall());
  std::tm tm{};
  // A failed conversion counts as midnight.
  if (!::localtime_r(&t, &tm)) return 0;
  return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

bool valid_picture_ref(std::string_view ref) {
  if (ref.empty()) return false;
  if (store::is_builtin_art(ref)) return true;
  // A matching prefix settles the answer here: a number that does not parse or lies outside 1 to
  // 32 is refused, and no later test is tried.
  if (ref.starts_with("avatar:")) return one_to_32(store::parse_avatar_ref(ref));
  if (ref.starts_with("char:")) return one_to_32(store::parse_char_ref(ref));
  // The prefix takes 5 characters and the digits 32, hence 37. The length is checked before the
  // digits are walked.
  if (ref.size() != 37 || !ref.starts_with("file:")) return false;
  for (char c : ref.substr(5)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string derived_character(std::string_view id) {
  uint32_t h = 0x811C9DC5u;
  for (unsigned char c : id) {
    h ^= c;
    h *= 0x01000193u;
  }
  // The hash wraps at 32 bits, and its remainder plus one stays within 1 to 32, the range
  // valid_picture_ref accepts. An empty id leaves the starting value, whose remainder is 5, which
  // gives 06. The same id gives the same picture each time.
  const uint32_t n = h % 32 + 1;
  char buf[16];
  std::snprintf(buf, sizeof buf, "char:%02u", n);
  return buf;
}

std::string wall_clock_art(WallTime now) {
  static constexpr std::string_view arts[16] = {
      "art-games", "art-music",   "art-football", "art-study",    "art-code", "art-cooking",
      "art-beach", "art-forest",  "art-city",     "art-junina",   "art-cerrado", "art-pantanal",
      "art-cafe",  "art-night",   "art-art",      "art-party"};
  const auto since = now.time_since_epoch();
  // Times before the epoch leave here, since the casts below would turn negative counts into huge
  // unsigned ones.
  if (since.count() < 0) return std::string(arts[0]);
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since - secs).count();
  // The seconds add 0 or 8 modulo 16, and the milliseconds spread the rest. At 3 s and 250 ms the
  // sum is 24 + 250 = 274, and 274 % 16 = 2, which picks art-football.
  const uint64_t index = (8 * static_cast<uint64_t>(secs.count()) + static_cast<uint64_t>(ms)) % 16;
  return std::string(arts[index]);
}

SharedPrefill shared_prefill(const Modal& m, const Store& s) {
  switch (m.kind()) {
    case ModalKind::settings:
      if (!s.me) return {"", "", "char:01"};
      // A stored photo is kept only if its reference is valid; a missing or malformed one is
      // replaced by the character derived from the id.
      return {s.me->name, s.me->building.value_or(""),
              s.me->photo && valid_picture_ref(*s.me->photo) ? *s.me->photo : derived_character(s.me->id)};
    case ModalKind::join_or_create:
      return {"", "", wall_clock_art(s.clock().wall())};
    case ModalKind::manage_community: {
      const std::string& id = m.as<Modal::ManageCommunity>()->community;
      for (const auto& c : s.communities) {
        if (c.id == id) return {c.name, "", c.cover_art};
      }
      // A community no longer in the store prefills nothing.
      return {};
    }
    default:
      return {};
  }
}

void reset_shared_forms(Shell& s, const Modal& m, gui::App& app) {
  SharedPrefill p = shared_prefill(m, *s.core().read(app).store);
  // Testing name_input stands for all five inputs, so they have to be created together.
  if (s.name_input) {
    set_text(s.name_input, p.name, app);
    set_text(s.building_input, p.status, app);
    set_text(s.community_about_input, "", app);
    set_text(s.invite_code_input, "", app);
    set_text(s.new_channel_name_input, "", app);
  }
  s.placeholder_lang = 2;
  s.sync_placeholders(app);
  s.picked_picture = std::move(p.picture);
  s.create_public = true;
  s.create_upload.reset();
  s.cover_picker_section = 1;
}

void prepare_event_form(Shell& s, std::string_view community, const std::optional<std::string>& event,
                        gui::Window& w, gui::App& app) {
  const Store& st = *s.core().read(app).store;
  EventForm& f = s.event_form;
  const store::EventInfo* info = nullptr;
  if (event) {
    // An id that known_events lacks leaves info null, and the form is then filled as for a new
    // event.
    if (auto it = st.known_events.find(*event); it != st.known_events.end()) info = &it->second;
  }
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(st.clock().wall().time_since_epoch()).count();
  if (info) {
    // tz_offset is in minutes and start_at in milliseconds. The local offset is brought to minutes
    // for the comparison: -10800 seconds becomes -180, which equals an event offset of -180 and
    // selects zone_mode 0.
    const int64_t e = info->tz_offset;
    const int64_t start = info->start_at / 1000;
    const int64_t l = local_offset(start).value_or(0) / 60;
    // The offset must stay under one day: 1439 minutes is 86340 seconds and passes, while 1440 is
    // 86400 and makes the local offset stand in.
    const bool fixed_ok = e * 60 >= -86'399 && e * 60 <= 86'399;
    int64_t start_off, today_off;
    if (e == l) {
      f.zone_mode = 0;
      start_off = local_offset(start).value_or(0);
      // The local offset is asked for separately at the start and at now, because daylight saving
      // can make the two differ.
      today_off = local_offset(now).value_or(0);
    } else {
      f.zone_mode = 1;
      start_off = fixed_ok ? e * 60 : local_offset(start).value_or(0);
      today_off = fixed_ok ? e * 60 : local_offset(now).value_or(0);
    }
    f.zone_offset = e;
    if (local_offset(start)) {
      auto [day, minute] = day_and_minute(start, start_off);
      // Both days are counted at their own offset, then subtracted: a start on day 20005 seen on
      // day 20003 gives 2, and a past event gives a negative number.
      f.day_offset = day - day_and_minute(now, today_off).first;
      f.start_minute = minute;
    } else {
      f.day_offset = 0;
      f.start_minute = 0;
    }
    f.ticket = {info->ticket ? 1u : 0u, info->ticket ? static_cast<uint64_t>(info->ticket->before) : 0u,
                info->ticket ? static_cast<uint64_t>(info->ticket->after) : 0u};
    f.cover = info->cover;
    f.room = info->link_channel;
    f.duration = info->duration;
    f.price_cents = info->price_cents.value_or(2000);
    f.live = info->link_kind && *info->link_kind == "live";
    f.is_public = info->is_public;
    set_text(f.title_input, info->title, app);
    set_text(f.description_input, info->description, app);
  } else {
    f.zone_mode = 0;
    f.zone_offset = 0;
    f.ticket = {};
    f.cover.clear();
    f.live = f.is_public = false;
    f.duration = 60;
    f.price_cents = 2000;
    // Cleared before the search, because the loop takes a voice channel only while room is empty.
    // That makes the community's first voice channel the default, and leaves room unset if it has
    // none.
    f.room.reset();
    for (const auto& c : st.communities) {
      if (c.id != community) continue;
      for (const auto& cat : c.categories) {
        for (const auto& ch : cat.channels) {
          if (ch.voice && !f.room) f.room = ch.id;
        }
      }
      break;
    }
    const EventStart start = new_event_start(local_seconds_of_day(st));
    f.day_offset = start.day_offset;
    f.start_minute = start.start_minute;
    if (f.title_input) {
      set_text(f.title_input, "", app);
      set_text(f.description_input, "", app);
    }
  }
  f.editing = false;
  f.transient_flag = false;
  f.transient_value = 0;
  if (f.title_input) {
    set_placeholder(f.title_input, st.english ? "E.g. Friday hangout" : "Ex.: Papo de sexta", app);
    set_placeholder(f.description_input,
                    st.english ? "What's happening and who it's for." : "O que vai rolar e para quem é.", app);
    // The title takes the focus only when no event id was passed.
    if (!event) f.title_input.read(app).focus_handle().focus(w);
  }
}

void prepare_project_page(Shell& s, gui::App& app) {
  s.project_form.page_tab = 0;
  s.project_form.selection.reset();
  s.project_form.second_selection.reset();
  s.project_form.editor_flag = 0;
  // The hook is optional and runs after the resets, so it rebuilds the inputs from the cleared
  // form.
  if (shell_hooks().rebuild_project_inputs) shell_hooks().rebuild_project_inputs(s, app);
}

void prepare_new_project(Shell& s, gui::App& app) {
  s.project_form.new_panel_open = 0;
  s.project_form.visibility = "private";
  if (s.project_form.quick_name_input) {
    set_text(s.project_form.quick_name_input, "", app);
    set_text(s.project_form.quick_sentence_input, "", app);
  }
  if (shell_hooks().rebuild_project_inputs) shell_hooks().rebuild_project_inputs(s, app);
}

}  // namespace zuna
