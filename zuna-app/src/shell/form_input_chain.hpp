// The form-input hook (`ShellHooks::form_input`) is shared by the views that own form inputs:
// each installs a link that takes its own inputs and hands the others to the link installed
// before it. A link is a `FormInputLink`, named by its installer, so the chain can be walked
// link by link and a second install of a name is a no-op. The links are declared here as a
// table's fields are in its header: once the routes are installed each is on the chain, and
// the wiring check names one that is missing, empty or not declared.
//
// Thread contract: UI thread (installed with the routes, called from the Shell's inputs).
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/named_chain.hpp"

namespace zuna {

struct FormInputLink {
  using Hook = std::function<void(Shell&, FormInput, size_t, InputEvent, gui::Context<Shell>&)>;
  using Body = std::function<void(const Hook& earlier, Shell&, FormInput, size_t, InputEvent, gui::Context<Shell>&)>;
  std::string_view name;
  Hook earlier;  // the link installed before this one; empty for the first
  Body body;
  void operator()(Shell& s, FormInput input, size_t index, InputEvent ev, gui::Context<Shell>& cx) const {
    body(earlier, s, input, index, ev, cx);
  }
};

inline constexpr std::array<std::string_view, 3> kFormInputLinks = {
    "conta::birth_date_form",  // the set-up form's username and date of birth
    "mural",                   // the wall's highlight inputs
    "comunidade::editors",     // the community settings' inputs
};

// Makes `body` the newest link of the form-input hook, unless a link named `name` is on it.
inline void chain_form_input(std::string_view name, FormInputLink::Body body) {
  auto& hook = shell_hooks().form_input;
  if (chain_has<FormInputLink>(hook, name)) return;
  hook = FormInputLink{name, std::move(hook), std::move(body)};
}

}  // namespace zuna
