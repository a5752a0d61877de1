/*
 * Checks whether typed search text can be a username and sends the friend request for it. The page
 * calls add_friend_username while drawing the row, and the row's click hands the resulting name to
 * add_friend_from_search. That one changes the input only after the request went out through the
 * store.
 */
#include "zuna-app/src/pages/add_friend.hpp"

#include "zuna-app/src/shell/controls.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::pages {

namespace {

bool handle_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

std::string_view trim(std::string_view s) {
  const char* ws = " \t\n\r\f\v";
  const size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

}  // namespace

// Whitespace fails the character check, so " @ana" gives nothing while "@@ana" gives "ana";
// left_column trims before calling.
std::optional<std::string> add_friend_username(std::string_view typed) {
  std::string_view raw = typed;
  while (raw.starts_with('@')) raw.remove_prefix(1);
  if (raw.size() < 2) return std::nullopt;
  for (char c : raw)
    if (!handle_char(c)) return std::nullopt;
  std::string_view name = trim(typed);
  while (name.starts_with('@')) name.remove_prefix(1);
  return std::string(name);
}

bool add_friend_from_search(gui::App& app, const gui::Entity<Core>& core, const std::string& username,
                            const gui::Entity<gui::TextInput>& input) {
  bool sent = false;
  shell::with_store(app, core, [&](Store& s) {
    store::with_account(s, [&](auto& st, auto& h) {
      if (!h.gateway_ready() || !h.has_link()) return account::needs_connection(h);
      account::request_friend_by_username(st, h, username);
      sent = true;
    });
  });
  if (!sent) return false;
  // Emitting the change tells subscribers, such as the Shell's search listener, that the text is
  // now empty.
  input.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
    t.set_text("", cx);
    t.select(0, 0, cx);
    cx.emit(gui::TextInputChange{});
  });
  return true;
}

}  // namespace zuna::pages
