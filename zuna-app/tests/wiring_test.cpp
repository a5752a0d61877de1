// Every hook, route and slot table of the program, visited after the program's own set-up has
// drawn its first frame: an empty `std::function`, a null pointer or an unset window type is a
// join nobody made, and the test names it. Tables that are aggregates are walked field by field
// (Boost.PFR), so a field added later is checked without editing this file; its name is read
// from the declaring header. A slot that may rightly stay empty is in `kMayStayEmpty` with why.
#include <boost/pfr.hpp>

#include <cxxabi.h>

#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <typeindex>

#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/code_link/dispatch.hpp"
#include "zuna-app/src/code_link/share.hpp"
#include "zuna-app/src/comunidade/view.hpp"
#include "zuna-app/src/conta/account_page.hpp"
#include "zuna-app/src/conta/entry.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/overlay/overlay_window.hpp"
#include "zuna-app/src/pages/state.hpp"
#include "zuna-app/src/perf.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/pending.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/startup_tasks.hpp"
#include "zuna-app/src/state_pump.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/voice/page.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"

namespace zuna {
namespace {

// "table.slot" -> why it may be empty after the set-up.
const std::map<std::string, std::string> kMayStayEmpty = {
    {"store::sfx_requests()", "a test's observer of every interface sound asked of the store"},
    {"Store::account_io.hooks.schedule", "tests hold the account timers under their fake clock; the program uses the runtime's"},
};

template <class T>
struct IsFunction : std::false_type {};
template <class R, class... A>
struct IsFunction<std::function<R(A...)>> : std::true_type {};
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

class Wiring : public test::ProgramFixture {
 protected:
  std::vector<std::string> empty;
  std::set<std::string> seen;

  template <class F>
  void check(const std::string& where, const F& f) {
    seen.insert(where);
    if constexpr (IsFunction<F>::value) {
      if (!f) empty.push_back(where);
    } else if constexpr (IsFunctionArray<F>::value) {
      for (size_t i = 0; i < f.size(); ++i) check(where + "[" + std::to_string(i) + "]", f[i]);
    } else if constexpr (std::is_pointer_v<F>) {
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
    const auto names = member_names(header, type);
    constexpr size_t n = boost::pfr::tuple_size_v<T>;
    ASSERT_EQ(names.size(), n) << name << ": the member names read from " << header << " do not match "
                               << type << "'s fields";
    boost::pfr::for_each_field(t, [&](const auto& field, size_t i) { check(name + "." + names[i], field); });
  }
  template <class... F>
  void fields(const std::string& name, const std::string& header, const std::string& type, const F&... f) {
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
  // Single slots and arrays, listed by hand.
  check("modals::on_profile_input()", modals::on_profile_input());
  check("modals::kind_table()", modals::kind_table());
  check("voice::room_chat_slot()", voice::room_chat_slot());
  check("conta::details_request()", conta::details_request());
  check("mural::attach_chooser()", mural::attach_chooser());
  check("apps::apps_tab_views()", apps::apps_tab_views());
  // The app's globals the kit reads.
  const auto* hover = app.try_global<ui::HoverSound>();
  if (hover) check("ui::HoverSound.play", hover->play);
  else empty.push_back("ui::HoverSound.play");

  std::string unfilled;
  for (const auto& where : empty)
    if (!kMayStayEmpty.contains(where)) unfilled += "\n  " + where;
  EXPECT_TRUE(unfilled.empty()) << "empty after the program's set-up:" << unfilled;
  // The allow-list names only slots that exist and are empty: a filled one leaves the list.
  for (const auto& [where, why] : kMayStayEmpty) {
    EXPECT_TRUE(seen.contains(where) || where == "ui::HoverSound.play") << where << " is no slot any more";
    EXPECT_TRUE(std::find(empty.begin(), empty.end(), where) != empty.end())
        << where << " is filled now: take it off the allow-list (" << why << ")";
  }
}

}  // namespace
}  // namespace zuna
