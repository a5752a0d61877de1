/*
 * Folds the state behind the event modal into one number, so that equal digests stand for an
 * unchanged picture. `event_shell_digest` starts with the modal's identity and the form, then adds
 * the texts that depend on the clock and the counters of loaded pictures. A value the modal starts
 * to draw from the shell or store has to be added here too, or its change leaves the digest as it
 * was.
 */
#include "zuna-app/src/eventos/modal_digest.hpp"

#include "zuna-app/src/eventos/save.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/lang.hpp"

namespace zuna::eventos {

namespace {

// Whether a room is set is added before its id, so no room and an empty id feed different input.
void add_form(ui::Digest& d, const EventFormState& f) {
  d.add(f.zone_mode).add(f.zone_offset);
  for (uint64_t t : f.ticket) d.add(t);
  d.add(std::string_view(f.cover)).add(f.room.has_value());
  if (f.room) d.add(std::string_view(*f.room));
  d.add(f.day_offset).add(f.start_minute).add(f.duration).add(f.price_cents).add(f.live).add(f.is_public);
  d.add(f.editing).add(f.transient_flag);
}

}  // namespace

std::optional<uint64_t> event_shell_digest(const Shell& sh, const Store& st, gui::App&) {
  const Modal::Event* m = sh.modal ? sh.modal->as<Modal::Event>() : nullptr;
  if (!m) return std::nullopt;
  ui::Digest d;
  d.add(uint8_t(ModalKind::event)).add(std::string_view(m->community)).add(m->event.has_value());
  if (m->event) d.add(std::string_view(*m->event));
  // Closing and reopening the modal on the same event still changes the digest through this
  // counter.
  d.add(sh.modal_openings);
  const EventFormState& f = sh.event_form;
  add_form(d, f);
  d.add(sh.controls.event_form_error.has_value());
  if (sh.controls.event_form_error) d.add(std::string_view(*sh.controls.event_form_error));
  const texts::Lang lang = texts::lang_of(st.english);
  // The face the modal draws, as `EventModal` picks it (a created event shows its page).
  const std::optional<std::string>& shown = m->event ? m->event : st.created_event;
  if (shown && !f.editing) {
    if (auto it = st.known_events.find(*shown); it != st.known_events.end()) {
      const store::EventInfo& e = it->second;
      const int64_t now = st.server_now_ms();
      d.add(std::string_view(texts::event_status(e.start_at, e.ends_at, now, lang)));
      d.add(std::string_view(texts::date_time(e.start_at, now, lang)));
    }
  } else {
    // The finished label is hashed, not the time, so the digest moves when the day's name changes
    // and not with each millisecond.
    const int64_t now_ms = st.clock().wall_ms();
    d.add(std::string_view(day_label(f.day_offset, chosen_zone(f), now_ms, st.english)));
    d.add(texts::utc_offset_minutes(now_ms));
  }
  // Pictures that landed: uploaded covers, the faces of who is going.
  d.add(ui::UploadedImages::current().picture_changes());
  if (const images::Cache* c = sh.root.avatar_cache.cache.get()) d.add(c->picture_changes());
  return d.h;
}

}  // namespace zuna::eventos
