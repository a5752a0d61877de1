// Every hook, route and slot table of the program, visited after the program's own set-up has
// drawn its first frame: an empty `std::function`, a null pointer or an unset window type is a
// join nobody made, and the test names it. Tables that are aggregates are walked field by field
// (Boost.PFR), so a field added later is checked without editing this file; its name is read
// from the declaring header. A slot that may rightly stay empty is in `kMayStayEmpty` with why.
// The chained hooks (the form input, the steps after a snapshot) are walked link by link, and
// every link their header declares must be on them, in its place.
//
// A filled slot that nothing in the program calls is a join to nowhere, and the test names it
// too. Its callers are found by reading the program's sources (zuna-app/src, zuna-core/src,
// comments left out) as the test runs, not from a list kept beside it: a list goes stale with
// every hook added or removed elsewhere, while the sources are the program itself, so a slot
// removed simply drops out and a new one is checked at once. A call is the slot's field read
// through `.` or `->` on its own table (the table's accessor or member path, or a variable
// bound to it or declared of its type: a field of another table with the same name is no call)
// and called, or handed on as an argument; an accessor slot is called when it is read; a test's
// own calls do not count.
#include <boost/pfr.hpp>

#include <cxxabi.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <typeindex>

#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/anuncios/editor.hpp"
#include "zuna-app/src/apps/images_section.hpp"
#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/enquadrar/enquadrar.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/code_link/dispatch.hpp"
#include "zuna-app/src/code_link/share.hpp"
#include "zuna-app/src/comunidade/emojis_tab.hpp"
#include "zuna-app/src/comunidade/general_tab.hpp"
#include "zuna-app/src/comunidade/view.hpp"
#include "zuna-app/src/conta/account_page.hpp"
#include "zuna-app/src/conta/entry.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/modals/avatar_picker.hpp"
#include "zuna-app/src/modals/create_dialog.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/modals/profile_page.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/voice_page.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/overlay/overlay_window.hpp"
#include "zuna-app/src/pages/state.hpp"
#include "zuna-app/src/perf.hpp"
#include "zuna-app/src/projetos/upload.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/src/shell/form_input_chain.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/pending.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/startup_tasks.hpp"
#include "zuna-app/src/state_pump.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/webview_slots.hpp"
#include "zuna-app/src/voice/page.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-core/src/store/after_snapshot.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"

