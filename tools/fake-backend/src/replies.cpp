// Reply rules: the gateway answers a client frame by its "t", so a demo or a hand-run session
// gets history pages, profiles and acknowledgements without a script step per request. Rules
// may keep a state between frames (a poll's totals, what the user created), so an answer can
// follow what the client did before.
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>

#include "tools/fake-backend/src/fake_backend.hpp"

namespace zuna::fake {

namespace json = boost::json;

namespace {

// What one answer is built from: the frame, the state, the id handed out and the clock.
struct Scope {
  // `frame` and `state` are references, so both must outlive the scope. `id` stays empty until the
  // rule's conditions have passed.
  const json::object& frame;
  RuleState& state;
  std::string id;
  int64_t now_ms;
};

// A change's value as template text.
std::string text_of_value(const json::value& v) { return json::serialize(v); }

// Gives a string without its quotes and a number or boolean as JSON text. Null, arrays and objects
// give empty text, which `segments` takes as naming nothing.
std::string text_of(const json::value& v) {
  if (auto* s = v.if_string()) return std::string(*s);
  if (v.is_int64() || v.is_uint64() || v.is_double() || v.is_bool()) return json::serialize(v);
  return {};
}

// Follows one name per level and returns `v` itself when there are none. A missing member makes
// `v` null, which the next turn or the caller finds.
const json::value* walk(const json::value* v, const std::vector<std::string>& parts) {
  for (const auto& part : parts) {
    if (!v) return nullptr;
    if (auto* o = v->if_object()) {
      v = o->if_contains(part);
    } else if (auto* a = v->if_array()) {
      size_t i = 0;
      auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), i);
      // The whole part must be an index inside the array: "0" works, while "1x", "-1" or an index
      // past the end names nothing.
      v = ec == std::errc() && end == part.data() + part.size() && i < a->size() ? &(*a)[i] : nullptr;
    } else {
      return nullptr;
    }
  }
  return v;
}

// The member of `root` a path names.
const json::value* walk_from(const json::object& root, const std::vector<std::string>& parts) {
  // An empty list names nothing; the whole state is reached through "$", which `lookup` handles
  // itself.
  if (parts.empty()) return nullptr;
  const json::value* v = root.if_contains(parts[0]);
  return walk(v, std::vector<std::string>(parts.begin() + 1, parts.end()));
}

// The names along a path, its ":" parts looked up; none when one of those names nothing.
std::optional<std::vector<std::string>> segments(std::string_view path, const Scope& scope) {
  auto split = [](std::string_view text, char by, size_t from) {
    std::vector<std::string> parts;
    // With `<=` the text after a final separator counts as well: "a." gives "a" and an empty part,
    // and empty text gives one empty part.
    while (from <= text.size()) {
      size_t end = text.find(by, from);
      if (end == std::string_view::npos) end = text.size();
      parts.emplace_back(text.substr(from, end - from));
      from = end + 1;
    }
    return parts;
  };
  std::vector<std::string> out;
  for (auto& part : split(path, '.', 0)) {
    if (part.starts_with(':')) {
      // ":a/b/0" names the frame's member at that path; ":$a/:b" the state's, whose own parts
      // may name the frame's.
      const bool in_state = part.starts_with(":$");
      // Starts past the ":" or ":$". With the frame {"poll":{"id":"p1"}}, "votes.:poll/id" becomes
      // "votes", "p1".
      auto inner = split(part, '/', in_state ? 2 : 1);
      if (in_state)
        for (auto& sub : inner)
          if (sub.starts_with(':')) {
            // A nested ":b" is a direct member of the frame, not a path: with {"user":"u7"},
            // ":$current/:user" reads "current", "u7" from the state.
            const auto* field = scope.frame.if_contains(sub.substr(1));
            if (!field || text_of(*field).empty()) return std::nullopt;
            sub = text_of(*field);
          }
      const auto* field = walk_from(in_state ? scope.state.data : scope.frame, inner);
      if (!field || text_of(*field).empty()) return std::nullopt;
      // The text found is not split again, so a value such as "a.b" stays one name.
      part = text_of(*field);
    }
    out.push_back(std::move(part));
  }
  return out;
}

