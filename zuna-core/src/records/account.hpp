// The signed-in account (`Account`) with its verification state, limits, privacy settings and
// profile extras, read from the store's account object after every change.
//
// A malformed account object must never open up a protected account: `Account::apply` keeps the
// last good record, and with none gives `Account::locked_down()`, a minor's account with every
// setting locked, until a good object arrives.
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuna::records {

struct Verify {
  std::string state;
  std::optional<int64_t> requested_at;
  std::optional<int64_t> grace_until;
  bool overdue = false;
  bool operator==(const Verify&) const = default;
  static const json::Spec<Verify>& json_spec();
  static Result<Verify> from_value(const Value& v);
};

struct Limits {
  uint64_t file_max = 0;
  uint64_t bytes_day = 0;
  uint64_t uploads_day = 0;
  uint64_t communities = 0;
  uint64_t channels = 0;
  std::string screen;
  std::string camera;
  uint64_t viewers = 0;
  uint64_t ai_day = 0;
  uint64_t ai_images_day = 0;
  uint64_t apps = 0;
  uint64_t apps_listed = 0;
  uint64_t highlights = 0;
  std::vector<std::string> profile;
  bool operator==(const Limits&) const = default;
  static const json::Spec<Limits>& json_spec();
  static Result<Limits> from_value(const Value& v);
};

struct Settings {
  std::string dm_from;
  std::string calls_from;
  bool discoverable = false;
  bool blur_strangers = false;
  bool show_hours = false;
  bool show_activity = false;
  bool show_call = false;
  bool operator==(const Settings&) const = default;
  static const json::Spec<Settings>& json_spec();
  static Result<Settings> from_value(const Value& v);
  // The keys in declared order (the keys `locked` may name).
  static std::vector<std::string> keys();
};

struct Profile {
  std::string bio;
  std::string banner;
  bool operator==(const Profile&) const = default;
  static const json::Spec<Profile>& json_spec();
  static Result<Profile> from_value(const Value& v);
};

struct Account {
  std::string id;
  std::optional<std::string> username;
  std::optional<std::string> display_name;
  std::string state;
  std::string mode;
  bool minor = false;
  std::string age;
  Verify verify;
  double active_hours = 0.0;
  bool staff = false;
  Limits limits;
  Settings settings;
  std::vector<std::string> locked;
  std::string legacy;
  Profile profile;

  bool operator==(const Account&) const = default;
  static const json::Spec<Account>& json_spec();
  static Result<Account> from_value(const Value& v);

  // An adult: `age` is "adult" and `minor` is false.
  bool is_adult() const { return age == "adult" && !minor; }
  // A minor's account in protected mode with every `Settings` key locked.
  static Account locked_down();
  // The record the store should hold after the account object changed: the new reading when it
  // succeeds, else `last_good`, else `locked_down()`.
  static Account apply(const Value& account_object, const std::optional<Account>& last_good);
};

}  // namespace zuna::records
