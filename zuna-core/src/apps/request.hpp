// The one request record every mini-app and assistant HTTP call is made of, and the result
// event that brings its answer back to the store.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <utility>

namespace zuna::apps {

struct AppsRequest {
  enum Kind : uint8_t {
    Assistant = 0,
    Mine = 1,
    Directory = 2,
    Draft = 3,
    Submit = 4,
    Unlist = 5,
    Start = 6,
    Relaunch = 7,
    Probe = 8,
    Image = 9,
    Sites = 10,
    Highlights = 11,
  };
  AppsRequest(Kind k = Mine, uint8_t f = 0, std::string a = {}, std::string b = {}, uint64_t n = 0)
      : kind(k), flag(f), first(std::move(a)), second(std::move(b)), count(n) {}

  Kind kind = Mine;
  // Directory: append the next page. Assistant: the answer is to be posted into the channel.
  uint8_t flag = 0;
  // Per kind: Assistant (request id), Directory (query), Draft (app name), Submit (app id),
  // Start (room, app), Relaunch (room; `count` the open count), Probe (room, tag),
  // Image (app, image name).
  std::string first;
  std::string second;
  uint64_t count = 0;
  bool operator==(const AppsRequest&) const = default;
};

struct AppsResult {
  AppsRequest request;
  boost::json::value reply;  // null when the body was not JSON
  uint16_t status = 0;       // 0: no response arrived
};

}  // namespace zuna::apps
