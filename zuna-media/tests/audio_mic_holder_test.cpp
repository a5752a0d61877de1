/*
 * Builds throwaway copies of the kernel's process and sound status tree and checks which program,
 * if any, is named as holding the microphone. The lookup is tested in layers: the ALSA name parser
 * alone, then the search over a table of trees, then a device thread stepped by hand, and last a
 * running engine, both of which get the tree's root handed to them. The stepped test depends on
 * the order of clock advances and passes, while the engine test polls real threads against a
 * deadline.
 */
#include "audio_fake_host.hpp"
#include "audio_test_support.hpp"
#include "zuna-media/src/audio/devices.hpp"
#include "zuna-media/src/audio/media_engine.hpp"
#include "zuna-media/src/audio/mic_holder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

namespace zuna::audio {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A small kernel status tree in a temporary folder: cards with an id, substream status files
// and processes with their thread group and name.
struct ProcTree {
  fs::path root;
  ProcTree() {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/zuna-proc-XXXXXX";
    root = ::mkdtemp(tmpl);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~ProcTree() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // A copy would delete the same folder a second time, possibly while the first tree is still in
  // use.
  ProcTree(const ProcTree&) = delete;
  ProcTree& operator=(const ProcTree&) = delete;

  // Makes missing parent folders and replaces an existing file, so calling substream() again for
  // the same slot changes its state in the middle of a test.
  static void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  void card(int n, const std::string& id) { write(root / "proc/asound" / ("card" + std::to_string(n)) / "id", id + "\n"); }
  // `dir` is 'c' for capture, 'p' for playback.
  void substream(int card, int pcm, char dir, int sub, const std::string& status) {
    write(root / "proc/asound" / ("card" + std::to_string(card)) / ("pcm" + std::to_string(pcm) + dir) /
              ("sub" + std::to_string(sub)) / "status",
          status);
  }
  // `owner` is the id of the thread that opened the substream, which need not be the id of its
  // process.
  static std::string running(int owner) {
    return "state: RUNNING\nowner_pid   : " + std::to_string(owner) +
           "\ntrigger_time: 1.0\ntstamp      : 2.0\ndelay       : 0\navail       : 0\navail_max   : 0\n"
           "-----\nhw_ptr      : 0\nappl_ptr    : 0\n";
  }
  // A thread `tid` of process `tgid` named `comm` (the process's own name when tid is tgid).
  void thread(int tid, int tgid, const std::string& comm) {
    // Threads sit directly under proc/<tid>, and the Tgid line is what leads from a thread to its
    // process.
    write(root / "proc" / std::to_string(tid) / "status",
          "Name:\t" + comm + "\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t" + std::to_string(tgid) +
              "\nNgid:\t0\nPid:\t" + std::to_string(tid) + "\n");
    write(root / "proc" / std::to_string(tid) / "comm", comm + "\n");
  }
  void process(int pid, const std::string& comm) { thread(pid, pid, comm); }
};

constexpr pid_t kSelf = 4242;

TEST(AudioMicHolder, CardOfAnAlsaName) {
  // The card comes back as text, either an index or an id. CARD= counts wherever it stands among
  // the arguments, and "hw:" with nothing after it gives no card rather than an empty one.
  const std::pair<const char*, std::optional<std::string>> rows[] = {
      {"default", std::nullopt},
      {"pipewire", std::nullopt},
      {"pulse", std::nullopt},
      {"hw:1,0", "1"},
      {"plughw:2", "2"},
      {"hw:CARD=USB,DEV=0", "USB"},
      {"sysdefault:CARD=PCH", "PCH"},
      {"dsnoop:DEV=0,CARD=PCH", "PCH"},
      {"hw:", std::nullopt},
  };
  for (const auto& [name, card] : rows) EXPECT_EQ(alsa_card_of(name), card) << name;
}

TEST(AudioMicHolder, NamesTheFirstOtherProgramRunningACaptureSubstream) {
  struct Row {
    const char* name;
    const char* device;
    std::function<void(ProcTree&)> tree;
    // nullopt means nobody else holds the microphone; an empty string means somebody does but has
    // no name, as in the last row.
    std::optional<std::string> holder;
  };
  const Row rows[] = {
      {"no sound status at all", "default", [](ProcTree&) {}, std::nullopt},
      {"nothing open", "default",
       [](ProcTree& t) {
         t.card(0, "PCH");
         t.substream(0, 0, 'c', 0, "closed\n");
       },
       std::nullopt},
      {"our own device thread", "default",
       [](ProcTree& t) {
         // Owner 4250 is not kSelf itself; only its Tgid of 4242 shows that the thread is ours.
         t.card(0, "PCH");
         t.substream(0, 0, 'c', 0, ProcTree::running(4250));
         t.thread(4250, kSelf, "zuna-aparelhos");
         t.process(kSelf, "tavro-zuna");
       },
       std::nullopt},
      {"a sound server, its name cut by the kernel", "default",
       [](ProcTree& t) {
         t.card(0, "PCH");
         t.substream(0, 0, 'c', 0, ProcTree::running(900));
         t.process(900, "pipewire");
         t.substream(0, 0, 'c', 1, ProcTree::running(901));
         // The kernel keeps 15 characters of a name, and "pipewire-media-" is exactly that long,
         // so a server has to be recognised by its cut name too.
         t.process(901, "pipewire-media-");
         t.substream(0, 1, 'c', 0, ProcTree::running(902));
         t.process(902, "pulseaudio");
       },
       std::nullopt},
      {"another program, through one of its threads", "default",
       [](ProcTree& t) {
         t.card(0, "PCH");
         t.substream(0, 0, 'c', 0, ProcTree::running(701));
         // The thread's own name must not be reported: 701 leads to Tgid 700, whose name is
         // "Gravador".
         t.thread(701, 700, "alsa-captura");
         t.process(700, "Gravador");
       },
       "Gravador"},
      {"a stopped substream", "default",
       [](ProcTree& t) {
         t.card(0, "PCH");
         // An owner is given, but the state is not RUNNING, so the substream does not count.
         t.substream(0, 0, 'c', 0, "state: PREPARED\nowner_pid   : 700\n");
         t.process(700, "Gravador");
       },
       std::nullopt},
      {"playback does not count", "default",
       [](ProcTree& t) {
         t.card(0, "PCH");
         t.substream(0, 0, 'p', 0, ProcTree::running(700));
         t.process(700, "Gravador");
       },
       std::nullopt},
      {"an owner that has ended", "default",
       [](ProcTree& t) {
         t.card(0, "PCH");
         // No process 700 is written, so the owner cannot be looked up and nobody is reported.
         t.substream(0, 0, 'c', 0, ProcTree::running(700));
       },
       std::nullopt},
      {"past the server to the program beside it", "default",
       [](ProcTree& t) {
         t.card(0, "PCH");
         // The server is skipped without ending the search; with "default" naming no card, the
         // search goes on to card 1.
         t.substream(0, 0, 'c', 0, ProcTree::running(900));
         t.process(900, "pipewire");
         t.card(1, "USB");
         t.substream(1, 0, 'c', 0, ProcTree::running(700));
         t.process(700, "Gravador");
       },
       "Gravador"},
      {"another card than the microphone's, by id", "hw:CARD=USB,DEV=0",
       [](ProcTree& t) {
         t.card(0, "PCH");
         // Card 0 is busy, but the device names USB, the id of card 1, and nothing runs there.
         t.substream(0, 0, 'c', 0, ProcTree::running(700));
         t.process(700, "Gravador");
         t.card(1, "USB");
         t.substream(1, 0, 'c', 0, "closed\n");
       },
       std::nullopt},
      {"the microphone's card, by index", "plughw:1,0",
       [](ProcTree& t) {
         t.card(0, "PCH");
         t.substream(0, 0, 'c', 0, ProcTree::running(700));
         t.process(700, "Gravador");
         t.card(1, "USB");
         // Both cards are busy, so a search that ignored the index 1 would meet "Gravador" on card
         // 0 first.
         t.substream(1, 0, 'c', 0, ProcTree::running(800));
         t.process(800, "Estudio");
       },
       "Estudio"},
      // A process names itself: what would move or hide the notice's words goes.
      {"a name with an escape and a direction override", "default",
       [](ProcTree& t) {
         t.card(0, "PCH");
         t.substream(0, 0, 'c', 0, ProcTree::running(700));
         // Only the escape character and the direction override are dropped; the printable "[2J"
         // that followed the escape stays as plain text.
         t.process(700, "\x1b[2JGrav\u202E" "ador");
       },
       "[2JGravador"},
      {"a program without a name", "default",
       [](ProcTree& t) {
         t.card(0, "PCH");
         t.substream(0, 0, 'c', 0, ProcTree::running(700));
         t.process(700, "");
       },
       ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // A fresh tree for each row keeps one row's cards and processes out of the next.
    ProcTree t;
    r.tree(t);
    EXPECT_EQ(other_mic_holder(r.device, kSelf, t.root), r.holder);
  }
}

// The device thread looks while the microphone is wanted, every two seconds, and announces only
// a change.
TEST(AudioMicHolder, TheDeviceThreadAnnouncesAChangeOnce) {
  ProcTree t;
  t.card(0, "PCH");
  t.substream(0, 0, 'c', 0, ProcTree::running(700));
  t.process(700, "Gravador");
  auto clock = std::make_shared<FakeClock>();
  testing::EventLog events;
  auto shared = std::make_shared<EngineShared>(clock, events.callback());
  shared->proc_root = t.root;
  auto host = std::make_shared<testing::FakeHost>();
  DeviceThread dt(shared, host);
  // Returns a copy, so the status lock is held only for the read.
  auto holder = [&] { return shared->status.lock()->mic_elsewhere; };

  dt.pass();  // not wanted: not looked at
  EXPECT_EQ(holder(), std::nullopt);
  EXPECT_EQ(events.status_changes(), 0u);

  // The microphone test is what makes the microphone wanted here; the next pass both opens the
  // input and looks for a holder.
  shared->mic_test = true;
  dt.pass();
  ASSERT_TRUE(dt.input_is_open());
  EXPECT_EQ(holder(), "Gravador");
  EXPECT_EQ(events.status_changes(), 1u);

  clock->advance(2s);
  dt.pass();  // looked again, nothing changed
  EXPECT_EQ(events.status_changes(), 1u);

  t.substream(0, 0, 'c', 0, "closed\n");
  // The last look was at the previous pass. At 1900 ms the old name still stands although the file
  // already says closed; the further 100 ms complete the two seconds.
  clock->advance(1900ms);
  dt.pass();  // too soon to look
  EXPECT_EQ(holder(), "Gravador");
  clock->advance(100ms);
  dt.pass();
  EXPECT_EQ(holder(), std::nullopt);
  // A holder going away is a change as well, so it is announced like one appearing.
  EXPECT_EQ(events.status_changes(), 2u);

  t.substream(0, 0, 'c', 0, ProcTree::running(700));
  clock->advance(2s);
  dt.pass();
  EXPECT_EQ(holder(), "Gravador");
  shared->mic_test = false;
  dt.pass();  // no longer wanted: forgotten at once
  EXPECT_EQ(holder(), std::nullopt);
  // The four changes are found, gone, found again and forgotten. The clock did not move before the
  // last one, so forgetting does not wait for the two-second interval.
  EXPECT_EQ(events.status_changes(), 4u);
}

// The engine's own threads, on the tree its options name: the change callback brings the name.
TEST(AudioMicHolder, TheRunningEngineReportsIt) {
  ProcTree t;
  t.card(0, "PCH");
  // Our own process first: the engine must know itself.
  t.substream(0, 0, 'c', 0, ProcTree::running(::getpid()));
  // The real pid is needed because the engine is given none to treat as its own. If it failed to
  // skip itself, the result would be "eu" instead of "Gravador".
  t.process(::getpid(), "eu");
  t.substream(0, 0, 'c', 1, ProcTree::running(700));
  t.process(700, "Gravador");
  testing::ThreadTracker threads;
  testing::EventLog events;
  {
    // The engine lives in this inner scope so that it is destroyed before the wait for its
    // threads, while the tree, tracker and event log outlive it.
    EngineOptions o;
    o.host = std::make_shared<testing::FakeHost>();
    o.start_thread = threads.starter();
    o.proc_root = t.root;
    auto engine = MediaEngine::create(events.callback(), std::nullopt, o);
    engine.set_mic_test(true);
    // The threads run in real time, so the test polls; after 10 seconds it gives up and the check
    // below fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!engine.snapshot().mic_elsewhere && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(2ms);
    EXPECT_EQ(engine.snapshot().mic_elsewhere, "Gravador");
    // A lower bound, because the log counts status changes of whatever cause.
    EXPECT_GE(events.status_changes(), 1u);
  }
  EXPECT_TRUE(threads.wait_all_ended());
}

}  // namespace
}  // namespace zuna::audio