namespace zuna {
namespace {

// "table.slot" -> why it may be empty after the set-up.
const std::map<std::string, std::string> kMayStayEmpty = {
    {"store::sfx_requests()", "a test's observer of every interface sound asked of the store"},
    {"Store::account_io.hooks.schedule", "tests hold the account timers under their fake clock; the program uses the runtime's"},
};

// "table.slot" -> why nothing in the program calls it, though the set-up fills it.
const std::map<std::string, std::string> kMayGoUncalled = {};

template <class T>
struct IsFunction : std::false_type {};
template <class R, class... A>
struct IsFunction<std::function<R(A...)>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsFunctionArray : std::false_type {};
template <class F, size_t N>
struct IsFunctionArray<std::array<F, N>> : IsFunction<F> {};

// Member names of `struct name { ... }` in `header`, in declaration order: data members only
// (nested types, functions and `using` lines are skipped).
std::vector<std::string> member_names(const std::string& header, const std::string& name) {
  std::ifstream in(std::string(ZUNA_SOURCE_DIR) + "/" + header);
  std::stringstream read;
  read << in.rdbuf();
  std::string text;
  {
    const std::string raw = read.str();
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw.compare(i, 2, "//") == 0) {
        while (i < raw.size() && raw[i] != '\n') ++i;
      }
      if (i < raw.size()) text.push_back(raw[i]);
    }
  }
  const std::string opening = "struct " + name + " {";
  const size_t at = text.find(opening);
  if (at == std::string::npos) return {};
  std::vector<std::string> out;
  int depth = 0;
  std::string statement;
  for (size_t i = at + opening.size() - 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') {
      if (depth++ == 0) continue;
    } else if (c == '}') {
      if (--depth == 0) break;
    }
    if (depth == 1 && c == ';') {
      // The declarator: what stands before a top-level "=" or "{" initializer.
      std::string decl;
      int nest = 0;
      for (char d : statement) {
        if (d == '<' || d == '(' || d == '[') ++nest;
        if (d == '>' || d == ')' || d == ']') --nest;
        if (nest == 0 && (d == '=' || d == '{')) break;
        decl.push_back(d);
      }
      while (!decl.empty() && std::isspace(static_cast<unsigned char>(decl.back()))) decl.pop_back();
      const bool nested_type = statement.find("struct ") != std::string::npos ||
                               statement.find("using ") != std::string::npos ||
                               statement.find("enum ") != std::string::npos;
      if (!nested_type && !decl.empty() && decl.back() != ')' && decl.find("operator") == std::string::npos &&
          decl.find("static ") == std::string::npos) {
        // One name per declarator of "T a, b, c".
        std::vector<std::string> parts{""};
        int depth2 = 0;
        for (char d : decl) {
          if (d == '<' || d == '(' || d == '[') ++depth2;
          if (d == '>' || d == ')' || d == ']') --depth2;
          if (depth2 == 0 && d == ',') parts.emplace_back();
          else parts.back().push_back(d);
        }
        for (auto& part : parts) {
          while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.pop_back();
          size_t e = part.size();
          while (e > 0 && (std::isalnum(static_cast<unsigned char>(part[e - 1])) || part[e - 1] == '_')) --e;
          out.push_back(part.substr(e));
        }
      }
      statement.clear();
      continue;
    }
    statement.push_back(c);
  }
  return out;
}

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The program's sources, comments and string literals left out, one text per file.
const std::vector<std::pair<std::string, std::string>>& program_sources() {
  static const auto texts = [] {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* dir : {"zuna-app/src", "zuna-core/src"}) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(ZUNA_SOURCE_DIR) + "/" + dir)) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
        std::ifstream in(e.path());
        std::stringstream read;
        read << in.rdbuf();
        const std::string raw = read.str();
        std::string text;
        for (size_t i = 0; i < raw.size(); ++i) {
          if (raw.compare(i, 2, "//") == 0) {
            while (i < raw.size() && raw[i] != '\n') ++i;
          } else if (raw.compare(i, 2, "/*") == 0) {
            const size_t end = raw.find("*/", i + 2);
            i = end == std::string::npos ? raw.size() : end + 1;
            continue;
          } else if (raw.compare(i, 3, "R\"(") == 0 && (i == 0 || !ident_char(raw[i - 1]))) {
            const size_t end = raw.find(")\"", i + 3);
            text += "\"\"";
            i = end == std::string::npos ? raw.size() : end + 1;
            continue;
          } else if (raw[i] == '"' && (i == 0 || raw[i - 1] != '\'')) {
            // A literal's text is no code.
            text.push_back('"');
            for (++i; i < raw.size() && raw[i] != '"'; ++i)
              if (raw[i] == '\\') ++i;
          }
          if (i < raw.size()) text.push_back(raw[i]);
        }
        out.emplace_back(e.path().string(), std::move(text));
      }
    }
    return out;
  }();
  return texts;
}

size_t skip_space(const std::string& t, size_t i) {
  while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  return i;
}

// Past any `[...]` subscripts from `i`.
size_t skip_subscripts(const std::string& t, size_t i) {
  i = skip_space(t, i);
  while (i < t.size() && t[i] == '[') {
    const size_t close = t.find(']', i);
    if (close == std::string::npos) return t.size();
    i = skip_space(t, close + 1);
  }
  return i;
}

// The start of the object expression that ends just before `at` (`shell::routes().`,
// `s.frames.hooks.`, `h->`): names, `::`, `.`, `->` and balanced parentheses.
size_t object_start(const std::string& t, size_t at) {
  size_t j = at;
  while (j > 0) {
    const char c = t[j - 1];
    if (ident_char(c) || c == '.' || c == ':') {
      --j;
    } else if (c == '>' && j >= 2 && t[j - 2] == '-') {
      j -= 2;
    } else if (c == ')') {
      int depth = 0;
      size_t k = j;
      while (k > 0) {
        --k;
        if (t[k] == ')') ++depth;
        if (t[k] == '(' && --depth == 0) break;
      }
      if (k == 0 || !ident_char(t[k - 1])) break;  // a parenthesised expression, not an accessor
      j = k;
    } else {
      break;
    }
  }
  return j;
}

