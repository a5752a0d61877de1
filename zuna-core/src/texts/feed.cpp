/*
 * Writes the texts for updates, call cards, activity lines, statistics, milestones, cheers and
 * feed buttons. Call cards start as JSON: small readers turn missing or mistyped fields into zero
 * or an empty view, and one append function picks the sentence by kind and reports whether it
 * wrote a line. Both the single-card function and the joined list go through that append function,
 * so a card reads the same in either place. Milestone texts build on the statistic labels in the
 * same way. No state is kept between calls.
 */
#include "zuna-core/src/texts/feed.hpp"

#include <limits>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include "zuna-core/src/texts/detail.hpp"
#include "zuna-core/src/texts/times.hpp"

namespace zuna::texts {

namespace json = boost::json;
using detail::pick;
using detail::Row;
using detail::say;

namespace {

// The keys are matched exactly, including case. A cheer without a row here has an empty label.
constexpr Row kCheers[] = {
    {"amei", "Amei", "Love it"},          {"bora", "Bora!", "Let's go!"},
    {"boa", "Mandou bem", "Nice one"},    {"kkk", "Kkkkk", "LOL"},
    {"uau", "Uau", "Whoa"},               {"oxe", "Oxe!", "Say what?"},
    {"mente", "Explodiu a mente", "Mind blown"}, {"brabo", "Brabo!", "Beast mode!"},
    {"valeu", "Valeu!", "Thanks!"},       {"epico", "Épico!", "Epic!"},
};

constexpr Row kFeedCta[] = {
    {"watch", "Assistir", "Watch"}, {"learn", "Saiba mais", "Learn more"}, {"visit", "Visitar", "Visit"},
    {"join", "Entrar", "Join"},     {"read", "Ler", "Read"},               {"signup", "Inscrever-se", "Sign up"},
};

// A non-negative integer, or 0 for anything else.
std::uint64_t count_of(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr) return 0;
  // Boost.JSON's parser stores an integer as signed when it fits and as unsigned only above that
  // range, so both kinds must be tried. 5 gives 5, -3 gives 0, and the double 5.0 or the string
  // "5" also gives 0.
  if (const auto* u = v->if_uint64()) return *u;
  if (const auto* i = v->if_int64()) return *i < 0 ? 0 : static_cast<std::uint64_t>(*i);
  return 0;
}

// An integer that fits a signed 64-bit value, or 0 for anything else.
std::int64_t secs_of(const json::object& o) {
  const json::value* v = o.if_contains("secs");
  if (v == nullptr) return 0;
  if (const auto* i = v->if_int64()) return *i;
  // An unsigned value is accepted only up to the signed maximum; a larger one becomes 0, where a
  // plain cast would turn it negative. Negative signed values have already been returned unchanged
  // above.
  if (const auto* u = v->if_uint64())
    return *u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0
                                                                                      : static_cast<std::int64_t>(*u);
  return 0;
}

// The view borrows the characters held by the JSON object, so it may be used only while that
// object is alive and unchanged. A missing key and an empty string look the same to the caller.
std::string_view string_of(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr) return {};
  if (const auto* s = v->if_string()) return *s;
  return {};
}

bool append_friends_line(detail::Buffer& out, const json::object& o, Lang lang) {
  std::string_view a, b;
  std::size_t k = 0;
  if (const json::value* v = o.if_contains("names"))
    if (const auto* arr = v->if_array())
      for (const json::value& e : *arr)
        if (const auto* s = e.if_string(); s != nullptr && !s->empty()) {
          // Only the first two usable names are kept, but `k` counts them all, so three names can
          // be told from two. Entries that are empty or not strings are skipped: ["", "Ana"] gives
          // k = 1 with "Ana" in `a`.
          if (k == 0) a = *s;
          else if (k == 1) b = *s;
          ++k;
        }
  const std::uint64_t n = count_of(o, "n");
  if (k == 0) return false;
  // `n` is the total including the people named, so the names shown are subtracted from it. One
  // name with n = 4 gives "Ana and 3 more are here"; two names with n = 5 give "Ana, Bia and 3
  // more are here". The checks before each subtraction keep the unsigned count from wrapping when
  // `n` is missing or too small.
  if (k == 1 && n == 1)
    detail::say_to(out, lang, "{} está aqui", "{} is here", a);
  else if (k == 1)
    detail::say_to(out, lang, "{} e mais {} estão aqui", "{} and {} more are here", a, n == 0 ? 0 : n - 1);
  else if (k == 2 && n == 2)
    detail::say_to(out, lang, "{} e {} estão aqui", "{} and {} are here", a, b);
  else
    detail::say_to(out, lang, "{}, {} e mais {} estão aqui", "{}, {} and {} more are here", a, b, n < 2 ? 0 : n - 2);
  return true;
}

