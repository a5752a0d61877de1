// The store's side of sounds, music and radio: the radio and lobby controllers made at start-up,
// the server clock's samples, the room mix on every step and the lobby music rule.
#pragma once

#include <cstdint>

namespace zuna {
class Store;
struct StoreOptions;
}  // namespace zuna

namespace zuna::store {

// Step 7 of Store::create: the radio, and with `tasks` the lobby task and the event-sound
// preload on the runtime (unit tests leave them out, and then nothing is downloaded).
void wire_sounds(Store& s, bool tasks);

// One clock sample; `fresh` starts a new estimate first (a session snapshot).
void observe_server_clock(Store& s, int64_t server, int64_t send, int64_t receive, bool fresh);
int64_t server_offset_ms(const Store& s);

// Whether lobby music may play now (the timer step's rule).
bool lobby_wanted(const Store& s);
// The timer step's lobby rule: hands the answer to Lobby::set_enabled.
void lobby_step(Store& s);

}  // namespace zuna::store
