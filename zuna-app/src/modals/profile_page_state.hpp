// The settings Profile and Account pages' own state that must outlive a render and belong to
// one Shell (so each test's app starts clean): the cover picked on the Profile page and whether
// its avatar picker is open, apart from the create dialog's picked picture, and the openings
// (`Shell::modal_openings`) the pages last filled their inputs for.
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
  // The opening whose stored bio the Profile page put into its input: a new opening puts it
  // back, so an edit left unsaved when the page closed is dropped with it.
  std::optional<uint64_t> bio_filled_for;
  // The bio input was typed in since the page last saved or filled it: a refill would lose it.
  bool bio_edited = false;
  // The opening the Account page last asked for its details in: once per opening.
  std::optional<uint64_t> account_opened_for;
};

}  // namespace zuna::modals
