/*
 * Describes the account records to the JSON reader and picks the account that stands when a new
 * reading fails. Each json_spec() returns one table, built on its first call, that pairs JSON keys
 * with members, and the from_value methods hand a value to read_logged for their own type. Account
 * has members of the types Verify, Limits, Settings and Profile, each with its own table. The
 * Settings table has a second use: keys() lists its key names, and locked_down() puts that list
 * into locked. Account::apply ties these together, trying from_value first and falling back from
 * there.
 */
#include "zuna-core/src/records/account.hpp"

namespace zuna::records {

const json::Spec<Verify>& Verify::json_spec() {
  using C = Verify;
  // Key::optional goes with the std::optional members, where no time at all differs from a time of
  // 0, and Key::defaulted with the plain ones. Account's table keeps the same pairing.
  static const json::Field<C> f[] = {
      json::field<&C::state>("state", Key::defaulted),
      json::field<&C::requested_at>("requested_at", Key::optional),
      json::field<&C::grace_until>("grace_until", Key::optional),
      json::field<&C::overdue>("overdue", Key::defaulted),
  };
  static const json::Spec<C> s{"Verify", f};
  return s;
}
Result<Verify> Verify::from_value(const Value& v) { return read_logged<Verify>(v); }

const json::Spec<Limits>& Limits::json_spec() {
  using C = Limits;
  static const json::Field<C> f[] = {
      json::field<&C::file_max>("file_max", Key::defaulted),
      json::field<&C::bytes_day>("bytes_day", Key::defaulted),
      json::field<&C::uploads_day>("uploads_day", Key::defaulted),
      json::field<&C::communities>("communities", Key::defaulted),
      json::field<&C::channels>("channels", Key::defaulted),
      json::field<&C::screen>("screen", Key::defaulted),
      json::field<&C::camera>("camera", Key::defaulted),
      json::field<&C::viewers>("viewers", Key::defaulted),
      json::field<&C::ai_day>("ai_day", Key::defaulted),
      json::field<&C::ai_images_day>("ai_images_day", Key::defaulted),
      json::field<&C::apps>("apps", Key::defaulted),
      json::field<&C::apps_listed>("apps_listed", Key::defaulted),
      json::field<&C::highlights>("highlights", Key::defaulted),
      json::field<&C::profile>("profile", Key::defaulted),
  };
  static const json::Spec<C> s{"Limits", f};
  return s;
}
Result<Limits> Limits::from_value(const Value& v) { return read_logged<Limits>(v); }

const json::Spec<Settings>& Settings::json_spec() {
  using C = Settings;
  // The row order shows outside this table: keys() returns it, from dm_from to show_call. A row
  // added here is also locked by locked_down(), with no other edit.
  static const json::Field<C> f[] = {
      json::field<&C::dm_from>("dm_from", Key::defaulted),
      json::field<&C::calls_from>("calls_from", Key::defaulted),
      json::field<&C::discoverable>("discoverable", Key::defaulted),
      json::field<&C::blur_strangers>("blur_strangers", Key::defaulted),
      json::field<&C::show_hours>("show_hours", Key::defaulted),
      json::field<&C::show_activity>("show_activity", Key::defaulted),
      json::field<&C::show_call>("show_call", Key::defaulted),
  };
  static const json::Spec<C> s{"Settings", f};
  return s;
}
Result<Settings> Settings::from_value(const Value& v) { return read_logged<Settings>(v); }

std::vector<std::string> Settings::keys() {
  std::vector<std::string> out;
  for (const auto& f : json_spec().fields) out.emplace_back(f.key);
  return out;
}

const json::Spec<Profile>& Profile::json_spec() {
  using C = Profile;
  static const json::Field<C> f[] = {
      json::field<&C::bio>("bio", Key::null_default),
      json::field<&C::banner>("banner", Key::null_default),
  };
  static const json::Spec<C> s{"Profile", f};
  return s;
}
Result<Profile> Profile::from_value(const Value& v) { return read_logged<Profile>(v); }

const json::Spec<Account>& Account::json_spec() {
  using C = Account;
  static const json::Field<C> f[] = {
      json::field<&C::id>("id", Key::defaulted),
      json::field<&C::username>("username", Key::optional),
      json::field<&C::display_name>("display_name", Key::optional),
      json::field<&C::state>("state", Key::defaulted),
      json::field<&C::mode>("mode", Key::defaulted),
      json::field<&C::minor>("minor", Key::defaulted),
      json::field<&C::age>("age", Key::defaulted),
      json::field<&C::verify>("verify", Key::defaulted),
      json::field<&C::active_hours>("active_hours", Key::defaulted),
      json::field<&C::staff>("staff", Key::defaulted),
      json::field<&C::limits>("limits", Key::defaulted),
      json::field<&C::settings>("settings", Key::defaulted),
      json::field<&C::locked>("locked", Key::defaulted),
      json::field<&C::legacy>("legacy", Key::defaulted),
      json::field<&C::profile>("profile", Key::defaulted),
  };
  static const json::Spec<C> s{"Account", f};
  return s;
}
Result<Account> Account::from_value(const Value& v) { return read_logged<Account>(v); }

Account Account::locked_down() {
  // Members not set below keep their initial values: the numeric limits are 0, the Settings flags
  // are false and age is empty, so is_adult() fails on both of its tests.
  Account a;
  a.minor = true;
  a.locked = Settings::keys();
  return a;
}

Account Account::apply(const Value& account_object, const std::optional<Account>& last_good) {
  // A good reading replaces the record whole, even when last_good is present; members of the two
  // are not merged.
  if (auto r = from_value(account_object)) return std::move(*r);
  // Returns a copy, so the caller's last good record stays in place for the next failure.
  if (last_good) return *last_good;
  return locked_down();
}

}  // namespace zuna::records