// The value a placeholder names; none when it names nothing.
std::optional<json::value> lookup(std::string_view key, const Scope& scope) {
  // "@id" is text and "@now" a number. Other keys are paths, in the state when they begin with "$"
  // and in the frame otherwise. The result is a copy, so it stays valid when the state changes.
  if (key == "@id") return json::value(scope.id);
  if (key == "@now") return json::value(scope.now_ms);
  if (key == "$") return json::value(scope.state.data);
  const bool state = key.starts_with('$');
  const auto parts = segments(key.substr(state ? 1 : 0), scope);
  const json::value* v = parts ? walk_from(state ? scope.state.data : scope.frame, *parts) : nullptr;
  return v ? std::optional<json::value>(*v) : std::nullopt;
}

// The number a path names (a state path with "$"); none when it names no number.
std::optional<double> number_at(std::string_view path, const Scope& scope) {
  // Text that looks like a number does not count: "5" in quotes gives none.
  auto v = lookup(path, scope);
  if (!v) return std::nullopt;
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  if (v->is_double()) return v->get_double();
  return std::nullopt;
}

// A bound as written: a number, or the path of one.
std::optional<double> bound_of(const std::string& text, const Scope& scope) {
  if (text.empty()) return std::nullopt;
  double n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be a number: "10" is one, while "10x" is tried as a path. Bounds are kept
  // as text and read for each frame, so a path follows the current state.
  if (ec == std::errc() && end == text.data() + text.size()) return n;
  return number_at(text, scope);
}

// Lower case for ASCII and the accented capitals of Latin-1 (UTF-8 "À".."Þ" but "×").
std::string folded(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    if (c == 0xC3 && i + 1 < out.size()) {
      auto d = static_cast<unsigned char>(out[i + 1]);
      // "É" is C3 89 and becomes C3 A9, "é". The length does not change, so the text can be edited
      // in place.
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 32);
      // Steps over the second byte, so it is not examined as a character of its own.
      ++i;
    }
  }
  return out;
}

// A template's text with its placeholders filled.
std::string expand(std::string_view tmpl, const Scope& scope) {
  // The search for a second "{{" keeps a template with two placeholders out of this branch. The 5
  // taken off the size are "{{=" and "}}": "{{=$poll}}" has 10 characters and leaves "$poll".
  if (tmpl.starts_with("{{=") && tmpl.ends_with("}}") && tmpl.find("{{", 2) == std::string_view::npos) {
    // A reply that is one value of the frame or the state.
    auto v = lookup(tmpl.substr(3, tmpl.size() - 5), scope);
    return v ? json::serialize(*v) : "null";
  }
  std::string text;
  size_t at = 0;
  while (true) {
    const size_t open = tmpl.find("{{", at);
    const size_t close = open == std::string::npos ? open : tmpl.find("}}", open);
    // Covers both no further placeholder and a "{{" that is never closed; either way the rest is
    // copied as it stands.
    if (close == std::string::npos) {
      text.append(tmpl.substr(at));
      break;
    }
    const std::string_view key = tmpl.substr(open + 2, close - open - 2);
    // Both quotes around the placeholder are dropped with it, so "n":"{{=$n}}" with a state n of 3
    // gives "n":3, a number and not text.
    if (key.starts_with('=') && open > 0 && tmpl[open - 1] == '"' && close + 2 < tmpl.size() &&
        tmpl[close + 2] == '"') {
      // "{{=path}}": the value itself in place of the string.
      text.append(tmpl.substr(at, open - 1 - at));
      auto v = lookup(key.substr(1), scope);
      text.append(v ? json::serialize(*v) : "null");
      // Skips the two braces and the closing quote.
      at = close + 3;
      continue;
    }
    text.append(tmpl.substr(at, open - at));
    if (auto v = lookup(key, scope)) {
      if (auto* s = v->if_string()) {
        // Serializing adds the escapes and the outer quotes are cut off again, so a value
        // containing a quote mark or a line break can stand inside a JSON string.
        const std::string quoted = json::serialize(*s);
        text.append(quoted.substr(1, quoted.size() - 2));
      } else {
        text.append(text_of(*v));
      }
    }
    // Scanning goes on after the placeholder in the template, so a "{{" inside an inserted value
    // is not expanded.
    at = close + 2;
  }
  return text;
}

