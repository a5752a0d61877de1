// Who else records from our microphone, read off PipeWire's registry as its globals arrive:
// clients with their process ids, sources, capture streams and the links between them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "zuna-video/src/linux_audio/mic_streams.hpp"
#include "zuna-video/tests/pipewire_daemon.hpp"

namespace zuna::video {
namespace {

constexpr const char* kOwnPid = "4242";

// A desk with two microphones (ids 30 and 31) and a speaker's sink (32); our client is 10.
struct Registry {
  PwGlobals g;
  Registry() {
    // The daemon's "pipewire.sec.pid"; client 13 says it is us, client 14 that it is not.
    g[10] = {"PipeWire:Interface:Client", {{"pipewire.sec.pid", kOwnPid}, {"application.name", "Tavro Fanu"}}};
    g[11] = {"PipeWire:Interface:Client", {{"pipewire.sec.pid", "777"}, {"application.name", "OBS Studio"}}};
    g[12] = {"PipeWire:Interface:Client", {{"pipewire.sec.pid", "888"}, {"application.process.binary", "arecord"}}};
    g[13] = {"PipeWire:Interface:Client",
             {{"pipewire.sec.pid", "999"}, {"application.process.id", kOwnPid}, {"application.name", "Disfarce"}}};
    g[14] = {"PipeWire:Interface:Client", {{"pipewire.sec.pid", kOwnPid}, {"application.process.id", "777"}}};
    g[30] = {"PipeWire:Interface:Node", {{"media.class", "Audio/Source"}, {"node.name", "alsa_input.usb"}}};
    g[31] = {"PipeWire:Interface:Node", {{"media.class", "Audio/Source"}, {"node.name", "alsa_input.pci"}}};
    g[32] = {"PipeWire:Interface:Node", {{"media.class", "Audio/Sink"}, {"node.name", "alsa_output.pci"}}};
  }
  Registry& stream(uint32_t id, uint32_t client, AudioProps more = {}) {
    more.emplace("media.class", "Stream/Input/Audio");
    more.emplace("client.id", std::to_string(client));
    g[id] = {"PipeWire:Interface:Node", std::move(more)};
    return *this;
  }
  Registry& link(uint32_t id, uint32_t from, uint32_t to) {
    g[id] = {"PipeWire:Interface:Link", {{"link.output.node", std::to_string(from)}, {"link.input.node", std::to_string(to)}}};
    return *this;
  }
};

TEST(MicStreams, AnotherProgramOnOurSourceIsNamed) {
  struct Case {
    const char* what;
    Registry registry;
    std::optional<std::string> named;
  };
  const Case cases[] = {
      {"another program on our source", Registry().stream(50, 10).link(60, 30, 50).stream(51, 11).link(61, 30, 51),
       "OBS Studio"},
      {"another program on the other microphone", Registry().stream(50, 10).link(60, 30, 50).stream(51, 11).link(61, 31, 51),
       std::nullopt},
      {"we record from the card: any source counts", Registry().stream(51, 11).link(61, 31, 51), "OBS Studio"},
      {"only our own stream", Registry().stream(50, 10).link(60, 30, 50), std::nullopt},
      {"a stream not linked yet", Registry().stream(50, 10).link(60, 30, 50).stream(51, 11), std::nullopt},
      {"a recorder of the speaker's monitor", Registry().stream(50, 10).link(60, 30, 50).stream(51, 11).link(61, 32, 51),
       std::nullopt},
      {"a peak meter", Registry().stream(50, 10).link(60, 30, 50).stream(51, 11, {{"stream.monitor", "true"}}).link(61, 30, 51),
       std::nullopt},
      {"the node's own name first", Registry().stream(51, 11, {{"application.name", "Gravador"}}).link(61, 30, 51),
       "Gravador"},
      {"the client's binary when it has no name", Registry().stream(52, 12).link(62, 30, 52), "arecord"},
      {"no name at all", Registry().stream(53, 99).link(63, 30, 53), ""},
      // Ours and theirs by the daemon's word alone, whatever a program says of itself.
      {"another process naming our process id on its node",
       Registry().stream(50, 10).link(60, 30, 50).stream(54, 11, {{"application.process.id", kOwnPid}}).link(64, 30, 54),
       "OBS Studio"},
      {"another process naming our process id on its client",
       Registry().stream(50, 10).link(60, 30, 50).stream(55, 13).link(65, 30, 55), "Disfarce"},
      {"a node without a client claiming our process id",
       Registry().stream(54, 99, {{"application.process.id", kOwnPid}}).link(64, 30, 54), ""},
      {"our own stream whose client names another process", Registry().stream(56, 14).link(66, 30, 56),
       std::nullopt},
      {"the name cleaned and cut to the kernel's length",
       Registry().stream(57, 11, {{"application.name", "\u202E\x1b[31mGravador de voz longo"}}).link(67, 30, 57),
       "[31mGravador de"},
  };
  for (const Case& c : cases) EXPECT_EQ(other_capture_program(c.registry.g, kOwnPid), c.named) << c.what;
}

TEST(MicStreams, HolderNamesAreCleanedAndCutAtACharactersEnd) {
  const std::pair<std::string, std::string> cases[] = {
      {"OBS Studio", "OBS Studio"},
      {"Gravador de voz", "Gravador de voz"},        // 15 bytes: whole
      {"Gravador de voz!", "Gravador de voz"},       // 16: cut
      {"\xc3\x81udio \xc3\x81udio \xc3\x81udio", "\xc3\x81udio \xc3\x81udio "},  // no half letter
      {"\xe2\x81\xa6" "evil\xe2\x81\xa9 \xe2\x80\x8f" "app", "evil app"},  // isolates and a mark
      {"a\tb\nc\x7f\xc2\x85" "d", "abcd"},  // C0, DEL and C1 controls
      {"bad\xff\xc3(utf8", "bad(utf8"},
      {"\xe2\x80\xae", ""},
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(holder_name(raw), shown) << raw;
}

TEST(MicStreams, AMachineWithoutTheDaemonsSocketIsNotTried) {
  const char* saved = std::getenv("PIPEWIRE_RUNTIME_DIR");
  const std::string kept = saved ? saved : "";
  ::setenv("PIPEWIRE_RUNTIME_DIR", "/nonexistent-zuna-dir", 1);
  std::string why;
  EXPECT_FALSE(MicStreamWatch::connect(&why));
  EXPECT_EQ(why, "pipewire: no daemon socket");
  if (saved) ::setenv("PIPEWIRE_RUNTIME_DIR", kept.c_str(), 1);
  else ::unsetenv("PIPEWIRE_RUNTIME_DIR");
}


// A daemon of the test's own with a microphone of its own: a recorder started on it is named
// once its stream is linked, and no more once it ends; ours and theirs by the daemon's word.
TEST(MicStreams, ARecorderOnTheDaemonsMicrophoneIsNamedWhileItRecords) {
  using namespace test_pw;
  if (!have_daemon_tools()) GTEST_SKIP() << "pipewire and pipewire-bin are not installed";
  Daemon d;
  ASSERT_TRUE(d.up());
  d.run("pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=zuna-test-mic "
        "media.class=Audio/Source/Virtual object.linger=true audio.position=[MONO] }'");
  auto threads = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
  };
  const auto threads_before = threads();
  std::string why;
  auto watch = MicStreamWatch::connect(&why);
  ASSERT_TRUE(watch) << why;
  // Only the context's data loop, which the watch never uses.
  EXPECT_LE(threads() - threads_before, 1) << "the watch started threads of its own";
  const std::string self = std::to_string(::getpid());
  auto named_within = [&](std::chrono::milliseconds limit) {
    std::optional<std::string> named;
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      EXPECT_TRUE(watch->update());
      named = other_capture_program(watch->globals(), self);
      if (named) break;
      std::this_thread::sleep_for(20ms);
    }
    return named;
  };
  EXPECT_FALSE(named_within(300ms)) << "named before anything recorded";
  std::optional<std::string> named;
  {
    test::Child recorder({"pw-record", "--target", "zuna-test-mic", (d.dir.path / "taken.wav").string()}, d.env);
    named = named_within(15s);
  }
  ASSERT_TRUE(named) << d.run("pw-link -l");
  EXPECT_NE(named->find("pw-"), std::string::npos) << *named;
  // The recorder gone, its stream leaves the registry.
  std::optional<std::string> still = named;
  for (int i = 0; i < 500 && still; ++i) {
    std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(watch->update());
    still = other_capture_program(watch->globals(), self);
  }
  EXPECT_FALSE(still);
  // Whose a stream is, the daemon says: judged as the recorder's own process its stream is
  // ours, and the process id it writes into its stream changes nothing. Its long name is cut to
  // the kernel's length.
  std::optional<std::string> disguised;
  {
    test::Child recorder({"pw-record", "--target", "zuna-test-mic", "-P",
                          "{ application.process.id = " + self + " application.name = \"Gravador disfarçado\" }",
                          (d.dir.path / "disguised.wav").string()},
                         d.env);
    disguised = named_within(15s);
    EXPECT_EQ(other_capture_program(watch->globals(), std::to_string(recorder.pid())), std::nullopt);
  }
  EXPECT_EQ(disguised, "Gravador disfar");
}

}  // namespace
}  // namespace zuna::video
