/*
 * Feeds hand-made PipeWire registry events to the link rules and checks which port pairs end up
 * linked, with no daemon involved. Graph turns short calls into events and passes them on with the
 * shared link state and a RecordingMaker, which stands in for the link factory and remembers the
 * links still alive. Event order is part of what is tested, since links appear only once the
 * factory, the capture node and the ports are all known. The last two tests check the id parser
 * and the chunk reader on their own.
 */
#include "zuna-video/src/linux_audio/link_rules.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace zuna::video;

namespace {

// Records links as "out>in" of port ids; handles are the pair's index + 1.
struct RecordingMaker final : LinkMaker {
  std::map<LinkHandle, std::string> alive;
  // Only grows, even when links are destroyed, so its size counts creations and exposes a link
  // made twice.
  std::vector<std::vector<std::pair<std::string, std::string>>> made_props;
  std::set<std::string> fail;  // pairs whose creation fails
  intptr_t next = 1;
  std::pair<LinkHandle, std::string> make_link(
      const std::string& factory,
      const std::vector<std::pair<std::string, std::string>>& props) override {
    EXPECT_EQ(factory, "link-factory");
    // Reads the properties by position: index 1 is the output port and index 3 the input port, so
    // ports 11 and 51 give "11>51". Reordering them in the link rules breaks every expectation
    // here.
    const std::string pair = props[1].second + ">" + props[3].second;
    // A refused pair returns a null handle before anything is recorded, so it shows up neither as
    // alive nor as made.
    if (fail.contains(pair)) return {nullptr, "Operation not permitted"};
    made_props.push_back(props);
    // Handles are plain numbers cast to the handle type and must never be dereferenced. Counting
    // from 1 keeps them apart from the null that means failure.
    auto h = reinterpret_cast<LinkHandle>(next++);
    alive[h] = pair;
    return {h, {}};
  }
  void destroy_link(LinkHandle link) override {
    EXPECT_TRUE(alive.erase(link)) << "destroyed twice or never made";
  }
  // A set makes the comparison independent of creation order, but it also merges two links of the
  // same pair; made_props is the place to look for those.
  std::set<std::string> links() const {
    std::set<std::string> s;
    for (const auto& [h, p] : alive) s.insert(p);
    return s;
  }
};

constexpr uint32_t kOwn = 50;
// Passed with each event as the capturing process's own id; nodes get "77" by default and so
// belong to another process.
const std::string kPid = "4321";

struct Graph {
  AudioLinkState state;
  RecordingMaker maker;
  void factory() {
    on_audio_global(state, maker, 1, "PipeWire:Interface:Factory",
                    {{"factory.type.name", "PipeWire:Interface:Link"}, {"factory.name", "link-factory"}}, kPid);
  }
  void node(uint32_t id, std::string cls, std::optional<std::string> pid = "77") {
    AudioProps p{{"media.class", cls}};
    // Without a pid the property is left out altogether, which is a different case from an empty
    // value.
    if (pid) p["application.process.id"] = *pid;
    on_audio_global(state, maker, id, "PipeWire:Interface:Node", p, kPid);
  }
  void port(uint32_t id, uint32_t node, const char* dir, std::optional<std::string> channel,
            bool monitor = false) {
    AudioProps p{{"node.id", std::to_string(node)}, {"port.direction", dir}};
    // A missing channel is how a mono port is described here.
    if (channel) p["audio.channel"] = *channel;
    if (monitor) p["port.monitor"] = "true";
    on_audio_global(state, maker, id, "PipeWire:Interface:Port", p, kPid);
  }
  // The capture stream with inputs 51 FL and 52 FR.
  void capture() {
    // Both inputs are announced before a case adds its outputs: with only one known, every output
    // would be linked to that one.
    port(51, kOwn, "in", "FL");
    port(52, kOwn, "in", "FR");
    on_own_node(state, maker, kOwn);
  }
};

}  // namespace

