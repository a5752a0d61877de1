// What opening a modal writes into the Shell's forms: the shared identity and community
// inputs for every kind, and the event, project and project-list forms for theirs.
//
// Thread contract: UI thread, inside `Shell::open_modal`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "zuna-app/src/shell/modal.hpp"
#include "zuna-base/src/clock.hpp"

namespace zuna {

class Shell;
class Store;
struct Me;

// A built-in art, "avatar:N" or "char:N" (1..32), or "file:" and 32 hexadecimal digits.
bool valid_picture_ref(std::string_view ref);
// "char:NN" from an FNV-1a hash of the identity's id ("char:06" for an empty id).
std::string derived_character(std::string_view id);
// One of the sixteen built-in arts by the wall clock; the first before 1970.
std::string wall_clock_art(WallTime now);

// The local time of day in seconds by the store's wall clock (or the pinning hook).
int64_t local_seconds_of_day(const Store& s);

// The name, status line and picture an opening prefills.
struct SharedPrefill {
  std::string name, status, picture;
  bool operator==(const SharedPrefill&) const = default;
};
SharedPrefill shared_prefill(const Modal& m, const Store& s);

void reset_shared_forms(Shell& s, const Modal& m, gui::App& app);
void prepare_event_form(Shell& s, std::string_view community, const std::optional<std::string>& event,
                        gui::Window& w, gui::App& app);
void prepare_project_page(Shell& s, gui::App& app);
void prepare_new_project(Shell& s, gui::App& app);

}  // namespace zuna
