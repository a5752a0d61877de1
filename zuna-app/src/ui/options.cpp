/*
 * Builds the key and label pairs shown in pickers, with the language flag choosing between English
 * and Portuguese text. Both channel lists come from one filter on the voice flag and share one
 * label lookup, so a channel is named by the same rule in each. Keys are copied through unchanged;
 * the language affects labels alone.
 */
#include "zuna-app/src/ui/options.hpp"

#include "zuna-core/src/store/builtin.hpp"

namespace zuna::ui {

std::string channel_label(const store::Channel& c, bool english) {
  // Having a name pair settles the label: the picked text is not checked for being empty.
  if (c.names) return c.names->pick(english);
  if (auto official = store::official_channel_name(c.id, english)) return std::string(*official);
  return c.name;
}

namespace {
std::vector<Option> channels_of(bool english, const store::Community& community, bool voice, std::string_view prefix) {
  std::vector<Option> out;
  for (const auto& cat : community.categories)
    for (const auto& ch : cat.channels)
      if (ch.voice == voice) out.emplace_back(ch.id, std::string(prefix) + channel_label(ch, english));
  return out;
}
}  // namespace

std::vector<Option> room_options(bool english, const store::Community& community) {
  return channels_of(english, community, true, "");
}

std::vector<Option> text_channel_options(bool english, const store::Community& community) {
  return channels_of(english, community, false, "#");
}

std::string_view feed_kind_label(bool en, std::string_view kind) {
  if (kind == "live") return en ? "Live" : "Ao vivo";
  if (kind == "event") return en ? "Event" : "Evento";
  if (kind == "offer") return en ? "Offer" : "Oferta";
  if (kind == "project") return en ? "Project" : "Projeto";
  // Also the fallback for a kind not tested above, the empty string included.
  return en ? "Community" : "Comunidade";
}

std::vector<std::pair<std::string, std::string>> highlight_cta_options(const std::vector<std::string>& keys,
                                                                       bool minor, std::string_view kind, bool en) {
  bool restricted = minor || kind == "community";
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& k : keys) {
    // From learn, join, subscribe, buy a restricted list keeps learn, join, in that order.
    if (restricted && k != "learn" && k != "join") continue;
    // An unknown key in an unrestricted list is still offered, labelled like learn.
    std::string_view label = k == "buy"         ? (en ? "Buy" : "Comprar")
                             : k == "subscribe" ? (en ? "Subscribe" : "Assinar")
                             : k == "join"      ? (en ? "Join" : "Participar")
                                                : (en ? "Learn more" : "Conhecer");
    out.emplace_back(k, std::string(label));
  }
  return out;
}

}  // namespace zuna::ui
