// The community announced for the open conversation, what that conversation loads, older
// history through the one history gate, invite links, and the notification level.
#include "zuna-core/src/store/chatx_focus.hpp"

#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::store {

namespace {

// Byte-wise equality with ASCII letters folded to lower case.
bool ascii_iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Stand-in for the chat actions' link reader: the code after "/c/" of a deep link or an
// invite address, or the text itself when it is a bare code.
std::string invite_code_of(std::string_view text) {
  std::string_view t = text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\n')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n')) t.remove_suffix(1);
  if (auto at = t.find("/c/"); at != std::string_view::npos) {
    t = t.substr(at + 3);
    if (auto end = t.find_first_of("/?#"); end != std::string_view::npos) t = t.substr(0, end);
  }
  return std::string(t);
}

}  // namespace

}  // namespace zuna::store

namespace zuna {

namespace fr = store::fr;

void Store::sync_conversation_focus() {
  std::optional<std::string> community;
  std::optional<std::string> channel;
  if (const auto* ch = std::get_if<place::Channel>(&place)) {
    community = ch->community;
    channel = ch->channel;
  } else if (const auto* dm = std::get_if<place::Dm>(&place); dm && dm->peer) {
    channel = store::pair_id("dm:", my_id(), *dm->peer);
  }
  const bool ready = gateway_state == GatewayState::ready && link();
  auto& focus = chatx.focus_community;
  if (community != focus && ready) {
    if (focus) {
      const std::string prefix = *focus + "/";
      std::erase_if(frames.history_loaded,
                    [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
    focus = community;
    boost::json::object m;
    m["t"] = "focus";
    if (community)
      m["community"] = *community;
    else
      m["community"] = nullptr;
    send_value(m);
  }
  if (!channel || channel->empty()) return;  // a community without channels has no history
  if (channel->ends_with("/~feed")) {
    const std::string wall(store::community_of(*channel));
    if (gateway_state == GatewayState::ready) {
      auto it = mural.walls.find(wall);
      if (it == mural.walls.end() || it->second.preview ||
          (!it->second.loaded && !it->second.loading))
        list_posts(wall, "", false);
    }
    mural.unseen_walls.erase(wall);
    return;
  }
  if (social_hooks.request_history) social_hooks.request_history(*this, *channel);
}

void Store::load_history(std::string_view channel) {
  const std::string id(channel);
  if (frames.history_inflight.contains(id) || frames.history_start_reached.contains(id)) return;
  if (gateway_state != GatewayState::ready) return;
  auto it = messages.find(id);
  if (it == messages.end()) return;
  auto first = std::find_if(it->second.begin(), it->second.end(),
                            [](const records::Msg& m) { return !m.pending; });
  if (first == it->second.end()) return;
  frames.history_inflight[id] = clock().now();
  boost::json::object m;
  m["t"] = "history";
  m["channel"] = channel;
  m["before"] = first->at;
  queue_pending_send(m);
}

void Store::open_invite_link(std::string_view text) {
  const std::string code = store::invite_code_of(text);
  if (code.empty() || (chatx.pending_invite && chatx.pending_invite->code == code)) return;
  for (const auto& c : frames.communities) {
    if (!c.vanity.empty() && store::ascii_iequal(c.vanity, code)) {
      if (social_hooks.enter_community) social_hooks.enter_community(*this, c.id);
      return;
    }
  }
  chatx.pending_invite = store::InvitePreview{code, std::nullopt};
  // The preview the overlay shows and joins from: the title lookup fills it.
  invite_preview = InvitePreview{code, std::nullopt};
  if (!social_hooks.web_origin_of) return;
  if (auto origin = social_hooks.web_origin_of(*this); origin && social_hooks.invite_title_task)
    social_hooks.invite_title_task(*this, code, std::move(*origin));
}


}  // namespace zuna
