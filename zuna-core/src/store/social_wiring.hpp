// Fills the frame dispatcher's seams with the live-room, wall, upload-failure and
// conversation-focus steps.
#pragma once

namespace zuna {
class Store;
}

namespace zuna::store {

void wire_social(Store& s);
// Chat and account frames, uploads, purchases, profile cards, feed, unread counters, voice
// presence, rosters, join requests and lookups (called by wire_social).
void wire_social_part2(Store& s);

// What every "welcome" does for these modules: the walls start afresh, no publication is in
// flight any more, and the open conversation's focus is announced again when it changed.
void social_after_snapshot(Store& s);

}  // namespace zuna::store
