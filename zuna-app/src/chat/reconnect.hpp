// The chat view's reconnect step: when the gateway becomes ready again, the pictures that
// failed with a retryable error load again at once instead of after their retry pause.
//
// Thread contract: UI thread (the chat view's Core observer).
#pragma once

#include <cstddef>

#include "zuna-app/src/images/cache.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::chat {

class ReconnectPurge {
 public:
  // After each change of Core: on a transition to ready, drops the retryable Failed entries of
  // `cache`. Returns how many were dropped.
  size_t on_core_change(GatewayState state, images::Cache& cache);
  bool was_ready() const { return was_ready_; }

 private:
  bool was_ready_ = false;
};

}  // namespace zuna::chat
