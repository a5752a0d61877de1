#include "zuna-video/src/encoder_handle.hpp"

namespace zuna::video {

void KeyframeFlags::request(uint8_t selection) {
  if (selection == kAllLayers) {
    for (auto& f : layer) f.store(true);
  } else if (selection < layer.size()) {
    layer[selection].store(true);
  }
}

EncoderParts EncoderParts::make(Instant started) {
  EncoderParts p;
  p.stats->stats.started = started;
  return p;
}

EncoderHandle::EncoderHandle(EncoderParts parts, std::thread thread)
    : parts_(std::move(parts)), thread_(std::move(thread)) {}

EncoderHandle& EncoderHandle::operator=(EncoderHandle&& other) noexcept {
  if (this != &other) {
    stop();
    parts_ = std::move(other.parts_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

EncoderHandle::~EncoderHandle() { stop(); }

void EncoderHandle::stop() {
  if (!thread_.joinable()) return;
  parts_.stop->store(true);
  {
    // Taking the slot's lock orders the flag before the waiter's next check, so the wake-up
    // cannot fall between its check and its wait.
    std::lock_guard l(parts_.slot->mu);
  }
  parts_.slot->cv.notify_all();
  thread_.join();
}

void FrameSink::operator()(I420Frame frame, Instant captured) const {
  std::optional<std::pair<I420Frame, Instant>> replaced;
  {
    std::lock_guard slot(slot_->mu);
    std::lock_guard stats(stats_->mu);
    stats_->stats.captured_frames += 1;
    replaced = std::exchange(slot_->frame, std::pair{std::move(frame), captured});
    if (replaced) stats_->stats.replaced_frames += 1;
  }
  slot_->cv.notify_all();
  // `replaced` (the frame the encoder never took) is freed here, outside the locks.
}

}  // namespace zuna::video
