/*
 * Tests how the engine queues incoming remote frames, chooses the layer to show, asks for
 * keyframes after drops and ends its decoder threads. TestDecoders supplies the decoder loop: it
 * takes frames from the engine's queue, publishes tiny pictures and keeps each thread's shared
 * records where a test can inspect or change them. Its gate holds the threads back so that queues
 * fill up predictably. Tests wait for pictures or counters instead of assuming that a push has
 * been decoded when it returns. The last test checks the bounded queue on its own.
 */
#include "zuna-video/src/engine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace zuna::video;
using namespace std::chrono_literals;

namespace {

// A stand-in decoder thread on the real queue and slot records: each frame becomes a 2x2
// picture whose id is the payload's first byte; a second byte, when present, becomes the shown
// layer. A closed gate keeps every thread from taking frames.
struct TestDecoders {
  // Held by shared_ptr and copied into each loop, because decoder threads can still be finishing
  // after the engine is gone. The mutex guards all the members, and cv serves both the gate and
  // the wait for the end, hence notify_all.
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    bool gate_open = true;
    int running = 0;
    int decoded = 0;
    std::map<RemoteLayerKey, std::shared_ptr<std::atomic<bool>>> resync;
    std::map<RemoteLayerKey, std::shared_ptr<RemoteStreamState>> state;
  };
  std::shared_ptr<Shared> s = std::make_shared<Shared>();

  DecoderLoop loop() {
    return [s = s](DecoderThread t) {
      {
        // Registers before the first look at the gate, so a test can find the records of a thread
        // that is still held back.
        std::lock_guard l(s->mu);
        ++s->running;
        s->resync[t.key] = t.resync;
        s->state[t.key] = t.state;
      }
      while (true) {
        {
          std::unique_lock l(s->mu);
          s->cv.wait(l, [&] { return s->gate_open; });
        }
        // The 20 ms limit brings an idle thread back to the gate check. A timeout only starts
        // another round; closed is reported once the queue is empty, so frames already queued are
        // still decoded.
        auto [frame, end] = t.frames.recv_for(20ms);
        if (!frame) {
          if (end == RecvEnd::closed) break;
          continue;
        }
        auto img = std::make_shared<BgraImage>();
        // at() throws on an empty payload, so a test frame needs at least one byte.
        img->id = frame->payload.at(0);
        img->width = img->height = 2;
        if (frame->payload.size() > 1) t.state->shown_layer = frame->payload[1];
        {
          std::lock_guard l(t.output->mu);
          t.output->image = img;
        }
        // Counted after the picture is stored, so a test that sees decoded() reach n can rely on
        // those n pictures being in place.
        std::lock_guard l(s->mu);
        ++s->decoded;
      }
      std::lock_guard l(s->mu);
      --s->running;
      s->cv.notify_all();
    };
  }
  void set_gate(bool open) {
    std::lock_guard l(s->mu);
    s->gate_open = open;
    s->cv.notify_all();
  }
  // Gives false after 10 s. It is also true when no thread has started yet, so a test must first
  // make sure that its threads are running.
  bool wait_all_ended() {
    std::unique_lock l(s->mu);
    return s->cv.wait_for(l, 10s, [&] { return s->running == 0; });
  }
  int decoded() {
    std::lock_guard l(s->mu);
    return s->decoded;
  }
};

EncodedFrame frame(uint8_t layer, std::vector<uint8_t> payload,
                   std::optional<uint64_t> ts = std::nullopt) {
  EncodedFrame f;
  f.layer = layer;
  f.payload = std::move(payload);
  f.rtp_timestamp = ts;
  return f;
}

// Calls done without holding a lock, so the condition may take locks of its own.
template <typename F>
bool wait_until(F&& done) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Gives 0 when there is no picture, so tests use ids above 0 to tell the two apart.
uint64_t shown_id(const VideoEngine& e, const std::string& user, VideoSource s) {
  auto img = e.remote_frame(user, s);
  return img ? img->id : 0;
}

}  // namespace

