// The pet store: the homes seen, the greeting with the own pet, the pets page's messages and
// the pet frames.
#include "zuna-core/src/store/pet_home.hpp"

#include <boost/json/object.hpp>

#include "zuna-base/src/saturating.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/json_util.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/pets.hpp"

namespace zuna::store {

namespace {
using boost::json::value;

// A value that fr::u64 can't read counts as 0, and a larger one keeps just its low 32 bits, so
// 4294967297 reads as 1.
uint32_t u32(const value& v) { return static_cast<uint32_t>(fr::u64(v).value_or(0) & 0xffffffffu); }
uint32_t u32_of(const value& v, std::string_view key) { return u32(fr::field(v, key)); }

// now + the relative key when it is an integer, else the absolute key, else none.
std::optional<int64_t> countdown(const value& obj, std::string_view rel, std::string_view abs, int64_t now_ms) {
  // The saturating add matters because the offset comes from the server: a plain sum near the
  // int64_t limit would be undefined behaviour.
  if (auto in = fr::i64(fr::field(obj, rel))) return add_sat(now_ms, *in);
  return fr::i64(fr::field(obj, abs));
}
}  // namespace

// Reading never fails as a whole: each field falls back on its own. A frame without an owner still
// gives a PetHome, with an empty owner, and pet_state is what turns it away.
PetHome PetHome::from_value(const value& v, int64_t now_ms) {
  PetHome h;
  h.owner = fr::str_or(v, "owner", "");
  h.hidden = fr::flag(v, "hidden");
  h.self = fr::flag(v, "self");
  h.pet = read_pet(fr::field(v, "pet"));
  // Entries that read_pet refuses are skipped, so the list can be shorter than the one sent.
  if (const auto* m = fr::field(v, "memorials").if_array())
    for (const auto& e : *m)
      if (auto p = read_pet(e)) h.memorials.push_back(std::move(*p));
  h.badge = fr::flag(v, "badge");
  h.food = u32_of(v, "food");
  h.foodMax = u32_of(v, "foodMax");
  // Keeps the maximum at 1 or more, as the struct's default does, when the key is absent or its
  // low 32 bits are 0. With food 0 that reads as 0 of 1.
  if (h.foodMax == 0) h.foodMax = 1;
  const value& today = fr::field(v, "today");
  // The values fill PetToday by position, so this order has to follow the field order in the
  // struct; all six share one type and a swap would still compile.
  h.today = {u32_of(today, "visit"), u32_of(today, "online"), u32_of(today, "voice"),
             u32_of(today, "act"),   u32_of(today, "total"),  u32_of(today, "cap")};
  h.hiLeft = u32_of(v, "hiLeft");
  const value& vac = fr::field(v, "vacation");
  h.vacation_left = u32_of(vac, "left");
  h.vacation_max = u32_of(vac, "max");
  // With now_ms at 1000000 and "untilIn" at 5000 this stores 1005000. Without a relative value,
  // "until" is taken as it stands.
  h.vacation_until = countdown(vac, "untilIn", "until", now_ms);
  h.missed = fr::i64(fr::field(v, "missed")).value_or(0);
  h.minor = fr::flag(v, "minor");
  const value& egg = fr::field(v, "egg");
  h.egg_hatch_at = countdown(egg, "hatchIn", "hatchAt", now_ms);
  h.egg_ready = fr::flag(egg, "ready");
  h.rescue = fr::flag(v, "rescue");
  h.noneFree = fr::flag(v, "noneFree");
  if (const auto* a = fr::field(v, "visitors").if_array())
    for (const auto& e : *a)
      if (auto r = name_ref_from_json(e)) h.visitors.push_back({std::move(r->id), std::move(r->name)});
  return h;
}

}  // namespace zuna::store

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::object;
using boost::json::value;

object pet_msg(std::string_view t) {
  object m;
  m["t"] = t;
  return m;
}

