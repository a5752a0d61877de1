/*
 * Acts once per change to ready: `was_ready_` holds the previous state, so repeated ready calls
 * return 0.
 */
#include "zuna-app/src/chat/reconnect.hpp"

namespace zuna::chat {

size_t ReconnectPurge::on_core_change(GatewayState state, images::Cache& cache) {
  const bool ready = state == GatewayState::ready;
  size_t dropped = 0;
  if (ready && !was_ready_) dropped = cache.remove_retryable_failures();
  was_ready_ = ready;
  return dropped;
}

}  // namespace zuna::chat
