// A ready store fed with gateway frames written as JSON text, under a fake clock.
#pragma once

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "zuna-core/tests/store_fixture.hpp"

namespace zuna::test {

class FramesTest : public StoreTest {
 protected:
  // Parses and dispatches one frame; the JSON text may use single quotes for readability.
  void feed(std::string_view text) {
    std::string s(text);
    for (auto& c : s)
      if (c == '\'') c = '"';
    store->handle_frame(boost::json::parse(s));
  }
  std::vector<std::string> sent_of(std::string_view type) const {
    std::vector<std::string> out;
    const std::string needle = "{\"t\":\"" + std::string(type) + "\"";
    for (const auto& m : link->sent)
      if (m.rfind(needle, 0) == 0) out.push_back(m);
    return out;
  }
  std::vector<std::string> notice_titles() const {
    std::vector<std::string> out;
    for (const auto& n : store->notices.queue()) out.push_back(n.title);
    return out;
  }
  std::vector<std::string> notice_bodies() const {
    std::vector<std::string> out;
    for (const auto& n : store->notices.queue()) out.push_back(n.body);
    return out;
  }
  std::vector<std::string> ids_of(std::string_view channel) const {
    std::vector<std::string> out;
    if (auto it = store->messages.find(std::string(channel)); it != store->messages.end())
      for (const auto& m : it->second) out.push_back(m.id);
    return out;
  }
  // One community "c" with the text channel "c/geral" named "geral".
  void join_community() {
    feed(R"({'t':'communities','communities':[{'id':'c','name':'C','channels':[{'id':'geral','name':'geral','kind':'text'}]}]})");
  }
};

}  // namespace zuna::test