// Returns true only after appending a line. Every test that can fail comes before the first write,
// so on false the buffer is as the caller left it.
bool append_call_card_line(detail::Buffer& out, const json::value& item, Lang lang) {
  const json::object* o = item.if_object();
  if (o == nullptr) return false;
  const json::value* kv = o->if_contains("k");
  const json::string* ks = kv != nullptr ? kv->if_string() : nullptr;
  // The known kinds run from four bytes ("busy", "work") to eight ("together"), so other lengths
  // are turned away before any comparison. A new kind outside that range needs these limits
  // widened, or it will never be reached.
  if (ks == nullptr || ks->size() < 4 || ks->size() > 8) return false;
  const std::string_view k = *ks;
  std::string_view fixed;
  if (k == "focus")
    fixed = pick(lang, "Sessão de foco rolando", "Focus session running");
  else if (k == "screen")
    fixed = pick(lang, "Tela compartilhada", "Screen sharing on");
  else if (k == "member")
    fixed = pick(lang, "Da sua comunidade", "From your community");
  else if (k == "work")
    fixed = pick(lang, "Sala de estudo e trabalho", "Study and work room");
  // An empty `fixed` means that none of the kinds with a constant sentence matched, and the kinds
  // that need data from the object are tried next.
  if (!fixed.empty()) {
    detail::put(out, fixed);
    return true;
  }
  if (k == "busy") {
    const std::uint64_t n = count_of(*o, "n");
    if (n == 1)
      detail::put(out, pick(lang, "1 pessoa conversando", "1 person talking"));
    else
      detail::say_to(out, lang, "{} pessoas conversando", "{} people talking", n);
    return true;
  }
  if (k == "friends") return append_friends_line(out, *o, lang);
  if (k == "together") {
    const std::string_view name = string_of(*o, "name");
    if (name.empty()) return false;
    detail::say_to(out, lang, "Você e {} já passaram {} juntos", "You and {} have spent {} together", name,
                   duration(secs_of(*o), lang));
    return true;
  }
  return false;
}

}  // namespace

std::string version_ready(std::string_view version, Lang lang) {
  return say(lang, "Versão {} pronta", "Version {} is ready", version);
}

std::string update_ready_restart(std::string_view version, Lang lang) {
  return say(lang, "Versão {} pronta. Reinicia em segundos e volta onde você estava.",
             "Version {} is ready. Restarts in seconds and brings you back where you were.", version);
}

std::string update_ready_after_call(std::string_view version, Lang lang) {
  return say(lang, "Versão {} pronta. Atualiza sozinha quando você sair da call.",
             "Version {} is ready. It updates on its own when you leave the call.", version);
}

std::string latest_version(std::string_view version, Lang lang) {
  return say(lang, "Você está na versão mais nova ({}).", "You're on the latest version ({}).", version);
}

std::string downloading_version(std::string_view version, Lang lang) {
  return say(lang, "Baixando a versão {}. Avisamos quando estiver pronta.",
             "Downloading version {}. We'll let you know when it's ready.", version);
}

std::optional<std::string> call_card_line(const json::value& item, Lang lang) {
  detail::Buffer b;
  if (!append_call_card_line(b, item, lang)) return std::nullopt;
  return fmt::to_string(b);
}

std::string dot_join(std::span<const json::value> items, Lang lang, std::size_t most) {
  detail::Buffer b;
  std::size_t lines = 0;
  for (const json::value& item : items) {
    if (lines == most) break;
    // The separator is written before it is known whether the item has a line, and `mark`
    // remembers where to cut back to if it has none. For a focus card, an unknown kind and a busy
    // card with n = 2, the middle separator is removed and the result is "Focus session running ·
    // 2 people talking". An appended line is never empty, so a mark of 0 means that no line has
    // been written yet.
    const std::size_t mark = b.size();
    if (mark != 0) detail::put(b, " · ");
    if (append_call_card_line(b, item, lang)) {
      ++lines;
    } else {
      b.resize(mark);
    }
  }
  return fmt::to_string(b);
}

