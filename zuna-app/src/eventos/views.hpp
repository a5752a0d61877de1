// The event modal and its two faces (the create/edit form with its ticket section, and the
// event page), and the community sidebar's events block.
//
// Thread contract: UI thread.
//
// Decisions:
// - Offline, a going click and a ticket purchase change nothing and show the account module's
//   needs-a-connection notice: a going mark that was never sent must not read "Você vai".
// - The dimmed ticket button takes no clicks while the purchase is pending.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/eventos/save.hpp"
#include "zuna-app/src/eventos/schedule.hpp"

namespace zuna {
class Shell;
class Store;
}

namespace zuna::eventos {

using Cx = gui::Context<Shell>;

// The form's fixed choices.
inline constexpr std::string_view kCoverArts[] = {"cover-01", "cover-02", "cover-04",      "cover-05",
                                                  "cover-06", "cover-08", "cover-09",      "cover-12",
                                                  "earth-sp-night", "room-milkyway", "orbit", "lencois"};
inline constexpr int64_t kZones[] = {-120, -180, -240, -300, 0};
inline constexpr int64_t kDurations[] = {30, 60, 90, 120, 180, 240};
inline constexpr int64_t kOpensBefore[] = {0, 5, 15, 30, 60};
inline constexpr int64_t kClosesAfter[] = {0, 15, 30, 60, 120};

// A chevron stepper: "{id}-m" and "{id}-p" around the label, each a `step_schedule`.
gui::Div stepper(std::string id, std::string label, ScheduleStep back, ScheduleStep forward, gui::WeakEntity<Shell> shell);

gui::AnyElement EventForm(Shell& shell, const std::string& community, const std::optional<std::string>& event,
                          gui::Window& w, Cx& cx);
// The ticket block; none unless the user sells tickets in the community.
std::optional<gui::AnyElement> TicketedEventWindow(Shell& shell, const std::string& community, gui::Window& w,
                                                   Cx& cx);

gui::Div info_row(std::string_view icon, std::string first, std::optional<std::string> second);
// The stock photo standing for a community no list knows (FNV-1a of the id, modulo 9).
std::string_view stock_cover(std::string_view community);
gui::AnyElement EventPage(Shell& shell, const std::string& community, const std::string& event, gui::Window& w,
                          Cx& cx);

gui::AnyElement EventModal(Shell& shell, const std::string& community, const std::optional<std::string>& event,
                           float max_height, gui::Window& w, Cx& cx);

gui::Div action_pill(std::string id, std::string label, bool primary, bool check);
std::optional<gui::AnyElement> CommunityEventsTab(Shell& shell, const std::string& community, gui::Window& w,
                                                  Cx& cx);
// What that block shows of the Store (its status labels follow the events clock).
uint64_t events_block_digest(const Store& store, const std::string& community);

// Fills the event modal's entry of the modal layer and the community view's events slot.
void install_event_views();

}  // namespace zuna::eventos
