/*
 * Checks the frame maker on hand-made pixel memory, then runs start_portal_capture with the
 * desktop portal replaced by lambdas in PortalCaptureDeps. Those lambdas hand over a descriptor
 * and record when the session is closed. The descriptor is one end of a socket pair that nobody
 * answers, or a connection to a PipeWire daemon started by the test. Several checks count this
 * process's threads by name, so a capture left running by one test would disturb the counts of the
 * next.
 */
#include "zuna-video/src/linux/screen_capture.hpp"
#include "zuna-video/src/linux/screen_frames.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "zuna-video/tests/codec_support.hpp"
#include "zuna-video/tests/pipewire_daemon.hpp"
#include "zuna-video/tests/private_bus.hpp"
#include "zuna-base/tests/thread_names.hpp"

#include <cstring>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace zuna;
using namespace zuna::video;
using zuna::test_support::threads_named_exactly;
using namespace std::chrono_literals;

namespace {

// A w × h picture of 4-byte pixels with per-pixel colours, in the given byte order.
std::vector<uint8_t> picture(uint32_t w, uint32_t h, size_t stride, bool rgb_order,
                             size_t offset = 0) {
  // Row padding and the bytes before the offset keep the filler 0xEE, so a reader that ignores
  // stride or offset produces a visibly different picture.
  std::vector<uint8_t> p(offset + stride * h, 0xEE);
  for (uint32_t r = 0; r < h; ++r)
    for (uint32_t c = 0; c < w; ++c) {
      uint8_t* px = p.data() + offset + stride * r + 4 * c;
      // The three channels follow different formulas, so swapped red and blue can't go unnoticed:
      // at column 1, row 0 red is 7 and blue is 1.
      const uint8_t red = uint8_t(c * 7), green = uint8_t(r * 5), blue = uint8_t(c + r);
      px[0] = rgb_order ? red : blue;
      px[1] = green;
      px[2] = rgb_order ? blue : red;
      px[3] = 255;
    }
  return p;
}

// Borrows the vector's memory, so the bytes must outlive the buffer. The size covers the whole
// block, offset included, and the final true says that a chunk is present.
ScreenBuffer view(const std::vector<uint8_t>& bytes, int32_t stride, uint32_t offset = 0) {
  return {bytes.data(), uint32_t(bytes.size()), offset, stride, true};
}

}  // namespace

TEST(ScreenFrames, FramesAreScaledDownToThePresetNeverUp) {
  struct Row {
    uint32_t w, h;
    uint8_t preset;
    uint32_t want_w, want_h;
  };
  // Sizes keep their aspect ratio and are then rounded down to even numbers. 720x1280 limited to a
  // height of 720 gives a width of 720 * 720 / 1280 = 405, hence 404; 1281x721 gives 1279.2, hence
  // 1278. The 3x3 row shows that evenness applies even when no scaling is needed.
  for (Row r : {Row{2560, 1440, 1, 1920, 1080}, Row{2560, 1440, 4, 2560, 1440},
                Row{1366, 768, 0, 1280, 720}, Row{3, 3, 0, 2, 2}, Row{1281, 721, 0, 1278, 720},
                Row{720, 1280, 0, 404, 720}}) {
    const auto p = screen_preset(r.preset);
    EXPECT_EQ(screen_target_size(r.w, r.h, p.width, p.height), std::pair(r.want_w, r.want_h))
        << r.w << "x" << r.h << " preset " << int(r.preset);
  }
  // A preset number not used in the rows above still yields a usable size.
  EXPECT_EQ(screen_preset(9).width, 3840u);
}

TEST(ScreenFrames, BuffersArePacedToThePresetRate) {
  ScreenFrameMaker m{screen_preset(2), {ScreenPixels::bgrx, 8, 8}, std::nullopt};
  auto bytes = picture(8, 8, 32, false);
  const Instant t0 = Instant{} + 1h;
  EXPECT_TRUE(m.take(view(bytes, 32), t0));
  EXPECT_FALSE(m.take(view(bytes, 32), t0 + 10ms));  // 60 fps: 15 ms needed
  // The gap is measured from the last accepted buffer, not the last offered one. From t0 it is 20
  // ms, which passes; had the refused buffer at 10 ms moved the mark, the gap would be 10 ms and
  // this one would be refused too.
  EXPECT_TRUE(m.take(view(bytes, 32), t0 + 20ms));
  EXPECT_FALSE(m.take(view(bytes, 32), t0 + 10ms));  // the clock going back counts as 0 s
}