TEST(RemoteStreams, RemoteFramePicksAnyLayerUntilOneIsShownThenOnlyThatLayer) {
  TestDecoders dec;
  {
    VideoEngineOptions o;
    o.decoder_loop = dec.loop();
    VideoEngine engine = VideoEngine::create(std::move(o));
    EXPECT_EQ(engine.remote_frame("ana", VideoSource::camera), nullptr);

    engine.push_remote_frame("ana", VideoSource::camera, frame(7, {30}));  // layer 7 is layer 2
    ASSERT_TRUE(wait_until([&] { return shown_id(engine, "ana", VideoSource::camera) == 30; }));
    engine.push_remote_frame("ana", VideoSource::camera, frame(1, {20}));
    // Waits for the second decode and not just for a picture, since layer 2 is already being
    // shown. With no shown layer set, the lowest layer that has a picture wins, here 20 from layer
    // 1 over 30 from layer 2.
    ASSERT_TRUE(wait_until([&] { return dec.decoded() == 2; }));
    EXPECT_EQ(shown_id(engine, "ana", VideoSource::camera), 20u);  // layer 1 comes before 2
    EXPECT_EQ(engine.remote_frame("ana", VideoSource::screen), nullptr);
    EXPECT_EQ(engine.remote_frame("bia", VideoSource::camera), nullptr);

    // Layer 0 becomes the shown layer before it has a picture of its own (a stand-in for a
    // takeover): nothing is shown rather than another layer's picture.
    {
      std::lock_guard l(dec.s->mu);
      ASSERT_TRUE(dec.s->state.count({"ana", VideoSource::camera, 2}));
      // Reached through layer 2's key, but the record belongs to the whole stream, so this changes
      // the choice for all its layers.
      dec.s->state[{"ana", VideoSource::camera, 2}]->shown_layer = 0;
    }
    EXPECT_EQ(engine.remote_frame("ana", VideoSource::camera), nullptr);
    engine.push_remote_frame("ana", VideoSource::camera, frame(0, {10}));
    ASSERT_TRUE(wait_until([&] { return shown_id(engine, "ana", VideoSource::camera) == 10; }));
    engine.push_remote_frame("ana", VideoSource::camera, frame(2, {31}));
    // The visible picture must not change, so the decode count is the only sign that 31 has been
    // handled: 30, 20, 10 and 31 make four.
    ASSERT_TRUE(wait_until([&] { return dec.decoded() == 4; }));
    EXPECT_EQ(shown_id(engine, "ana", VideoSource::camera), 10u);
  }
  EXPECT_TRUE(dec.wait_all_ended());  // the engine's end closes every queue
}

TEST(RemoteStreams, FullQueueDropsFlagsResyncAndRequestsKeyframesSortedOnce) {
  TestDecoders dec;
  // Closed before the engine exists, so no thread can take a frame and the queues fill to an exact
  // count.
  dec.set_gate(false);
  {
    VideoEngineOptions o;
    o.decoder_loop = dec.loop();
    VideoEngine engine = VideoEngine::create(std::move(o));
    struct Push {
      std::string user;
      VideoSource source;
      uint8_t layer;
    };
    // The last entry repeats the second. Its queue is already full, so it adds only one more drop,
    // which must not produce a second request for the same layer.
    const std::vector<Push> overflow = {{"b", VideoSource::camera, 0},
                                        {"a", VideoSource::screen, 2},
                                        {"a", VideoSource::camera, 1},
                                        {"a", VideoSource::screen, 2}};
    std::map<std::tuple<std::string, VideoSource, uint8_t>, int> pushed;
    for (const Push& p : overflow) {
      int& n = pushed[{p.user, p.source, p.layer}];
      // Fills the queue to the brim without overflowing it. The counter is kept per layer, so the
      // repeated entry skips this loop.
      for (; n < static_cast<int>(kDecoderQueueRoom); ++n)
        engine.push_remote_frame(p.user, p.source, frame(p.layer, {1}, 100 + n));
      if (&p == &overflow[0]) {
        // A queue that is exactly full has lost nothing yet, so no keyframe is asked for.
        EXPECT_TRUE(engine.take_keyframe_requests().empty());
      }
      engine.push_remote_frame(p.user, p.source, frame(p.layer, {1}, 5));  // dropped
    }
    // Ordered by user, then source, then layer, whatever the order of the drops. Taking the
    // requests also clears them, as the next call shows.
    EXPECT_EQ(engine.take_keyframe_requests(),
              (std::vector<RemoteLayerKey>{{"a", VideoSource::camera, 1},
                                           {"a", VideoSource::screen, 2},
                                           {"b", VideoSource::camera, 0}}));
    EXPECT_TRUE(engine.take_keyframe_requests().empty());
    EXPECT_TRUE(engine.take_showing_changes().empty());
    // Threads start on their own time, and the maps read below have an entry only after a thread
    // has registered. Four pushes to three different layers make three threads.
    ASSERT_TRUE(wait_until([&] {
      std::lock_guard l(dec.s->mu);
      return dec.s->running == 3;
    }));
    {
      std::lock_guard l(dec.s->mu);
      EXPECT_TRUE(dec.s->resync.at({"b", VideoSource::camera, 0})->load());
      auto state = dec.s->state.at({"b", VideoSource::camera, 0});
      // Accepted frames carry 100, 101 and so on, so the last one has 100 + room - 1. The dropped
      // frame with timestamp 5 leaves no trace.
      EXPECT_EQ(state->newest_timestamp[0].load(), 100u + kDecoderQueueRoom - 1);  // not 5
      EXPECT_EQ(state->newest_timestamp[1].load(), 0u);
      EXPECT_EQ(state->shown_layer.load(), kNoLayerShown);
    }
    // Without this the threads would stay at the gate, never see their queues close, and
    // wait_all_ended would time out.
    dec.set_gate(true);
  }
  EXPECT_TRUE(dec.wait_all_ended());
}

