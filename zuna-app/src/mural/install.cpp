// The wall's places in the shell: the wall modal, the community view's feed slot and the
// highlight inputs' listener.
#include "zuna-app/src/comunidade/view.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/shell/form_input_chain.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::mural {

void install() {
  modals::kind_table()[static_cast<size_t>(ModalKind::wall)] =
      [](Shell& s, const Modal& m, gui::Window& w, Cx& cx, float budget) -> gui::AnyElement {
    return MuralPreview(s, m.as<Modal::Wall>()->wall, w, cx, budget);
  };
  comunidade::view_slots().feed = [](Shell& s, const std::string& community, gui::Window& w, Cx& cx) {
    return MuralFeed(s, community, w, cx);
  };
  comunidade::view_slots().feed_digest = [](const Shell& s, const Store& st, const std::string& community) {
    return feed_digest(s, st, community);
  };
  // The form-input hook is shared: the wall takes its three inputs and hands on the rest.
  chain_form_input("mural", [](const FormInputLink::Hook& previous, Shell& s, FormInput input, size_t index,
                               InputEvent ev, Cx& cx) {
    switch (input) {
      case FormInput::banner_title: on_highlight_input_event(s, "title", ev, cx); return;
      case FormInput::banner_text: on_highlight_input_event(s, "text", ev, cx); return;
      case FormInput::banner_target: on_highlight_input_event(s, "target", ev, cx); return;
      default:
        if (previous) previous(s, input, index, ev, cx);
    }
  });
}

}  // namespace zuna::mural
