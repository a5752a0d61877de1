#include "zuna-app/src/ui/options.hpp"

namespace zuna::ui {

std::string_view feed_kind_label(bool en, std::string_view kind) {
  if (kind == "live") return en ? "Live" : "Ao vivo";
  if (kind == "event") return en ? "Event" : "Evento";
  if (kind == "offer") return en ? "Offer" : "Oferta";
  if (kind == "project") return en ? "Project" : "Projeto";
  return en ? "Community" : "Comunidade";
}

std::vector<std::pair<std::string, std::string>> highlight_cta_options(const std::vector<std::string>& keys,
                                                                       bool minor, std::string_view kind, bool en) {
  bool restricted = minor || kind == "community";
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& k : keys) {
    if (restricted && k != "learn" && k != "join") continue;
    std::string_view label = k == "buy"         ? (en ? "Buy" : "Comprar")
                             : k == "subscribe" ? (en ? "Subscribe" : "Assinar")
                             : k == "join"      ? (en ? "Join" : "Participar")
                                                : (en ? "Learn more" : "Conhecer");
    out.emplace_back(k, std::string(label));
  }
  return out;
}

}  // namespace zuna::ui
