// The Invites tab of the community settings modal: the community link (copy with "Copiado",
// WhatsApp, a new code), the create card with its expiry and use chips, the invite list with
// copy and revoke, and for staff the custom link and the "Members can invite" switch.
//
// Thread contract: UI thread.
//
// Decisions:
// - A fresh "invite:created" is copied only when the signed-in user made it, once, after the
//   frame: an invite made by other staff never replaces what is on the clipboard.
#pragma once

#include <chrono>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
namespace store {
struct Community;
}
}  // namespace zuna

namespace zuna::comunidade {

// How long a fresh invite's row shows "Copiado" / "Copied" after its automatic copy.
inline constexpr std::chrono::milliseconds kCopiedMarkFor{2500};

// The WhatsApp share address of the community's invite link, its message percent-encoded.
std::string whatsapp_share_url(const std::string& community_name, const std::string& code, bool english);
gui::Div CommunityInvitesTab(Shell& shell, const store::Community& community, gui::Context<Shell>& cx);

}  // namespace zuna::comunidade
