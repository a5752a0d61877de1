/*
 * Sorts received frames into one queue and decoder thread per layer of a user's source, and hands
 * decoded pictures and pending requests back to the caller. A frame enters through
 * push_remote_frame, which fills the layer slot on first use. The thread gets shared pointers to
 * the slot's resync flag, its output and the stream state, so these outlive the stream's removal
 * from the table. The table lock covers lookups and offers, while the two key lists have locks of
 * their own.
 */
#include "zuna-video/src/remote.hpp"

#include "zuna-video/src/thread.hpp"

#include <algorithm>

namespace zuna::video {

void RemoteKeyList::push(RemoteLayerKey key) {
  std::lock_guard l(mu);
  keys.push_back(std::move(key));
}

// NULs are dropped because the name is later passed as a C string, which would end there. The
// prefix takes 9 of the 15 bytes kept, so user "fernanda" shows as "zuna-dec-fernan", without
// source or layer.
std::string decoder_thread_name(const RemoteLayerKey& key) {
  std::string name = "zuna-dec-";
  for (char c : key.user)
    if (c != '\0') name += c;
  name += key.source == VideoSource::camera ? "-camera-" : "-screen-";
  name += std::to_string(key.layer);
  return name;
}

size_t RemoteStreams::KeyHash::operator()(const std::pair<std::string, VideoSource>& k) const {
  return std::hash<std::string>{}(k.first) * 31 + static_cast<size_t>(k.second);
}

DecoderSlot RemoteStreams::spawn_decoder_thread(RemoteLayerKey key,
                                                std::shared_ptr<RemoteStreamState> state) {
  auto [tx, rx] = bounded_queue<QueuedFrame>(kDecoderQueueRoom);
  DecoderSlot slot{std::move(tx), std::make_shared<std::atomic<bool>>(false),
                   std::make_shared<RemoteOutput>()};
  if (!decoder_loop_) return slot;  // rx goes away here: the queue has no receiver
  std::string name = decoder_thread_name(key);
  DecoderThread ctx{std::move(key),       std::move(rx),     slot.resync,    slot.output,
                    std::move(state),     keyframe_requests_, showing_,      decode_counter_};
  // std::function needs a copyable callable, so the context sits behind a shared_ptr. The call
  // moves it out, so the body can run only once.
  auto body = [loop = decoder_loop_, ctx = std::make_shared<DecoderThread>(std::move(ctx))] {
    loop(std::move(*ctx));
  };
  // When the start fails, the body is destroyed together with its receiver, so a later offer finds
  // the queue closed.
  if (auto th = start_named_thread(std::move(name), std::move(body))) th->detach();
  return slot;
}

void RemoteStreams::push_remote_frame(const std::string& user, VideoSource source,
                                      EncodedFrame frame) {
  std::lock_guard table(table_mu_);
  const uint8_t l = std::min<uint8_t>(frame.layer, 2);
  auto it = table_.find({user, source});
  if (it == table_.end()) it = table_.emplace(std::pair{user, source}, RemoteStream{}).first;
  RemoteStream& stream = it->second;
  if (frame.rtp_timestamp) {
    auto& newest = stream.state->newest_timestamp[l];
    uint64_t seen = newest.load();
    // Keeps the maximum: with 9000 stored, a late 6000 changes nothing, and a failed exchange
    // reloads seen for another comparison.
    while (seen < *frame.rtp_timestamp && !newest.compare_exchange_weak(seen, *frame.rtp_timestamp)) {
    }
  }
  auto& slot = stream.layers[l];
  if (!slot) slot = spawn_decoder_thread({user, source, l}, stream.state);
  QueuedFrame queued{std::move(frame.payload), frame.keyframe, frame.codec, frame.rtp_timestamp};
  switch (slot->queue.try_send(queued)) {
    case Offer::accepted:
      return;
    case Offer::closed:
      slot = spawn_decoder_thread({user, source, l}, stream.state);
      slot->queue.try_send(queued);  // dropped when refused again
      return;
    case Offer::full:
      slot->resync->store(true);
      keyframe_requests_->push({user, source, l});
      return;
  }
}

void RemoteStreams::resync_remote_layer(const std::string& user, VideoSource source,
                                        uint8_t layer) {
  std::lock_guard table(table_mu_);
  auto it = table_.find({user, source});
  // An out-of-range layer is ignored here, not lowered to 2 as in push_remote_frame.
  if (it == table_.end() || layer >= 3) return;
  if (auto& slot = it->second.layers[layer]) slot->resync->store(true);
}

void RemoteStreams::remove_remote_stream(const std::string& user, VideoSource source) {
  std::optional<RemoteStream> removed;
  {
    std::lock_guard table(table_mu_);
    auto it = table_.find({user, source});
    if (it == table_.end()) return;
    removed = std::move(it->second);
    table_.erase(it);
  }
  // Closing the queues (here, outside the lock) lets each decoder drain what it has and end.
}

std::vector<RemoteLayerKey> RemoteStreams::take_keyframe_requests() {
  std::vector<RemoteLayerKey> keys;
  {
    std::lock_guard l(keyframe_requests_->mu);
    keys.swap(keyframe_requests_->keys);
  }
  // std::unique drops only neighbouring equals, so the sort must come first.
  if (keys.size() > 1) {
    std::stable_sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  }
  return keys;
}

std::vector<RemoteLayerKey> RemoteStreams::take_showing_changes() {
  std::vector<RemoteLayerKey> keys;
  std::lock_guard l(showing_->mu);
  keys.swap(showing_->keys);
  return keys;
}

// Until a shown layer is set, the lowest layer holding a picture is returned; afterwards only the
// shown one counts, even when it has no picture yet.
SharedImage RemoteStreams::remote_frame(const std::string& user, VideoSource source) {
  std::lock_guard table(table_mu_);
  auto it = table_.find({user, source});
  if (it == table_.end()) return nullptr;
  const RemoteStream& stream = it->second;
  auto picture = [&](uint8_t layer) -> SharedImage {
    const auto& slot = stream.layers[layer];
    if (!slot) return nullptr;
    std::lock_guard out(slot->output->mu);
    return slot->output->image;
  };
  const uint8_t shown = stream.state->shown_layer.load();
  if (shown == kNoLayerShown) {
    for (uint8_t layer = 0; layer < 3; ++layer)
      if (auto img = picture(layer)) return img;
    return nullptr;
  }
  return shown < 3 ? picture(shown) : nullptr;
}

}  // namespace zuna::video
