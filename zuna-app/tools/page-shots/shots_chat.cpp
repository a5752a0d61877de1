// The chat view's shots: a busy channel with a hovered row, its toolbar and the community emoji
// panel, a direct conversation's start, a coding peer's header, the owner's checklist and the
// welcome hero, each drawn alone at the window's size; then the shell with a channel open and
// the composer's faces, pops and chips in the shell.
#include <boost/json/parse.hpp>

#include <fstream>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/code_link/dispatch.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

std::string first_channel_of(demo::Demo& d, size_t community) {
  const auto& list = d.store().frames.communities;
  if (community >= list.size() || list[community].channels.empty()) return {};
  return list[community].channels.front().id;
}

std::string community_named(demo::Demo& d, std::string_view name) {
  for (const auto& c : d.store().frames.communities)
    if (c.name == name && !c.channels.empty()) return c.channels.front().id;
  return {};
}

constexpr const char* kCommunity = "c-0000000001";

// A friend whose presence says they are coding.
std::string coding_peer(demo::Demo& d) {
  std::string peer;
  for (const auto& [id, u] : d.store().frames.presence)
    if (u.activity && u.activity->app == "code") peer = id;
  return peer;
}
constexpr const char* kGeral = "c-0000000001/geral";
// Communities where the user is a plain member, and the channels their welcome cards open.
constexpr const char* kGarden = "c-0000000006";
constexpr const char* kGardenFirst = "c-0000000006/geral";
constexpr const char* kFootball = "c-0000000004";
constexpr const char* kFootballFirst = "c-0000000004/geral";

// The community channel `channel` of `community` open in the shell, with `also` in the frame.
std::function<std::string(demo::Demo&)> in_channel(std::string channel, std::string also = "messages") {
  return [channel, also](demo::Demo& d) {
    const auto* at = std::get_if<place::Channel>(&d.store().place);
    if (!at || at->channel != channel) return channel + " is not open";
    return paths::shows(also)(d);
  };
}

// The conversation with `peer` open in the shell.
std::function<std::string(demo::Demo&)> in_dm(std::string peer, std::string also = "messages") {
  return [peer, also](demo::Demo& d) {
    const auto* dm = std::get_if<place::Dm>(&d.store().place);
    if (!dm || dm->peer != peer)
      return "the conversation with " + peer + " is not open" + (dm ? " (" + dm->peer.value_or("none") + "'s is)" : std::string(" (no dm)"));
    return paths::shows(also)(d);
  };
}

// Messages from the rail, then the person's conversation row.
void open_dm(demo::Demo& d, const std::string& peer) {
  paths::click(d, "rail-dms");
  paths::reveal(d, "dm-items", "dm-" + peer);
  paths::click(d, "dm-" + peer);
}

// Someone not in the Messages list: their picture at the head of their message in #geral, then
// the profile's message button.
void message_from_profile(demo::Demo& d, const std::string& head) {
  paths::enter(d, kCommunity, kGeral);
  paths::reveal(d, "messages", "g-av-" + head);
  paths::click(d, "g-av-" + head, std::chrono::milliseconds(600));
  paths::reveal(d, "profile-scroll", "p-dm");
  paths::click(d, "p-dm");
}

// The channel of the community `community_id` from the rail and its room list.
std::string community_of_channel(const std::string& channel) { return channel.substr(0, channel.find('/')); }

Shot path_shot(Shot shot, std::function<std::string(demo::Demo&)> opened) {
  shot.opened = std::move(opened);
  return beside_ci(std::move(shot));
}

}  // namespace

