// What the other modules' modals, the notice and report dialogs and the code-share prompt show
// of Core, each as one digest: the overlay layer renders one of them after a notify of Core only
// when its digest moved.
//
// Thread contract: UI thread.
//
// Decisions:
// - A digest takes what the render draws of the Store, not the Store's change count: a message
//   in another channel or a presence flip renders none of them.
// - A kind's digest is the union of its faces' reads where the face is the Shell's (the event's
//   page or form): the Shell's own digest follows which face shows.
// - Records compared whole (an event, a directory entry) go in as a stamp that moves when the
//   record differs from the last one seen: a field the render starts to draw is then covered
//   without a line here.
// - nullopt: the kind follows every change of the Store (its reads are too wide to list).
// - A field a render starts to read from the Store goes into its digest here, or the view shows
//   the old value until something else renders it.
// - The kinds whose walk is heavy (the wall, an event, the notice, code share) keep it in a
//   `StoreDigestMemos` of their view, keyed on the view's count of changes and what else the walk
//   samples (the modal's ids, the day): the media poll's steps move none of them.
#pragma once

#include <cstdint>
#include <optional>

#include "zuna-app/src/shell/modal.hpp"
#include "zuna-app/src/ui/digest_memo.hpp"

namespace zuna {
struct Core;
}  // namespace zuna

namespace zuna::shell {

// One overlay view's memos; `changes` below is that view's count of notifies of Core that were
// more than the media poll's step (overlays.hpp). Without memos each walk runs every time.
struct StoreDigestMemos {
  ui::DigestMemo wall, event, notice, code_share;
};
// How often the memoized kinds' walks ran on this thread (tests and benchmarks).
uint64_t store_digest_walks();

std::optional<uint64_t> wall_store_digest(const Modal::Wall& m, const Core& k, uint64_t changes = 0,
                                          StoreDigestMemos* memos = nullptr);
std::optional<uint64_t> event_store_digest(const Modal::Event& m, const Core& k, uint64_t changes = 0,
                                           StoreDigestMemos* memos = nullptr);
std::optional<uint64_t> community_preview_store_digest(const Modal::CommunityPreview& m, const Core& k);
std::optional<uint64_t> creator_store_digest(const Modal::Creator& m, const Core& k);
std::optional<uint64_t> join_or_create_store_digest(const Modal::JoinOrCreate& m, const Core& k);
std::optional<uint64_t> projects_store_digest(const Modal::Projects& m, const Core& k);
std::optional<uint64_t> project_store_digest(const Modal::Project& m, const Core& k);
std::optional<uint64_t> pets_store_digest(const Modal::Pets& m, const Core& k);
std::optional<uint64_t> pet_rescue_store_digest(const Modal::PetRescue& m, const Core& k);
std::optional<uint64_t> ads_store_digest(const Modal::Ads& m, const Core& k);
// The apps modal by its open tab; nullopt for the Bring tab's submission form (its reads are too
// wide to list).
std::optional<uint64_t> apps_store_digest(const Modal::Apps& m, const Core& k);

// The kinds above by the open modal's kind; nullopt for the kinds not listed.
std::optional<uint64_t> module_modal_store_digest(const Modal& m, const Core& k, uint64_t changes = 0,
                                                  StoreDigestMemos* memos = nullptr);

// The first moderation notice and the report being filed.
std::optional<uint64_t> notice_store_digest(const Core& k, uint64_t changes = 0, StoreDigestMemos* memos = nullptr);
std::optional<uint64_t> report_store_digest(const Core& k);

// The code-share prompt: the share, its destinations and the conversation open.
std::optional<uint64_t> code_share_store_digest(const Core& k, uint64_t changes = 0, StoreDigestMemos* memos = nullptr);

}  // namespace zuna::shell