// Whether the name `var` is called (`var(`, `var[i](`) in `t` after `from`.
bool local_called(const std::string& t, const std::string& var, size_t from) {
  for (size_t at = t.find(var, from); at != std::string::npos; at = t.find(var, at + 1)) {
    if ((at > 0 && (ident_char(t[at - 1]) || t[at - 1] == '.' || t[at - 1] == '>')) ||
        (at + var.size() < t.size() && ident_char(t[at + var.size()])))
      continue;
    const size_t i = skip_subscripts(t, at + var.size());
    if (i < t.size() && t[i] == '(') return true;
  }
  return false;
}

// How the program reaches one table: `key` ends an object expression that is the table (an
// accessor's call `routes()`, or a member path of the Store `frames.hooks`); `type` is the
// struct a variable of the table is declared as.
struct TableAccess {
  std::string key, type;
};

// `e` without white space, `->` read as `.` and a leading `&` or `*` dropped.
std::string normal_object(std::string_view e) {
  std::string out;
  for (size_t i = 0; i < e.size(); ++i) {
    if (std::isspace(static_cast<unsigned char>(e[i]))) continue;
    if (e.compare(i, 2, "->") == 0) {
      out.push_back('.');
      ++i;
      continue;
    }
    out.push_back(e[i]);
  }
  while (!out.empty() && (out.front() == '&' || out.front() == '*')) out.erase(0, 1);
  if (out.starts_with("this.")) out.erase(0, 5);
  return out;
}

// Whether `obj` is `key` or ends with it after a `.` or `::`.
bool ends_with_key(const std::string& obj, const std::string& key) {
  if (!obj.ends_with(key)) return false;
  if (obj.size() == key.size()) return true;
  const char c = obj[obj.size() - key.size() - 1];
  return c == '.' || c == ':';
}

bool word_at(const std::string& t, size_t at, size_t n) {
  return (at == 0 || !ident_char(t[at - 1])) && (at + n >= t.size() || !ident_char(t[at + n]));
}

// The most specific table key `obj` ends with is `mine`'s.
bool key_is(const std::string& obj, const TableAccess& mine, const std::vector<TableAccess>& all) {
  const TableAccess* best = nullptr;
  for (const auto& other : all)
    if (ends_with_key(obj, other.key) && (!best || other.key.size() > best->key.size())) best = &other;
  return best && best->key == mine.key;
}