TEST(AudioLinks, PlaybackStreamsOfOtherProcessesAreLinkedByChannel) {
  using Set = std::set<std::string>;
  struct Case {
    const char* what;
    std::function<void(Graph&)> add;
    Set want;
  };
  // Each case runs on a fresh graph whose factory and capture stream are already known, and the
  // wanted set is complete, so an extra link fails as well as a missing one.
  for (const Case& c : std::vector<Case>{
           {"stereo player: FL to FL, FR to FR",
            [](Graph& g) { g.node(10, "Stream/Output/Audio"); g.port(11, 10, "out", "FL"); g.port(12, 10, "out", "FR"); },
            {"11>51", "12>52"}},
           {"mono (no channel) to both inputs",
            [](Graph& g) { g.node(10, "Stream/Output/Audio"); g.port(11, 10, "out", std::nullopt); },
            {"11>51", "11>52"}},
           {"5.1: only FL and FR",
            [](Graph& g) {
              g.node(10, "Stream/Output/Audio");
              g.port(11, 10, "out", "FL"); g.port(12, 10, "out", "FR"); g.port(13, 10, "out", "FC"); g.port(14, 10, "out", "LFE");
            },
            {"11>51", "12>52"}},
           {"our own process's playback: never",
            [](Graph& g) { g.node(10, "Stream/Output/Audio", kPid); g.port(11, 10, "out", "FL"); },
            {}},
           {"a node made by a client of our own process: never",
            [](Graph& g) {
              // These nodes carry no process id themselves, so ownership has to be found through
              // client.id. Clients 8 and 9 are ours by one property each and client 7 is foreign,
              // so of ports 11, 21 and 31 only 31 is linked.
              on_audio_global(g.state, g.maker, 8, "PipeWire:Interface:Client", {{"application.process.id", kPid}}, kPid);
              on_audio_global(g.state, g.maker, 9, "PipeWire:Interface:Client", {{"pipewire.sec.pid", kPid}}, kPid);
              on_audio_global(g.state, g.maker, 7, "PipeWire:Interface:Client", {{"application.process.id", "77"}}, kPid);
              for (auto [node, client] : {std::pair{10, "8"}, {20, "9"}, {30, "7"}}) {
                on_audio_global(g.state, g.maker, node, "PipeWire:Interface:Node",
                                {{"media.class", "Stream/Output/Audio"}, {"client.id", client}}, kPid);
                g.port(node + 1, node, "out", "FL");
              }
            },
            {"31>51"}},
           {"no process id: linked",
            [](Graph& g) { g.node(10, "Stream/Output/Audio", std::nullopt); g.port(11, 10, "out", "FL"); },
            {"11>51"}},
           {"monitor ports and sinks: never",
            [](Graph& g) {
              // Two separate reasons to refuse: a monitor port on an otherwise eligible node, then
              // an ordinary output port on a sink.
              g.node(10, "Stream/Output/Audio"); g.port(11, 10, "out", "FL", true);
              g.node(20, "Audio/Sink"); g.port(21, 20, "out", "FL");
            },
            {}},
           {"a class only close to playback: never",
            [](Graph& g) { g.node(10, "Stream/Output/Audio/x"); g.port(11, 10, "out", "FL"); },
            {}},
           {"port before its node: linked when the node comes",
            [](Graph& g) { g.port(11, 10, "out", "FL"); g.node(10, "Stream/Output/Audio"); },
            {"11>51"}},
           {"input ports of others and bad node ids are ignored",
            [](Graph& g) {
              g.node(10, "Stream/Output/Audio");
              g.port(11, 10, "in", "FL");
              // "-10" is no valid id, so port 12 belongs to no node, while "+10" below parses as
              // 10 and gets port 13 linked.
              AudioProps p{{"node.id", "-10"}, {"port.direction", "out"}, {"audio.channel", "FL"}};
              on_audio_global(g.state, g.maker, 12, "PipeWire:Interface:Port", p, kPid);
              p["node.id"] = "+10";
              on_audio_global(g.state, g.maker, 13, "PipeWire:Interface:Port", p, kPid);
              p = {{"node.id", "10"}, {"audio.channel", "FL"}};  // no direction
              on_audio_global(g.state, g.maker, 14, "PipeWire:Interface:Port", p, kPid);
            },
            {"13>51"}},
       }) {
    Graph g;
    g.factory();
    g.capture();
    c.add(g);
    EXPECT_EQ(g.maker.links(), c.want) << c.what;
  }
}

TEST(AudioLinks, NothingIsLinkedUntilTheFactoryAndOurNodeAreKnownAndPropsAreInOrder) {
  Graph g;
  g.node(10, "Stream/Output/Audio");
  g.port(11, 10, "out", "FL");
  g.port(51, kOwn, "in", "FL");
  g.port(52, kOwn, "in", "FR");
  EXPECT_TRUE(g.maker.links().empty());
  on_own_node(g.state, g.maker, kOwn);
  EXPECT_TRUE(g.maker.links().empty());  // no link factory yet
  g.factory();
  // Input 52 is known too, but an FL output goes to the FL input alone once both exist.
  EXPECT_EQ(g.maker.links(), std::set<std::string>{"11>51"});
  ASSERT_EQ(g.maker.made_props.size(), 1u);
  // The exact order matters to RecordingMaker as well. With object.linger false, PipeWire removes
  // the link when the client that made it goes away.
  EXPECT_EQ(g.maker.made_props[0], (std::vector<std::pair<std::string, std::string>>{
                                       {"link.output.node", "10"}, {"link.output.port", "11"},
                                       {"link.input.node", "50"}, {"link.input.port", "51"},
                                       {"object.linger", "false"}}));
  // Passes after that make nothing twice.
  link_app_audio_ports(g.state, g.maker);
  // Announcing a known node again triggers no second link either.
  g.node(10, "Stream/Output/Audio");
  EXPECT_EQ(g.maker.made_props.size(), 1u);
}