// The place a state path names, made as it goes (objects; an array's index must exist).
json::value* place(json::value& root, const std::vector<std::string>& parts) {
  json::value* v = &root;
  for (const auto& part : parts) {
    // Missing members are made as null and turn into objects when the path goes deeper:
    // "polls.p1.total" on an empty state makes two objects and a null "total". A number or text in
    // the way gives a null pointer.
    if (v->is_null()) *v = json::object();
    if (auto* o = v->if_object()) {
      v = &(*o)[part];
    } else if (auto* a = v->if_array()) {
      size_t i = 0;
      auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), i);
      if (ec != std::errc() || end != part.data() + part.size() || i >= a->size()) return nullptr;
      v = &(*a)[i];
    } else {
      return nullptr;
    }
  }
  return v;
}

// Works in two halves: first the path, the value and the bounds are read from the state, then the
// state is moved out, edited at the target and put back. Each kind but `add` brings its value
// along as text.
void change(const RuleChange& c, Scope& scope) {
  // The path and the value are read from the state as it was before this change.
  const auto parts = segments(expand(c.path, scope), scope);
  // A path with a ":" part that names nothing skips the whole change, and `changes` does not rise.
  if (!parts) return;
  std::string value_text = c.kind == RuleChange::Kind::add ? std::string() : expand(c.value, scope);
  if (c.kind == RuleChange::Kind::pick) {
    // The records of the table `c.value` names, for each id (or {"id"}) of the frame's list.
    json::array picked;
    // `from` holds the path of the id list, in the frame or with "$" in the state. The table in
    // `value` is looked up in the state.
    const bool from_state = c.from.starts_with('$');
    const auto ids = segments(std::string_view(c.from).substr(from_state ? 1 : 0), scope);
    const json::value* list = ids ? walk_from(from_state ? scope.state.data : scope.frame, *ids) : nullptr;
    const auto table_path = segments(c.value, scope);
    const json::value* table = table_path ? walk_from(scope.state.data, *table_path) : nullptr;
    if (list && list->is_array() && table && table->is_object())
      for (const auto& item : list->get_array()) {
        const json::value* id = item.is_object() ? item.get_object().if_contains("id") : &item;
        if (!id || !id->is_string()) continue;
        // The result follows the list's order: ids "b", "x", "a" with records for a and b give b's
        // and then a's. Unknown ids are skipped, and a repeated id repeats its record.
        if (const auto* found = table->get_object().if_contains(id->get_string())) picked.push_back(*found);
      }
    value_text = json::serialize(picked);
  }
  if (c.kind == RuleChange::Kind::filter) {
    json::array kept;
    const auto table_path = segments(c.value, scope);
    // These point into the state, so it must not be altered until the matching records have been
    // copied into `kept`.
    std::vector<const json::value*> records;
    std::vector<std::optional<std::vector<std::string>>> tables{table_path};
    for (const auto& more : c.tables) tables.push_back(segments(more, scope));
    for (const auto& path : tables) {
      // A table that is not found adds no records, and the others are still searched. Both an
      // object's members and an array's elements serve as records.
      const json::value* table = path ? walk_from(scope.state.data, *path) : nullptr;
      if (const auto* o = table ? table->if_object() : nullptr)
        for (const auto& [key, record] : *o) records.push_back(&record);
      if (const auto* a = table ? table->if_array() : nullptr)
        for (const auto& record : *a) records.push_back(&record);
    }
    const auto wanted = lookup(c.search, scope);
    // A missing or non-text search gives an empty needle, which switches the text test off below.
    const std::string needle = wanted && wanted->is_string() ? folded(wanted->get_string()) : std::string();
    for (const json::value* record : records) {
      const auto* o = record->if_object();
      if (!o) continue;
      bool keep = true;
      for (const auto& [field, path] : c.where) {
        const auto want = lookup(path, scope);
        // A wanted value that is missing or null drops its condition: a frame that names no city
        // gets the records of all cities. The `is` values below are fixed and must match.
        if (!want || want->is_null()) continue;
        const auto* have = o->if_contains(field);
        keep = keep && have && *have == *want;
      }
      for (const auto& [field, want] : c.is) {
        const auto* have = o->if_contains(field);
        keep = keep && have && *have == want;
      }
      if (keep && !needle.empty())
        keep = std::any_of(c.in.begin(), c.in.end(), [&](const std::string& field) {
          const auto* have = o->if_contains(field);
          return have && have->is_string() && folded(have->get_string()).find(needle) != std::string::npos;
        });
      if (keep) kept.push_back(*record);
    }
    value_text = json::serialize(kept);
  }
  if (c.kind == RuleChange::Kind::count) {
    const auto list_path = segments(c.value, scope);
    const json::value* list = list_path ? walk_from(scope.state.data, *list_path) : nullptr;
    // Anything but an array or an object, a missing list included, counts as 0.
    size_t n = 0;
    if (const auto* a = list ? list->if_array() : nullptr) n = a->size();
    if (const auto* o = list ? list->if_object() : nullptr) n = o->size();
    value_text = std::to_string(n);
  }
  int64_t by = c.by;
  if (!c.by_path.empty()) {
    // A number read from the frame or the state: a whole step of it, none when it names none.
    const double n = number_at(c.by_path, scope).value_or(0) * static_cast<double>(c.by);
    by = n >= 9.2e18 || n <= -9.2e18 ? 0 : static_cast<int64_t>(n);
  }
  // Bounds may be state paths, so they are read before the next line moves the state out; from
  // there until it is put back, nothing may look the state up.
  const auto low = bound_of(c.min, scope), high = bound_of(c.max, scope);
  json::value root(std::move(scope.state.data));
  json::value* target = place(root, *parts);
  if (target) {
    boost::system::error_code ec;
    switch (c.kind) {
      case RuleChange::Kind::set:
      case RuleChange::Kind::pick:
      case RuleChange::Kind::filter:
      case RuleChange::Kind::count: {
        auto v = json::parse(value_text, ec);
        // Text that does not expand to valid JSON leaves the target with the value it had.
        if (!ec) *target = std::move(v);
        break;
      }
      case RuleChange::Kind::add: {
        // A fraction stays one; a count stays whole.
        if (target->is_double()) {
          double sum = target->get_double() + static_cast<double>(by);
          // The upper bound is applied first, so the lower one wins if the two cross.
          if (high) sum = std::min(sum, *high);
          if (low) sum = std::max(sum, *low);
          *target = sum;
        } else {
          // A target that is not an integer counts from 0, so a counter `place` has just made as
          // null becomes 1 on a first step of 1.
          const int64_t had = target->is_int64() ? target->get_int64() : 0;
          int64_t sum = 0;
          // A sum can overflow just in the direction of `by`, so its sign tells which limit to
          // stop at.
          if (__builtin_add_overflow(had, by, &sum)) sum = by > 0 ? INT64_MAX : INT64_MIN;
          // A bound's fraction is cut off here: a maximum of 10.5 acts as 10.
          if (high) sum = std::min(sum, static_cast<int64_t>(*high));
          if (low) sum = std::max(sum, static_cast<int64_t>(*low));
          *target = sum;
        }
        break;
      }
      case RuleChange::Kind::push: {
        auto v = json::parse(value_text, ec);
        if (ec) break;
        // A missing list, or a target of another type, is replaced by an empty array before the
        // value is added.
        if (!target->is_array()) *target = json::array();
        target->get_array().push_back(std::move(v));
        break;
      }
      case RuleChange::Kind::remove: {
        // The text is used as it is and not parsed as JSON, as the parser stored it without
        // quotes. Elements without a text "id" stay, and so does a target that is no array.
        const std::string& id = value_text;
        if (auto* a = target->if_array()) {
          json::array kept;
          for (auto& e : *a) {
            const auto* o = e.if_object();
            const auto* i = o ? o->if_contains("id") : nullptr;
            if (!(i && i->is_string() && i->get_string() == id)) kept.push_back(std::move(e));
          }
          *a = std::move(kept);
        }
        break;
      }
    }
  }
  scope.state.data = root.is_object() ? std::move(root.get_object()) : json::object();
  // Counts an attempted change even when its target could not be reached; the gateway compares
  // this number to decide whether to keep the state.
  ++scope.state.changes;
}

