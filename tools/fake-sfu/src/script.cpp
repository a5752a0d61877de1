// The program's script: switches, then steps played in order.
#include "tools/fake-sfu/src/fake_sfu.hpp"

#include "zuna-base/src/json/write.hpp"

#include <boost/json/object.hpp>

#include <thread>

namespace zuna::fake {

namespace bj = boost::json;

// Fails only when the script or its "switches" is not an object, or "udp_ports" is malformed;
// without "switches" the defaults come back.
std::expected<SfuSwitches, std::string> read_switches(const bj::value& script) {
  SfuSwitches sw;
  const auto* o = script.if_object();
  if (!o) return std::unexpected("the script is not an object");
  const auto* s = o->if_contains("switches");
  if (!s) return sw;
  if (!s->is_object()) return std::unexpected("\"switches\" is not an object");
  const auto& so = s->get_object();
  // A value that is not a boolean reads as false, with no error.
  if (const auto* v = so.if_contains("withhold_answer")) sw.withhold_answer = v->is_bool() && v->get_bool();
  if (const auto* v = so.if_contains("bad_answer_sdp")) sw.bad_answer_sdp = v->is_bool() && v->get_bool();
  // Anything but an integer, 1.5 for example, leaves the switch unset.
  if (const auto* v = so.if_contains("ice_stops_after_ms"); v && v->is_int64())
    sw.ice_stops_after = std::chrono::milliseconds(v->get_int64());
  if (const auto* v = so.if_contains("udp_ports")) {
    const auto* a = v->if_array();
    if (!a || a->size() != 2 || !(*a)[0].is_int64() || !(*a)[1].is_int64())
      return std::unexpected("\"udp_ports\" is not [first, last]");
    sw.udp_ports = {static_cast<uint16_t>((*a)[0].get_int64()), static_cast<uint16_t>((*a)[1].get_int64())};
  }
  return sw;
}

// Blocks the calling thread until the last step. Steps are checked as they are reached, so those
// before a bad one have already acted when the error returns.
std::expected<void, std::string> play_script(FakeSfu& sfu, const bj::value& script) {
  auto sw = read_switches(script);
  if (!sw) return std::unexpected(sw.error());
  sfu.set_switches(*sw);
  // get_object() cannot fail here: read_switches has already refused a script that is not an
  // object.
  const auto* steps = script.get_object().if_contains("steps");
  if (!steps) return {};
  if (!steps->is_array()) return std::unexpected("\"steps\" is not an array");
  auto text = [](const bj::object& o, const char* k) {
    const auto* v = o.if_contains(k);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
  };
  for (const auto& step : steps->get_array()) {
    const auto* o = step.if_object();
    // Exactly one key, so the begin() below is valid and that key alone picks the action.
    if (!o || o->size() != 1) return std::unexpected("a step is not a one-key object");
    const auto& [key, v] = *o->begin();
    const auto* arg = v.if_object();
    if (key == "wait_user" && v.is_string()) {
      const std::string user(v.get_string());
      // Waits for the user's ICE connection, not just their WebSocket. The 1000 ms only paces the
      // loop; a timeout starts another wait.
      while (!sfu.wait_ice(user, std::chrono::milliseconds(1000))) {
      }
    } else if (key == "sleep_ms" && v.is_int64()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(v.get_int64()));
    } else if (key == "send" && arg && arg->if_contains("message")) {
      sfu.send(text(*arg, "user"), json::to_compact(arg->at("message")));
    } else if (key == "close" && arg) {
      // No "reason" stays nullopt, while one that is not a string becomes an empty string.
      std::optional<std::string> reason;
      if (arg->if_contains("reason")) reason = text(*arg, "reason");
      sfu.close(text(*arg, "user"), reason);
    } else if (key == "end" && v.is_string()) {
      sfu.end_stream(std::string(v.get_string()));
    } else if (key == "pli" && arg) {
      std::optional<std::string> rid;
      if (arg->if_contains("rid")) rid = text(*arg, "rid");
      sfu.request_keyframe(text(*arg, "user"), text(*arg, "mid"), rid);
    } else {
      // A known key with the wrong kind of value also ends here: {"sleep_ms": "5"} gives unknown
      // step "sleep_ms".
      return std::unexpected("unknown step \"" + std::string(key) + "\"");
    }
  }
  return {};
}

}  // namespace zuna::fake
