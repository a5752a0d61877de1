// Which other program records from the microphone through PipeWire, read off the daemon's
// registry: a program that records through the sound server never opens the sound card, so the
// kernel's capture files name only the server.
//
// The reading is a plain function over the registry's globals (their type and property
// dictionary): a capture stream ("Stream/Input/Audio") of another process that is linked from
// the same source node as one of our own capture streams names its program. When none of our
// streams is seen linked (we record from the card directly, or the link is not up yet), a
// capture stream of another process linked from any source counts, as the card files count every
// card for a server's plug. Streams that read a sink's monitor are never counted, nor are peak
// meters ("stream.monitor"). A node's global carries the id of the client that made it; the
// client's global carries the process id the daemon read off its socket ("pipewire.sec.pid"),
// which alone tells ours from theirs: the "application.*" words of a node or client are the
// program's own, and only name it (where the node has none, the client's).
//
// `MicStreamWatch` keeps the globals of a live connection and runs no loop of its own: the
// caller takes in what the daemon sent at each `update`. PipeWire's context still starts one
// thread, its data loop, which stays idle here (the watch makes no streams). It connects only
// where the daemon's socket exists, so a machine without PipeWire loads nothing of it.
//
// Thread contract: the pure function on any thread; a watch on the thread that made it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zuna-video/src/linux_audio/link_rules.hpp"

namespace zuna::video {

struct PwGlobal {
  std::string type;  // PipeWire's interface type name ("PipeWire:Interface:Node")
  AudioProps props;
};
using PwGlobals = std::map<uint32_t, PwGlobal>;

// The longest holder name shown, in bytes: the kernel's name of a process, which names the
// holders found in the sound card's files, is cut there too.
inline constexpr size_t kHolderNameMax = 15;

// A program's own name as a notice may show it: control characters, direction marks and
// overrides and broken UTF-8 removed, then cut to `kHolderNameMax` bytes at a character's end.
std::string holder_name(std::string_view raw);

// The name of the first other program (by node id) recording from our source, as
// `holder_name` gives it; empty when it carries no name, none when there is no such program.
// `own_pid` is our process id as decimal text.
std::optional<std::string> other_capture_program(const PwGlobals& globals, const std::string& own_pid);

class MicStreamWatch {
 public:
  // None (with the reason in `why`) when no daemon answers; no socket is not tried at all.
  static std::unique_ptr<MicStreamWatch> connect(std::string* why = nullptr);
  ~MicStreamWatch();
  MicStreamWatch(const MicStreamWatch&) = delete;
  MicStreamWatch& operator=(const MicStreamWatch&) = delete;

  // Takes in what the daemon sent since the last call; false once the connection is gone.
  bool update();
  const PwGlobals& globals() const;

  struct Impl;

 private:
  explicit MicStreamWatch(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuna::video