// A rule's or a change's "if" and "unless": one path or a list of them; false when malformed.
bool read_conditions(const json::object& o, std::vector<std::string>& present, std::vector<std::string>& absent) {
  // Paths are appended to the caller's lists, and a missing key leaves its list as it was.
  for (auto [key, list] : {std::pair{"if", &present}, std::pair{"unless", &absent}}) {
    const auto* c = o.if_contains(key);
    if (!c) continue;
    if (c->is_string()) {
      list->emplace_back(c->get_string());
      continue;
    }
    if (!c->is_array()) return false;
    for (const auto& p : c->get_array()) {
      if (!p.is_string()) return false;
      list->emplace_back(p.get_string());
    }
  }
  return true;
}

}  // namespace

// The time as milliseconds since the Unix epoch, used for "@now" unless the caller supplies
// another clock.
int64_t wall_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::vector<std::string> replies_for(const std::vector<ReplyRule>& rules, std::string_view frame_text) {
  // A fresh state for each call, so with this overload nothing is remembered from one frame to the
  // next.
  RuleState state;
  return replies_for(rules, frame_text, state, wall_now_ms());
}

std::vector<std::string> replies_for(const std::vector<ReplyRule>& rules, std::string_view frame_text,
                                     RuleState& state, int64_t now_ms) {
  std::vector<std::string> out;
  if (rules.empty()) return out;
  boost::system::error_code ec;
  json::value v = json::parse(frame_text, ec);
  auto* o = ec ? nullptr : v.if_object();
  auto* t = o ? o->if_contains("t") : nullptr;
  // A frame that is not JSON, not an object or has no text "t" gets no answer and changes nothing.
  if (!t || !t->is_string()) return out;
  auto applies = [&](const ReplyRule& rule) {
    if (rule.on != t->get_string()) return false;
    for (const auto& [key, want] : rule.when) {
      const auto* have = o->if_contains(key);
      // A wanted null means the member must be missing or null: {"before": null} matches a request
      // for the newest page. Other values must be present and equal.
      if (want.is_null() ? have && !have->is_null() : !have || *have != want) return false;
    }
    return true;
  };
  // Rules run in order and the first match does not end the loop, so several may answer one frame,
  // and a later rule's conditions see the changes of earlier ones.
  for (const auto& rule : rules) {
    if (!applies(rule)) continue;
    // A pages rule neither checks "if" or "below" nor uses up an id.
    if (rule.pages) {
      if (auto page = history_page(*rule.pages, *o)) out.push_back(std::move(*page));
      continue;
    }
    Scope scope{*o, state, {}, now_ms};
    auto present = [&](const std::string& path) {
      auto v = lookup(path, scope);
      return v && !v->is_null();
    };
    auto under = [&](const RuleBound& b) {
      const auto bound = bound_of(b.bound, scope);
      // A missing number counts as 0, and a bound that names no number makes this false. With a
      // bound of 3, a value of 2 is under and 3 is not.
      return bound && number_at(b.path, scope).value_or(0) < *bound;
    };
    // "reached" is the same test turned round: it holds when the value is at or past the bound,
    // and also when the bound cannot be read.
    if (!std::all_of(rule.present.begin(), rule.present.end(), present) ||
        std::any_of(rule.absent.begin(), rule.absent.end(), present) ||
        !std::all_of(rule.below.begin(), rule.below.end(), under) ||
        std::any_of(rule.reached.begin(), rule.reached.end(), under))
      continue;
    // Taken after the conditions, so a skipped rule uses no id. The rule's changes and replies
    // share it: with `next_id` 7 they all see "7" and the next rule gets 8.
    if (!rule.changes.empty() || !rule.replies.empty()) scope.id = std::to_string(state.next_id++);
    // Each change's conditions are tested just before it, so they see the changes made earlier in
    // the list. The replies are expanded last, from the final state.
    for (const auto& c : rule.changes)
      if (std::all_of(c.present.begin(), c.present.end(), present) &&
          std::none_of(c.absent.begin(), c.absent.end(), present))
        change(c, scope);
    for (const auto& reply : rule.replies) out.push_back(expand(reply, scope));
  }
  return out;
}

