/*
 * Decides whether files dropped on the window are accepted, and for which conversation.
 * DropToChatPanel tests its cases in order and returns at the first that applies. Refusals carry a
 * reason and no key, accepted drops a key and no reason.
 */
#include "zuna-app/src/chat/drop.hpp"

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/posting.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"

namespace zuna::chat {

namespace {
std::string open_conversation_text(bool en) {
  return en ? "Open a channel or a conversation and drop again." : "Abra um canal ou uma conversa e solte de novo.";
}
std::string cannot_send_text(bool en) {
  return en ? "You can't send messages here right now." : "Você não pode mandar mensagens aqui agora.";
}
}  // namespace

DropTarget drop_rejected_entry(bool english, std::string reason) {
  return DropTarget{english ? "You can't send files here" : "Aqui não dá para enviar arquivos", std::move(reason),
                    DropTarget::Kind::refused, {}};
}

DropTarget DropToChatPanel(const Shell& sh, const Store& s) {
  const bool en = s.english;
  // Comes first: an open modal or switcher refuses the drop even with a usable conversation behind
  // it.
  if (sh.modal || sh.switcher_open) return drop_rejected_entry(en, open_conversation_text(en));
  // A direct message place without a peer passes both place tests and ends in the final refusal.
  if (const auto* dm = std::get_if<place::Dm>(&s.place); dm && dm->peer) {
    if (s.closed_dms.contains(*dm->peer)) return drop_rejected_entry(en, cannot_send_text(en));
    return DropTarget{(en ? "Send to your conversation with " : "Enviar para a conversa com ") + s.user(*dm->peer).name, "",
                      DropTarget::Kind::conversation, s.dm_channel_id(*dm->peer)};
  }
  if (const auto* ch = std::get_if<place::Channel>(&s.place)) {
    // Points into the store's own channel list and stays null if the open channel is in no
    // community.
    const store::Channel* found = nullptr;
    for (const auto& c : s.communities)
      for (const auto& cat : c.categories)
        for (const auto& x : cat.channels)
          if (!found && x.id == ch->channel) found = &x;
    if (!found) return drop_rejected_entry(en, open_conversation_text(en));
    if (found->voice) {
      // Viewing a room is not enough: with a session in room A, a drop on room B is refused.
      if (!s.voice_session || s.voice_session->channel != found->id)
        return drop_rejected_entry(en, en ? "Join the room to use its chat." : "Entre na sala para usar o chat dela.");
      if (!store::may_post(s, found->id)) return drop_rejected_entry(en, cannot_send_text(en));
      return DropTarget{en ? "Send to the room chat" : "Enviar no chat da sala", "", DropTarget::Kind::room_chat, found->id};
    }
    // Tested before the posting right, so a feed asks for another conversation instead of
    // reporting a missing permission.
    if (found->id.ends_with("/~feed")) return drop_rejected_entry(en, open_conversation_text(en));
    if (!store::may_post(s, found->id)) return drop_rejected_entry(en, cannot_send_text(en));
    return DropTarget{(en ? "Send to #" : "Enviar para #") + Store::channel_name(*found, en), "",
                      DropTarget::Kind::conversation, found->id};
  }
  return drop_rejected_entry(en, open_conversation_text(en));
}

}  // namespace zuna::chat
