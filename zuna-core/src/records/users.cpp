/*
 * Reads people and their voice state from JSON through one field table per record. Nested values
 * are decoded along with their card: `LiveUser` takes its highlights through
 * `Highlight::read_list` and its activity as an optional `CodeActivity`. The single-record readers
 * of cards and voice flags log a failure, while the highlight and activity readers just return the
 * error to whoever called them. A top-level list of presence cards is read item by item, so one
 * bad card does not cost the others.
 */
#include "zuna-core/src/records/users.hpp"

namespace zuna::records {

const json::Spec<Highlight>& Highlight::json_spec() {
  static const json::Field<Highlight> f[] = {
      json::field<&Highlight::tipo>("tipo", Key::defaulted),
      json::field<&Highlight::titulo>("titulo", Key::defaulted),
      json::field<&Highlight::url>("url", Key::defaulted),
  };
  static const json::Spec<Highlight> s{"Highlight", f};
  return s;
}

Result<std::vector<Highlight>> Highlight::read_list(const Value& v) {
  // Handled before the list decoder, whose rule asks for a sequence.
  if (v.is_null()) return std::vector<Highlight>{};
  return json::Decode<std::vector<Highlight>>::read(v);
}

const json::Spec<CodeActivity>& CodeActivity::json_spec() {
  static const json::Field<CodeActivity> f[] = {
      json::field<&CodeActivity::app>("app", Key::defaulted),
      json::field<&CodeActivity::label>("label", Key::optional),
      json::field<&CodeActivity::state>("state", Key::defaulted),
      json::field<&CodeActivity::since>("since", Key::defaulted),
  };
  static const json::Spec<CodeActivity> s{"CodeActivity", f};
  return s;
}

// Success with an empty optional means no activity; a malformed one is an error, returned without
// a log entry of its own.
Result<std::optional<CodeActivity>> CodeActivity::from_value(const Value& v) {
  return json::Decode<std::optional<CodeActivity>>::read(v);
}

// `id` is the one required key: a card without it is an error, and `read_items` then leaves that
// card out. `highlights` names its own reader, so the null rule of `Highlight::read_list` holds
// inside a card too.
const json::Spec<LiveUser>& LiveUser::json_spec() {
  static const json::Field<LiveUser> f[] = {
      json::field<&LiveUser::id>("id", Key::required),
      json::field_with<&LiveUser::highlights, Highlight::read_list>("highlights", Key::null_default),
      json::field<&LiveUser::name>("name", Key::defaulted),
      json::field<&LiveUser::photo>("photo", Key::null_default),
      json::field<&LiveUser::photoFrame>("photoFrame", Key::defaulted),
      json::field<&LiveUser::tone>("tone", Key::null_default),
      json::field<&LiveUser::building>("building", Key::null_default),
      json::field<&LiveUser::username>("username", Key::optional),
      json::field<&LiveUser::badge>("badge", Key::optional),
      json::field<&LiveUser::activity>("activity", Key::optional),
      json::field<&LiveUser::earned>("earned", Key::null_default),
  };
  static const json::Spec<LiveUser> s{"LiveUser", f};
  return s;
}

Result<LiveUser> LiveUser::from_value(const Value& v) { return read_logged<LiveUser>(v); }

// The caller can't tell a value of the wrong shape from an empty list, since both come back as an
// empty vector.
std::vector<LiveUser> LiveUser::read_items(const Value& v) {
  auto r = read_list_skipping<LiveUser>(v);
  return r ? std::move(*r) : std::vector<LiveUser>{};
}

// `id` is defaulted here, not required as in `LiveUser`, so a card can be read with an empty id.
// `photo` and `tone` are optional here, which keeps "not given" apart from an empty string.
const json::Spec<FriendUser>& FriendUser::json_spec() {
  static const json::Field<FriendUser> f[] = {
      json::field<&FriendUser::id>("id", Key::defaulted),
      json::field<&FriendUser::username>("username", Key::optional),
      json::field<&FriendUser::name>("name", Key::null_default),
      json::field<&FriendUser::photo>("photo", Key::optional),
      json::field<&FriendUser::tone>("tone", Key::optional),
      json::field<&FriendUser::badge>("badge", Key::optional),
  };
  static const json::Spec<FriendUser> s{"FriendUser", f};
  return s;
}

Result<FriendUser> FriendUser::from_value(const Value& v) { return read_logged<FriendUser>(v); }

// With every key defaulted, an empty object reads as all flags off and `at` 0.
const json::Spec<VoiceFlags>& VoiceFlags::json_spec() {
  static const json::Field<VoiceFlags> f[] = {
      json::field<&VoiceFlags::muted>("muted", Key::defaulted),
      json::field<&VoiceFlags::deafened>("deafened", Key::defaulted),
      json::field<&VoiceFlags::video>("video", Key::defaulted),
      json::field<&VoiceFlags::screen>("screen", Key::defaulted),
      json::field<&VoiceFlags::at>("at", Key::defaulted),
  };
  static const json::Spec<VoiceFlags> s{"VoiceFlags", f};
  return s;
}

Result<VoiceFlags> VoiceFlags::from_value(const Value& v) { return read_logged<VoiceFlags>(v); }

}  // namespace zuna::records
