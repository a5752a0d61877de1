/*
 * Finds the program that holds a capture substream by parsing text files alone. alsa_card_of
 * narrows the search to one card. other_mic_holder then walks cards, capture devices and
 * substreams in number order, and follows the owning thread to its process and that process's
 * name. A status file that cannot be read or an owner that does not parse skips that substream, so
 * one closing during the walk is no error. Nothing is kept between calls, and the first acceptable
 * holder ends the walk.
 */
#include "zuna-media/src/audio/mic_holder.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "zuna-video/src/linux_audio/mic_streams.hpp"

namespace zuna::audio {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_text(const fs::path& p) {
  std::ifstream in(p);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Takes the whole trimmed text or nothing: "12\n" gives 12, while "12a", an empty text and a value
// beyond 64 bits give none.
std::optional<int64_t> number(std::string_view s) {
  s = trim(s);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The value after "key" and a colon on one of the lines of `text`.
std::optional<std::string_view> field(std::string_view text, std::string_view key) {
  // The result is a view into text, so the caller must keep that string alive while using it.
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    // A longer key with the same start is passed over, because only blanks may stand before the
    // colon: for "state", the line "state: RUNNING" matches and "state_x: 1" does not.
    if (!line.starts_with(key)) continue;
    std::string_view rest = trim(line.substr(key.size()));
    if (rest.starts_with(':')) return trim(rest.substr(1));
  }
  return std::nullopt;
}

// The entries of `dir` named `prefix` + a number (+ `suffix`), in number order.
std::vector<fs::path> numbered(const fs::path& dir, std::string_view prefix, std::string_view suffix = {}) {
  std::vector<std::pair<int64_t, fs::path>> found;
  std::error_code ec;
  // Errors land in ec instead of being thrown, so a missing directory gives an empty list.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::string_view n = name;
    // With prefix "pcm" and suffix "c", "pcm0c" leaves "0", "pcm0p" fails the suffix, and "pcmc"
    // has no room for a number.
    if (!n.starts_with(prefix) || !n.ends_with(suffix) || n.size() <= prefix.size() + suffix.size()) continue;
    n = n.substr(prefix.size(), n.size() - prefix.size() - suffix.size());
    if (!std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    if (auto v = number(n)) found.emplace_back(*v, it->path());
  }
  // Sorting by the number puts card2 before card10, which sorting by name would not.
  std::sort(found.begin(), found.end());
  std::vector<fs::path> out;
  for (auto& [_, p] : found) out.push_back(std::move(p));
  return out;
}

bool sound_server(std::string_view comm) {
  // The kernel cuts names to 15 bytes ("pipewire-media-session" reads "pipewire-media-").
  static constexpr std::string_view kServers[] = {"wireplumber", "pulseaudio", "jackd", "jackdbus"};
  return comm.starts_with("pipewire") || std::find(std::begin(kServers), std::end(kServers), comm) != std::end(kServers);
}

bool card_matches(const fs::path& card_dir, const std::string& card) {
  // Card "1" matches the directory card1; card "USB" matches through the id file, whose trailing
  // newline is trimmed.
  if (card_dir.filename().string() == "card" + card) return true;
  auto id = read_text(card_dir / "id");
  return id && trim(*id) == card;
}

}  // namespace

std::optional<std::string> alsa_card_of(std::string_view device) {
  const size_t colon = device.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view args = device.substr(colon + 1);
  std::optional<std::string_view> first;
  while (!args.empty()) {
    const size_t comma = args.find(',');
    std::string_view arg = args.substr(0, comma);
    args = comma == std::string_view::npos ? std::string_view() : args.substr(comma + 1);
    // CARD= wins wherever it stands, so "plughw:DEV=0,CARD=USB" gives USB. Otherwise the first
    // argument without '=' is the card: "hw:1,0" gives 1.
    if (arg.starts_with("CARD=")) return std::string(arg.substr(5));
    if (!first && arg.find('=') == std::string_view::npos) first = arg;
  }
  if (first && !first->empty()) return std::string(*first);
  return std::nullopt;
}

std::optional<std::string> other_mic_holder(std::string_view device, pid_t self, const fs::path& root) {
  const std::optional<std::string> card = alsa_card_of(device);
  const fs::path proc = root / "proc";
  for (const auto& card_dir : numbered(proc / "asound", "card")) {
    if (card && !card_matches(card_dir, *card)) continue;
    for (const auto& pcm : numbered(card_dir, "pcm", "c")) {
      for (const auto& sub : numbered(pcm, "sub")) {
        auto status = read_text(sub / "status");
        if (!status) continue;
        auto state = field(*status, "state");
        auto owner = field(*status, "owner_pid");
        if (!state || *state != "RUNNING" || !owner) continue;
        auto tid = number(*owner);
        if (!tid || *tid <= 0) continue;
        // The owner is the thread that opened the substream; its process names it.
        auto task = read_text(proc / std::to_string(*tid) / "status");
        if (!task) continue;  // gone, or hidden from us
        auto tgid_text = field(*task, "Tgid");
        // Comparing processes and not threads is what keeps our own recording thread from being
        // reported. Without a readable Tgid the thread id stands in for the process.
        const int64_t tgid = tgid_text ? number(*tgid_text).value_or(*tid) : *tid;
        if (tgid == self) continue;
        std::string comm(trim(read_text(proc / std::to_string(tgid) / "comm").value_or("")));
        if (sound_server(comm)) continue;
        // A process names itself (prctl): the name is shown as any holder's name is.
        return video::holder_name(comm);
      }
    }
  }
  return std::nullopt;
}

}  // namespace zuna::audio