// Whether the object expression `obj`, read at `pos` of the source `t`, is the table `mine`.
// A leading variable is read through its nearest declaration before `pos`: one bound to an
// expression (`auto& f = s.frames;`) stands for that expression; one declared of `mine`'s type
// (`const Routes& r`, `auto* h = app.try_global<HoverSound>()`) is the table. What is left must
// end with `mine`'s key, the most specific key it ends with.
bool is_table(const std::string& t, size_t pos, const std::string& obj, const TableAccess& mine,
              const std::vector<TableAccess>& all, int depth = 0) {
  size_t e = 0;
  while (e < obj.size() && ident_char(obj[e])) ++e;
  const std::string var = obj.substr(0, e), rest = obj.substr(e);
  if (var.empty() || depth > 3 || (!rest.empty() && rest[0] != '.')) return key_is(obj, mine, all);
  for (size_t at = t.rfind(var, pos); at != std::string::npos && at > 0; at = t.rfind(var, at - 1)) {
    if (!word_at(t, at, var.size())) continue;
    // A declaration: a type name, `&` or `*` before the name, and `=`, `;`, `,`, `)` or `{`
    // after it.
    const size_t i = skip_space(t, at + var.size());
    if (i >= t.size() || std::string_view("=;,){").find(t[i]) == std::string_view::npos) continue;
    const bool binds = t[i] == '=';
    if (binds && i + 1 < t.size() && t[i + 1] == '=') continue;
    size_t b = at;
    while (b > 0 && std::isspace(static_cast<unsigned char>(t[b - 1]))) --b;
    if (b >= 2 && t.compare(b - 2, 2, "&&") == 0 && b >= 3 && std::isspace(static_cast<unsigned char>(t[b - 3])))
      continue;  // `a && b`
    while (b > 0 && (t[b - 1] == '&' || t[b - 1] == '*' || std::isspace(static_cast<unsigned char>(t[b - 1])))) --b;
    size_t w = b;
    while (w > 0 && (ident_char(t[w - 1]) || t[w - 1] == ':' || t[w - 1] == '>')) {
      if (t[w - 1] == '>') {
        int nest = 0;
        while (w > 0) {
          --w;
          if (t[w] == '>') ++nest;
          if (t[w] == '<' && --nest == 0) break;
        }
        continue;
      }
      --w;
    }
    const std::string type = t.substr(w, b - w);
    if (type.empty() || type == "return" || type == "else" || type == "case" || type == "co_return") continue;
    if (!binds) {
      // Declared with a type: the table itself when that type is the table's.
      if (!rest.empty()) return key_is(obj, mine, all);
      const size_t found = type.rfind(mine.type);
      return found != std::string::npos && found + mine.type.size() == type.size() &&
             (found == 0 || !ident_char(type[found - 1]));
    }
    // Bound to an expression: read the expression in its place.
    size_t end = i + 1;
    int nest = 0;
    for (; end < t.size(); ++end) {
      const char c = t[end];
      if (c == '(' || c == '[' || c == '{') ++nest;
      if (c == ')' || c == ']' || c == '}') {
        if (nest == 0) break;
        --nest;
      }
      if (nest == 0 && c == ';') break;
    }
    const std::string bound = normal_object(std::string_view(t).substr(i + 1, end - i - 1));
    if (rest.empty()) {
      for (size_t f = bound.find(mine.type); f != std::string::npos; f = bound.find(mine.type, f + 1))
        if (word_at(bound, f, mine.type.size())) return true;
    }
    return is_table(t, at, bound + rest, mine, all, depth + 1);
  }
  return key_is(obj, mine, all);
}

// Whether the program calls the field `name` of the table `mine`: `.name(` or `->name(` (past
// any `[...]` subscripts); `.name` handed on as an argument (`f(a, x.name)`); or `.name` bound
// to a local (`const auto& f = x.name;`, `if (auto& f = x.name)`) that is then called. The
// object before the field must be that table (`is_table`): a field of another table that
// shares the name is no call of this one.
bool field_called(const std::string& name, const TableAccess& mine, const std::vector<TableAccess>& all) {
  for (const auto& [path, t] : program_sources()) {
    for (size_t at = t.find(name); at != std::string::npos; at = t.find(name, at + 1)) {
      const size_t end = at + name.size();
      if (end < t.size() && ident_char(t[end])) continue;
      const bool member = (at >= 1 && t[at - 1] == '.') || (at >= 2 && t.compare(at - 2, 2, "->") == 0);
      if (!member) continue;
      const size_t i = skip_subscripts(t, end);
      if (i >= t.size()) continue;
      const size_t start = object_start(t, at);
      const size_t dot = t[at - 1] == '.' ? at - 1 : at - 2;
      if (start >= dot || !is_table(t, start, normal_object(std::string_view(t).substr(start, dot - start)), mine, all))
        continue;
      if (t[i] == '(') return true;
      if (t[i] != ',' && t[i] != ')' && t[i] != ';') continue;
      const size_t before = start == 0 ? std::string::npos : t.find_last_not_of(" \t\n", start - 1);
      if (before == std::string::npos) continue;
      if (t[i] != ';' && t[before] == ',') return true;
      if (t[i] != ';' && t[before] == '(') {
        size_t w = before;
        while (w > 0 && std::isspace(static_cast<unsigned char>(t[w - 1]))) --w;
        size_t ws = w;
        while (ws > 0 && ident_char(t[ws - 1])) --ws;
        const std::string word = t.substr(ws, w - ws);
        if (!word.empty() && word != "if" && word != "while" && word != "return" && word != "bool") return true;
      }
      if (t[before] == '=' && before > 0 && t[before - 1] != '=' && t[before - 1] != '!' && t[before - 1] != '<' &&
          t[before - 1] != '>') {
        size_t w = before;
        while (w > 0 && std::isspace(static_cast<unsigned char>(t[w - 1]))) --w;
        size_t ws = w;
        while (ws > 0 && ident_char(t[ws - 1])) --ws;
        if (ws < w && local_called(t, t.substr(ws, w - ws), i)) return true;
      }
    }
  }
  return false;
}

