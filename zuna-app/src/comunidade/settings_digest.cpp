/*
 * Folds the state that the community settings modal draws from into one 64-bit number, so two
 * moments can be compared without keeping copies of the fields. The entry function first rules out
 * the cases it cannot cover and returns nothing for them, then feeds the Shell's fields, the
 * community page's state and some state kept outside the Shell into one digest. Values go in by a
 * fixed order, so a new field that changes the drawing has to be added here too, or its change
 * leaves the number as it was.
 */
#include "zuna-app/src/comunidade/settings_digest.hpp"

#include "zuna-app/src/comunidade/general_tab.hpp"
#include "zuna-app/src/comunidade/invites_tab.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/comunidade/settings_change.hpp"
#include "zuna-app/src/enquadrar/enquadrar.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/modals/app_page.hpp"
#include "zuna-app/src/modals/create_dialog.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_actions.hpp"
#include "zuna-app/src/ui/copied.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::comunidade {

namespace {

using namespace std::chrono_literals;

// The presence flag goes in first, so an absent value and an empty string feed different input:
// false alone against true and then an empty text.
void add_optional(ui::Digest& d, const std::optional<std::string>& v) {
  d.add(v.has_value());
  if (v) d.add(std::string_view(*v));
}

// Both sizes go in before the strings to mark where one list ends. Without them, base {a} with
// nothing sent and an empty base with {a} sent would feed the same input; now they start 1, 0 and
// 0, 1.
void add_sent(ui::Digest& d, const std::map<std::string, SentList>& m) {
  d.add(m.size());
  for (const auto& [k, v] : m) {
    d.add(std::string_view(k)).add(v.base.size()).add(v.sent.size());
    for (const auto& s : v.base) d.add(std::string_view(s));
    for (const auto& s : v.sent) d.add(std::string_view(s));
  }
}

// Timed marks go in as yes or no at `now`, not as their instants, so the passing of time alters
// the result only when a mark starts or ends.
void add_ui(ui::Digest& d, const CommunityUi& u, gui::Instant now) {
  d.add(u.notify_choices_open);
  add_sent(d, u.role_perms_sent);
  add_sent(d, u.member_roles_sent);
  d.add(std::string_view(u.settings_for)).add(u.general_filled.has_value());
  if (u.general_filled) d.add(std::string_view(u.general_filled->first)).add(u.general_filled->second);
  d.add(u.welcome_saved_edits);
  add_optional(d, u.open_role);
  add_optional(d, u.renaming_role);
  add_optional(d, u.deleting_role);
  add_optional(d, u.member_menu_open);
  add_optional(d, u.pending_ban);
  add_optional(d, u.pending_transfer);
  d.add(u.members_view).add(u.channel_edit.has_value());
  if (u.channel_edit)
    d.add(uint8_t(u.channel_edit->kind)).add(std::string_view(u.channel_edit->id))
        .add(std::string_view(u.channel_edit->started_from));
  add_optional(d, u.channel_menu);
  add_optional(d, u.channel_delete_pending);
  add_optional(d, u.icon_picker);
  d.add(u.adding_category);
  // The Invites tab's timed marks (its own timers notify the Shell at their ends).
  const bool fresh = u.auto_copied_invite && ui::copied_within(u.auto_copied_invite->second, now, kCopiedMarkFor);
  d.add(fresh);
  // The invite counts only while its mark is fresh; an expired one left in the field adds nothing.
  if (fresh) d.add(std::string_view(u.auto_copied_invite->first));
  d.add(modals::copied_label_shown(u.invite_link_copied_at, now));
  add_optional(d, u.renaming_emoji);
}

}  // namespace

std::optional<uint64_t> settings_shell_digest(const Shell& sh, const Store& st, gui::App& app) {
  const Modal::ManageCommunity* m = sh.modal ? sh.modal->as<Modal::ManageCommunity>() : nullptr;
  if (!m) return std::nullopt;
  const store::Community* c = st.community(m->community);
  // With the community absent from the store there are no tabs to check against, so the stored
  // choice stands.
  const uint8_t tab = c ? selected_tab(*c, st.my_id(), sh.controls.settings_tab) : sh.controls.settings_tab;
  // The Feed tab reads the wall's forms; this community's framing editors follow their drag and
  // the pointer (another's, left open on this thread, does not show here).
  if (tab == kFeed || enquadrar::is_active_target(enquadrar::CommunityCover{m->community}) ||
      enquadrar::is_active_target(enquadrar::CommunityIcon{m->community}))
    return std::nullopt;
  const gui::Instant now = app.now();
  ui::Digest d;
  d.add(std::string_view(m->community)).add(sh.modal_openings).add(sh.controls.settings_tab).add(tab);
  d.add(shows_saved_mark(sh, now) || (sh.saved_flash_at && now < *sh.saved_flash_at));
  // Only these two tabs take in the store's next timed change; a wall clock below zero is passed
  // as 0.
  if (tab == kMembers || tab == kInvites)
    d.add(next_timed_change(st, m->community, std::max<int64_t>(st.clock().wall_ms(), 0)));
  add_ui(d, sh.community_ui, now);
  const CommunitySettingsForms& f = sh.community_settings;
  d.add(f.new_invite_expiry).add(f.new_invite_uses).add(f.welcome_text_edits)
      .add(f.members_filter_generation);
  for (uint8_t flag : f.flags) d.add(flag);
  d.add(sh.join_text_edits).add(sh.new_channel_voice).add(sh.pages.country_picker);
  // The new voice channel's people limit: its pill's click notifies the Shell alone.
  d.add(ChannelFormState::current().limit);
  // The General tab's pickers.
  const GeneralTabState& g = general_tab_state();
  d.add(g.cover_picker_open).add(g.icon_picker_open).add(g.icon_family).add(modals::settings_cover_tab());
  // Pictures that landed: the community's icon and cover, members' avatars, emojis.
  d.add(ui::UploadedImages::current().picture_changes());
  if (const images::Cache* cache = sh.root.avatar_cache.cache.get()) d.add(cache->picture_changes());
  return d.h;
}

}  // namespace zuna::comunidade
