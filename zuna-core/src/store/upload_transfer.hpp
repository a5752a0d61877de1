// The PUT of one granted upload: the file streamed in 256 KiB chunks with its announced length,
// progress about every 80 ms, a stall watchdog, and the outcome as StoreEvent::UploadDone.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zuna-base/src/runtime.hpp"
#include "zuna-core/src/gateway_timer.hpp"
#include "zuna-core/src/store_event.hpp"

namespace zuna::store {

struct TransferInput {
  std::string tag;
  std::string id;
  std::string path;
  std::string mime;  // empty: no Content-Type
  std::string put_url;
  std::vector<std::pair<std::string, std::string>> headers;
  StoreEventSender events;
  std::shared_ptr<std::atomic<bool>> cancel;
  uint64_t serial = 0;
  // The watchdog's and the activity stamps' clock.
  std::shared_ptr<gateway::WaitClock> clock;
  // The file is this upload's own copy: removed once the transfer ends, unless it was cancelled
  // (a cancelled transfer may have been replaced by one reading the same file).
  bool remove_when_done = false;
};

inline constexpr size_t kUploadChunk = 262'144;
inline constexpr std::chrono::milliseconds kStallWhileSending{30'000};
inline constexpr std::chrono::milliseconds kStallAfterBody{60'000};

// Runs the transfer on the blocking pool; a cancelled transfer reports nothing.
void upload_transfer_task(Runtime& runtime, TransferInput input);

}  // namespace zuna::store
