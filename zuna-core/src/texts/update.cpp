/*
 * Maps an updater status to the texts the user reads, without keeping state or calling the
 * updater. The status line and the notice after a requested check each have their own switch over
 * the same kinds; where the user has to act, for a package manager or a folder that can't be
 * written, the notice takes over the status line's text, so such wording is changed in one place.
 * The menu labels depend on the language alone.
 */
#include "zuna-core/src/texts/update.hpp"

#include "zuna-core/src/texts/feed.hpp"

namespace zuna::texts {

namespace {

// Both texts arrive by value, so callers build the Portuguese and the English one each time, and
// only the chosen one is moved out.
std::string pick(Lang lang, std::string pt, std::string en) { return is_en(lang) ? std::move(en) : std::move(pt); }

}  // namespace

std::optional<std::string> update_status_text(const UpdateStatus& s, Lang lang, std::string_view page) {
  using K = UpdateStatus::Kind;
  const std::string v = s.version;
  const std::string p(page);
  switch (s.kind) {
    case K::Idle:
    case K::Checking:
    case K::Disabled:
      return std::nullopt;
    case K::UpToDate:
      return pick(lang, "Você está na versão mais nova.", "You're on the latest version.");
    case K::Downloading:
      return pick(lang, "Baixando a versão " + v + "…", "Downloading version " + v + "…");
    case K::Ready:
      return pick(lang, "Versão " + v + " pronta. Reinicie para atualizar.",
                  "Version " + v + " is ready. Restart to update.");
    case K::PackageManaged:
      switch (s.manager) {
        case UpdateStatus::Manager::Deb:
          // The version goes into the file name of the command: 1.2.0 gives _1.2.0_*.deb, where
          // the shell fills in the rest. The leading ./ makes apt read it as a local file and not
          // as a package name.
          return pick(lang,
                      "Versão " + v + " disponível. Baixe o .deb novo em " + p +
                          " e instale com: sudo apt install ./tavro-vimo_" + v + "_*.deb",
                      "Version " + v + " is available. Get the new .deb at " + p +
                          " and install it with: sudo apt install ./tavro-vimo_" + v + "_*.deb");
        case UpdateStatus::Manager::Pacman:
          return pick(lang,
                      "Versão " + v +
                          " disponível. Instale o pacote tavro-vimo-bin do AUR (yay -S tavro-vimo-bin), que "
                          "substitui o tavro-zuna-bin.",
                      "Version " + v +
                          " is available. Install the tavro-vimo-bin AUR package (yay -S tavro-vimo-bin), which "
                          "replaces tavro-zuna-bin.");
        case UpdateStatus::Manager::Other:
          return pick(lang, "Versão " + v + " disponível. Atualize pelo gerenciador de pacotes.",
                      "Version " + v + " is available. Update it through your package manager.");
      }
      // Reached only with a manager value outside the three enumerators.
      return std::nullopt;
    case K::NotWritable:
      return pick(lang, "Versão " + v + " disponível. Mova o Tavro Fanu para Aplicativos ou baixe de novo em " + p + ".",
                  "Version " + v + " is available. Move Tavro Fanu to Applications or download it again at " + p + ".");
    case K::Failed:
      return pick(lang, "Não deu para buscar a atualização. Tentamos de novo mais tarde.",
                  "Couldn't check for updates. We'll try again later.");
  }
  return std::nullopt;
}

std::optional<UpdateNotice> update_check_notice(const UpdateStatus& s, Lang lang, std::string_view page,
                                                std::string_view running) {
  using K = UpdateStatus::Kind;
  // Starts with the shared title and no error, so most cases below fill in just the body.
  UpdateNotice n{pick(lang, "Atualizações", "Updates"), {}, false};
  switch (s.kind) {
    case K::Idle:
    case K::Checking:
      n.body = pick(lang, "Procurando a versão mais nova…", "Looking for the latest version…");
      break;
    case K::UpToDate:
      // Shows the version of the running program, not s.version, which this case doesn't read.
      n.body = latest_version(running, lang);
      break;
    case K::Downloading:
      n.body = downloading_version(s.version, lang);
      break;
    case K::Ready:
      return std::nullopt;
    case K::PackageManaged:
    case K::NotWritable:
      // Both kinds have a status line for each named manager, so the fallback is there only for a
      // value outside the enum.
      n.body = update_status_text(s, lang, page).value_or("");
      break;
    case K::Disabled:
      n.body = pick(lang, "Esta cópia da Fanu não se atualiza sozinha. A versão mais nova fica em " + std::string(page) + ".",
                    "This copy of Fanu doesn't update itself. The latest version is at " + std::string(page) + ".");
      break;
    case K::Failed:
      n.body = pick(lang, "Não deu para procurar agora. Tentamos de novo mais tarde.",
                    "Couldn't check right now. We'll try again later.");
      n.error = true;
      break;
  }
  return n;
}

std::string_view check_updates_label(Lang lang) {
  // The view points at a string literal, so callers may keep it for the whole run.
  return is_en(lang) ? "Check for Updates…" : "Procurar atualizações…";
}

std::string_view restart_to_update_label(Lang lang) {
  return is_en(lang) ? "Restart to Update" : "Reiniciar para atualizar";
}

}  // namespace zuna::texts
