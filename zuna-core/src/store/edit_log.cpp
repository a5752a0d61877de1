/*
 * One table for the process maps each Store's address to its logs by conversation key. A named
 * edit raises the conversation's count and is logged under that count, so the log can prove it has
 * no gaps. Whenever it cannot, the reader gets nothing and must rebuild. The mutex guards the
 * table's lookups and changes, not a log read later through a returned pointer.
 */
#include "zuna-core/src/store/edit_log.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "zuna-core/src/store/store.hpp"

namespace zuna::store {

namespace {
// Entries are keyed by address, so they must be erased with their Store, or a new one at the same
// address would inherit them.
struct Logs {
  std::mutex lock;
  std::unordered_map<const Store*, std::unordered_map<std::string, EditLog>> of;
};
Logs& logs() {
  static Logs l;
  return l;
}
}  // namespace

void note_edit_message(Store& s, std::string_view key, std::string_view id, EditKind kind) {
  auto it = s.edit_revs.find(std::string(key));
  if (it == s.edit_revs.end()) it = s.edit_revs.emplace(std::string(key), 0).first;
  const uint64_t rev = ++it->second;
  auto& l = logs();
  std::lock_guard g(l.lock);
  l.of[&s][it->first].note(rev, id, kind);
}

uint64_t bump_rev_message(Store& s, std::string_view key, std::string_view id, EditKind kind) {
  note_edit_message(s, key, id, kind);
  return s.bump_rev_appended(key);
}

// The returned pointer leads into the store's own list; use it before messages are added or
// removed.
MessageCopies message_copies(Store& s, std::string_view key, std::string_view id) {
  MessageCopies out;
  const auto it = s.messages.find(std::string(key));
  if (it == s.messages.end()) return out;
  auto& list = it->second;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].id != id) continue;
    if (!out.first) {
      out.first = &list[i];
      out.index = i;
    }
    ++out.count;
  }
  return out;
}

uint64_t bump_rev_copies(Store& s, std::string_view key, std::string_view id, size_t copies, EditKind kind) {
  // A count of 0 also takes the full bump.
  if (copies == 1) return bump_rev_message(s, key, id, kind);
  return s.bump_rev(key);
}

const EditLog* edit_log(const Store& s, std::string_view key) {
  auto& l = logs();
  std::lock_guard g(l.lock);
  const auto store = l.of.find(&s);
  if (store == l.of.end()) return nullptr;
  const auto log = store->second.find(std::string(key));
  // The pointer outlives the lock: unordered_map keeps its elements in place when it grows, so it
  // holds until the Store's logs are erased.
  return log == store->second.end() ? nullptr : &log->second;
}

void forget_edits(const Store& s, std::string_view key, uint64_t rev) {
  auto& l = logs();
  std::lock_guard g(l.lock);
  const auto store = l.of.find(&s);
  if (store == l.of.end()) return;
  // Only a conversation whose log exists keeps one: a reader finding none rebuilds.
  if (const auto log = store->second.find(std::string(key)); log != store->second.end()) log->second.forget(rev);
}

void forget_edit_logs(const Store& s) {
  auto& l = logs();
  std::lock_guard g(l.lock);
  l.of.erase(&s);
}

void EditLog::note(uint64_t rev, std::string_view id, EditKind kind) {
  // A log begun now (or one that missed a count) knows nothing before this edit.
  const uint64_t newest = edits_.empty() ? known_after_ : edits_.back().rev;
  // With newest 5 and rev 7, count 6 was missed: the log is emptied, known_after_ becomes 6 and
  // only edit 7 is kept.
  if (!started_ || newest + 1 != rev) {
    edits_.clear();
    known_after_ = rev - 1;
  }
  started_ = true;
  if (!edits_.empty() && kind == EditKind::changed && edits_.back().kind == EditKind::changed &&
      edits_.back().id == id) {
    // Changes to "a" at 8 and 9 become one edit at 9; a reader at 8 still receives it.
    edits_.back().rev = rev;
    return;
  }
  if (edits_.size() >= kCapacity) {
    // With edits 1 to 64 held, edit 65 drops the first and sets known_after_ to 1: a reader at 1
    // is still served, one at 0 is not.
    known_after_ = edits_.front().rev;
    edits_.pop_front();
  }
  edits_.push_back(Edit{rev, std::string(id), kind});
}

void EditLog::forget(uint64_t rev) {
  edits_.clear();
  known_after_ = rev;
  started_ = true;
}

std::optional<std::vector<Edit>> EditLog::since(uint64_t seen, uint64_t now) const {
  if (!started_ || seen < known_after_ || seen > now) return std::nullopt;
  const uint64_t newest = edits_.empty() ? known_after_ : edits_.back().rev;
  // The counter has moved without this log, so the list would be incomplete.
  if (newest != now) return std::nullopt;
  // When seen equals now the result is an empty list, meaning no edits, which differs from
  // nullopt.
  std::vector<Edit> out;
  for (const auto& e : edits_)
    if (e.rev > seen) out.push_back(e);
  return out;
}

}  // namespace zuna::store
