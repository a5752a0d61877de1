// Interop with an independent WebRTC implementation: aiortc (Debian's python3-aiortc) answers
// our offer over real UDP on 127.0.0.1, and Opus frames must arrive on both sides. aiortc runs
// on real time, so this test does too; it is skipped when aiortc is not installed.
#include "zuna-media/tests/rtc_harness.hpp"
#include "zuna-media/src/direct/direct.hpp"
#include "zuna-media/src/rtc/video.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <opus.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>

namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;
constexpr const char* kPython = "/usr/bin/python3";

// A missing interpreter and a missing module both give a nonzero status, so either one leads to a
// skip.
bool have_aiortc() {
  std::string cmd = std::string(kPython) + " -c 'import aiortc' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Messages to the peer are one JSON object per line, so the line ends inside an SDP must be
// escaped or they would cut the message apart.
std::string json_escape(std::string_view s) {
  std::string o;
  for (char c : s) {
    if (c == '"' || c == '\\') o += '\\', o += c;
    else if (c == '\n') o += "\\n";
    else if (c == '\r') o += "\\r";
    else o += c;
  }
  return o;
}

// The string value of `key` in one line of JSON as Python writes it.
std::optional<std::string> json_string(std::string_view line, std::string_view key) {
  // Matches the quote, colon and single space exactly, so a key whose value is not a string gives
  // nullopt.
  std::string k = "\"" + std::string(key) + "\": \"";
  size_t p = line.find(k);
  if (p == std::string_view::npos) return std::nullopt;
  std::string out;
  for (size_t i = p + k.size(); i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') return out;
    // A backslash at the very end of the line has nothing to escape and is kept as it is; the
    // missing closing quote then gives nullopt.
    if (c != '\\' || i + 1 >= line.size()) {
      out += c;
      continue;
    }
    char e = line[++i];
    if (e == 'n') out += '\n';
    else if (e == 'r') out += '\r';
    else if (e == 't') out += '\t';
    else if (e == 'u' && i + 4 < line.size()) {
      out += char(std::stoi(std::string(line.substr(i + 1, 4)), nullptr, 16));
      i += 4;
    } else out += e;
  }
  return std::nullopt;
}

// The Python peer with a pipe to its input and one from its output. The destructor reaps it, so a
// test that returns early from a failed assertion leaves no process behind.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string buf;
  ~Child() {
    if (in >= 0) ::close(in);  // end of input also tells the peer to quit
    if (pid > 0) {
      bool gone = false;
      // 50 tries of 100 ms give the peer about five seconds to leave by itself before it is
      // killed.
      for (int i = 0; i < 50 && !gone; ++i) {
        read_lines();  // keep its output pipe from filling while it shuts down
        gone = ::waitpid(pid, nullptr, WNOHANG) == pid;
        if (!gone) ::usleep(100'000);
      }
      if (!gone) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
    // Closed last, because the waiting loop above still reads from it.
    if (out >= 0) ::close(out);
  }
  void start(const std::string& script, const char* mode) {
    // The first pipe carries our lines to the child's standard input, the second brings its
    // standard output back. Each side closes the ends it does not use; if the child kept a write
    // end of its own input, it would never see that input end.
    int to[2], from[2];
    ASSERT_EQ(::pipe(to), 0);
    ASSERT_EQ(::pipe(from), 0);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(to[0], 0);
      ::dup2(from[1], 1);
      ::close(to[1]);
      ::close(from[0]);
      ::execl(kPython, kPython, script.c_str(), mode, nullptr);
      ::_exit(127);
    }
    ::close(to[0]);
    ::close(from[1]);
    in = to[1];
    // Made non-blocking, because read_lines reads until nothing is left and would otherwise stall
    // the whole network loop.
    out = from[0];
    ::fcntl(out, F_SETFL, O_NONBLOCK);
  }
  void write_line(const std::string& s) {
    std::string l = s + "\n";
    ASSERT_EQ(::write(in, l.data(), l.size()), ssize_t(l.size()));
  }
  // Returns whole lines and keeps an unfinished tail for the next call: after "ab\ncd" the caller
  // gets "ab", and "cd" waits for its newline.
  std::vector<std::string> read_lines() {
    char tmp[65536];
    ssize_t n;
    while ((n = ::read(out, tmp, sizeof tmp)) > 0) buf.append(tmp, size_t(n));
    std::vector<std::string> lines;
    size_t p;
    while ((p = buf.find('\n')) != std::string::npos) {
      lines.push_back(buf.substr(0, p));
      buf.erase(0, p + 1);
    }
    return lines;
  }
};

// Our offer and aiortc's answer, or the other way round; then Opus both ways.
void run_call(bool we_offer) {
  // One thread plays both the network and the clock: each pass reads the peer's lines, feeds
  // timeouts and media into the connection, drains its output, then sleeps until a socket, the
  // pipe or a deadline needs it.
  testing::UdpSocket sock;
  int fd = sock.fd;
  SocketAddr local = sock.addr;

  // Under the bounds a direct call puts on a peer's description: aiortc's fall within them.
  ConnectionConfig cfg;
  cfg.remote_limits = direct::kPeerSdpLimits;
  auto conn = std::move(*Connection::create(cfg));
  // aiortc names its lines "0", "1", ...: as answerer ours takes the place of its audio line.
  const std::string mid = "0";
  ASSERT_TRUE(conn->add_media({MediaKind::audio, mid, Direction::sendrecv, {}, false}));
  // The socket's address is our one candidate and is added before any description is made, since
  // nothing but SDP passes over the pipe.
  Candidate host;
  host.address = local;
  ASSERT_TRUE(conn->add_local_candidate(host));
  Child py;
  // As answerer we write nothing yet; the peer's offer arrives as a line in the loop below.
  py.start(std::string(ZUNA_TEST_DIR) + "/rtc_interop/aiortc_peer.py", we_offer ? "answer" : "offer");
  if (we_offer) {
    auto offer = conn->create_offer();
    ASSERT_TRUE(offer);
    py.write_line("{\"sdp\": \"" + json_escape(*offer) + "\"}");
  }

  int err = 0;
  OpusEncoder* enc = opus_encoder_create(48000, 2, OPUS_APPLICATION_VOIP, &err);
  ASSERT_EQ(err, OPUS_OK);
  std::vector<int16_t> pcm(960 * 2);

  bool answered = false, connected = false, peer_received = false;
  size_t received = 0, with_level = 0;
  uint32_t rtp_time = 0;
  Instant start = std::chrono::steady_clock::now();
  Instant next_frame = start;
  Instant next_timeout = start;
  // Ends early once both directions are proven: the peer has reported its frames and 25 have
  // reached us. Otherwise it gives up after 30 seconds and the checks at the end tell which stage
  // was missing.
  while (std::chrono::steady_clock::now() - start < 30s && !(peer_received && received >= 25)) {
    Instant now = std::chrono::steady_clock::now();
    for (auto& line : py.read_lines()) {
      // Just the first SDP counts, whether it is an answer or an offer; from then on the exchange
      // is complete.
      if (auto sdp = json_string(line, "sdp"); sdp && !answered) {
        if (we_offer) {
          auto r = conn->accept_answer(*sdp);
          ASSERT_TRUE(r) << r.error() << "\n" << *sdp;
        } else {
          auto answer = conn->accept_offer(*sdp);
          ASSERT_TRUE(answer) << answer.error() << "\n" << *sdp;
          py.write_line("{\"sdp\": \"" + json_escape(*answer) + "\"}");
        }
        answered = true;
      }
      if (line.find("\"received\"") != std::string::npos) peer_received = true;
      if (line.find("\"failed\"") != std::string::npos) FAIL() << "aiortc: " << line;
    }
    if (now >= next_timeout) conn->handle_timeout(now);
    // Media waits for the Connected event, by which time the payload type looked up below has been
    // negotiated.
    if (connected && now >= next_frame) {
      for (size_t i = 0; i < 960; ++i) {
        // The phase comes from the RTP time, so the 440 Hz tone runs on smoothly from one frame to
        // the next.
        auto v = int16_t(8000 * std::sin(2 * M_PI * 440 * double(rtp_time + i) / 48000));
        pcm[2 * i] = pcm[2 * i + 1] = v;
      }
      uint8_t packet[1000];
      int n = opus_encode(enc, pcm.data(), 960, packet, sizeof packet);
      ASSERT_GT(n, 0);
      auto w = conn->write_media(now, mid, *conn->payload_type(mid, "opus"), rtp_time,
                                 std::span<const uint8_t>(packet, size_t(n)), std::nullopt,
                                 AudioLevel{true, 20});
      ASSERT_TRUE(w) << w.error();
      rtp_time += 960;
      // Steps from the previous due time, not from now. The schedule began before the connection
      // did, so after a one-second setup about 50 frames are overdue and go out one per pass until
      // it has caught up.
      next_frame += 20ms;
    }
    // Drains the connection until it returns a Timeout, which means there is nothing more to send
    // or report for now and carries the next deadline. Stopping sooner would leave packets queued
    // and the deadline stale. Packets received at the end of a pass have their output drained here
    // in the next one, before the sleep.
    while (true) {
      Output o = conn->poll_output();
      if (auto* t = std::get_if<Transmit>(&o)) {
        sock.send_to(t->destination, t->data);
      } else if (auto* e = std::get_if<Event>(&o)) {
        if (std::holds_alternative<event::Connected>(*e)) connected = true;
        if (auto* m = std::get_if<event::MediaReceived>(&*e); m && m->mid == mid && m->codec == "opus") {
          ++received;
          if (m->audio_level) ++with_level;
        }
        if (auto* er = std::get_if<event::Error>(&*e); er && er->fatal) FAIL() << er->message;
      } else {
        next_timeout = std::get<Timeout>(o).at;
        break;
      }
    }
    // The frame time counts only once connected. Before that it lies in the past and would turn
    // the wait into a busy loop.
    auto wait = std::min(next_timeout, connected ? next_frame : next_timeout) - std::chrono::steady_clock::now();
    // A negative timeout would make poll wait without limit, so overdue deadlines become 0. The
    // cap of 20 ms keeps the overall time limit checked.
    int ms = int(std::clamp<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count(), 0, 20));
    // Watching the peer's pipe as well lets its SDP end the sleep at once.
    pollfd fds[2] = {{fd, POLLIN, 0}, {py.out, POLLIN, 0}};
    ::poll(fds, 2, ms);
    for (auto& [src, data] : sock.receive_all())
      conn->handle_receive(std::chrono::steady_clock::now(), data, src, local);
  }
  opus_encoder_destroy(enc);
  py.write_line("{\"quit\": true}");
  conn->close();

  EXPECT_TRUE(answered);
  EXPECT_TRUE(connected);
  EXPECT_GE(received, 25u);
  EXPECT_TRUE(peer_received) << "aiortc decoded fewer than 25 of our frames";
}

