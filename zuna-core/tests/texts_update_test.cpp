/*
 * Checks the texts shown for each update state, in a status line and in the notice that answers a
 * check. Both functions take the status, the language and the download page; the notice also takes
 * the running version. An empty optional means there is nothing to show, and the two functions
 * differ in which states give one.
 */
#include "zuna-core/src/texts/update.hpp"

#include <gtest/gtest.h>

using namespace zuna::texts;
using K = UpdateStatus::Kind;
using M = UpdateStatus::Manager;

TEST(TextsUpdate, StatusLines) {
  const std::string page = "https://x/fanu";
  // Fields left out of a status keep their defaults, so a row names a version or a manager only
  // where the text uses it.
  struct Case {
    UpdateStatus s;
    Lang lang;
    std::optional<std::string> want;
  } cases[] = {
      {{K::Idle}, Lang::pt, std::nullopt},
      {{K::Checking}, Lang::en, std::nullopt},
      {{K::Disabled}, Lang::en, std::nullopt},
      {{K::UpToDate}, Lang::pt, "Você está na versão mais nova."},
      {{K::Downloading, "1.2.3"}, Lang::en, "Downloading version 1.2.3…"},
      {{K::Ready, "1.2.3"}, Lang::pt, "Versão 1.2.3 pronta. Reinicie para atualizar."},
      {{K::PackageManaged, "1.2.3", M::Deb}, Lang::en,
       "Version 1.2.3 is available. Get the new .deb at https://x/fanu and install it with: sudo apt install "
       "./tavro-vimo_1.2.3_*.deb"},
      {{K::PackageManaged, "1.2.3", M::Other}, Lang::pt,
       "Versão 1.2.3 disponível. Atualize pelo gerenciador de pacotes."},
      {{K::NotWritable, "1.2.3"}, Lang::en,
       "Version 1.2.3 is available. Move Tavro Fanu to Applications or download it again at https://x/fanu."},
      {{K::Failed}, Lang::en, "Couldn't check for updates. We'll try again later."},
  };
  // Comparing optionals covers both outcomes: a missing text and a wrong one fail alike.
  for (auto& c : cases) EXPECT_EQ(update_status_text(c.s, c.lang, page), c.want);
  // The package manager chooses the command in the text.
  EXPECT_TRUE(update_status_text({K::PackageManaged, "1", M::Pacman}, Lang::en, page)->find("yay -S tavro-vimo-bin") !=
              std::string::npos);
}

TEST(TextsUpdate, CheckNotices) {
  const std::string page = "https://x/fanu";
  // Ready gives no notice, though it has a status line.
  EXPECT_FALSE(update_check_notice({K::Ready, "1"}, Lang::en, page, "0.3.20"));
  // Checking is the reverse: no status line, but a notice.
  auto busy = *update_check_notice({K::Checking}, Lang::en, page, "0.3.20");
  EXPECT_EQ(busy.title, "Updates");
  EXPECT_EQ(busy.body, "Looking for the latest version…");
  // The version in brackets is the running one, from the last argument.
  EXPECT_EQ(update_check_notice({K::UpToDate}, Lang::pt, page, "0.3.20")->body,
            "Você está na versão mais nova (0.3.20).");
  auto failed = *update_check_notice({K::Failed}, Lang::en, page, "0.3.20");
  EXPECT_TRUE(failed.error);
  EXPECT_EQ(failed.body, "Couldn't check right now. We'll try again later.");
  // The notice repeats the status line here, so the two must change together.
  EXPECT_EQ(update_check_notice({K::NotWritable, "2"}, Lang::pt, page, "0.3.20")->body,
            *update_status_text({K::NotWritable, "2"}, Lang::pt, page));
  // Disabled has no status line, but a check still gets an answer that points to the page.
  EXPECT_EQ(update_check_notice({K::Disabled}, Lang::pt, page, "0.3.20")->body,
            "Esta cópia da Fanu não se atualiza sozinha. A versão mais nova fica em https://x/fanu.");
  EXPECT_EQ(check_updates_label(Lang::en), "Check for Updates…");
  EXPECT_EQ(restart_to_update_label(Lang::pt), "Reiniciar para atualizar");
}
