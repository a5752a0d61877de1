/*
 * Folds the state the ads modal draws from into one comparable number. The private helpers feed
 * optionals, lists and the campaign draft into a running digest, and the entry point adds the
 * editor's state, then the picture counters. With another modal open, or none, there is no digest.
 */
#include "zuna-app/src/anuncios/ads_digest.hpp"

#include "zuna-app/src/anuncios/draft.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-base/src/local_day.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::anuncios {

namespace {

// Presence goes in before the value, so a missing text and an empty one feed different input.
void add_optional(ui::Digest& d, const std::optional<std::string>& v) {
  d.add(v.has_value());
  if (v) d.add(std::string_view(*v));
}

// The length goes in first to keep neighbouring lists apart: placements {a} with topics {} must
// not read like placements {} with topics {a}.
void add_strings(ui::Digest& d, const std::vector<std::string>& list) {
  d.add(list.size());
  for (const std::string& s : list) d.add(std::string_view(s));
}

void add_draft(ui::Digest& d, const AdDraft& f) {
  d.add(f.savedStartAt.has_value()).add(f.savedStartAt.value_or(0));
  d.add(std::string_view(f.objective)).add(std::string_view(f.destKind)).add(std::string_view(f.dest));
  d.add(std::string_view(f.destName));
  add_strings(d, f.placements);
  add_strings(d, f.topics);
  add_strings(d, f.countries);
  d.add(f.creatives.size());
  for (const AdCreativeDraft& c : f.creatives) {
    d.add(std::string_view(c.id)).add(std::string_view(c.image)).add(std::string_view(c.cta));
    d.add(c.w).add(c.h).add(c.key);
    add_optional(d, c.title);
    add_optional(d, c.text);
  }
  d.add(std::string_view(f.region)).add(f.startDay).add(f.endDay).add(f.days).add(f.freqCap).add(f.paid);
}

}  // namespace

std::optional<uint64_t> ads_shell_digest(const Shell& sh, const Store& st, gui::App&) {
  if (!sh.modal || sh.modal->kind() != ModalKind::ads) return std::nullopt;
  ui::Digest d;
  d.add(sh.modal_openings);
  const AdsEditor& e = sh.ads_editor;
  d.add(e.view);
  add_optional(d, e.campaign_id);
  d.add(e.placeholder_lang).add(bool(e.inputs[0]));
  d.add(e.markers.submit_pending).add(e.markers.save_waiting);
  d.add(e.upload_key.has_value()).add(e.upload_key.value_or(0));
  if (e.view == 1) {
    add_draft(d, e.draft);
    // Midnight rather than the clock itself, which would change the digest from one call to the
    // next.
    d.add(local_day_start_ms(0, false, st.clock().wall_ms()));  // the schedule's "today"
  }
  // Creatives' pictures and the campaigns' thumbnails that landed.
  d.add(ui::UploadedImages::current().picture_changes());
  if (const images::Cache* c = sh.root.avatar_cache.cache.get()) d.add(c->picture_changes());
  return d.h;
}

}  // namespace zuna::anuncios