TEST(AudioLinks, RemovalsDestroyTheirLinksAndAFailedLinkIsRetriedByTheNextPass) {
  Graph g;
  g.factory();
  g.capture();
  g.node(10, "Stream/Output/Audio");
  g.port(11, 10, "out", "FL");
  g.port(12, 10, "out", "FR");
  g.node(20, "Stream/Output/Audio");
  // "MONO" is treated like a missing channel and goes to both inputs.
  g.port(21, 20, "out", "MONO");
  EXPECT_EQ(g.maker.links(), (std::set<std::string>{"11>51", "12>52", "21>51", "21>52"}));
  on_audio_global_remove(g.state, g.maker, 12);  // one port
  EXPECT_EQ(g.maker.links(), (std::set<std::string>{"11>51", "21>51", "21>52"}));
  on_audio_global_remove(g.state, g.maker, 20);  // a whole node: its ports go with it
  EXPECT_EQ(g.maker.links(), std::set<std::string>{"11>51"});
  // The state must forget the port too, or a later pass could try to link a port that no longer
  // exists.
  EXPECT_FALSE(g.state.ports.contains(21));

  g.maker.fail.insert("31>51");
  g.node(30, "Stream/Output/Audio");
  g.port(31, 30, "out", "FL");
  EXPECT_FALSE(g.maker.links().contains("31>51"));
  g.maker.fail.clear();
  // No event arrives after the failure is lifted, so the pass is run by hand; the failed pair must
  // not have been remembered as linked.
  link_app_audio_ports(g.state, g.maker);
  EXPECT_TRUE(g.maker.links().contains("31>51"));

  // Our own FL input leaving: its links go, and FR, now the only input, takes every output.
  on_audio_global_remove(g.state, g.maker, 51);
  EXPECT_EQ(g.maker.links(), (std::set<std::string>{"11>52", "31>52"}));
  // With the input back, drop_all_links has links on both inputs to remove, and both the maker and
  // the state must end up empty.
  g.port(51, kOwn, "in", "FL");
  drop_all_links(g.state, g.maker);
  EXPECT_TRUE(g.maker.alive.empty());
  EXPECT_TRUE(g.state.links.empty());
}

TEST(AudioLinks, WithOneInputKnownEveryOutputGoesToItAndKeepsThatLinkWhenTheSecondComes) {
  Graph g;
  g.factory();
  g.port(51, kOwn, "in", "FL");
  on_own_node(g.state, g.maker, kOwn);
  g.node(10, "Stream/Output/Audio");
  g.port(11, 10, "out", "FL");
  g.port(12, 10, "out", "FR");
  EXPECT_EQ(g.maker.links(), (std::set<std::string>{"11>51", "12>51"}));
  g.port(52, kOwn, "in", "FR");
  // Port 12 gains its proper FR input, yet 12>51 from the single-input time is not withdrawn.
  EXPECT_EQ(g.maker.links(), (std::set<std::string>{"11>51", "12>51", "12>52"}));
}

TEST(AudioLinks, NodeIdsParseAsUnsigned32BitDecimals) {
  struct Row {
    const char* text;
    std::optional<uint32_t> want;
  };
  // 4294967295 is the largest 32-bit value and the next number is refused, not wrapped; the
  // 20-digit row overflows 64 bits as well. One leading plus is accepted if a digit follows.
  for (Row r : {Row{"0", 0u}, Row{"+7", 7u}, Row{"4294967295", 4294967295u}, Row{"4294967296", {}},
                Row{"99999999999999999999", {}}, Row{"", {}}, Row{"+", {}}, Row{"-1", {}},
                Row{"1a", {}}, Row{" 1", {}}})
    EXPECT_EQ(parse_u32_id(r.text), r.want) << r.text;
}

TEST(AudioChunks, ChunksAreReadFromTheirOffsetAndNeverPastTheBlock) {
  std::vector<uint8_t> block(64);
  struct Row {
    const char* what;
    uint32_t max_size, offset, size;
    size_t want_offset, want_bytes;
  };
  // At offset 40 only 64 - 40 = 24 bytes remain. The huge offset plus 64 wraps to 48 in 32-bit
  // arithmetic, which would look like a position inside the block, so a plain sum is no valid
  // check. Seven bytes hold one whole 4-byte float.
  for (Row r : {Row{"whole", 64, 0, 64, 0, 64}, Row{"size above the block: the block", 64, 0, 1000, 0, 64},
                Row{"at an offset", 64, 16, 32, 16, 32},
                Row{"offset + size past the block: up to the block", 64, 40, 64, 40, 24},
                Row{"offset past the block: nothing", 64, 65, 4, 0, 0},
                Row{"huge offset: nothing", 64, 0xFFFFFFF0u, 64, 0, 0},
                Row{"whole floats only", 64, 0, 7, 0, 4}}) {
    auto got = audio_chunk_bytes(block.data(), r.max_size, r.offset, r.size);
    EXPECT_EQ(got.size(), r.want_bytes) << r.what;
    // An empty result has no meaningful pointer, so want_offset is ignored in those rows.
    if (!got.empty()) {
      EXPECT_EQ(got.data(), block.data() + r.want_offset) << r.what;
    }
  }
  EXPECT_TRUE(audio_chunk_bytes(nullptr, 64, 0, 64).empty());
}