// Stores the home of whichever owner the frame names, but the hatch, prompt and welcome-back steps
// run only for the user's own home. They read home before the last line moves it into the map.
void pet_state(Store& s, const value& frame) {
  const int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             s.clock().wall().time_since_epoch()).count();
  auto home = store::PetHome::from_value(frame, now_ms);
  if (home.owner.empty()) return;
  const Instant now = s.clock().now();
  const auto lang = texts::lang_of(s.english);
  if (home.self) {
    if (fr::flag(frame, "hatched")) {
      s.pet_hatched_at = now;
      s.pet_rescue_pending = false;
    }
    // The prompt is raised once, until something resets pet_prompt_shown. Rescue wins over
    // hatching: with both rescue and egg_ready set, pet_prompt_hatch becomes false. A ready egg
    // counts only while there is no pet.
    if (!s.pet_prompt_shown && (home.rescue || (home.egg_ready && !home.pet))) {
      s.pet_prompt_shown = true;
      s.pet_prompt_hatch = !home.rescue;
    }
    // The count is remembered before the name is looked up, so repeated frames with the same
    // number stay quiet even if no toast could be shown. Counts 3, 3, 4 pass this test on the
    // first and third frame; 2 never does.
    if (home.missed > 2 && home.missed != s.pet_missed_shown) {
      s.pet_missed_shown = home.missed;
      if (home.pet) {
        const auto& sp = home.pet->species;
        const std::string name = store::pick_text(s.english, store::string_pair(sp.name_pt, sp.name_en));
        if (!name.empty())
          s.push_toast(texts::pet_missed_you(name, lang), texts::pet_welcome_back(home.missed, lang));
      }
    }
  }
  // std::move is only a cast here; the contents leave during the assignment, after home.owner has
  // served as the key. Nothing may read home after this line.
  s.pet_homes[home.owner] = std::move(home);
}

// Replaces the greeting as a whole, so flags absent from the frame become false. Greetings for
// another owner are ignored.
void pet_hi(Store& s, const value& frame) {
  if (fr::str_or(frame, "owner", "") != s.my_id()) return;
  store::PetGreeting g;
  g.mood = fr::str_or(frame, "mood", "normal");
  if (auto t = fr::str(frame, "text")) g.text = std::string(*t);
  g.at = s.clock().now();
  // The number greet_pet gave is carried over, which ties the answer to that greeting instead of
  // making it look like a new one.
  g.seq = s.pet_greeting ? s.pet_greeting->seq : 0;
  g.canned = fr::flag(frame, "canned");
  g.pending = fr::flag(frame, "pending");
  s.pet_greeting = std::move(g);
}

void pet_warn(Store& s, const value& frame) {
  const auto lang = texts::lang_of(s.english);
  const value& names = fr::field(frame, "name");
  std::string name;
  // English needs both the setting and an "en" text; otherwise "pt" is used, and with neither the
  // name stays empty.
  if (auto en = fr::str(names, "en"); s.english && en)
    name = std::string(*en);
  else if (auto pt = fr::str(names, "pt"))
    name = std::string(*pt);
  std::string title = s.english ? name + " misses you" : name + " está com saudade";
  std::string text = texts::pet_days_left(fr::i64(fr::field(frame, "days")).value_or(0),
                                          fr::i64(fr::field(frame, "left")).value_or(0), lang);
  // Must come before the toast, which moves title and text away.
  if (!s.window_focused && s.prefs.notify) s.queue_notification(title, text, store::NoticeAction{});
  s.push_toast(std::move(title), std::move(text));
  // Asks for the user's own home again, so the stored state catches up with the warning.
  s.get_pet(std::nullopt);
}

