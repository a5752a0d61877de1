// Signed-in devices (`Aparelho`) and moderation notices (`ModNotice` with its `NoticeTarget`).
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuna::records {

struct Aparelho {
  std::string id;
  std::string nome;
  std::optional<std::string> visto_em;
  std::optional<std::string> sistema;
  bool atual = false;
  bool operator==(const Aparelho&) const = default;
  static const json::Spec<Aparelho>& json_spec();
  static Result<Aparelho> from_value(const Value& v);
  // The `aparelhos` of the account-info reply: a bad device is logged and left out, so the
  // account page keeps the others (and their sign-out buttons).
  static Result<std::vector<Aparelho>> read_list(const Value& v);
};

struct NoticeTarget {
  std::string kind;
  std::string id;
  std::string label;
  bool operator==(const NoticeTarget&) const = default;
  static const json::Spec<NoticeTarget>& json_spec();
  static Result<NoticeTarget> from_value(const Value& v);
};

struct ModNotice {
  std::string id;
  std::string reason;
  NoticeTarget target;
  std::string action;
  int64_t created_at = 0;
  int64_t appeal_until = 0;
  std::optional<int64_t> until;
  bool operator==(const ModNotice&) const = default;
  static const json::Spec<ModNotice>& json_spec();
  static Result<ModNotice> from_value(const Value& v);
  // The snapshot's `notices`: a bad notice is logged and left out rather than hiding every
  // notice; null, absent or not an array gives no notices.
  static std::vector<ModNotice> read_list(const Value& v);
};

}  // namespace zuna::records
