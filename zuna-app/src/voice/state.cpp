/*
 * Holds the thread-local record and borrow flag behind with_voice_ui. reset_voice_ui goes through
 * the same borrow, so calling it from inside a step aborts.
 */
#include "zuna-app/src/voice/state.hpp"

#include <cstdio>
#include <cstdlib>

namespace zuna::voice {

namespace detail {

VoiceUiState& voice_ui_record() {
  thread_local VoiceUiState record;
  return record;
}

bool& voice_ui_borrowed() {
  thread_local bool borrowed = false;
  return borrowed;
}

void voice_ui_reentered() {
  std::fputs("VoiceUiState borrowed twice on one thread\n", stderr);
  std::abort();
}

}  // namespace detail

void reset_voice_ui() {
  with_voice_ui([](VoiceUiState& s) { s = VoiceUiState{}; });
}

}  // namespace zuna::voice