TEST(ConnectionInterop, AiortcAnswersOurOfferAndOpusFlowsBothWays) {
  if (!have_aiortc()) GTEST_SKIP() << "python3-aiortc is not installed";
  run_call(true);
}

TEST(ConnectionInterop, WeAnswerAiortcsOfferAndOpusFlowsBothWays) {
  if (!have_aiortc()) GTEST_SKIP() << "python3-aiortc is not installed";
  run_call(false);
}

// IVF files, the container the VP8 tool reads and writes.
std::vector<Bytes> read_ivf(const std::string& path) {
  // An unreadable file gives an empty list and a cut-off last frame is dropped, so callers notice
  // trouble by the frame count.
  std::vector<Bytes> frames;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return frames;
  uint8_t header[32];
  if (std::fread(header, 1, 32, f) == 32)
    while (true) {
      // Each frame has 12 bytes in front: a little-endian size in four, then a timestamp that is
      // not used here. Bytes 10 02 00 00 (hex) mean 0x210 = 528 bytes.
      uint8_t fh[12];
      if (std::fread(fh, 1, 12, f) != 12) break;
      size_t n = size_t(fh[0]) | size_t(fh[1]) << 8 | size_t(fh[2]) << 16 | size_t(fh[3]) << 24;
      Bytes d(n);
      if (std::fread(d.data(), 1, n, f) != n) break;
      frames.push_back(std::move(d));
    }
  std::fclose(f);
  return frames;
}

