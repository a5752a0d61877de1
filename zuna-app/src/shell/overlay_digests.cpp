// What each overlay view follows: the open checks the root digests, the digests of what the
// switcher and the Shell-following views show, and the shares of Core of the modal, the dialog
// slot, code share and the report-app dialog.
//
// Thread contract: UI thread.
#include "zuna-app/src/shell/overlays.hpp"

#include "zuna-app/src/anuncios/ads_digest.hpp"
#include "zuna-app/src/apps/apps_digest.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/comunidade/settings_digest.hpp"
#include "zuna-app/src/eventos/modal_digest.hpp"
#include "zuna-app/src/explorar/preview_digest.hpp"
#include "zuna-app/src/modals/app_page.hpp"
#include "zuna-app/src/modals/create_digest.hpp"
#include "zuna-app/src/modals/profile_digest.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/settings_digest.hpp"
#include "zuna-app/src/modals/store_digests.hpp"
#include "zuna-app/src/mural/preview_digest.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/pets/digest.hpp"
#include "zuna-app/src/projetos/digest.hpp"
#include "zuna-app/src/shell/overlay_parts.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/social/creator_digest.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"

namespace zuna {

using namespace overlay_parts;

namespace shell {

namespace {

void add_picture(ui::Digest& d, std::string_view ref) {
  d.add(ref);
  if (ui::is_upload_key(ref)) d.add(reinterpret_cast<uintptr_t>(ui::uploaded_image(ref.substr(5)).get()));
}

void add_optional(ui::Digest& d, const std::optional<std::string>& v) {
  d.add(v.has_value());
  if (v) d.add(std::string_view(*v));
}

}  // namespace

uint64_t overlays_open_digest(const Shell&, const Store& s) {
  ui::Digest d;
  d.add(uint8_t(dialog_of(s))).add(s.apps.code_share.has_value());
  d.add(voice::voice_ui_state().pip_user.has_value()).add(apps::apps_view_state().report_target.has_value());
  d.add(novidades::check_whats_new().value_or("")).add(uint8_t(soltar::drop_state().phase));
  return d.h;
}

uint64_t switcher_digest(const Shell& sh, const Store& s, const gui::App& app) {
  ui::Digest d;
  d.add(sh.switcher_open).add(sh.switcher_selected).add(s.english);
  const std::string query = sh.switcher_input ? sh.switcher_input.read(app).text() : std::string();
  // The rows come back from the last query's while its text, the index's revisions, the voice
  // room's people and (for the empty query) the unread conversations hold.
  const auto items = switcher_items_of(s, query);
  d.add(items.size());
  for (const SwitcherItem& it : items) {
    d.add(it.id).add(it.title).add(it.subtitle).add(it.voice).add(it.person.has_value());
    if (it.person) add_picture(d, s.user(*it.person).photo.value_or(""));
  }
  return d.h;
}

std::optional<uint64_t> modal_shell_digest(const Shell& sh, const Store& s, gui::App& app) {
  if (!sh.modal) return std::nullopt;
  switch (sh.modal->kind()) {
    case ModalKind::settings: return modals::settings_shell_digest(sh, s, app);
    case ModalKind::profile: return modals::profile_shell_digest(sh, s, app);
    case ModalKind::manage_community: return comunidade::settings_shell_digest(sh, s, app);
    case ModalKind::projects:
    case ModalKind::project: return projetos::projects_shell_digest(sh, s, app);
    case ModalKind::apps: return apps::apps_shell_digest(sh, s, app);
    case ModalKind::ads: return anuncios::ads_shell_digest(sh, s, app);
    case ModalKind::creator: return social::creator_shell_digest(sh, s, app);
    case ModalKind::pets:
    case ModalKind::pet_rescue: return pets::pets_shell_digest(sh, s, app);
    case ModalKind::join_or_create: return modals::create_shell_digest(sh, s, app);
    case ModalKind::community_preview: return explorar::preview_shell_digest(sh, s, app);
    case ModalKind::wall: return mural::preview_shell_digest(sh, s, app);
    case ModalKind::event: return eventos::event_shell_digest(sh, s, app);
    default: return std::nullopt;  // a kind without a digest of its own reads the Shell tracked
  }
}

std::optional<uint64_t> dialog_shell_digest(const Shell& sh, const Store& s, gui::App&) {
  // The report dialog's details, the appeal's text: inputs of their own, read as nested views.
  ui::Digest d;
  const Dialog k = dialog_of(s);
  d.add(uint8_t(k));
  if (k == Dialog::notice) {
    if (!overlay_hooks().notice_digest) return std::nullopt;
    d.add(overlay_hooks().notice_digest(sh, s));
  }
  return d.h;
}

std::optional<uint64_t> code_share_shell_digest(const Shell& sh, const Store&, gui::App&) {
  ui::Digest d;
  d.add(sh.code_share_selected);
  add_optional(d, sh.code_share_target);
  // The share's picture lands in the chat view's cache, with a notify of the Shell.
  d.add(bool(sh.chat));
  if (sh.chat) d.add(sh.chat.peek().images.picture_changes());
  return d.h;
}

namespace {

// The apps views' record the report-app dialog draws: its target and the reason picked (a pick
// comes with a notify of Core, its sound's).
uint64_t report_app_record_digest() {
  const apps::AppsViewState& as = apps::apps_view_state();
  ui::Digest d;
  d.add(as.report_target.has_value());
  if (as.report_target) d.add(std::string_view(as.report_target->first)).add(std::string_view(as.report_target->second));
  d.add(as.report_reason.has_value());
  if (as.report_reason) d.add(*as.report_reason);
  return d.h;
}

}  // namespace

std::optional<uint64_t> report_app_shell_digest(const Shell&, const Store&, gui::App&) {
  return report_app_record_digest();
}

uint64_t media_status_digest(const audio::MediaSnapshot& m) {
  ui::Digest d;
  add_optional(d, m.audio_error);
  add_optional(d, m.mic_elsewhere);
  add_optional(d, m.room);
  d.add(m.session_seq).add(m.connected).add(m.connecting).add(m.muted).add(m.deafened).add(m.screen_watching);
  d.add(m.direct);
  return d.h;
}


std::optional<uint64_t> modal_store_share(const Shell& sh, const Core& k, uint64_t changes) {
  return modal_store_share(sh, k, changes, nullptr);
}

std::optional<uint64_t> modal_store_share(const Shell& sh, const Core& k, uint64_t changes, StoreDigestMemos* memos) {
  ui::Digest d;
  // The frame's close button names itself in the language.
  d.add(k.store->english);
  if (!sh.modal) return d.add(changes).h;
  std::optional<uint64_t> own;
  switch (sh.modal->kind()) {
    case ModalKind::settings: {
      const Modal::Settings& m = *sh.modal->as<Modal::Settings>();
      own = modals::settings_store_digest(m, k);
      // The App page's desktop rows (the tray, autostart, the shortcuts' portal, the updater)
      // change with no notify of their own: taken at Core's notifies, as before.
      if (own && sh.window() && modals::shown_page(m.page, modals::developer_switch()) == kSettingsAppPage)
        own = ui::Digest{}.add(*own).add(modals::app_page_digest(sh.window()->app(), *k.store)).h;
      break;
    }
    case ModalKind::profile: own = modals::profile_store_digest(*sh.modal->as<Modal::Profile>(), k); break;
    case ModalKind::manage_community:
      own = modals::manage_community_store_digest(*sh.modal->as<Modal::ManageCommunity>(), sh.controls.settings_tab, k);
      break;
    default: own = module_modal_store_digest(*sh.modal, k, changes, memos); break;
  }
  d.add(uint8_t(sh.modal->kind()));
  return own ? d.add(*own).h : d.add(changes).h;
}

bool modal_shows_levels(const Shell& sh) {
  if (!sh.modal || sh.modal->kind() != ModalKind::settings) return false;
  const uint8_t page = modals::shown_page(sh.modal->as<Modal::Settings>()->page, modals::developer_switch());
  return page == kSettingsVoicePage || page == kSettingsAppPage;
}

std::optional<uint64_t> dialog_store_share(const Shell& sh, const Core& k, uint64_t changes) {
  return dialog_store_share(sh, k, changes, nullptr);
}

std::optional<uint64_t> dialog_store_share(const Shell&, const Core& k, uint64_t changes, StoreDigestMemos* memos) {
  const Store& s = *k.store;
  ui::Digest d;
  const Dialog kind = dialog_of(s);
  d.add(uint8_t(kind)).add(s.english);
  switch (kind) {
    case Dialog::verify: {
      const account::AccountState& a = s.account;
      d.add(a.verification_starting);
      add_optional(d, a.verification_state);
      d.add(a.account.has_value());
      if (a.account) {
        const records::Verify& v = a.account->verify;
        d.add(v.overdue).add(std::string_view(v.state)).add(v.grace_until.has_value()).add(v.grace_until.value_or(0));
      }
      return d.h;
    }
    case Dialog::invite:
      add_optional(d, s.invite_preview->title);
      return d.h;
    case Dialog::notice: return d.add(notice_store_digest(k, changes, memos).value_or(changes)).h;
    case Dialog::report: return d.add(report_store_digest(k).value_or(changes)).h;
    default: return d.add(changes).h;
  }
}

std::optional<uint64_t> code_share_store_share(const Shell& sh, const Core& k, uint64_t changes) {
  return code_share_store_share(sh, k, changes, nullptr);
}

std::optional<uint64_t> code_share_store_share(const Shell&, const Core& k, uint64_t changes, StoreDigestMemos* memos) {
  return ui::Digest{}.add(code_share_store_digest(k, changes, memos).value_or(changes)).h;
}

std::optional<uint64_t> report_app_store_share(const Shell&, const Core& k, uint64_t) {
  // The app's name and the reasons come from the apps' record; of the Store only the language.
  return ui::Digest{}.add(k.store->english).add(report_app_record_digest()).h;
}

}  // namespace shell

}  // namespace zuna
