// The overlay layer: everything that floats over the pages of the main window. The list is
// ordered lowest first: modal, switcher, one dialog, code share, picture in picture, report-app
// dialog, what's new, incoming call, toasts, drop zone. Each is a view of its own
// (`shell::OverlayView`), made once per Shell and placed by the root's render in that order
// while it is open; the drawing still comes from the Shell, the Store and the per-thread view
// records, and the layer keeps no state of its own beyond the views.
//
// Thread contract: UI thread.
//
// Decisions:
// - The root asks each overlay only whether it is open (a few fields of the Shell, the Store
//   or a per-thread record) and places its view when it is: a closed overlay costs that check
//   per root render and builds nothing. A view placed again after a frame without it renders.
// - Three ways to follow what a view shows. The switcher and the what's-new card follow a
//   digest of what they show (the switcher's rows as `switcher_items_of` gives them for the
//   typed query, the chosen row, the language, the pictures; the card's version and language),
//   taken after each notify of Core, of the Shell and of the switcher's input while open; their
//   reads of those are left out, so a Shell notify, a Store change or a caret blink that moves
//   nothing they show keeps them. The modal, the dialog slot, code share and the report-app
//   dialog follow Core by what they show of it (`modal_store_share` and its siblings). Where a
//   kind's every read of the Store is listed, that is its share: the settings' menu with their
//   Sounds page (the sound preferences) or Connection page (the gateway's state and address,
//   the online count, my id, a new version), the age prompt (its account's verification, the
//   status, the start in flight) and the invite dialog (its title), each with the language, so
//   a message, someone typing or a presence elsewhere renders none of them; so do the other
//   modules' modals, dialogs and code share that module_modal_digests.hpp lists. The other kinds
//   read too much of the Store to list (other modules' pages): any notify of Core counts as a
//   change for them but the media poll's steps of the levels (up to 30 a second in a call),
//   which only the settings' Voice page shows (its lit bars); and they follow the Shell by a
//   digest of what they show of it and of the per-thread view records whose changes notify the
//   Shell (`modal_shell_digest` and its siblings), taken after each notify of the Shell: the
//   Shell is notified by nearly everything (any UI action, a landed picture, the video pump
//   once per camera frame), and a view that read it tracked rendered at camera rate during a
//   call. Picture in picture reads both tracked and renders with every root render: its
//   stream's tile asks for its layer and picture in each frame, and the root's frame hooks drop
//   what no render asked for.
// - The modal's tree is too wide for one digest of every kind: each kind gives its own, and a
//   kind that gives none reads the Shell tracked as before. The settings give one digest over
//   all their pages (`modals::settings_shell_digest`: the page and openings, the landed
//   pictures, the device picker and lists, the talk key's capture, the App page's system
//   switches, shortcut hint, updates row and credits, the Profile page's picks, picker, saved
//   label at this instant, showcase drafts and the own card's due request, the Account page's
//   typed username, copy label at this instant and flags); none while a framing editor is open
//   (it follows the pointer). A profile gives `modals::profile_shell_digest` (its user, the
//   actions menu and block question, the avatar picker with its set and pick, the name's edit,
//   the GitHub picking, the landed pictures); the projects' list and page
//   `projetos::projects_shell_digest` (scope or project, tab, delete question, new-project
//   form and visibility, the saved mark at this instant, the landed covers); a community's
//   settings `comunidade::settings_shell_digest` (the tab, the whole `CommunityUi`, the forms'
//   counters and flags, the General tab's pickers, the country picker, the saved and copied
//   marks at this instant, the next change of a timed text on the Members and Invites tabs,
//   the landed pictures), none on its Feed tab. The wall's preview gives
//   `mural::preview_shell_digest` (the long posts opened whole, the posts' time labels at this
//   instant, the landed pictures); an event
//   `eventos::event_shell_digest` (the event or a new one, the whole form and its error, the
//   timed texts of the face shown at this instant, the landed pictures); a community's preview
//   `explorar::preview_shell_digest` (the community, its landed cover); the create-or-join
//   dialog `modals::create_shell_digest` (the tab, the banner's picture, the cover picker's
//   section, the Explore switch, the uploaded cover and whether its pixels are decoded).
//   The apps give `apps::apps_shell_digest` (the tab, the search last sent, the highlights'
//   picks, the open images section, the submission form's key and steppers, the Bring tab's
//   retry mark at this instant, the landed pictures; none while a framing editor is open); the
//   ads `anuncios::ads_shell_digest` (the view, the campaign, the whole draft, the save
//   markers, the picture on its way, the editor's "today" at this instant, the landed
//   pictures); the creator's dashboard `social::creator_shell_digest` (the events' "today" at
//   this instant, the landed covers); the pet modals `pets::pets_shell_digest` (the user, the
//   timed lines at this instant, the vacation counter, reduced motion, the landed pictures).
//   The dialog slot's digest is the open dialog's kind and, for the notice, its appeal box and
//   whether it can still be appealed at this instant (the report's details and the appeal's text
//   are inputs of their own, read as nested views); code share's the share drawn, its target and
//   the chat view's picture count (its picture lands there); the report-app's the target and
//   reason. A field such a view starts to show from the Shell or a per-thread record goes into
//   its digest, or the view stays as it was until Core notifies.
// - The settings' connecting dot, an upload's pulse and the GitHub card's loading are paint-only
//   fades in views of their own (`ui::pulse_view`), so the modal is kept as they fade.
// - The settings and a community's settings fill their inputs once per opening, told by the
//   Shell's count of openings and of page and tab switches (`Shell::modal_openings`), so a
//   kept modal is never taken for a new opening and they are kept as any modal is.
// - A pet modal's moving parts (the card, the egg's band with its rock or the reveal) are views
//   of their own that read the pets' clock as they draw and are never kept (pets/pets.hpp):
//   the ticker notifies them alone, the page's card repaints itself between renders, and the
//   rest of the modal is kept between frames as any modal is.
// - The drop zone follows the window's drag and the clock, which notify nothing: while open it
//   renders with every root render, as before.
// - The incoming call card and the toast are two regions (shell/regions.hpp), each following
//   its own digest: a toast arriving renders the toast alone. Both enter by paint-only
//   entrances and the card's ring is a paint-only motion, so their steps repaint their own
//   pixels and render nothing.
// - Escape on the switcher and on every dialog scrim goes to the shell root's one
//   topmost-first routine (`shell::close_topmost`), so one Escape closes one layer.
// - The covered mark is a per-thread flag the root clears at the start of a frame; the layer
//   sets it from the dialog slot's open check, made by the root every frame, never from a
//   view's render: a kept dialog view still covers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna {

