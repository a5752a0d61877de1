#include "zuna-app/src/indicacao.hpp"

#include "zuna-app/src/shell/shell.hpp"

namespace zuna::indicacao {

bool shows_copied(const std::optional<gui::Instant>& at, gui::Instant now) {
  return at && (now < *at || now - *at < kCopiedFor);
}

std::string copy_label(bool en, const std::optional<gui::Instant>& at, gui::Instant now) {
  if (shows_copied(at, now)) return en ? "Copied" : "Copiado";
  return en ? "Copy link" : "Copiar link";
}

void clear_copied_later(gui::WeakEntity<Shell> shell, gui::App& app) {
  app.after(kCopiedRedraw, [weak = std::move(shell)](gui::App& a) {
    weak.update(a, [](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
  }).detach();
}

}  // namespace zuna::indicacao
