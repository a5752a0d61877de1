// The settings Profile and Account pages' own state that must outlive a render and belong to
// one Shell (so each test's app starts clean): the cover picked on the Profile page and whether
// its avatar picker is open, apart from the create dialog's picked picture, and the frame marks
// the pages use to tell a first frame.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zuna::modals {

struct ProfilePageState {
  // The cover picked on the Profile page; absent until the user picks one.
  std::optional<std::string> cover_choice;
  // The avatar picker under the photo row, opened and closed by its Change button.
  bool avatar_picker_open = false;
  // The frame number the Profile page's bio box was last drawn in (0 never): a gap means the
  // page was not drawn in between, so the stored bio is put back into the input.
  uint64_t bio_drawn_frame = 0;
  // The bio input was typed in since the page last saved or filled it: a refill would lose it.
  bool bio_edited = false;
  // The frame number the Account page was last drawn in: its details are asked for once per
  // opening.
  uint64_t account_drawn_frame = 0;
};

}  // namespace zuna::modals
