/*
 * Words the short texts around calls, chat, typing, volume, updates and code activity. Most
 * functions insert one or two caller-supplied names into a fixed sentence pair and return an owned
 * string. The code activity status takes two steps: presence_activity filters and cleans the raw
 * record, then building_in_code chooses among four sentences. No state is shared between calls.
 */
#include "zuna-core/src/texts/calls.hpp"

#include "zuna-core/src/texts/detail.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::texts {

using detail::pick;
using detail::Row;
using detail::say;

namespace {

constexpr Row kInstruments[] = {
    {"sino", "Sino", "Bell"},           {"palmas", "Palmas", "Clap"},       {"surdo", "Surdo", "Surdo"},
    {"tamborim", "Tamborim", "Tamborim"}, {"agogo", "Agogô", "Agogô"},      {"cuica", "Cuíca", "Cuíca"},
    {"apito", "Apito", "Whistle"},      {"decolagem", "Decolagem", "Liftoff"},
};

}  // namespace

std::string incoming_call(std::string_view name, Lang lang) {
  return say(lang, "{} está te ligando", "{} is calling you", name);
}

std::string calling_name(std::string_view name, Lang lang) { return say(lang, "Chamando {}", "Calling {}", name); }

std::string on_call_with(std::string_view name, Lang lang) {
  return say(lang, "Em chamada com {}", "On a call with {}", name);
}

std::string busy_in_other_call(std::string_view name, Lang lang) {
  return say(lang, "{} já está em outra chamada", "{} is on another call", name);
}

std::string call_declined(std::string_view name, Lang lang) {
  return say(lang, "{} recusou a chamada", "{} declined the call", name);
}

std::string no_answer(std::string_view name, Lang lang) { return say(lang, "{} não atendeu", "{} didn't answer", name); }

std::string message_from(std::string_view name, Lang lang) {
  return say(lang, "Mensagem de {}", "Message from {}", name);
}

// The sentence supplies the # itself, as the other channel texts here do, so the channel is passed
// without it: "geral" becomes "#geral". The name fills the first slot and the channel the second.
std::string mention_notice(std::string_view name, std::string_view channel, Lang lang) {
  return say(lang, "{} mencionou você em #{}", "{} mentioned you in #{}", name, channel);
}

std::string message_placeholder_dm(std::string_view name, Lang lang) {
  return say(lang, "Mensagem para {}", "Message {}", name);
}

std::string message_placeholder_channel(std::string_view channel, Lang lang) {
  return say(lang, "Mensagem em #{}", "Message #{}", channel);
}

std::string welcome_to_channel(std::string_view channel, Lang lang) {
  return say(lang, "Boas-vindas ao #{}.", "Welcome to #{}.", channel);
}

std::string channel_start(std::string_view channel, Lang lang) {
  return say(lang, "Este é o começo de #{}.", "This is the start of #{}.", channel);
}

std::string you_joined(std::string_view name, Lang lang) { return say(lang, "Você entrou em {}", "You joined {}", name); }

std::string typing(std::string_view name, Lang lang) { return say(lang, "{} está digitando", "{} is typing", name); }

std::string user_volume_label(std::string_view name, Lang lang) {
  return say(lang, "Volume de {}", "{}'s volume", name);
}

std::string mic_test_hint(std::string_view name, Lang lang) {
  return say(lang, "Fala alguma coisa, {}. Se a barra acender verde, a galera vai te ouvir.",
             "Say something, {}. If the bar lights up green, people will hear you.", name);
}

std::string version_available(std::string_view version, Lang lang) {
  return say(lang, "Versão {} disponível", "Version {} is available", version);
}

// Unlike the lookups that fall back to a general word, an unknown key gives nullopt, so the caller
// can tell a missing instrument from a real label and must handle that case.
std::optional<std::string_view> instrument_label(std::string_view key, Lang lang) {
  if (const Row* r = detail::find(kInstruments, key)) return pick(lang, r->pt, r->en);
  return std::nullopt;
}

// A present project is inserted without a check for blank text, so callers should pass nullopt for
// a missing name, as presence_activity does. "Lab" while building gives "Building Lab in Tavro
// Code".
std::string building_in_code(std::optional<std::string_view> project, bool building, Lang lang) {
  if (project) {
    if (building) return say(lang, "Construindo {} no Tavro Code", "Building {} in Tavro Code", *project);
    return say(lang, "{} aberto no Tavro Code", "{} open in Tavro Code", *project);
  }
  if (building) return std::string(pick(lang, "Construindo no Tavro Code", "Building in Tavro Code"));
  return std::string(pick(lang, "No Tavro Code", "In Tavro Code"));
}

std::optional<std::string> presence_activity(std::string_view app, std::optional<std::string_view> label,
                                             std::string_view state, Lang lang) {
  if (app != "code") return std::nullopt;
  std::optional<std::string_view> project;
  if (label) {
    // Trimming comes before the emptiness test, so a label of spaces leaves project unset and
    // selects a sentence without a name, while " Lab " is shown as "Lab".
    const std::string_view trimmed = trim_white_space(*label);
    if (!trimmed.empty()) project = trimmed;
  }
  // Only the exact state "building" selects the building form; any other value, including an empty
  // one, reads as the project being open.
  return building_in_code(project, state == "building", lang);
}

}  // namespace zuna::texts
