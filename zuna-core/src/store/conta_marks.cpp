/*
 * Each notice loads the saved marks, compares them with what it is about to tell, and saves a new
 * mark before it touches the notices or the account state. The marks therefore decide across
 * restarts whether something is told again. Toast text follows the store's language.
 */
#include "zuna-core/src/store/conta_marks.hpp"

#include <cstdlib>

#include "zuna-core/src/conta_ui.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/feed.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::store {

std::string download_page() {
  const char* site = std::getenv("TAVRO_ZUNA_SITE_URL");
  // An unset or empty variable falls back to the service's base address. Trailing slashes are
  // stripped next, so the result has a single slash before "fanu".
  std::string base = site && *site ? std::string(site) : endpoints::base_url();
  while (base.ends_with('/')) base.pop_back();
  return base + "/fanu";
}

void on_update_notice(Store& s, std::string_view version, std::string link) {
  Marks marks = Marks::load(s.data_dir);
  // Only the last version told is remembered, so a different version always gets its notice.
  if (marks.update_told == version) return;
  marks.update_told = std::string(version);
  Marks::save(s.data_dir, marks);
  // The body names the address the toast's button opens.
  if (link.empty()) link = download_page();
  std::string body = std::string(texts::MainTexts::for_language(s.english).get_new_version_at) + link + ".";
  s.notices.push_toast_key(texts::version_available(version, texts::lang_of(s.english)), std::move(body),
                           std::nullopt, 0, s.clock().now());
  // The link is attached to the newest queued notice; the check keeps back() from running on an
  // empty queue.
  if (!s.notices.queue().empty()) {
    if (auto* last = s.notices.find(s.notices.queue().back().id)) last->link = std::move(link);
  }
}

void announce_update_ready(Store& s, std::string_view version, bool force) {
  Marks marks = Marks::load(s.data_dir);
  // With force, a version already told is shown again, but the marks file is not rewritten.
  if (marks.ready_told == version && !force) return;
  if (marks.ready_told != version) {
    marks.ready_told = std::string(version);
    Marks::save(s.data_dir, marks);
  }
  std::string title = texts::version_ready(version, texts::lang_of(s.english));
  s.push_toast(title, s.english ? "Restarts in seconds and brings you back where you were."
                                : "Reinicia em segundos e volta onde você estava.");
  // The notice is found again by its title, so this must use the same string as the toast.
  if (auto* n = s.notices.last_titled(title)) s.notices.set_update_ready(n->id, s.clock().now());
}

void note_verify_prompt(Store& s) {
  Marks marks = Marks::load(s.data_dir);
  if (marks.verify_prompt_at > 0) return;
  // Zero means not prompted yet, so a clock before the epoch is stored as zero and the prompt can
  // come again.
  marks.verify_prompt_at = std::max<int64_t>(s.clock().wall_ms(), 0);
  Marks::save(s.data_dir, marks);
  s.account.verify_prompt_requested = true;
  s.account.verification_watch = true;
}

}  // namespace zuna::store
