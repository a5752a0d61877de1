/*
 * Keeps a picture of the PipeWire graph in AudioLinkState and derives from it which links should
 * exist. Registry events add and remove factories, clients, nodes and ports, and on_own_node adds
 * the capture node. Such changes mostly end in link_app_audio_ports, which compares the whole
 * picture with the links already made and makes the missing ones. A node is judged once, when its
 * global arrives, so its client's entry has to be in the state by then to count.
 */
#include "zuna-video/src/linux_audio/link_rules.hpp"

#include "zuna-base/src/log.hpp"

#include <algorithm>
#include <vector>

namespace zuna::video {

namespace {

const std::string* find(const AudioProps& props, const char* key) {
  auto it = props.find(key);
  return it == props.end() ? nullptr : &it->second;
}

// The port may be either end of a link, so both halves of the key are compared.
void drop_links_of_port(AudioLinkState& state, LinkMaker& maker, uint32_t port) {
  for (auto it = state.links.begin(); it != state.links.end();) {
    if (it->first.first == port || it->first.second == port) {
      maker.destroy_link(it->second);
      // erase hands back the next entry; stepping on from the erased one would be undefined.
      it = state.links.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

std::optional<uint32_t> parse_u32_id(const std::string& text) {
  // A lone "+" leaves no digits and is refused like empty text.
  size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + uint64_t(c - '0');
    // Checked after each digit, so v stays far below the 64-bit limit: "4294967295" passes,
    // "4294967296" is refused at its last digit.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return uint32_t(v);
}

void on_audio_global(AudioLinkState& state, LinkMaker& maker, uint32_t id, const std::string& type,
                     const AudioProps& props, const std::string& own_pid) {
  if (type == "PipeWire:Interface:Factory") {
    const std::string* t = find(props, "factory.type.name");
    // Factories for other object types leave the stored name alone.
    if (t && *t == "PipeWire:Interface:Link") {
      const std::string* name = find(props, "factory.name");
      state.link_factory = name ? std::optional(*name) : std::nullopt;
    }
    link_app_audio_ports(state, maker);
  } else if (type == "PipeWire:Interface:Client") {
    const std::string* pid = find(props, "application.process.id");
    const std::string* sec_pid = find(props, "pipewire.sec.pid");
    state.own_clients[id] = (pid && *pid == own_pid) || (sec_pid && *sec_pid == own_pid);
  } else if (type == "PipeWire:Interface:Node") {
    const std::string* cls = find(props, "media.class");
    const std::string* pid = find(props, "application.process.id");
    const std::string* client_text = find(props, "client.id");
    const auto client = client_text ? parse_u32_id(*client_text) : std::nullopt;
    // contains comes first because operator[] would insert an entry for an unknown client.
    const bool own_client = client && state.own_clients.contains(*client) && state.own_clients[*client];
    // The verdict is stored even when false; linking skips false and unknown nodes alike.
    state.nodes[id] =
        cls && *cls == "Stream/Output/Audio" && (!pid || *pid != own_pid) && !own_client;
    link_app_audio_ports(state, maker);
  } else if (type == "PipeWire:Interface:Port") {
    const std::string* node_text = find(props, "node.id");
    if (!node_text) return;
    const auto node = parse_u32_id(*node_text);
    const std::string* dir = find(props, "port.direction");
    if (!node || !dir) return;
    const std::string* monitor = find(props, "port.monitor");
    // Monitor ports never enter the state, so no later pass can link them.
    if (monitor && *monitor == "true") return;
    const std::string* channel = find(props, "audio.channel");
    state.ports[id] = PortInfo{*node, channel ? *channel : "MONO", *dir == "out"};
    link_app_audio_ports(state, maker);
  }
}

// The id may be a node, a client or a port; the erases that do not apply do nothing.
void on_audio_global_remove(AudioLinkState& state, LinkMaker& maker, uint32_t id) {
  state.nodes.erase(id);
  state.own_clients.erase(id);
  if (state.ports.erase(id) > 0) drop_links_of_port(state, maker, id);
  // Collected first, because erasing inside the loop over state.ports would invalidate its
  // iterator.
  std::vector<uint32_t> of_node;
  for (const auto& [port, info] : state.ports)
    if (info.node_id == id) of_node.push_back(port);
  for (uint32_t port : of_node) {
    state.ports.erase(port);
    drop_links_of_port(state, maker, port);
  }
  // A removal can also call for new links: when one of two capture inputs goes, the one left takes
  // every channel.
  link_app_audio_ports(state, maker);
}

void on_own_node(AudioLinkState& state, LinkMaker& maker, uint32_t node_id) {
  // The stream reports the same node at several state changes; repeats end here.
  if (state.own_node == node_id) return;
  state.own_node = node_id;
  link_app_audio_ports(state, maker);
}

// Does nothing until both the link factory and our own node are known, so callers need not check.
// Pairs already linked are skipped, which makes repeated calls harmless.
void link_app_audio_ports(AudioLinkState& state, LinkMaker& maker) {
  if (!state.link_factory || !state.own_node) return;
  const uint32_t own = *state.own_node;
  std::vector<std::pair<uint32_t, std::string>> inputs;
  for (const auto& [port, info] : state.ports)
    if (info.node_id == own && !info.output) inputs.emplace_back(port, info.channel);
  std::vector<std::pair<uint32_t, PortInfo>> outputs;
  for (const auto& [port, info] : state.ports) {
    if (!info.output) continue;
    auto node = state.nodes.find(info.node_id);
    if (node != state.nodes.end() && node->second) outputs.emplace_back(port, info);
  }
  for (const auto& [out_port, out] : outputs) {
    for (const auto& [in_port, in_channel] : inputs) {
      // With inputs FL and FR, an FR output goes to FR only and a MONO output to both; with a
      // single input, every output goes to it.
      const bool match = out.channel == in_channel || inputs.size() == 1 || out.channel == "MONO";
      const auto key = std::pair(out_port, in_port);
      if (!match || state.links.contains(key)) continue;
      auto [link, error] = maker.make_link(
          *state.link_factory, {{"link.output.node", std::to_string(out.node_id)},
                                {"link.output.port", std::to_string(out_port)},
                                {"link.input.node", std::to_string(own)},
                                {"link.input.port", std::to_string(in_port)},
                                {"object.linger", "false"}});
      if (link == nullptr) {
        log::debug("zuna_video::linux_audio", "link do som da tela: {}", error);
        // A failed pair is not recorded, so the next pass tries it again.
        continue;
      }
      state.links[key] = link;
    }
  }
}

void drop_all_links(AudioLinkState& state, LinkMaker& maker) {
  for (auto& [pair, link] : state.links) maker.destroy_link(link);
  state.links.clear();
}

std::span<const uint8_t> audio_chunk_bytes(const uint8_t* data, uint32_t max_size, uint32_t offset,
                                           uint32_t size) {
  if (data == nullptr || offset > max_size) return {};
  // offset is at most max_size here, so the subtraction cannot wrap. The result is cut to whole
  // 4-byte floats: max_size 4096, offset 4090 and size 100 leave 6 bytes, of which 4 are used.
  const uint32_t n = std::min(max_size - offset, size) / 4 * 4;
  return {data + offset, n};
}

}  // namespace zuna::video
