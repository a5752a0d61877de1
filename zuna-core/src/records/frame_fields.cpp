/*
 * Answers small questions about a frame or room without failing: who started something, when, and
 * under which URL. The helpers turn a missing member into null, so the public functions can chain
 * lookups without checking each level. A flag from the caller is looked at before the room is.
 */
#include "zuna-core/src/records/frame_fields.hpp"

namespace zuna::records {

namespace {
// With no local id, a `by` of "" matches; a missing or non-text `by` does not.
bool by_is_local(const Value& obj, std::optional<std::string_view> local_id) {
  const Value* by = json::find(obj, "by");
  return by && by->is_string() && by->get_string() == local_id.value_or("");
}
const Value& member(const Value& obj, std::string_view key) {
  // Static so that the returned reference outlives the call; otherwise it points into `obj`.
  static const Value null;
  const Value* v = json::find(obj, key);
  return v ? *v : null;
}
}  // namespace

std::optional<int64_t> start_time(const Value& v) {
  if (v.is_int64()) return v.get_int64();
  return std::nullopt;
}

std::optional<std::string_view> read_url_field(std::optional<std::string_view> found,
                                               const Value& frame) {
  if (found) return found;
  const Value* url = json::find(frame, "url");
  if (url && url->is_string()) return std::string_view(url->get_string());
  return std::nullopt;
}

std::pair<bool, int64_t> read_radio_by(bool flag, int64_t start, const Value& room,
                                       std::optional<std::string_view> local_id) {
  if (!flag) return {false, start};
  const Value& radio = member(room, "radio");
  return {radio.is_object() && by_is_local(radio, local_id), start};
}

std::pair<bool, int64_t> FocusSession::from_value(bool flag, int64_t start, const Value& room,
                                                  std::optional<std::string_view> local_id) {
  if (flag) return {true, start};
  const Value& focus = member(room, "focus");
  // Both the owner and the time must hold. With start 5, a local focus whose `startedAt` is 1700
  // gives (true, 1700); with the text "1700" it gives (false, 5).
  if (focus.is_object() && by_is_local(focus, local_id))
    if (auto t = start_time(member(focus, "startedAt"))) return {true, *t};
  return {false, start};
}

}  // namespace zuna::records