// Builds the whole file in memory and writes it at once. The picture size in the header is fixed
// at 320 by 240 for every caller, also for the AV1 test with its 96 by 64 pictures.
void write_ivf(const std::string& path, const std::vector<Bytes>& frames, const char* fourcc = "VP80") {
  // Appends the lowest n bytes, least significant first: 320 in two bytes becomes 40 01 (hex).
  auto le = [](Bytes& b, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  Bytes out{'D', 'K', 'I', 'F'};
  le(out, 0, 2);
  // The header's own length; the fields from the signature to the last zero add up to these 32
  // bytes.
  le(out, 32, 2);
  out.insert(out.end(), fourcc, fourcc + 4);
  le(out, 320, 2);
  le(out, 240, 2);
  le(out, 30, 4);
  le(out, 1, 4);
  le(out, frames.size(), 4);
  le(out, 0, 4);
  for (size_t i = 0; i < frames.size(); ++i) {
    le(out, frames[i].size(), 4);
    // The frame's index serves as its timestamp, in units of the 1/30 second set in the header.
    le(out, i, 8);
    out.insert(out.end(), frames[i].begin(), frames[i].end());
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

// Returns what the tool prints and drops its exit status. Callers therefore judge success by the
// text, or by the file the tool leaves.
std::string run_tool(const std::string& args) {
  std::string cmd = std::string(kPython) + " " + ZUNA_TEST_DIR + "/rtc_interop/video_tool.py " + args;
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  return out;
}

// Checked apart from aiortc because the AV1 test needs PyAV but no WebRTC peer.
bool have_pyav() {
  std::string cmd = std::string(kPython) + " -c 'import av' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Video of one codec both ways and the channel "zuna" with aiortc answering; loss on our
// receive side is mended by our PLI.
void run_video_call(const std::string& codec) {
  // Goes at the end of the tool's arguments, hence the leading space; VP8 is passed as no argument
  // at all.
  const std::string tool_codec = codec == "H264" ? " h264" : "";
  // mkdtemp writes the final name into this array, so it cannot be a string literal behind a
  // pointer.
  char dir_template[] = "/tmp/zuna-interop-XXXXXX";
  ASSERT_TRUE(::mkdtemp(dir_template));
  const std::string dir = dir_template;
  run_tool("encode " + dir + "/ours.ivf 60" + tool_codec);
  auto ours = read_ivf(dir + "/ours.ivf");
  // Also catches a failed encoding, since run_tool does not report one.
  ASSERT_EQ(ours.size(), 60u);

  testing::UdpSocket sock;
  SocketAddr local = sock.addr;
  ConnectionConfig cfg;
  // One codec alone is enabled, so the call cannot settle on another one and pass without testing
  // this one.
  cfg.vp8 = codec == "VP8";
  cfg.h264 = codec == "H264";
  cfg.av1 = false;
  cfg.remote_limits = direct::kPeerSdpLimits;
  auto conn = std::move(*Connection::create(cfg));
  ASSERT_TRUE(conn->add_media({MediaKind::video, "0", Direction::sendrecv, {}, false}));
  ASSERT_TRUE(conn->add_data_channel({"zuna", 0, true, true}));
  Candidate host;
  host.address = local;
  ASSERT_TRUE(conn->add_local_candidate(host));
  Child py;
  py.start(std::string(ZUNA_TEST_DIR) + "/rtc_interop/aiortc_peer.py", "video");
  py.write_line("{\"sdp\": \"" + json_escape(*conn->create_offer()) + "\"}");

  bool answered = false, connected = false, peer_decoded = false, echoed = false, peer_text = false;
  std::vector<Bytes> theirs;  // frames we assembled, decodable ones only
  bool skipping = false;      // after a loss, until a keyframe
  int frames = 0, dropped = 0;
  // Moves one way: the tenth frame starts the loss, the first gap seen sends the keyframe request,
  // and the next keyframe completes the repair. The loop cannot finish early before that last
  // state.
  enum { before, losing, asked, mended } loss = before;
  size_t next_ours = 0;
  Instant start = std::chrono::steady_clock::now();
  Instant next_frame = start, next_timeout = start;
  while (std::chrono::steady_clock::now() - start < 40s && !(peer_decoded && echoed && loss == mended && frames >= 30)) {
    Instant now = std::chrono::steady_clock::now();
    for (auto& line : py.read_lines()) {
      if (auto sdp = json_string(line, "sdp"); sdp && !answered) {
        auto r = conn->accept_answer(*sdp);
        ASSERT_TRUE(r) << r.error() << "\n" << *sdp;
        answered = true;
      }
      if (line.find("\"video\"") != std::string::npos) peer_decoded = true;
      // json_string has undone the escapes, so the text compares with the plain JSON we sent.
      if (auto t = json_string(line, "text")) peer_text = *t == R"({"t":"layer","rid":"h"})";
      if (line.find("\"failed\"") != std::string::npos) FAIL() << "aiortc: " << line;
    }
    if (now >= next_timeout) conn->handle_timeout(now, std::chrono::system_clock::now());
    if (connected && now >= next_frame) {
      auto pt = *conn->payload_type("0", codec);
      // 3000 ticks are one frame at 30 per second on the 90 kHz RTP video clock.
      auto w = conn->write_media(now, "0", pt, uint32_t(3000 * next_ours), ours[next_ours % ours.size()]);
      ASSERT_TRUE(w) << w.error();
      next_ours = (next_ours + 1) % ours.size();  // the stream starts again at a keyframe
      next_frame += 33ms;
    }
    while (true) {
      Output o = conn->poll_output();
      if (auto* t = std::get_if<Transmit>(&o)) {
        sock.send_to(t->destination, t->data);
      } else if (auto* e = std::get_if<Event>(&o)) {
        if (std::holds_alternative<event::Connected>(*e)) connected = true;
        // Text is sent once the channel reports itself open; the peer must both report it on its
        // pipe and send it back with "echo:" in front.
        if (std::holds_alternative<event::DataChannelOpen>(*e)) {
          ASSERT_TRUE(conn->send_text(0, R"({"t":"layer","rid":"h"})"));
        }
        if (auto* m = std::get_if<event::DataChannelMessage>(&*e)) echoed = m->text == R"(echo:{"t":"layer","rid":"h"})";
        if (auto* v = std::get_if<event::VideoFrameReceived>(&*e)) {
          ++frames;
          // A gap makes later frames undecodable unless the frame after it is itself a keyframe.
          // The order matters: the keyframe clears the flag before the test below, so it is the
          // first frame kept again.
          if (!v->contiguous && !v->keyframe) skipping = true;
          if (v->keyframe) skipping = false;
          if (!skipping) theirs.push_back(v->data);
          if (loss == before && frames == 10) loss = losing;
          if (loss == losing && !v->contiguous) {
            ASSERT_TRUE(conn->request_keyframe("0"));
            loss = asked;
          } else if (loss == asked && v->keyframe) {
            loss = mended;
          }
        }
        if (auto* er = std::get_if<event::Error>(&*e); er && er->fatal) FAIL() << er->message;
      } else {
        next_timeout = std::get<Timeout>(o).at;
        break;
      }
    }
    auto wait = std::min(next_timeout, connected ? next_frame : next_timeout) - std::chrono::steady_clock::now();
    int ms = int(std::clamp<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count(), 0, 20));
    pollfd fds[2] = {{sock.fd, POLLIN, 0}, {py.out, POLLIN, 0}};
    ::poll(fds, 2, ms);
    for (auto& [src, data] : sock.receive_all()) {
      // Loss on our receive side: two media packets while in the losing phase.
      bool rtp = !data.empty() && data[0] >= 128 && data[0] < 192 && !looks_like_rtcp(data);
      // A first byte from 128 to 191 marks RTP version 2 and also RTCP, which is ruled out
      // separately. Handshake, connectivity checks and data channel packets thus still get
      // through, and the limit of two lets the video that follows arrive.
      if (loss == losing && rtp && dropped < 2) {
        ++dropped;
        continue;
      }
      conn->handle_receive(std::chrono::steady_clock::now(), data, src, local);
    }
  }
  py.write_line("{\"quit\": true}");
  conn->close();
  EXPECT_TRUE(connected);
  EXPECT_TRUE(peer_decoded) << "aiortc decoded fewer than 10 of our frames";
  EXPECT_TRUE(peer_text);
  EXPECT_TRUE(echoed);
  EXPECT_EQ(loss, mended) << "no keyframe came after our PLI";
  EXPECT_GE(frames, 30);
  // Writes just the frames judged decodable and expects the tool to count every one of them, so a
  // frame damaged in assembly or wrongly kept after the loss shows up as a lower number.
  write_ivf(dir + "/theirs.ivf", theirs);
  EXPECT_EQ(run_tool("decode " + dir + "/theirs.ivf" + tool_codec), std::to_string(theirs.size()) + "\n");
  std::filesystem::remove_all(dir);
}

TEST(ConnectionInterop, Vp8AndTheDataChannelWithAiortc) {
  if (!have_aiortc() || !have_pyav()) GTEST_SKIP() << "python3-aiortc or python3-av is not installed";
  run_video_call("VP8");
}

TEST(ConnectionInterop, H264AndTheDataChannelWithAiortc) {
  if (!have_aiortc() || !have_pyav()) GTEST_SKIP() << "python3-aiortc or python3-av is not installed";
  run_video_call("H264");
}

// Temporal units made by aomenc go through our AV1 packetizer (test tooling), the frame
// assembler (reordered) and the depacketizer, and PyAV decodes what comes out.
TEST(VideoInterop, AomencTemporalUnitsSurviveTheAv1Path) {
  if (std::system("command -v aomenc >/dev/null 2>&1") != 0 || !have_pyav())
    GTEST_SKIP() << "aom-tools or python3-av is not installed";
  char dir_template[] = "/tmp/zuna-av1-XXXXXX";
  ASSERT_TRUE(::mkdtemp(dir_template));
  const std::string dir = dir_template;
  {
    FILE* f = std::fopen((dir + "/in.y4m").c_str(), "wb");
    ASSERT_TRUE(f);
    // The raw video header for 96 by 64 pictures in 4:2:0. Each frame is then a FRAME line and 96
    // * 64 * 3 / 2 = 9216 bytes: 6144 of luma and two chroma planes of 1536.
    std::fputs("YUV4MPEG2 W96 H64 F30:1 Ip A1:1 C420jpeg\n", f);
    for (int i = 0; i < 12; ++i) {
      std::fputs("FRAME\n", f);
      // The ramp shifts by 9 with each frame, so the pictures differ and the encoder has changes
      // to code.
      for (int p = 0; p < 96 * 64 * 3 / 2; ++p) std::fputc((p / 5 + i * 9) & 0xff, f);
    }
    // Closed before the encoder runs, so that buffered data is on disk when it opens the file.
    std::fclose(f);
  }
  std::string cmd = "aomenc --ivf --limit=12 --kf-max-dist=6 --cpu-used=9 --end-usage=q --cq-level=30 -q -o " + dir +
                    "/av1.ivf " + dir + "/in.y4m >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto units = read_ivf(dir + "/av1.ivf");
  // One temporal unit for each of the 12 input frames; the loop below depends on this pairing.
  ASSERT_EQ(units.size(), 12u);
  FrameAssembler assembler(VideoCodec::av1);
  std::vector<Bytes> out;
  std::vector<bool> keys;
  uint64_t seq = 1000;
  for (size_t i = 0; i < units.size(); ++i) {
    auto packets = packetize_av1(units[i], 300);  // small packets, so OBUs are fragmented
    std::vector<size_t> order(packets.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Swaps the first two packets if there are at least three, so the last one, which carries the
    // end-of-frame flag, still arrives last. Each packet keeps its own sequence number, from which
    // the assembler can restore the order.
    if (order.size() > 2) std::swap(order[0], order[1]);
    for (size_t k : order)
      for (auto& f : assembler.push(seq + k, uint32_t(3000 * i), k + 1 == packets.size(), packets[k])) {
        EXPECT_TRUE(f.contiguous);
        keys.push_back(f.keyframe);
        out.push_back(std::move(f.data));
      }
    // Numbers run on across units; a jump here would look like loss and clear the contiguous flag.
    seq += packets.size();
  }
  ASSERT_EQ(out.size(), units.size());
  // The first unit must be seen as a keyframe and the second must not, so a detector that always
  // gives the same answer fails.
  EXPECT_TRUE(keys[0]);
  EXPECT_FALSE(keys[1]);
  write_ivf(dir + "/out.ivf", out, "AV01");
  EXPECT_EQ(run_tool("decode " + dir + "/out.ivf"), "12\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zuna::rtc