void add_chat_shots(ShotList& list) {
  // A row under the pointer, its tools, and the community's emoji panel from them.
  list.push_back(path_shot({"chat-busy", [](demo::Demo& d) {
                    paths::enter(d, kCommunity, kGeral);
                    paths::reveal(d, "messages", "bw-m-geral-r");
                    paths::hover(d, "bw-m-geral-r");
                    paths::click(d, "rx-m-geral-r");
                  }}, in_channel(kGeral, "rxe-m-geral-r-ce-festa")));
  // A conversation with no messages yet, from the person's profile.
  list.push_back(path_shot({"chat-dm-start", [](demo::Demo& d) { message_from_profile(d, "m-geral-0290"); }}, in_dm("u-020", "intro")));
  list.push_back(path_shot({"chat-dm-coder", [](demo::Demo& d) { open_dm(d, coding_peer(d)); }},
                           [](demo::Demo& d) { return in_dm(coding_peer(d))(d); }));
  list.push_back(path_shot({"chat-checklist", [](demo::Demo& d) {
                    const std::string ch = community_named(d, "Oficina da Luana");
                    paths::enter(d, community_of_channel(ch), ch);
                  }}, [](demo::Demo& d) { return in_channel(community_named(d, "Oficina da Luana"), "checklist")(d); }));
  // The channel's start: its list scrolled to the top by the wheel.
  list.push_back(path_shot({"chat-hero", [](demo::Demo& d) {
                    const std::string ch = first_channel_of(d, 1);
                    paths::enter(d, community_of_channel(ch), ch);
                    for (int i = 0; i < 40; ++i) d.window->scroll("messages", {0, -400});
                    d.advance(std::chrono::milliseconds(100));
                  }}, [](demo::Demo& d) { return in_channel(first_channel_of(d, 1), "intro")(d); }));
  list.push_back(path_shot({"chat-shell", [](demo::Demo& d) { paths::enter(d, kCommunity, kGeral); }}, in_channel(kGeral)));
  // Typed into the channel's composer; the second name picked with the arrow key.
  list.push_back(path_shot({"composer-mention", [](demo::Demo& d) {
                    paths::enter(d, kCommunity, kGeral);
                    paths::click(d, "composer-input", std::chrono::milliseconds(100));
                    paths::type(d, "Valeu @");
                    paths::press(d, "down", std::chrono::milliseconds(100));
                  }}, in_channel(kGeral, "mention-pop")));
  // A reply to a row, two files dragged in from the file manager, a line typed and the faces.
  list.push_back(path_shot({"composer-chips", [](demo::Demo& d) {
                    const auto dir = std::filesystem::temp_directory_path() / "zuna-shot-files";
                    std::filesystem::create_directories(dir);
                    std::vector<std::string> files;
                    for (auto [name, bytes] : {std::pair{"relatorio.pdf", 1'499'999}, std::pair{"notas.txt", 400}}) {
                      std::ofstream(dir / name) << std::string(static_cast<size_t>(bytes), 'x');
                      files.push_back((dir / name).string());
                    }
                    paths::enter(d, kCommunity, kGeral);
                    paths::reveal(d, "messages", "bw-m-geral-q");
                    paths::hover(d, "bw-m-geral-q");
                    paths::click(d, "rp-m-geral-q");
                    paths::drop_files(d, "messages", files);
                    paths::click(d, "composer-input", std::chrono::milliseconds(100));
                    paths::type(d, "Seguem os arquivos");
                    paths::click(d, "emoji");
                  }}, [](demo::Demo& d) {
                    std::string missing = in_channel(kGeral, "emoji-pop")(d);
                    if (missing.empty()) missing = paths::shows_all({"reply-bar", "att-chip-0", "att-chip-1"})(d);
                    return missing.empty() ? paths::shows_text("Seguem os arquivos")(d) : missing;
                  }));
  // A community whose rules ask to be accepted, where the user is a plain member: its welcome
  // card's "Começar", then the composer asks for the rules first.
  list.push_back(path_shot({"composer-rules", [](demo::Demo& d) {
                    paths::enter(d, kGarden);
                    paths::click(d, "wc-go");
                  }}, in_channel(kGardenFirst, "rules-text")));
  // A moderator times the user out: the server's changed record of the community carries it.
  list.push_back(path_shot({"composer-timeout", [](demo::Demo& d) {
                    paths::community_changed(d, kFootball, [&](boost::json::object& c) {
                      c["timeouts"] = boost::json::object{{"u-demo", d.store().clock().wall_ms() + 30 * 60'000}};
                    });
                    paths::enter(d, kFootball);
                    paths::click(d, "wc-go");
                  }}, in_channel(kFootballFirst, "composer-timeout")));
  // A message the server refuses for the channel's slow mode: the text comes back, the wait
  // shows under it, and a second Enter keeps the text.
  list.push_back(path_shot({"composer-slow", [](demo::Demo& d) {
                    paths::enter(d, kCommunity, kGeral);
                    paths::click(d, "composer-input", std::chrono::milliseconds(100));
                    paths::type(d, "Bom dia, pessoal!");
                    paths::press(d, "enter", std::chrono::milliseconds(100));
                    std::string ref;
                    for (const auto& m : d.store().messages.at(kGeral))
                      if (m.text == "Bom dia, pessoal!") ref = m.id;
                    d.update([&](Store& s) {
                      s.handle_frame(boost::json::parse(R"({"t":"msg:denied","reason":"slow","retryAfter":30,"channel":")" +
                                                        std::string(kGeral) + R"(","ref":")" + ref + R"("})"));
                    });
                    paths::press(d, "enter", std::chrono::milliseconds(100));
                  }}, [](demo::Demo& d) {
                    std::string missing = in_channel(kGeral, "composer-slow")(d);
                    return missing.empty() ? paths::shows_text("Bom dia, pessoal!")(d) : missing;
                  }));
  // A share the editor handed over through its bridge, shown once a channel is open.
  list.push_back(path_shot({"code-share", [](demo::Demo& d) {
                    auto [tx, rx] = channel<std::string>();
                    code_link::dispatch_bridge_message(
                        d.app, launch::Editor{boost::json::value(boost::json::object{
                                                  {"t", "share.open"},
                                                  {"sub", "sub-demo"},
                                                  {"title", "Mapa das feiras"},
                                                  {"text", "Terminei o mapa das feiras livres do Recife!"},
                                                  {"url", "https://feiras.example"}}),
                                              std::move(tx)});
                    d.advance(std::chrono::milliseconds(300));
                    paths::enter(d, kCommunity, kGeral);
                  }}, in_channel(kGeral, "share-title")));
  // The person's conversation, then the server's answer that it is closed until they are friends.
  list.push_back(path_shot({"composer-dm-closed", [](demo::Demo& d) {
                    message_from_profile(d, "m-geral-0290");
                    d.update([](Store& s) {
                      s.handle_frame(boost::json::parse(R"({"t":"dm.state","id":"u-020","open":false,"friend":true})"));
                    });
                  }}, in_dm("u-020", "dm-closed")));
}

}  // namespace zuna::shots