using CloseAction = std::function<void(gui::Window&, gui::App&)>;

// The frame shared by the dialogs over the shell: scrim `id`, entrance `id`-in, card `id`-card
// of `width`, close button `id`-x.
gui::AnyElement dialog_frame(std::string id, float width, gui::AnyElement content, CloseAction close, bool english);
// A click on a dialog's scrim: only the age prompt and a pending report without written
// details are dismissed.
void dialog_scrim_click(std::string_view dialog_id, Shell& shell, gui::Context<Shell>& cx);

struct OverlayHooks {
  // Views of other modules; each returns nothing when it has nothing to show.
  std::function<gui::AnyElement(Shell&, gui::Window&, gui::Context<Shell>&)> notice_dialog;
  std::function<gui::AnyElement(Shell&, gui::Window&, gui::Context<Shell>&)> report_dialog;
  std::function<std::optional<gui::AnyElement>(Shell&, gui::Window&, gui::Context<Shell>&)> code_share_dialog;
  // What the notice dialog shows of the Shell and of the clock (the dialog slot's digest).
  std::function<uint64_t(const Shell&, const Store&)> notice_digest;
  // Where dragged files would go: a title, an explanation and whether a target exists.
  struct DropTarget {
    std::string title, explanation;
    bool target = false;
  };
  std::function<DropTarget(Shell&, gui::App&)> drop_target;
  std::function<void(Shell&, const std::vector<std::string>& paths, gui::Window&, gui::App&)> drop_files;
};
OverlayHooks& overlay_hooks();

// The per-frame covered mark of the web view host.
bool& overlay_covered();

