// The recent edits of one conversation's message list, by message id: a bounded log kept beside
// the conversation's edit counter (`Store::edit_revs`), so a view that saw the list at one count
// can rebuild only the rows of the messages changed or removed since, where a plain counter
// tells it only that something changed.
//
// Thread contract: UI thread (a field of the Store).
//
// Decisions:
// - The logs live beside the Store, one table per Store that its destructor drops
//   (`forget_edit_logs`), not as a field of it: a field would rebuild every user of store.hpp
//   for a record only the chat's edits and its view read.
// - An edit that names no message (a history page, a snapshot, copies of one id) empties the
//   log: readers that saw an earlier count then rebuild everything, as they did without it.
// - At most `kCapacity` edits are kept; a reader further behind than the oldest rebuilds.
//   Edits of one message in a row (an upload's progress) are kept as one, the newest count's.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuna {
class Store;
namespace records {
struct Msg;
}
}  // namespace zuna

namespace zuna::store {

enum class EditKind : uint8_t {
  changed,  // the message changed where it stands (text, reactions, a mark)
  removed,  // the message left the list; the others kept their order
};

struct Edit {
  uint64_t rev = 0;  // the conversation's edit count this edit moved it to
  std::string id;
  EditKind kind = EditKind::changed;
};

class EditLog {
 public:
  static constexpr size_t kCapacity = 64;

  // Edit `rev` (the count just reached) touched message `id`.
  void note(uint64_t rev, std::string_view id, EditKind kind);
  // Edit `rev` named no message: nothing before it can be told apart.
  void forget(uint64_t rev);
  // The edits after count `seen` up to count `now`, oldest first; none when one of them named
  // no message or has been dropped.
  std::optional<std::vector<Edit>> since(uint64_t seen, uint64_t now) const;

 private:
  std::deque<Edit> edits_;
  // Every edit after this count and up to the newest is in `edits_`.
  uint64_t known_after_ = 0;
  bool started_ = false;
};

// Message `id` of `key`'s list changed where it stands (its text, reactions or marks), or left
// the list with the others keeping their order: `Store::bump_rev` that also notes the id, so a
// view rebuilds that message's rows alone. Appends since the last bump may come with it.
uint64_t bump_rev_message(Store& s, std::string_view key, std::string_view id,
                          EditKind kind = EditKind::changed);
// `bump_rev_message` without moving `revs`: message `id` changed in a way not drawn yet (a
// progress step too small to show), and the next redraw must not take it for an append.
void note_edit_message(Store& s, std::string_view key, std::string_view id, EditKind kind = EditKind::changed);
// The messages of `key`'s list with id `id`: the first, where it stands and how many, in one
// walk (a writer changes the first and names it with `bump_rev_copies`).
struct MessageCopies {
  records::Msg* first = nullptr;  // none: no such message, or no such conversation
  size_t index = 0;               // the first's place in the list
  size_t count = 0;
};
MessageCopies message_copies(Store& s, std::string_view key, std::string_view id);
// `bump_rev_message` when the edit touched one message under `id` (`copies`, counted before a
// removal), `Store::bump_rev` otherwise: a view finds a message by its id, so copies of one id
// rebuild the list.
uint64_t bump_rev_copies(Store& s, std::string_view key, std::string_view id, size_t copies,
                         EditKind kind = EditKind::changed);
// `key`'s log in `s`; none before its first named edit.
const EditLog* edit_log(const Store& s, std::string_view key);
// Edit `rev` of `key` named no message (`Store::note_edit`).
void forget_edits(const Store& s, std::string_view key, uint64_t rev);
// Every log of `s` (its destructor).
void forget_edit_logs(const Store& s);

}  // namespace zuna::store