// Whether the program reads the accessor slot `name()` anywhere but where it is filled
// (`name() = ...`) or declared and defined.
bool accessor_used(const std::string& name) {
  const std::string call = name + "()";
  for (const auto& [path, t] : program_sources()) {
    for (size_t at = t.find(call); at != std::string::npos; at = t.find(call, at + 1)) {
      if (at > 0 && ident_char(t[at - 1])) continue;
      const size_t i = skip_space(t, at + call.size());
      if (i < t.size() && (t[i] == '{' || t[i] == ';')) {
        // A declaration or definition: a type stands before it (`Hooks& name()`).
        size_t b = at;
        while (b > 0 && t[b - 1] == ':') b -= 1;
        while (b > 0 && (ident_char(t[b - 1]) || t[b - 1] == ':')) --b;
        const size_t before = t.find_last_not_of(" \t\n", b == 0 ? 0 : b - 1);
        if (before != std::string::npos && (t[before] == '&' || t[before] == '*' || ident_char(t[before]))) {
          if (t[i] == '{' || t[before] == '&' || t[before] == '*') continue;
        }
      }
      if (i < t.size() && t[i] == '=' && (i + 1 >= t.size() || t[i + 1] != '=')) continue;
      return true;
    }
  }
  return false;
}

class Wiring : public test::ProgramFixture {
 protected:
  std::vector<std::string> empty;
  std::set<std::string> seen;
  // Each walked table's name -> how the program reaches it.
  std::map<std::string, TableAccess> access;

  void reached(const std::string& name, const std::string& type) {
    std::string key = name;
    if (key.ends_with("()")) key = key.substr(key.rfind(':') == std::string::npos ? 0 : key.rfind(':') + 1);
    else if (const size_t ns = key.find("::"); ns != std::string::npos) key = key.substr(ns + 2);
    access[name] = {key, type};
  }

  template <class F>
  void check(const std::string& where, const F& f) {
    seen.insert(where);
    if constexpr (IsFunction<F>::value) {
      if (!f) empty.push_back(where);
    } else if constexpr (IsFunctionArray<F>::value) {
      for (size_t i = 0; i < f.size(); ++i) check(where + "[" + std::to_string(i) + "]", f[i]);
    } else if constexpr (std::is_pointer_v<F> || IsSharedPtr<F>::value) {
      if (!f) empty.push_back(where);
    } else if constexpr (std::is_same_v<F, std::optional<std::type_index>>) {
      if (!f) empty.push_back(where);
    } else {
      seen.erase(where);  // plain data: not a slot
    }
  }

  // Walks every field of an aggregate table declared as `struct type` in `header`.
  template <class T>
  void table(const std::string& name, const T& t, const std::string& header, const std::string& type) {
    reached(name, type);
    const auto names = member_names(header, type);
    constexpr size_t n = boost::pfr::tuple_size_v<T>;
    ASSERT_EQ(names.size(), n) << name << ": the member names read from " << header << " do not match "
                               << type << "'s fields";
    boost::pfr::for_each_field(t, [&](const auto& field, size_t i) { check(name + "." + names[i], field); });
  }
  template <class... F>
  void fields(const std::string& name, const std::string& header, const std::string& type, const F&... f) {
    reached(name, type);
    const auto names = member_names(header, type);
    ASSERT_EQ(names.size(), sizeof...(F)) << name << ": the member names read from " << header << " do not match";
    size_t i = 0;
    (check(name + "." + names[i++], f), ...);
  }
};