std::vector<gui::AnyElement> ShellOverlays(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

namespace shell {

// One overlay (or a group sharing state) as a view. `open` is the root's check; `draw` runs
// inside an update of the Shell and returns nothing when it has nothing to show. With a
// `digest` the view follows it (see the header comment); with a `shell_digest` it follows the
// Shell by that digest (tracked while it gives none) and Core by its `store_share`, which it must
// give (tracked while that gives none); with
// neither it reads Core and the Shell tracked. `always` makes it render with every root render
// while placed.
class OverlayView {
 public:
  using Open = std::function<bool(const Shell&, const Store&)>;
  using Draw = std::function<std::optional<gui::AnyElement>(Shell&, gui::Window&, gui::Context<Shell>&)>;
  using Digest = std::function<uint64_t(const Shell&, const Store&, const gui::App&)>;
  using ShellDigest = std::function<std::optional<uint64_t>(const Shell&, const Store&, gui::App&)>;
  // What the view shows of Core, given `changes`: the notifies of Core so far that were not the
  // media poll's step of the levels alone (media_steps.hpp): a change of the Store, or of the
  // call's state.
  using StoreShare = std::function<std::optional<uint64_t>(const Shell&, const Core&, uint64_t changes)>;
  struct Options {
    Open open;
    Draw draw;
    Digest digest;
    ShellDigest shell_digest;
    StoreShare store_share;
    // Whether the share open now moves with the media poll's step of the levels alone; without
    // it (or while it says no) such a step takes no share.
    std::function<bool(const Shell&)> shows_levels;
    // Followed beside Core and the Shell (a digest view's text input).
    std::optional<gui::Entity<gui::TextInput>> input;
    bool always = false;
  };
  OverlayView(gui::WeakEntity<Shell> shell, gui::Entity<Core> core, Options o)
      : shell_(std::move(shell)), core_(std::move(core)), o_(std::move(o)) {}
  static gui::Entity<OverlayView> create(gui::Entity<Shell> shell, gui::Entity<Core> core, Options o, gui::App& app);

  gui::AnyElement render(gui::Window& w, gui::Context<OverlayView>& cx);
  bool open(const Shell& sh, const Store& s) const { return o_.open(sh, s); }

  // Renders so far, and shares of Core taken (tests and diagnostics).
  uint64_t renders = 0, shares = 0;

 private:
  void follow(gui::Context<OverlayView>& cx);
  void follow_shell(gui::Context<OverlayView>& cx);
  void follow_core(gui::Context<OverlayView>& cx);
  gui::WeakEntity<Shell> shell_;
  gui::Entity<Core> core_;
  Options o_;
  std::optional<uint64_t> last_;
  bool shell_tracked_ = true;  // the last render read the Shell tracked (a shell_digest view)
  // A store_share view: the last render read Core tracked, its share then, the notifies of Core
  // counted as changes, and the media poll's count and the call's state they were counted
  // against (media_steps.hpp).
  bool core_tracked_ = true;
  std::optional<uint64_t> last_share_;
  uint64_t changes_ = 0, media_steps_ = 0, media_status_ = 0;
  gui::Subscription on_core_, on_shell_, on_input_;
};

struct OverlayViews {
  gui::Entity<OverlayView> modal, switcher, dialog, code_share, pip, report_app, whats_new, drop_zone;
};

// The Shell's overlay views, made on first use.
OverlayViews& overlay_views(Shell& sh, gui::Context<Shell>& cx);

// Which overlays the root places: the open checks of the views above that read the Store or a
// per-thread record (the root's digest takes it).
uint64_t overlays_open_digest(const Shell& sh, const Store& s);

// What the switcher shows (exposed for tests).
uint64_t switcher_digest(const Shell& sh, const Store& s, const gui::App& app);
// What the modal, the dialog slot, code share and the report-app dialog show of the Shell and
// of this thread's view records; none where the open kind reads the Shell tracked (exposed
// for tests).
std::optional<uint64_t> modal_shell_digest(const Shell& sh, const Store& s, gui::App& app);
std::optional<uint64_t> dialog_shell_digest(const Shell& sh, const Store& s, gui::App& app);
std::optional<uint64_t> code_share_shell_digest(const Shell& sh, const Store& s, gui::App& app);
std::optional<uint64_t> report_app_shell_digest(const Shell& sh, const Store& s, gui::App& app);
// What the modal, the dialog slot, code share and the report-app dialog show of Core, given the
// count of notifies that changed more than the media levels (exposed for tests).
std::optional<uint64_t> modal_store_share(const Shell& sh, const Core& k, uint64_t changes);
// Whether the open modal's share moves with a level step alone: the settings' Voice page (its
// bars and who talks) and App page (its desktop rows, taken at every notify of Core).
bool modal_shows_levels(const Shell& sh);
std::optional<uint64_t> dialog_store_share(const Shell& sh, const Core& k, uint64_t changes);
std::optional<uint64_t> code_share_store_share(const Shell& sh, const Core& k, uint64_t changes);
std::optional<uint64_t> report_app_store_share(const Shell& sh, const Core& k, uint64_t changes);
// The media snapshot less what moves with each step of the poll (the levels, who talks, the
// round trip).
uint64_t media_status_digest(const audio::MediaSnapshot& m);

}  // namespace shell

// Single overlays, each nothing when it does not apply (exposed for tests and benchmarks).
std::optional<gui::AnyElement> quick_switcher(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> invite_dialog(Shell& shell, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> verify_prompt(Shell& shell, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> pip_window(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> report_app_dialog(Shell& shell, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> whats_new_card(Shell& shell, gui::Context<Shell>& cx);
// "Answer with video": answers the call, then, while a call is left and the room's voice media
// has not failed, starts my camera in the call's room at once (the room's audio follows the
// join as for every answer).
void answer_with_video(Store& s);
std::optional<gui::AnyElement> incoming_call_card(Shell& shell, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> notice_toast(Shell& shell, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> drop_zone(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

// The toast's action label and whether its button is lime.
struct ToastAction {
  std::string label;
  bool lime = false;
};
std::optional<ToastAction> toast_action(const store::Notice& n, bool english);

// The reason keys of the report-app dialog, in display order.
const std::vector<std::string_view>& report_reason_keys();

}  // namespace zuna
