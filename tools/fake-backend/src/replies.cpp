// Reply rules: the gateway answers a client frame by its "t", so a demo or a hand-run session
// gets history pages, profiles and acknowledgements without a script step per request.
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "tools/fake-backend/src/fake_backend.hpp"

namespace zuna::fake {

namespace json = boost::json;

std::vector<std::string> replies_for(const std::vector<ReplyRule>& rules, std::string_view frame_text) {
  std::vector<std::string> out;
  if (rules.empty()) return out;
  boost::system::error_code ec;
  json::value v = json::parse(frame_text, ec);
  auto* o = ec ? nullptr : v.if_object();
  auto* t = o ? o->if_contains("t") : nullptr;
  if (!t || !t->is_string()) return out;
  auto applies = [&](const ReplyRule& rule) {
    if (rule.on != t->get_string()) return false;
    for (const auto& [key, want] : rule.when) {
      const auto* have = o->if_contains(key);
      if (want.is_null() ? have && !have->is_null() : !have || *have != want) return false;
    }
    return true;
  };
  for (const auto& rule : rules) {
    if (!applies(rule)) continue;
    if (rule.pages) {
      if (auto page = history_page(*rule.pages, *o)) out.push_back(std::move(*page));
      continue;
    }
    for (const auto& reply : rule.replies) {
      std::string text;
      size_t at = 0;
      while (true) {
        const size_t open = reply.find("{{", at);
        const size_t close = open == std::string::npos ? open : reply.find("}}", open);
        if (close == std::string::npos) {
          text.append(reply, at);
          break;
        }
        text.append(reply, at, open - at);
        const std::string key = reply.substr(open + 2, close - open - 2);
        if (auto* field = o->if_contains(key); field && field->is_string()) {
          const std::string quoted = json::serialize(field->get_string());
          text.append(quoted.substr(1, quoted.size() - 2));
        }
        at = close + 2;
      }
      out.push_back(std::move(text));
    }
  }
  return out;
}

std::expected<std::vector<ReplyRule>, std::string> parse_reply_rules(const json::value& rules) {
  auto* list = rules.if_array();
  if (!list) return std::unexpected("\"on\" must be an array");
  std::vector<ReplyRule> out;
  for (const auto& item : *list) {
    auto* o = item.if_object();
    auto* on = o ? o->if_contains("on") : nullptr;
    auto* send = o ? o->if_contains("send") : nullptr;
    auto* pages = o ? o->if_contains("pages") : nullptr;
    auto* when = o ? o->if_contains("when") : nullptr;
    if (when && !when->is_object()) return std::unexpected("\"when\" must be an object");
    const json::object conditions = when ? when->get_object() : json::object();
    if (on && on->is_string() && pages && !send) {
      auto read = parse_history_pages(*pages);
      if (!read) return std::unexpected(read.error());
      out.push_back({std::string(on->get_string()), {}, std::make_shared<const HistoryPages>(std::move(*read)), conditions});
      continue;
    }
    if (!on || !on->is_string() || !send) return std::unexpected("a reply rule needs \"on\" and \"send\"");
    ReplyRule rule{std::string(on->get_string()), {}, nullptr, conditions};
    auto text_of = [](const json::value& f) {
      return f.is_string() ? std::string(f.get_string()) : json::serialize(f);
    };
    if (auto* many = send->if_array()) {
      for (const auto& f : *many) rule.replies.push_back(text_of(f));
    } else {
      rule.replies.push_back(text_of(*send));
    }
    out.push_back(std::move(rule));
  }
  return out;
}

}  // namespace zuna::fake