TEST(RemoteStreams, RemovedStreamVanishesAtOnceWhileItsQueueDrains) {
  TestDecoders dec;
  VideoEngineOptions o;
  o.decoder_loop = dec.loop();
  VideoEngine engine = VideoEngine::create(std::move(o));
  engine.push_remote_frame("ana", VideoSource::screen, frame(0, {1}));
  // Makes sure that the thread is registered and has decoded one frame before the gate closes.
  ASSERT_TRUE(wait_until([&] { return engine.remote_frame("ana", VideoSource::screen) != nullptr; }));
  dec.set_gate(false);
  for (uint8_t i = 2; i <= 4; ++i) engine.push_remote_frame("ana", VideoSource::screen, frame(0, {i}));
  engine.resync_remote_layer("ana", VideoSource::screen, 0);
  engine.resync_remote_layer("ana", VideoSource::screen, 3);  // no such layer
  engine.resync_remote_layer("bia", VideoSource::screen, 0);  // no such stream
  {
    std::lock_guard l(dec.s->mu);
    EXPECT_TRUE(dec.s->resync.at({"ana", VideoSource::screen, 0})->load());
  }
  engine.remove_remote_stream("ana", VideoSource::screen);
  // The picture is gone although the gate is still closed, so removal does not wait for the
  // decoder.
  EXPECT_EQ(engine.remote_frame("ana", VideoSource::screen), nullptr);
  dec.set_gate(true);
  // The engine is still alive here, so it is the removal that closed the queue and ended the
  // thread.
  EXPECT_TRUE(dec.wait_all_ended());
  // One frame decoded before the gate closed plus the three pushed after it.
  EXPECT_EQ(dec.decoded(), 4);  // the queued frames were still decoded
  engine.remove_remote_stream("ana", VideoSource::screen);  // already gone
}

TEST(RemoteStreams, WithoutDecodersFramesAreDroppedQuietly) {
  VideoEngine engine = VideoEngine::create(VideoEngineOptions{});
  // With no decoder loop set, pushing stays harmless however often it is repeated: no picture
  // appears, and the drops ask for no keyframe.
  for (int i = 0; i < 40; ++i) engine.push_remote_frame("ana", VideoSource::camera, frame(0, {1}));
  EXPECT_TRUE(engine.take_keyframe_requests().empty());
  EXPECT_EQ(engine.remote_frame("ana", VideoSource::camera), nullptr);
}

TEST(RemoteStreams, DecoderThreadNames) {
  struct Row {
    RemoteLayerKey key;
    std::string want;
  };
  // The explicit length 3 keeps the NUL inside the user name, where a plain literal would stop at
  // "a". The NUL is left out of the thread name, giving "ab".
  for (const Row& r : {Row{{"42", VideoSource::camera, 1}, "zuna-dec-42-camera-1"},
                       Row{{"ab", VideoSource::screen, 2}, "zuna-dec-ab-screen-2"},
                       Row{{std::string("a\0b", 3), VideoSource::screen, 0}, "zuna-dec-ab-screen-0"}})
    EXPECT_EQ(decoder_thread_name(r.key), r.want);
}

TEST(BoundedQueue, OfferNeverWaitsAndTheEndIsSeenAfterDraining) {
  auto [tx, rx] = bounded_queue<int>(2);
  int v = 1;
  EXPECT_EQ(tx.try_send(v), Offer::accepted);
  v = 2;
  EXPECT_EQ(tx.try_send(v), Offer::accepted);
  v = 3;
  EXPECT_EQ(tx.try_send(v), Offer::full);
  EXPECT_EQ(v, 3);  // a refused value stays with the caller
  EXPECT_EQ(rx.try_recv(), 1);
  // A zero wait still returns a value that is already queued; the limit matters only when the
  // queue is empty.
  auto [none, why] = rx.recv_for(0ms);
  EXPECT_EQ(none, 2);
  EXPECT_EQ(rx.recv_for(1ms).second, RecvEnd::timeout);
  tx.close();
  EXPECT_EQ(rx.recv_for(10s).second, RecvEnd::closed);  // returns at once
  auto [tx2, rx2] = bounded_queue<int>(2);
  // Closing works in both directions: a closed receiver makes the next offer fail with closed,
  // although this queue has room for two.
  rx2.close();
  EXPECT_EQ(tx2.try_send(v), Offer::closed);
}
