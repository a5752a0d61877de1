/*
 * Saves marked preference changes through jobs that own their snapshot, number, path and shared
 * write record, so a job doesn't touch the store while it runs.
 */
#include "zuna-core/src/store/prefs_save.hpp"

#include "zuna-core/src/store/store.hpp"

namespace zuna {

void Store::mark_prefs_changed() { prefs_save.mark(clock_->now()); }

void Store::flush_prefs(bool synchronous) {
  if (!prefs_save.changed_at) return;
  // Clearing the mark makes further flushes do nothing until the next change.
  prefs_save.changed_at.reset();
  const uint64_t generation = ++prefs_save.generation;
  auto job = [snapshot = prefs, generation, dir = data_dir,
              last = prefs_save.last_written]() mutable {
    store::prefs_write_job(std::move(snapshot), generation, std::move(dir), std::move(last));
  };
  if (synchronous || !runtime_) {
    // Without a runtime there is no pool to post to, so the write happens on the calling thread.
    job();
  } else {
    runtime_->post_blocking(std::move(job));
  }
}

namespace store {

void prefs_write_job(Prefs snapshot, uint64_t generation, std::filesystem::path data_dir,
                     std::shared_ptr<PrefsGeneration> last_written) {
  write_if_newer(*last_written, generation, [&] { Prefs::save(data_dir, snapshot); });
}

}  // namespace store
}  // namespace zuna