void on_pet_error(Store& s, const value& frame) {
  s.pet_rescue_pending = false;
  const std::string code = fr::str_or(frame, "code", "");
  // A refused greeting is finished locally as a canned one, but only while it still waits without
  // text; an answer that already arrived is left alone. Clearing pending also lets greet_pet send
  // again.
  if (code == "hi_wait" && s.pet_greeting && s.pet_greeting->pending && !s.pet_greeting->text) {
    s.pet_greeting->canned = true;
    s.pet_greeting->pending = false;
  }
  s.pet_error = std::pair{code, s.clock().now()};
}
}  // namespace

bool Store::pet_signed_in() const {
  return me && !me->id.empty() && account.session_state == account::SessionState::signed_in &&
         account.account_value.is_object();
}

// The id is sent only for somebody else's home. No owner, an empty one and the user's own id all
// produce the same bare request.
void Store::get_pet(std::optional<std::string_view> owner) {
  if (!pet_signed_in()) return;
  object m = pet_msg("pet:get");
  if (owner && !owner->empty() && *owner != my_id()) m["id"] = *owner;
  send_value(m);
}

void Store::mark_pet_seen() {
  if (!pet_signed_in() || gateway_state != GatewayState::ready || !link() || !window_focused) return;
  const Instant now = clock_->now();
  // At most one signal per 90 seconds: after one at 0 s, a call at 89 s is dropped and one at 90 s
  // goes out. If the clock went backwards the signal is sent, and the new time replaces the old
  // one.
  if (pet_seen_at && now >= *pet_seen_at && now - *pet_seen_at < std::chrono::seconds(90)) return;
  pet_seen_at = now;
  send_value(pet_msg("pet:seen"));
}

void Store::greet_pet() {
  const Instant now = clock_->now();
  // A greeting without an answer blocks the next for 25 seconds, so 24 s is too soon and 25 s is
  // allowed. Here a clock that went backwards keeps blocking.
  if (pet_greeting && pet_greeting->pending &&
      (now < pet_greeting->at || now - pet_greeting->at < std::chrono::seconds(25)))
    return;
  ++pet_greeting_count;
  // Filled by position: empty mood, no text, the time, the number, not canned, pending. It is set
  // before sending, so the waiting state shows at once.
  pet_greeting = store::PetGreeting{"", std::nullopt, now, pet_greeting_count, false, true};
  object m = pet_msg("pet:hi");
  m["lang"] = english ? "en" : "pt";
  send_value(m);
}

void Store::care_pet(std::string_view home) {
  object m = pet_msg("pet:care");
  m["id"] = home;
  send_value(m);
}

void Store::feed_pet() { send_value(pet_msg("pet:feed")); }

void Store::rescue_pet() {
  // Stays set until the user's own home arrives with "hatched", or a "pet:error" comes in.
  pet_rescue_pending = true;
  pet_error.reset();
  send_value(pet_msg("pet:rescue"));
}

void Store::pet_vacation(uint64_t days) {
  object m = pet_msg("pet:vacation");
  m["days"] = days;
  send_value(m);
}

void Store::set_pet_badge(bool on) {
  object m = pet_msg("pet:badge");
  m["on"] = on;
  send_value(m);
}

bool Store::on_pet_frame(std::string_view type, const boost::json::value& frame) {
  if (type == "pet:state") {
    pet_state(*this, frame);
  } else if (type == "pet:hi") {
    pet_hi(*this, frame);
  } else if (type == "pet:warn") {
    pet_warn(*this, frame);
  } else if (type == "pet:cared") {
    if (auto name = fr::str(frame, "name"); name && !name->empty())
      push_toast(fr::pick(english, "Visita na casinha", "A visit to your pet"),
                 english ? std::string(*name) + " left a pat." : std::string(*name) + " deixou um carinho.");
  } else if (type == "pet:error") {
    on_pet_error(*this, frame);
  } else {
    // Unhandled types under "pet:" are still claimed, so a new kind of pet frame is ignored here;
    // other types return false.
    return type.size() >= 4 && fr::starts_with(type, "pet:");
  }
  return true;
}

}  // namespace zuna
