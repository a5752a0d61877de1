// What the open modal's render shows of the Store (and of the media snapshot), one function per
// modal kind, taken by the modal's overlay view after every notify of Core: a notify that moves
// none of it (a message in another channel, someone's presence, a level step) renders no modal.
//
// Thread contract: UI thread; pure reads of Core.
//
// Decisions:
// - A digest covers every read of the kind's render and of the slots and modules it draws,
//   computed through the same helpers the render calls (`Store::user`, `account_choice`), so a
//   field that moves shows. A spare frame is cheaper than stale pixels: where unsure, more goes in.
// - None means "every change of the Store": the kind's render reads wider than can be listed.
// - Timed texts that end without a Store change (the "Saved" labels) wake their modal through a
//   notify of the Shell, whose digest takes the label at that instant.
#pragma once

#include <cstdint>
#include <optional>

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/modal.hpp"

namespace zuna::modals {

// The menu (the account's sign-in) and the page shown (`shown_page`, the developer switch read
// as the render reads it) with every read of that page and of the slot that draws it.
std::optional<uint64_t> settings_store_digest(const Modal::Settings& m, const Core& k);
// A person's profile: their card, profile card, rankings record, highlights, activity, the
// actions' states, their projects; none while their pet shows (the pets' drawing of it).
std::optional<uint64_t> profile_store_digest(const Modal::Profile& m, const Core& k);
// A community's settings: the frame and menu (the community record, my role in it) and the tab
// drawn for the asked one (the Shell's choice) with what it shows besides the record: the member,
// ban and request lists, the invites, the uploads, the market's and the account's switches;
// none on the Feed tab (the wall's settings read its events by the clock).
std::optional<uint64_t> manage_community_store_digest(const Modal::ManageCommunity& m, uint8_t asked_tab, const Core& k);

}  // namespace zuna::modals