ActivityLine names_and_others(std::int64_t secs, std::string_view room, std::span<const std::string> names,
                              Lang lang) {
  ActivityLine line;
  line.lead = say(lang, "ficou {} na sala ", "spent {} in ", duration(secs, lang));
  line.room = std::string(room);
  // The tail brings its own leading space, so the three pieces can be placed side by side without
  // adding any. A single empty name leaves the tail empty. From three names on, only the first is
  // shown: three names give " with Ana and 2 others".
  switch (names.size()) {
    case 0: break;
    case 1:
      if (!names[0].empty()) line.tail = say(lang, " com {}", " with {}", names[0]);
      break;
    case 2: line.tail = say(lang, " com {} e {}", " with {} and {}", names[0], names[1]); break;
    default:
      line.tail = say(lang, " com {} e mais {}", " with {} and {} others", names[0], names.size() - 1);
      break;
  }
  return line;
}

std::string active_days_summary(std::uint32_t weekday, std::int32_t day, std::uint32_t month, std::int64_t secs,
                                Lang lang) {
  static constexpr std::string_view kWeekPt[] = {"seg", "ter", "qua", "qui", "sex", "sáb", "dom"};
  static constexpr std::string_view kWeekEn[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const std::string voice = secs <= 0 ? std::string(pick(lang, "sem voz", "no voice")) : duration(secs, lang);
  // English puts the month before the day and Portuguese the day before the month. `say` passes
  // the arguments to both templates in one order, so each language has its own call here. The
  // remainder keeps the weekday inside its seven-entry table, and the month goes from 0-11 to 1-12
  // for `month_abbrev`: 11 becomes 12.
  if (is_en(lang)) return fmt::format("{}, {} {} · {}", kWeekEn[weekday % 7], month_abbrev(int(month % 12) + 1, lang), day,
                                       voice);
  return fmt::format("{}, {} {} · {}", kWeekPt[weekday % 7], day, month_abbrev(int(month % 12) + 1, lang), voice);
}

std::string stat_label(std::string_view kind, std::int64_t value, Lang lang) {
  // Only exactly 1 takes the singular texts; 0 and negative values use the plural form. Numbers
  // are not grouped, so 1200 reads "1200 members".
  const bool one = value == 1;
  if (kind == "hours")
    return one ? std::string(pick(lang, "1 hora em voz", "1 voice hour"))
               : say(lang, "{} horas em voz", "{} voice hours", value);
  if (kind == "members")
    return one ? std::string(pick(lang, "1 membro", "1 member")) : say(lang, "{} membros", "{} members", value);
  if (kind == "streak")
    return one ? std::string(pick(lang, "1 dia seguido", "1 day streak"))
               : say(lang, "{} dias seguidos", "{} day streak", value);
  return {};
}

std::string reached_milestone(std::string_view kind, std::int64_t value, std::string_view community, Lang lang) {
  const std::string label = stat_label(kind, value, lang);
  // Member counts belong to the community, so it is named as the one reaching the number. For
  // other kinds the `community` argument is not used and the sentence is about the person, as in
  // "hit a 5 day streak".
  if (kind == "members") return say(lang, "viu {} chegar a {}", "saw {} reach {}", community, label);
  return say(lang, "chegou a {}", "hit a {}", label);
}

std::string latest_milestone(std::string_view milestone, std::uint64_t congrats, Lang lang) {
  // With no congratulations the second part is left out together with its separator. "parabéns"
  // and "congrats" also fit a count of 1, so no singular form is needed.
  if (congrats == 0) return say(lang, "Último marco: {}", "Latest milestone: {}", milestone);
  return say(lang, "Último marco: {} · {} parabéns", "Latest milestone: {} · {} congrats", milestone, congrats);
}

std::string congrats_notice(std::string_view who, std::string_view what, Lang lang) {
  return say(lang, "{} deu parabéns: {}", "{} congratulated you on your {}", who, what);
}

std::string_view cheer_label(std::string_view key, Lang lang) { return detail::lookup(kCheers, key, lang, "", ""); }

std::string_view feed_cta_label(std::string_view key, Lang lang) {
  return detail::lookup(kFeedCta, key, lang, "Abrir", "Open");
}

}  // namespace zuna::texts
