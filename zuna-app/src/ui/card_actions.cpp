/*
 * Carries out clicks that change state through the shell's Core entity, and derives plain values
 * for ranking entries and ad cards. The two actions write inside `Core` updates and notify there,
 * while the ranking and card helpers only read their arguments. Typed names, titles and texts pass
 * through one trimming helper first.
 */
#include "zuna-app/src/ui/card_actions.hpp"

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/language_chips.hpp"

namespace zuna {

namespace {

std::string trimmed(std::string_view s) {
  // Whitespace-only input returns early, so the last-character search below cannot fail; "  ab "
  // gives a = 2, last = 3, length 2.
  const char* ws = " \t\n\r\f\v";
  size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(ws) - a + 1));
}

}  // namespace

namespace perfil {

void apply_avatar_choice(Shell& shell, gui::App& app, const std::string& ref) {
  shell.avatar_choice = ref;
  // The settings Profile page edits its own copy: keep it in step, so its next save does not
  // send the photo this choice replaced.
  if (shell.modal && shell.modal->kind() == ModalKind::settings) shell.picked_picture = ref;
  shell.core().update(app, [&](Core& c, gui::Context<Core>& cx) {
    Store& s = *c.store;
    // Without an identity, or with the same photo, only the shell's fields above have changed: no
    // account call, sound or notify.
    if (!s.me || s.me->photo == ref) return;
    // A copy, so the name and building passed on stay valid even if the call replaces `s.me`.
    Me me = *s.me;
    s.setup_account(me.name, ref, me.building);
    ui::ask_sfx(s, 18);
    cx.notify();
  });
}

}  // namespace perfil

namespace comunidade {

ChannelFormState& ChannelFormState::current() {
  thread_local ChannelFormState s;
  return s;
}

void create_channel_from_modal(Shell& shell, gui::App& app) {
  const Modal::ManageCommunity* m = shell.modal ? shell.modal->as<Modal::ManageCommunity>() : nullptr;
  if (!m || !shell.new_channel_name_input) return;
  std::string name = trimmed(shell.new_channel_name_input.read(app).text());
  if (name.empty()) return;
  shell.core().update(app, [&](Core& c, gui::Context<Core>& cx) {
    c.store->create_channel(m->community, name, shell.new_channel_voice,
                            ChannelFormState::current().limit);
    cx.notify();
  });
  shell.new_channel_name_input.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
    t.set_text("", cx);
    // Tells the field's subscribers that it is now empty.
    cx.emit(gui::TextInputChange{});
  });
}

}  // namespace comunidade

namespace ranking {

std::optional<std::string> profile_key(const Entry& entry, const Store& store) {
  const auto& acc = store.account.account;
  // The empty-id check keeps a blank account from matching an entry whose `sub` is blank.
  if (acc && !acc->id.empty() && acc->id == entry.sub) {
    // My own entry without a usable identity yields none instead of falling through to the entry's
    // keys.
    if (!store.me || store.me->id.empty()) return std::nullopt;
    return store.me->id;
  }
  std::string key = entry.zuna_id && !entry.zuna_id->empty() ? *entry.zuna_id : entry.sub;
  if (key.empty()) return std::nullopt;
  return key;
}

}  // namespace ranking


namespace anuncios {

json::Value highlight_card(std::string_view id, std::string_view image, std::string_view title,
                           std::string_view text, std::string_view cta) {
  json::Object o;
  o["id"] = id;
  o["image"] = image;
  o["title"] = title;
  o["text"] = text;
  o["cta"] = cta;
  return o;
}

std::vector<json::Value> creative_cards(const std::vector<CreativeSlot>& slots,
                                        const std::vector<std::string>& titles,
                                        const std::vector<std::string>& texts) {
  std::vector<json::Value> out;
  for (size_t i = 0; i < slots.size(); ++i) {
    const CreativeSlot& s = slots[i];
    // Skipped slots leave no gap: with images only in slots 0 and 2, the cards land at 0 and 1, so
    // match them by id, not index.
    if (s.image.empty() || i >= titles.size() || i >= texts.size()) continue;
    out.push_back(highlight_card(s.id, s.image, trimmed(titles[i]), trimmed(texts[i]), s.cta));
  }
  return out;
}

}  // namespace anuncios

}  // namespace zuna
