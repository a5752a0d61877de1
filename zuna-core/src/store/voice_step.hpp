// The store's one-shot request that the onboarding show its voice step: raised when an identity
// arrives from elsewhere (taken over from the earlier app), so that user still passes through
// the microphone check; the shell's next frame takes it.
//
// Thread contract: UI thread (one request per thread, as the store it belongs to).
#pragma once

namespace zuna::store {

void request_voice_step();
// True once per raise.
bool take_voice_step_request();

}  // namespace zuna::store