TEST(ScreenFrames, BuffersThatCannotBeReadSafelyGiveNoFrameAndKeepTheLastInstant) {
  auto bytes = picture(8, 8, 32, false);
  const Instant t0 = Instant{} + 1h;
  struct Case {
    const char* what;
    ScreenStreamFormat format;
    ScreenBuffer buffer;
  };
  // An 8x8 picture with stride 32 needs exactly 256 bytes, so 255 is one short and an offset of 4
  // leaves 252. The huge offset guards against 32-bit wrap-around: 0xFFFFFFF0 + 256 would wrap to
  // 240, which looks as if it fitted.
  for (const Case& c : std::vector<Case>{
           {"no format yet", {ScreenPixels::bgrx, 0, 0}, view(bytes, 32)},
           {"not mapped", {ScreenPixels::bgrx, 8, 8}, {nullptr, 256, 0, 32, true}},
           {"no chunk", {ScreenPixels::bgrx, 8, 8}, {bytes.data(), 256, 0, 32, false}},
           {"block too small", {ScreenPixels::bgrx, 8, 8}, {bytes.data(), 255, 0, 32, true}},
           {"offset past the block", {ScreenPixels::bgrx, 8, 8}, {bytes.data(), 256, 4, 32, true}},
           {"huge offset", {ScreenPixels::bgrx, 8, 8}, {bytes.data(), 256, 0xFFFFFFF0u, 32, true}},
       }) {
    ScreenFrameMaker m{screen_preset(0), c.format, std::nullopt};
    EXPECT_FALSE(m.take(c.buffer, t0)) << c.what;
    // A refused buffer must not use up the pacing interval, or the next readable one could be
    // dropped for coming too soon.
    EXPECT_FALSE(m.last_accepted) << c.what;
  }
  // Another pixel format: no frame, but the instant is recorded.
  ScreenFrameMaker other{screen_preset(0), {ScreenPixels::unknown, 8, 8}, std::nullopt};
  EXPECT_FALSE(other.take(view(bytes, 32), t0));
  EXPECT_TRUE(other.last_accepted);
}

TEST(ScreenFrames, RgbaGivesTheSamePictureAsBgraAndTheChunkOffsetAndStrideAreHonoured) {
  const Instant t0 = Instant{} + 1h;
  // The BGRA picture is the reference for all the cases below. At 16x8 it is already under the
  // preset's size, so it keeps its width of 16.
  auto bgra = picture(16, 8, 64, false);
  ScreenFrameMaker a{screen_preset(0), {ScreenPixels::bgra, 16, 8}, std::nullopt};
  auto want = a.take(view(bgra, 64), t0);
  ASSERT_TRUE(want);
  EXPECT_EQ(want->width, 16u);
  struct Case {
    const char* what;
    ScreenPixels pixels;
    std::vector<uint8_t> bytes;
    int32_t stride;
    uint32_t offset;
  };
  // The padded case has 64 bytes of pixels and 16 of filler in each row. The offset of 96 is one
  // and a half rows, so ignoring it would shift the picture and pull in filler.
  for (const Case& c : std::vector<Case>{
           {"rgba", ScreenPixels::rgba, picture(16, 8, 64, true), 64, 0},
           {"rgbx with padding", ScreenPixels::rgbx, picture(16, 8, 80, true), 80, 0},
           {"bgrx at an offset", ScreenPixels::bgrx, picture(16, 8, 64, false, 96), 64, 96},
           {"stride below width × 4 counts as width × 4", ScreenPixels::bgrx, picture(16, 8, 64, false), 10, 0},
       }) {
    ScreenFrameMaker m{screen_preset(0), {c.pixels, 16, 8}, std::nullopt};
    auto got = m.take(view(c.bytes, c.stride, c.offset), t0);
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(*got, *want) << c.what;
  }
}

namespace {

// The grant takes over the descriptor through OwnedFd, which is why the tests close just their own
// end of a socket pair.
ScreenCastGrant grant(uint32_t node, int fd) {
  ScreenCastGrant g;
  g.node_id = node;
  g.pipewire_fd = OwnedFd(fd);
  g.session_path = "/org/freedesktop/portal/desktop/session/1_1/zuna_t";
  return g;
}

}  // namespace

