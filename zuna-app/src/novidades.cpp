/*
 * Decides which built-in release note to show by comparing the version stored in the data
 * directory with the running one. check_whats_new asks decide once and keeps the answer in the
 * app's memo, which acknowledge empties and forget_answer drops. Showing a note does not record
 * it: the stored version moves on through mark_seen, or inside decide when there is nothing to
 * show. Versions are compared as lists of numbers, never as text.
 */
#include "zuna-app/src/novidades.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "zuna-app/src/entry.hpp"
#include "zuna-app/src/ui/app_state.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::novidades {

namespace {

constexpr std::string_view kSeenFile = "novidades.txt";

bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or a
    // lead byte of F8 and above.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Rejects values written in more bytes than they need, such as C0 80 for 0, and also
    // surrogates and values above 0x10FFFF.
    const bool overlong = (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

std::optional<std::string> read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = ss.str();
  // Text that is not UTF-8 counts as no file at all, so decide falls back to its prefs.json test.
  if (!valid_utf8(text)) return std::nullopt;
  return text;
}

uint32_t part_value(std::string_view p) {
  if (!p.empty() && p.front() == '+') p.remove_prefix(1);
  if (p.empty()) return 0;
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
  // Trailing characters and overflow both give 0, so "7b" reads as 0 and not as 7.
  if (ec != std::errc() || end != p.data() + p.size()) return 0;
  return v;
}

}  // namespace

const std::vector<Note>& notes() {
  // Static storage matters: note() and decide keep pointers into this vector.
  static const std::vector<Note> n = {
      {"0.3.7",
       {"Música nova no Início: um arpejo leve de um lado para o outro, bem mais baixinho. Dá para desligar em "
        "Configurações, Sons."},
       {"New music on Home: a light arpeggio moving side to side, much quieter. You can turn it off in Settings, "
        "Sounds."}},
      {"0.3.6",
       {"Mais jeitos de cuidar da sua comunidade: cor, ícone, capa, cargos, convites com prazo, modo lento e "
        "boas-vindas.",
        "Marcar comunidade como lida, avisos por comunidade e o diretório de apps em cartões."},
       {"More ways to run your community: color, icon, cover, roles, invites that expire, slow mode and a welcome "
        "card.",
        "Mark a community as read, notifications per community and an apps directory in cards."}},
  };
  return n;
}

const Note* note(std::string_view version) {
  for (const auto& n : notes()) {
    if (n.version == version) return &n;
  }
  return nullptr;
}

Version parse_version(std::string_view text) {
  text = texts::trim_white_space(text);
  Version v;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    // There is a part for each dot plus one, so the result is never empty: "0.3.7" gives {0, 3,
    // 7}, "1." gives {1, 0} and empty text gives {0}.
    v.push_back(part_value(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return v;
}

bool version_in_range(const Version& a, const Version& b, std::string_view t) {
  const Version v = parse_version(t);
  return a < v && v <= b;  // lexicographic: a prefix is the smaller
}

void mark_seen_in(const std::filesystem::path& data_dir, std::string_view running) {
  // A true result means the directory could not be prepared, and then nothing is written.
  if (persist::ensure_data_dir(data_dir)) return;
  (void)persist::write_atomic(data_dir / kSeenFile, running);
}

std::optional<std::string> decide(const std::filesystem::path& data_dir, std::string_view running) {
  std::string seen;
  if (auto text = read_text(data_dir / kSeenFile)) {
    seen = std::move(*text);
  } else {
    struct stat st;
    if (::stat((data_dir / "prefs.json").c_str(), &st) != 0) {
      mark_seen_in(data_dir, running);  // a new installation
      return std::nullopt;
    }
    // {0} sorts before {0, 3, 6} as its prefix, so all notes up to the running version qualify.
    seen = "0";
  }
  const Version s = parse_version(seen), c = parse_version(running);
  const Note* pick = nullptr;
  Version best;
  for (const auto& n : notes()) {
    if (!version_in_range(s, c, n.version)) continue;
    Version v = parse_version(n.version);
    // Picks by version and not by list position: with "0.3.5" seen and "0.3.7" running, both notes
    // qualify and 0.3.7 wins.
    if (!pick || v >= best) {
      pick = &n;
      best = std::move(v);
    }
  }
  if (pick) return std::string(pick->version);
  // No note lies in between, so the stored version moves up silently. When an older program runs
  // (s > c), the file keeps the higher version.
  if (s < c) mark_seen_in(data_dir, running);
  return std::nullopt;
}

namespace {
// The app's (ui/app_state.hpp): kept per thread, the answer for the first app's data folder
// (news to show) reached every later app in the process, whatever its own folder said.
struct Memo {
  // The outer optional tells whether decide has run; the inner one holds the version to show, or
  // none.
  std::optional<std::optional<std::string>> answer;
};
std::optional<std::optional<std::string>>& memo() { return ui::app_state<Memo>().answer; }
}  // namespace

std::optional<std::string> check_whats_new() {
  if (!memo()) memo() = decide(persist::data_dir(), entry::kVersion);
  return *memo();
}

// Assigns an engaged outer optional with an empty inner one, meaning "asked, nothing to show".
// Assigning std::nullopt would clear the memo and make the next check run decide again.
void acknowledge() { memo() = std::optional<std::string>(); }

void forget_answer() { memo().reset(); }

void mark_seen() { mark_seen_in(persist::data_dir(), entry::kVersion); }

}  // namespace zuna::novidades
