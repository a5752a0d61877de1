// One listener of every event kind of a Shell input: the shared-input listeners of the modal
// layer and the Shell's own construction both build theirs with it.
#pragma once

#include "gui/src/text_input.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::shell {

// Hands each change, Enter, focus and blur of `in` to `f(shell, kind, cx)`.
template <class F>
Listener on_input(const Input& in, gui::Context<Shell>& cx, F f) {
  Listener l;
  l.parts.push_back(cx.subscribe(in, [f](Shell& s, const gui::TextInputChange&, gui::Context<Shell>& c) {
    f(s, InputEvent::change, c);
  }));
  l.parts.push_back(cx.subscribe(in, [f](Shell& s, const gui::TextInputEnter&, gui::Context<Shell>& c) {
    f(s, InputEvent::enter, c);
  }));
  l.parts.push_back(cx.subscribe(in, [f](Shell& s, const gui::TextInputFocus&, gui::Context<Shell>& c) {
    f(s, InputEvent::focus, c);
  }));
  l.parts.push_back(cx.subscribe(in, [f](Shell& s, const gui::TextInputBlur&, gui::Context<Shell>& c) {
    f(s, InputEvent::blur, c);
  }));
  return l;
}

}  // namespace zuna::shell
