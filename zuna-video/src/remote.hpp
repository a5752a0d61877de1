// The receive side's shared state: one stream per (remote user, source), each with up to three
// layer slots, a decoder thread per filled slot fed through a bounded queue of 32 frames, and
// the two lists the media transport drains (keyframe requests, changes of the shown layer).
//
// Lock order: the stream table first, then a slot's output or the keyframe request list inside
// it. Decoder threads never take the table lock. A full queue drops the newest frame, flags the
// layer for resync and queues a keyframe request at once; the offer never waits, so the
// transport is never held up by a slow decoder.
//
// The decoder thread's body is given by the engine's options. Without one, a slot's thread
// counts as not startable: the slot is filled all the same with a queue that has no receiver,
// and each frame for it is dropped after one more start attempt.
#pragma once

#include "zuna-video/src/bounded_queue.hpp"
#include "zuna-video/src/encoder_types.hpp"
#include "zuna-video/src/frame.hpp"

#include <array>
#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zuna::video {

struct RemoteLayerKey {
  std::string user;
  VideoSource source = VideoSource::camera;
  uint8_t layer = 0;
  auto operator<=>(const RemoteLayerKey&) const = default;
  bool operator==(const RemoteLayerKey&) const = default;
};

// One received frame, as the media transport hands it over.
struct EncodedFrame {
  std::optional<uint64_t> rtp_timestamp;  // 90 kHz; absent on the relay path
  std::vector<uint8_t> payload;
  bool keyframe = false;  // the transport's hint
  uint8_t codec = 0;      // 0 H.264, 1 VP8, anything else AV1
  uint8_t layer = 0;      // above 2 counts as 2
};

struct QueuedFrame {
  std::vector<uint8_t> payload;
  bool keyframe = false;
  uint8_t codec = 0;
  std::optional<uint64_t> rtp_timestamp;
};

inline constexpr uint8_t kNoLayerShown = 255;
inline constexpr size_t kDecoderQueueRoom = 32;

struct RemoteStreamState {
  std::array<std::atomic<uint64_t>, 3> newest_timestamp{};
  std::atomic<uint8_t> shown_layer{kNoLayerShown};
};

struct RemoteOutput {
  std::mutex mu;
  SharedImage image;
};

struct RemoteKeyList {
  std::mutex mu;
  std::vector<RemoteLayerKey> keys;
  void push(RemoteLayerKey key);
};

// Everything one decoder thread is given.
struct DecoderThread {
  RemoteLayerKey key;
  BoundedReceiver<QueuedFrame> frames;
  std::shared_ptr<std::atomic<bool>> resync;
  std::shared_ptr<RemoteOutput> output;
  std::shared_ptr<RemoteStreamState> state;
  std::shared_ptr<RemoteKeyList> keyframe_requests;
  std::shared_ptr<RemoteKeyList> showing;
  std::shared_ptr<std::atomic<uint64_t>> decode_counter;
};
using DecoderLoop = std::function<void(DecoderThread)>;

// "zuna-dec-" user "-" camera|screen "-" layer, without NUL characters (before the cut to the
// 15 bytes a thread name holds).
std::string decoder_thread_name(const RemoteLayerKey& key);

struct DecoderSlot {
  BoundedSender<QueuedFrame> queue;
  std::shared_ptr<std::atomic<bool>> resync;
  std::shared_ptr<RemoteOutput> output;
};

struct RemoteStream {
  std::array<std::optional<DecoderSlot>, 3> layers;
  std::shared_ptr<RemoteStreamState> state = std::make_shared<RemoteStreamState>();
};

class RemoteStreams {
 public:
  explicit RemoteStreams(DecoderLoop decoder_loop) : decoder_loop_(std::move(decoder_loop)) {}

  void push_remote_frame(const std::string& user, VideoSource source, EncodedFrame frame);
  void resync_remote_layer(const std::string& user, VideoSource source, uint8_t layer);
  void remove_remote_stream(const std::string& user, VideoSource source);
  // Sorted, without duplicates.
  std::vector<RemoteLayerKey> take_keyframe_requests();
  // In the order they happened.
  std::vector<RemoteLayerKey> take_showing_changes();
  // The picture to draw now; none before a first picture.
  SharedImage remote_frame(const std::string& user, VideoSource source);

 private:
  DecoderSlot spawn_decoder_thread(RemoteLayerKey key, std::shared_ptr<RemoteStreamState> state);

  struct KeyHash {
    size_t operator()(const std::pair<std::string, VideoSource>& k) const;
  };
  DecoderLoop decoder_loop_;
  std::mutex table_mu_;
  std::unordered_map<std::pair<std::string, VideoSource>, RemoteStream, KeyHash> table_;
  std::shared_ptr<RemoteKeyList> keyframe_requests_ = std::make_shared<RemoteKeyList>();
  std::shared_ptr<RemoteKeyList> showing_ = std::make_shared<RemoteKeyList>();
  std::shared_ptr<std::atomic<uint64_t>> decode_counter_ = std::make_shared<std::atomic<uint64_t>>(0);
};

}  // namespace zuna::video
