// Paged history answers: the client asks for the page before its oldest message and the
// gateway gives the messages just before that time.
#include <boost/json/serialize.hpp>

#include <algorithm>

#include "tools/fake-backend/src/fake_backend.hpp"

namespace zuna::fake {

namespace json = boost::json;

namespace {
// A message without an integer "at" counts as time 0, which sorts it among the oldest. A fraction
// such as 1.5 counts as 0 too.
int64_t at_of(const json::value& m) {
  const auto* o = m.if_object();
  const auto* at = o ? o->if_contains("at") : nullptr;
  return at && at->is_int64() ? at->get_int64() : 0;
}
}  // namespace

// None is returned just for a frame without a text "channel". An unknown channel still gets a
// reply, with an empty page.
std::optional<std::string> history_page(const HistoryPages& pages, const json::object& frame) {
  const auto* channel = frame.if_contains("channel");
  if (!channel || !channel->is_string()) return std::nullopt;
  const std::string key(channel->get_string());
  const auto* before = frame.if_contains("before");
  const bool older = before && before->is_int64();
  json::array page;
  if (auto it = pages.channels.find(key); it != pages.channels.end()) {
    const auto& all = it->second;
    // The binary search relies on the order `parse_history_pages` sets up. With times 10, 20, 30,
    // 40, "before" 30 and a size of 1, `end` stands at 30 and the page is the message at 20; one
    // at exactly "before" is left out.
    auto end = older ? std::partition_point(all.begin(), all.end(),
                                            [&](const json::value& m) { return at_of(m) < before->get_int64(); })
                     : all.end();
    // The minimum keeps `begin` inside the list when fewer messages are left than a page holds.
    auto begin = end - std::min<std::ptrdiff_t>(end - all.begin(), static_cast<std::ptrdiff_t>(pages.size));
    for (auto m = begin; m != end; ++m) page.push_back(*m);
  }
  json::object messages;
  messages[key] = std::move(page);
  json::object reply{{"t", "history"}, {"channel", key}, {"messages", std::move(messages)}};
  if (older) reply["older"] = true;
  return json::serialize(reply);
}

std::expected<HistoryPages, std::string> parse_history_pages(const json::value& v) {
  const auto* o = v.if_object();
  const auto* channels = o ? o->if_contains("channels") : nullptr;
  if (!channels || !channels->is_object()) return std::unexpected("\"pages\" needs \"channels\"");
  HistoryPages out;
  // A size that is zero, negative or not an integer is ignored and the default stays.
  if (const auto* size = o->if_contains("size"); size && size->is_int64() && size->get_int64() > 0)
    out.size = static_cast<size_t>(size->get_int64());
  for (const auto& kv : channels->get_object()) {
    if (!kv.value().is_array()) return std::unexpected("each channel's pages are an array");
    auto& list = out.channels[std::string(kv.key())];
    list.assign(kv.value().get_array().begin(), kv.value().get_array().end());
    // A stable sort leaves messages with equal times in the order they were written.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return at_of(a) < at_of(b); });
  }
  return out;
}

}  // namespace zuna::fake
