// The "create" modal's body: found a community or join one with an invite code, and the cover
// picker it shares with the community settings.
//
// Thread contract: UI thread.
//
// Decisions:
// - "join-go" and Enter in the code field need a ready gateway, as "create-go" does: a join
//   sent while offline was dropped and the dialog showed nothing.
// - Remove and a tile click delete the prepared cover file they drop (unless a create request
//   already holds it); otherwise every abandoned pick stayed in the data directory for good.
// - The uploaded cover's pixels are decoded once per path on the background pool and kept in a
//   per-thread cache, so the banner never reads a file on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-app/src/images/pick.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::modals {

// The built-in covers in grid order: 16 illustrations, 12 photos.
const std::array<std::string_view, 16>& cover_illustrations();
const std::array<std::string_view, 12>& cover_photos();

// The create tab's frame width for a viewport `viewport_w` wide, and whether the cover grid
// is wide there (four columns, the form beside the cover block).
float create_frame_width(float viewport_w);
bool create_layout_wide(float viewport_w);
// The banner's height on the create (`join` false) or join tab.
float create_banner_height(bool join, float viewport_h);

// The public-switch notice from the account record: none, the under-18 line or the
// verification line.
std::optional<std::string> create_age_notice(const Store& store);
// Whether the create request may carry `public` true, given the switch.
bool create_public_allowed(const Store& store, bool switch_on);
// The texts of a create refusal and of a join refusal.
std::string create_error_text(std::string_view reason, bool english);
std::string join_error_text(const std::optional<std::string>& reason, bool english);
// The shake offset at linear progress t.
float code_shake_offset(float t);

// Whether the uploaded cover at `path` is decoded, so the banner shows it.
bool uploaded_cover_ready(const std::string& path);

// Where the picker's file dialog comes from; tests put their own.
images::Chooser& create_chooser();
// The cover picker's tab in the community settings (1 illustrations, 0 photos).
uint8_t& settings_cover_tab();

// `community`: none for a community being created (the choice stays in the Shell), else the
// community whose cover a tile click changes at once.
gui::Div CoverPicker(Shell& shell, uint8_t tab, std::string_view current, const std::optional<std::string>& community,
                     bool has_upload, bool wide, gui::Context<Shell>& cx);
gui::AnyElement JoinOrCreateCommunity(Shell& shell, const Modal& modal, gui::Window& w, gui::Context<Shell>& cx,
                                      float budget);

// The create action and the join action ("create-go", "join-go" and Enter in the code field).
void create_community_now(Shell& shell, gui::Context<Shell>& cx);
void join_with_code_now(Shell& shell, gui::App& app);

// Fills the modal layer's "create" entry.
void install_create_dialog();

}  // namespace zuna::modals