TEST_F(Wiring, TheSetUpFillsEveryHookRouteAndSlot) {
  Store& s = store();
  // zuna-core's tables, filled by Store::create and the app's set-up.
  table("Store::hooks", s.hooks, "zuna-core/src/store/hooks.hpp", "StoreHooks");
  table("Store::social_hooks", s.social_hooks, "zuna-core/src/store/social_hooks.hpp", "SocialHooks");
  {
    // g++ 12 fails inside Boost.PFR on an aggregate holding a std::array of std::function:
    // listed by hand (a field added makes this binding fail to compile).
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19] =
        s.frames.hooks;
    fields("Store::frames.hooks", "zuna-core/src/store/frames_state.hpp", "FrameHooks", f0, f1, f2, f3, f4, f5, f6,
           f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19);
  }
  table("Store::account_io.hooks", s.account_io.hooks, "zuna-core/src/store/conta.hpp", "AccountHooks");
  table("Store::account_io.market", s.account_io.market, "zuna-core/src/store/conta_market.hpp", "Market");
  check("store::sfx_requests()", store::sfx_requests());

  // zuna-app's tables.
  table("shell::routes()", shell::routes(), "zuna-app/src/shell/routes.hpp", "Routes");
  table("shell_hooks()", shell_hooks(), "zuna-app/src/shell/shell.hpp", "ShellHooks");
  table("overlay_hooks()", overlay_hooks(), "zuna-app/src/shell/overlays.hpp", "OverlayHooks");
  table("pump_hooks()", pump_hooks(), "zuna-app/src/state_pump.hpp", "PumpHooks");
  table("core_hooks()", core_hooks(), "zuna-app/src/core.hpp", "CoreHooks");
  table("idle_hooks()", idle_hooks(), "zuna-app/src/startup_tasks.hpp", "IdleHooks");
  table("voice_hooks()", voice_hooks(), "zuna-app/src/actions.hpp", "VoiceHooks");
  table("chat::hooks()", chat::hooks(), "zuna-app/src/chat/chat_view.hpp", "Hooks");
  table("perf::sampler_hooks()", perf::sampler_hooks(), "zuna-app/src/perf.hpp", "SamplerHooks");
  table("comunidade::view_slots()", comunidade::view_slots(), "zuna-app/src/comunidade/view.hpp", "ViewSlots");
  table("pages::page_slots()", pages::page_slots(), "zuna-app/src/pages/state.hpp", "PageSlots");
  table("conta::entry_slots()", conta::entry_slots(), "zuna-app/src/conta/entry.hpp", "EntrySlots");
  table("modals::settings_slots()", modals::settings_slots(), "zuna-app/src/modals/settings.hpp", "SettingsSlots");
  table("overlay::native_ops()", overlay::native_ops(), "zuna-app/src/overlay/overlay_window.hpp", "NativeOps");
  table("modals::device_source()", modals::device_source(), "zuna-app/src/modals/voice_page.hpp", "DeviceSource");
  // Single slots and arrays, listed by hand.
  check("modals::on_profile_input()", modals::on_profile_input());
  check("modals::kind_table()", modals::kind_table());
  check("voice::room_chat_slot()", voice::room_chat_slot());
  check("conta::details_request()", conta::details_request());
  check("mural::attach_chooser()", mural::attach_chooser());
  check("apps::apps_tab_views()", apps::apps_tab_views());
  check("enquadrar::app_media_apply()", enquadrar::app_media_apply());
  check("webview::slot_host()", webview::slot_host());
  check("modals::avatar_upload_action()", modals::avatar_upload_action());
  check("modals::create_chooser()", modals::create_chooser());
  check("modals::profile_chooser()", modals::profile_chooser());
  check("anuncios::ad_image_chooser()", anuncios::ad_image_chooser());
  check("apps::app_image_chooser()", apps::app_image_chooser());
  check("comunidade::emoji_chooser()", comunidade::emoji_chooser());
  check("comunidade::image_chooser()", comunidade::image_chooser());
  check("projetos::upload_chooser()", projetos::upload_chooser());
  // The chained form-input hook, link by link: each link's body, and every declared link on it.
  std::set<std::string_view> links;
  {
    const FormInputLink::Hook* h = &shell_hooks().form_input;
    while (const auto* link = h->target<FormInputLink>()) {
      links.insert(link->name);
      check("shell_hooks().form_input<" + std::string(link->name) + ">.body", link->body);
      EXPECT_NE(std::find(kFormInputLinks.begin(), kFormInputLinks.end(), link->name), kFormInputLinks.end())
          << link->name << ": a form-input link not declared in kFormInputLinks";
      h = &link->earlier;
    }
    EXPECT_FALSE(*h) << "a form-input link not made by chain_form_input hides the links before it";
  }
  for (const auto name : kFormInputLinks)
    if (!links.contains(name)) empty.push_back("shell_hooks().form_input<" + std::string(name) + ">");
  // The steps after a snapshot, newest first on the chain: every declared step, in its order.
  {
    std::vector<std::string_view> steps;
    const AfterSnapshotLink::Hook* h = &s.frames.hooks.after_snapshot;
    while (const auto* link = h->target<AfterSnapshotLink>()) {
      steps.insert(steps.begin(), link->name);
      check("Store::frames.hooks.after_snapshot<" + std::string(link->name) + ">.step", link->step);
      h = &link->earlier;
    }
    EXPECT_FALSE(*h) << "an after-snapshot step not made by chain_after_snapshot hides the steps before it";
    for (const auto name : kAfterSnapshotLinks)
      if (std::find(steps.begin(), steps.end(), name) == steps.end())
        empty.push_back("Store::frames.hooks.after_snapshot<" + std::string(name) + ">");
    std::vector<std::string_view> declared;
    for (const auto name : kAfterSnapshotLinks)
      if (std::find(steps.begin(), steps.end(), name) != steps.end()) declared.push_back(name);
    EXPECT_EQ(steps, declared) << "the steps after a snapshot run in another order than kAfterSnapshotLinks, or one is "
                                  "not declared there";
  }
  // The app's globals the kit reads.
  reached("ui::HoverSound", "HoverSound");
  const auto* hover = app.try_global<ui::HoverSound>();
  if (hover) check("ui::HoverSound.play", hover->play);
  else empty.push_back("ui::HoverSound.play");

  std::string unfilled;
  for (const auto& where : empty)
    if (!kMayStayEmpty.contains(where)) unfilled += "\n  " + where;
  EXPECT_TRUE(unfilled.empty()) << "empty after the program's set-up:" << unfilled;

  // Filled, and called by the program.
  std::string uncalled;
  std::set<std::string> unused;
  for (const auto& where : seen) {
    if (std::find(empty.begin(), empty.end(), where) != empty.end()) continue;
    if (where.find('<') != std::string::npos) continue;  // a link: called through its chain
    std::string slot = where;
    if (const size_t sub = slot.find('['); sub != std::string::npos) slot.erase(sub);
    bool called;
    if (slot.ends_with("()")) {
      std::string name = slot.substr(0, slot.size() - 2);
      name = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
      called = accessor_used(name);
    } else {
      const std::string table = slot.substr(0, slot.rfind('.'));
      std::vector<TableAccess> all;
      for (const auto& [_, a] : access) all.push_back(a);
      called = field_called(slot.substr(slot.rfind('.') + 1), access.at(table), all);
    }
    if (called || !unused.insert(slot).second) continue;
    if (!kMayGoUncalled.contains(slot)) uncalled += "\n  " + slot;
  }
  EXPECT_TRUE(uncalled.empty()) << "filled by the set-up, but nothing in the program calls it:" << uncalled;
  for (const auto& [where, why] : kMayGoUncalled)
    EXPECT_TRUE(unused.contains(where)) << where << " is called now, or no slot any more: take it off the list (" << why
                                        << ")";
  // The allow-list names only slots that exist and are empty: a filled one leaves the list.
  for (const auto& [where, why] : kMayStayEmpty) {
    EXPECT_TRUE(seen.contains(where) || where == "ui::HoverSound.play") << where << " is no slot any more";
    EXPECT_TRUE(std::find(empty.begin(), empty.end(), where) != empty.end())
        << where << " is filled now: take it off the allow-list (" << why << ")";
  }
}

}  // namespace
}  // namespace zuna