// A cancelled request never opened a session, so nothing may be closed. A grant with node 0 does
// come with a session, which has to be closed although the start fails. Both attempts share the
// closed list, so its final size of 1 covers the two together.
TEST(ScreenCapture, PortalFailuresAndEmptyGrantsFailTheStartAndCloseWhatWasOpened) {
  EncoderParts parts = EncoderParts::make(std::chrono::steady_clock::now());
  std::vector<std::string> closed;
  PortalCaptureDeps cancelled{
      [] { return std::expected<ScreenCastGrant, ScreenCastError>(std::unexpected(ScreenCastError{ScreenCastError::Kind::cancelled, {}, {}})); },
      [&](const std::string& p) { closed.push_back(p); }, {}};
  auto r = start_portal_capture(0, false, FrameSink(parts), nullptr, cancelled);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "portal: Portal request was cancelled");
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(threads_named_exactly("zuna-screen-pw"), 0);

  // The duplicate gives the grant a real descriptor to own without giving away the test's standard
  // input.
  PortalCaptureDeps empty{[] { return std::expected<ScreenCastGrant, ScreenCastError>(grant(0, ::dup(0))); },
                          [&](const std::string& p) { closed.push_back(p); }, {}};
  r = start_portal_capture(0, false, FrameSink(parts), nullptr, empty);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "portal: Portal request didn't succeed with no information");
  EXPECT_EQ(closed.size(), 1u);
}

TEST(ScreenCapture, StoppingEndsTheStreamThreadQuicklyAndThenClosesTheSession) {
  // A remote whose daemon never answers: the connection is made, no buffer ever comes.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  EncoderParts parts = EncoderParts::make(std::chrono::steady_clock::now());
  std::vector<std::string> events;
  PortalCaptureDeps deps{[&] { return std::expected<ScreenCastGrant, ScreenCastError>(grant(42, sv[0])); },
                         [&](const std::string&) {
                           // PipeWire's data thread, started from ours, carries its name and ends
                           // on its own just after ours is joined: a moment's grace for it.
                           bool ended = false;
                           // Waits at most 25 * 2 ms = 50 ms. This runs inside capture.reset(), so
                           // it counts towards the 200 ms limit checked below.
                           for (int i = 0; i < 25 && !(ended = threads_named_exactly("zuna-screen-pw") == 0); ++i)
                             std::this_thread::sleep_for(2ms);
                           events.push_back(ended ? "close after" : "close during");
                         }, {}};
  auto r = start_portal_capture(1, true, FrameSink(parts), nullptr, deps);
  ASSERT_TRUE(r) << r.error();
  // Audio was asked for, but there is no sink to receive it, so the flag is still set.
  EXPECT_TRUE(r->no_audio);
  std::this_thread::sleep_for(100ms);
  EXPECT_GE(threads_named_exactly("zuna-screen-pw"), 1);  // with PipeWire's own data thread
  const auto t0 = std::chrono::steady_clock::now();
  r->capture.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 200ms);  // one 50 ms loop iteration and the join
  // Exactly one entry is expected, and it must already be there when reset() returns.
  EXPECT_EQ(events, std::vector<std::string>{"close after"});
  ::close(sv[1]);
}

// A failed audio start doesn't fail the capture, it just sets no_audio. The flag alone can't tell
// a failed start from one never tried, so the number of starts is checked as well.
TEST(ScreenCapture, TheNoAudioFlagSaysWhetherScreenAudioRuns) {
  EncoderParts parts = EncoderParts::make(std::chrono::steady_clock::now());
  auto sink = std::make_shared<const ScreenAudioSink>([](std::span<const float>, int32_t, uint16_t) {});
  struct Case {
    const char* what;
    bool asked;
    std::shared_ptr<const ScreenAudioSink> sink;
    bool audio_starts;
    bool want_no_audio;
    int want_starts;
  };
  for (const Case& c : std::vector<Case>{{"asked, started", true, sink, true, false, 1},
                                         {"asked, failed", true, sink, false, true, 1},
                                         {"not asked", false, sink, true, true, 0},
                                         {"no sink", true, nullptr, true, true, 0}}) {
    int sv[2];
    // Each case needs a new pair, because the previous capture took over its sv[0].
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    int starts = 0;
    PortalCaptureDeps deps{
        [&] { return std::expected<ScreenCastGrant, ScreenCastError>(grant(42, sv[0])); },
        [](const std::string&) {},
        [&](std::shared_ptr<const ScreenAudioSink>) -> std::optional<ScreenAudio> {
          ++starts;
          if (!c.audio_starts) return std::nullopt;
          // Stands in for running audio without PipeWire: a stop flag and an empty std::thread,
          // which has nothing to join.
          return ScreenAudio(std::make_shared<std::atomic<bool>>(false), std::thread());
        }};
    auto r = start_portal_capture(0, c.asked, FrameSink(parts), c.sink, deps);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->no_audio, c.want_no_audio) << c.what;
    EXPECT_EQ(starts, c.want_starts) << c.what;
    r->capture.reset();
    ::close(sv[1]);
  }
}

