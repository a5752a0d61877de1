// The form-input hook (`ShellHooks::form_input`) is shared by the views that own form inputs:
// each installs a link that takes its own inputs and hands the others to the link installed
// before it. A link is a `FormInputLink`, named by its installer, so the chain can be walked
// link by link (the wiring check names an empty one) and a second install of a name is a no-op.
//
// Thread contract: UI thread (installed with the routes, called from the Shell's inputs).
#pragma once

#include <functional>
#include <string_view>

#include "zuna-app/src/shell/shell.hpp"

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

// Makes `body` the newest link of the form-input hook, unless a link named `name` is on it.
inline void chain_form_input(std::string_view name, FormInputLink::Body body) {
  auto& hook = shell_hooks().form_input;
  for (const FormInputLink::Hook* h = &hook; const auto* link = h->target<FormInputLink>(); h = &link->earlier)
    if (link->name == name) return;
  hook = FormInputLink{name, std::move(hook), std::move(body)};
}

}  // namespace zuna
