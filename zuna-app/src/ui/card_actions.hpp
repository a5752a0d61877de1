// Click actions shared by views: applying a picked stock avatar, creating a channel from the
// community settings' new-channel form, opening a ranking entry's profile, and the card
// objects of an ad campaign's creative slots.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "zuna-base/src/json/value.hpp"
#include "zuna-core/src/ranking/kinds.hpp"

namespace zuna {
class Shell;
struct Core;
class Store;
}  // namespace zuna

namespace zuna::perfil {
// Keeps `ref` as the shell's avatar choice; when it differs from the identity's photo, sets up
// the account with it and asks for interface sound 18.
void apply_avatar_choice(Shell& shell, gui::App& app, const std::string& ref);
}  // namespace zuna::perfil

namespace zuna::comunidade {

// The new-channel form's size limit, per UI thread (0: no limit).
struct ChannelFormState {
  uint32_t limit = 0;
  static ChannelFormState& current();
};
// Only while the community settings modal is open and the trimmed name is not empty: creates
// the channel and empties the name field. The modal stays open.
void create_channel_from_modal(Shell& shell, gui::App& app);

}  // namespace zuna::comunidade

namespace zuna::ranking {
// Whose profile an entry opens: me by my identity's id when the entry (`sub`) is my account,
// else its second key (`zuna_id`), else `sub`; none when that is empty.
std::optional<std::string> profile_key(const Entry& entry, const Store& store);
}  // namespace zuna::ranking

namespace zuna::anuncios {
struct CreativeSlot {
  std::string id;
  std::string image;
  std::string cta;
};
// {id, image, title, text, cta} in that order.
json::Value highlight_card(std::string_view id, std::string_view image, std::string_view title,
                           std::string_view text, std::string_view cta);
// One card per slot with an image, from the title and text fields of the same index (trimmed).
std::vector<json::Value> creative_cards(const std::vector<CreativeSlot>& slots,
                                        const std::vector<std::string>& titles,
                                        const std::vector<std::string>& texts);
}  // namespace zuna::anuncios
