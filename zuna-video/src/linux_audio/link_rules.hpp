// Which ports of the desktop the screen-audio capture stream listens to, kept apart from
// PipeWire so the rules run as plain functions over property maps: playback streams of other
// processes are linked to the capture stream's input ports channel by channel (mono to every
// input), while our own playback and monitor ports never are. Links go through a LinkMaker so
// that tests can record them without a daemon.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zuna::video {

using AudioProps = std::map<std::string, std::string>;

struct PortInfo {
  uint32_t node_id = 0;
  std::string channel;
  bool output = false;
};

// An opaque handle of a link the maker created (a proxy); never null for a made link.
using LinkHandle = void*;

class LinkMaker {
 public:
  virtual ~LinkMaker() = default;
  // Properties in the order they are to be set. A failure is the error's text.
  virtual std::pair<LinkHandle, std::string> make_link(
      const std::string& factory, const std::vector<std::pair<std::string, std::string>>& props) = 0;
  virtual void destroy_link(LinkHandle link) = 0;
};

struct AudioLinkState {
  std::optional<std::string> link_factory;
  std::optional<uint32_t> own_node;
  std::map<uint32_t, bool> nodes;  // true: a playback stream of another process
  // Clients of our own process. A node's global carries no process id of its own, only the id
  // of the client that made it, whose global carries the process id.
  std::map<uint32_t, bool> own_clients;
  std::map<uint32_t, PortInfo> ports;
  std::map<std::pair<uint32_t, uint32_t>, LinkHandle> links;  // (output, input) port ids
};

// An unsigned 32-bit decimal with an optional leading "+"; none for anything else.
std::optional<uint32_t> parse_u32_id(const std::string& text);

// A registry global; `type` is PipeWire's interface type name. `own_pid` is our process id as
// decimal text.
void on_audio_global(AudioLinkState& state, LinkMaker& maker, uint32_t id, const std::string& type,
                     const AudioProps& props, const std::string& own_pid);
void on_audio_global_remove(AudioLinkState& state, LinkMaker& maker, uint32_t id);
// The capture stream's node became known (paused or streaming).
void on_own_node(AudioLinkState& state, LinkMaker& maker, uint32_t node_id);
void link_app_audio_ports(AudioLinkState& state, LinkMaker& maker);
// Destroys every link made (on stop).
void drop_all_links(AudioLinkState& state, LinkMaker& maker);

// The floats of one captured chunk: read from the chunk's offset, never past the block.
std::span<const uint8_t> audio_chunk_bytes(const uint8_t* data, uint32_t max_size, uint32_t offset,
                                           uint32_t size);

}  // namespace zuna::video