using zuna::video::test_pw::run_output;

// Against a real PipeWire daemon of the test's own (no session manager, so nothing links): the
// stream "zuna-screen" appears with our format offer and goes away when the capture ends. The
// picture path from a producer stays untested here.
TEST(ScreenCapture, TheStreamRegistersWithARealPipeWireDaemonAndLeavesOnStop) {
  if (!test::have_program("pipewire") || !test::have_program("pw-dump"))
    GTEST_SKIP() << "pipewire and pipewire-bin are not installed";
  test::TempDir dir;
  for (const char* d : {"run", "state", "config"}) std::filesystem::create_directory(dir.path / d);
  // Mode 0700, as a runtime directory is meant to be private to its user.
  std::filesystem::permissions(dir.path / "run", std::filesystem::perms::owner_all);
  // The same settings as the daemon's below, written as a shell prefix, so that pw-dump talks to
  // this daemon and not to the user's. The bus address leads nowhere, which keeps the session bus
  // out of the test.
  const std::string env = "XDG_RUNTIME_DIR=" + (dir.path / "run").string() +
                          " XDG_STATE_HOME=" + (dir.path / "state").string() +
                          " XDG_CONFIG_HOME=" + (dir.path / "config").string() +
                          " DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent";
  test::Child daemon({"pipewire"}, {"XDG_RUNTIME_DIR=" + (dir.path / "run").string(),
                                    "XDG_STATE_HOME=" + (dir.path / "state").string(),
                                    "XDG_CONFIG_HOME=" + (dir.path / "config").string(),
                                    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
  const auto socket_path = dir.path / "run" / "pipewire-0";
  // The socket's appearance is the sign that the daemon is up; this allows it about 5 s.
  for (int i = 0; i < 500 && !std::filesystem::exists(socket_path); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(std::filesystem::exists(socket_path));
  auto dump = [&] { return run_output(env + " pw-dump 2>/dev/null"); };

  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address starts zeroed and the copy stops one byte early, so the path stays terminated.
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EncoderParts parts = EncoderParts::make(std::chrono::steady_clock::now());
  int closes = 0;
  // The node id is an arbitrary marker to look for in the dump as node.target.
  PortalCaptureDeps deps{[&] { return std::expected<ScreenCastGrant, ScreenCastError>(grant(4242, fd)); },
                         [&](const std::string&) { ++closes; }, {}};
  auto r = start_portal_capture(0, false, FrameSink(parts), nullptr, deps);
  ASSERT_TRUE(r) << r.error();
  std::string seen;
  // The stream registers asynchronously, so the dump is repeated until its name shows up. The
  // checks after the loop use the last dump taken.
  for (int i = 0; i < 100; ++i) {
    seen = dump();
    if (seen.find("\"zuna-screen\"") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(seen.find("\"media.name\": \"zuna-screen\""), std::string::npos) << seen;
  EXPECT_NE(seen.find("\"node.target\": 4242"), std::string::npos);
  EXPECT_NE(seen.find("\"media.role\": \"Screen\""), std::string::npos);
  EXPECT_NE(seen.find("\"BGRx\""), std::string::npos);  // our format offer
  r->capture.reset();
  EXPECT_EQ(closes, 1);
  bool gone = false;
  // The daemon drops the stream in its own time after the disconnect, so its absence is polled for
  // too.
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = dump().find("\"zuna-screen\"") == std::string::npos;
    if (!gone) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(gone);
}
