// Shared by every wire and file record: the logging face of the record readers.
//
// Records are read with the zuna-base record mechanism (zuna-base/src/json/record.hpp). The
// public readers here log each failure at debug level under "zuna_core::records" with the
// record's name, so a dropped frame or list item can be traced; nested records fail through
// their parent and are logged once, as the parent.
#pragma once

#include "zuna-base/src/json/framing.hpp"
#include "zuna-base/src/json/record.hpp"
#include "zuna-base/src/json/value.hpp"
#include "zuna-base/src/log.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zuna::records {

namespace json = zuna::json;
using json::Framing;
using json::Key;
using json::Result;
using json::Value;

inline constexpr std::string_view kLogTarget = "zuna_core::records";

inline void note_failure(std::string_view record, const json::Error& e) {
  log::debug(kLogTarget, "registro {} descartado: {}", record, e.message);
}

template <json::Record T>
Result<T> read_logged(const Value& v) {
  auto r = json::read_record<T>(v);
  if (!r) note_failure(T::json_spec().name, r.error());
  return r;
}

// A list read element by element in which a bad element is logged and left out.
template <json::Record T>
Result<std::vector<T>> read_list_skipping(const Value& v) {
  auto r = json::read_list_skipping<T>(
      v, [](const Value& e) { return json::read_record<T>(e); },
      [](const json::Error& e) { note_failure(T::json_spec().name, e); });
  if (!r) note_failure(T::json_spec().name, r.error());
  return r;
}

}  // namespace zuna::records