// The first malformed rule ends the parse with an error, so the caller gets the whole list or none
// of it.
std::expected<std::vector<ReplyRule>, std::string> parse_reply_rules(const json::value& rules) {
  auto* list = rules.if_array();
  if (!list) return std::unexpected("\"on\" must be an array");
  std::vector<ReplyRule> out;
  // Hides the function of the same name above: this one also turns an object or array into JSON
  // text, as an object under "send" needs in order to become a template.
  auto text_of = [](const json::value& f) {
    return f.is_string() ? std::string(f.get_string()) : json::serialize(f);
  };
  for (const auto& item : *list) {
    auto* o = item.if_object();
    auto* on = o ? o->if_contains("on") : nullptr;
    auto* send = o ? o->if_contains("send") : nullptr;
    auto* pages = o ? o->if_contains("pages") : nullptr;
    auto* when = o ? o->if_contains("when") : nullptr;
    auto* does = o ? o->if_contains("do") : nullptr;
    if (when && !when->is_object()) return std::unexpected("\"when\" must be an object");
    const json::object conditions = when ? when->get_object() : json::object();
    // A pages rule takes "on", "when" and "pages" and ignores the rest. With "send" present the
    // item is read as an ordinary rule instead.
    if (on && on->is_string() && pages && !send) {
      auto read = parse_history_pages(*pages);
      if (!read) return std::unexpected(read.error());
      out.push_back({std::string(on->get_string()), {}, std::make_shared<const HistoryPages>(std::move(*read)), conditions, {}, {}, {}});
      continue;
    }
    // "do" alone is enough: such a rule changes the state and sends nothing.
    if (!on || !on->is_string() || (!send && !does)) return std::unexpected("a reply rule needs \"on\" and \"send\"");
    ReplyRule rule{std::string(on->get_string()), {}, nullptr, conditions, {}, {}, {}};
    if (!read_conditions(*o, rule.present, rule.absent))
      return std::unexpected("\"if\" and \"unless\" are a path or a list of paths");
    for (auto [key, list] : {std::pair{"below", &rule.below}, std::pair{"reached", &rule.reached}}) {
      const auto* b = o->if_contains(key);
      if (!b) continue;
      if (!b->is_object()) return std::unexpected("\"below\" and \"reached\" are {path: bound}");
      for (const auto& [path, bound] : b->get_object()) {
        if (!bound.is_number() && !bound.is_string()) return std::unexpected("a bound is a number or a path");
        list->push_back({std::string(path), text_of(bound)});
      }
    }
    if (does) {
      if (!does->is_array()) return std::unexpected("\"do\" must be an array");
      for (const auto& d : does->get_array()) {
        const auto* c = d.if_object();
        RuleChange ch;
        // Null when `d` is no object or the member is not text. The branches below test it before
        // they use `c`, which is what keeps a null `c` from being dereferenced.
        auto path_of = [&](std::string_view key) -> const json::string* {
          const auto* p = c ? c->if_contains(key) : nullptr;
          return p ? p->if_string() : nullptr;
        };
        // The first key that fits decides the kind, so the order of these branches matters when a
        // change has several. "set" without "to" falls through to the others and normally ends in
        // the error.
        if (const auto* p = path_of("set"); p && c->contains("to")) {
          // Keeps the quotes of a text value, so "open" is still valid JSON when `change` parses
          // it, and "{{=path}}" has the quotes that `expand` replaces.
          ch = {RuleChange::Kind::set, std::string(*p), text_of_value(c->at("to")), 0, {}, {}, {}};
        } else if (const auto* p = path_of("add")) {
          const auto* by = c->if_contains("by");
          ch = {RuleChange::Kind::add, std::string(*p), {}, by && by->is_int64() ? by->get_int64() : 1, {}, {}, {}};
          // Text under "by" is a path, and `by` then holds the factor: {"by": "amount", "times":
          // -1} with a frame amount of 5 takes 5 off. Without a usable "by" the step is 1.
          if (by && by->is_string()) {
            const auto* times = c->if_contains("times");
            ch.by_path = std::string(by->get_string());
            ch.by = times && times->is_int64() ? times->get_int64() : 1;
          }
          for (auto [key, bound] : {std::pair{"min", &ch.min}, std::pair{"max", &ch.max}})
            if (const auto* b = c->if_contains(key)) {
              if (!b->is_number() && !b->is_string()) return std::unexpected("a bound is a number or a path");
              *bound = text_of(*b);
            }
        } else if (const auto* p = path_of("filter"); p && c->contains("from")) {
          ch = {RuleChange::Kind::filter, std::string(*p), {}, 0, {}, {}, {}};
          const auto& from = c->at("from");
          if (const auto* one = from.if_string()) ch.value = std::string(*one);
          if (const auto* many = from.if_array())
            for (const auto& t : *many) {
              // The first table goes into `value` and the others into `tables`; `change` puts them
              // back in that order.
              if (!t.is_string()) return std::unexpected("\"from\" is a table or a list of tables");
              (ch.value.empty() ? ch.value : ch.tables.emplace_back()) = std::string(t.get_string());
            }
          if (ch.value.empty()) return std::unexpected("\"from\" is a table or a list of tables");
          if (const auto* is = c->if_contains("is")) {
            if (!is->is_object()) return std::unexpected("\"is\" is {field: value}");
            ch.is = is->get_object();
          }
          if (const auto* w = c->if_contains("where")) {
            if (!w->is_object()) return std::unexpected("\"where\" is {field: frame path}");
            for (const auto& [field, path] : w->get_object()) {
              if (!path.is_string()) return std::unexpected("\"where\" is {field: frame path}");
              ch.where.emplace_back(std::string(field), std::string(path.get_string()));
            }
          }
          if (const auto* q = path_of("search")) ch.search = std::string(*q);
          if (const auto* in = c->if_contains("in"); in && in->is_array())
            for (const auto& f : in->get_array())
              if (f.is_string()) ch.in.emplace_back(f.get_string());
        } else if (const auto* p = path_of("push"); p && c->contains("value")) {
          ch = {RuleChange::Kind::push, std::string(*p), text_of_value(c->at("value")), 0, {}, {}, {}};
        } else if (const auto* p = path_of("remove"); p && c->contains("id") && c->at("id").is_string()) {
          ch = {RuleChange::Kind::remove, std::string(*p), std::string(c->at("id").get_string()), 0, {}, {}, {}};
        } else if (const auto* p = path_of("count"); p && path_of("of")) {
          ch = {RuleChange::Kind::count, std::string(*p), std::string(*path_of("of")), 0, {}, {}, {}};
        } else if (const auto* p = path_of("pick"); p && path_of("ids") && path_of("from")) {
          ch = {RuleChange::Kind::pick, std::string(*p), std::string(*path_of("from")), 0,
                std::string(*path_of("ids")), {}, {}};
        } else {
          return std::unexpected("a change is {\"set\", \"to\"}, {\"add\", \"by\"}, {\"push\", \"value\"}, {\"remove\", \"id\"}, {\"pick\", \"ids\", \"from\"}, {\"filter\", \"from\"} or {\"count\", \"of\"}");
        }
        if (!read_conditions(*c, ch.present, ch.absent))
          return std::unexpected("\"if\" and \"unless\" are a path or a list of paths");
        rule.changes.push_back(std::move(ch));
      }
    }
    if (!send) {
    } else if (auto* many = send->if_array()) {
      // An array under "send" gives one reply per element, in order; anything else is a single
      // reply.
      for (const auto& f : *many) rule.replies.push_back(text_of(f));
    } else {
      rule.replies.push_back(text_of(*send));
    }
    out.push_back(std::move(rule));
  }
  return out;
}

// Both "on" and "state" may be missing, which leaves no rules or the default state. An error in
// either one returns no session at all.
std::expected<SessionRules, std::string> SessionRules::from_script(const json::value& script) {
  SessionRules out;
  const auto* root = script.if_object();
  if (!root) return std::unexpected("the script must be a JSON object");
  if (const auto* on = root->if_contains("on")) {
    auto rules = parse_reply_rules(*on);
    if (!rules) return std::unexpected(rules.error());
    out.rules_ = std::move(*rules);
  }
  if (const auto* st = root->if_contains("state")) {
    if (!st->is_object()) return std::unexpected("\"state\" must be an object");
    out.state_.data = st->get_object();
  }
  return out;
}

}  // namespace zuna::fake
