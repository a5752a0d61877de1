// The form groups the Shell keeps for the views it hosts. Every input is made once with the
// Shell and reused: opening a modal or a page clears or fills it. Members described only by
// kind belong to the views that read them; here they only exist with their first values.
//
// Thread contract: UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-app/src/anuncios/draft.hpp"
#include "zuna-base/src/clock.hpp"

namespace zuna {

using Input = gui::Entity<gui::TextInput>;

// One registration of the record: the framework subscribes per event type, so a listener of
// several kinds of one input holds one part per kind.
struct Listener {
  std::vector<gui::Subscription> parts;
  Listener() = default;
  Listener(gui::Subscription s) { parts.push_back(std::move(s)); }  // NOLINT
  Listener&& add(gui::Subscription s) && {
    parts.push_back(std::move(s));
    return std::move(*this);
  }
};

namespace ui {
// A single-line input with `placeholder` (language-dependent ones are set later).
Input text_input(std::string placeholder, gui::App& app);
// A multi-line input growing from `min_rows` to `max_rows`, without placeholder.
Input multiline_input(gui::App& app, size_t min_rows, size_t max_rows);
inline Input report_text_input(gui::App& app) { return multiline_input(app, 3, 6); }
inline Input post_text_input(size_t max_rows, gui::App& app) { return multiline_input(app, 2, max_rows); }
}  // namespace ui

struct EventForm {
  uint64_t zone_mode = 0;  // 0 local; 1 the event's own fixed offset
  int64_t zone_offset = 0;  // minutes from UTC
  std::array<uint64_t, 3> ticket{};  // present flag, before, after
  std::string cover;
  std::optional<std::string> room;
  int64_t day_offset = 0;
  uint64_t start_minute = 0;
  int64_t duration = 60;
  int64_t price_cents = 2000;
  bool live = false;
  bool is_public = false;
  Input title_input;
  Input description_input;
  bool editing = false;
  bool transient_flag = false;
  uint64_t transient_value = 0;
};

// The new-event start from the local time of day `seconds` (0..86,399): two hours after the
// start of the current hour, on the next day from 22:00.
struct EventStart {
  int64_t day_offset = 0;
  uint64_t start_minute = 0;
  bool operator==(const EventStart&) const = default;
};
EventStart new_event_start(int64_t seconds_of_day);

struct ProjectForm {
  std::string visibility = "private";
  std::vector<Listener> subscriptions;
  std::optional<std::string> selection;
  std::optional<std::string> second_selection;
  Input name_input, video_input, tools_input;
  Input sentence_input, description_input, links_input, notes_input;
  Input quick_name_input, quick_sentence_input;
  uint8_t page_tab = 0;
  uint8_t editor_flag = 0;
  uint8_t placeholder_lang = 2;
  uint8_t new_panel_open = 0;
};

struct WallForms {
  std::string mural_topic;  // the composer's topic: a text channel id, empty for the general one
  std::vector<std::string> mural_attachments;  // local paths, at most 4, no two equal
  std::vector<Listener> subscriptions;
  std::optional<std::string> mural_menu, mural_confirm_delete, mural_editing;  // post ids
  Input composer_input, composer_extra_input;  // the composer's text and (material) title
  std::set<std::string> mural_expanded;  // posts whose long text is shown whole
  Input post_edit_input, post_edit_extra_input;  // the edit form's text and title
  std::set<std::string> mural_edited_keys;  // highlight inputs typed into since loaded
  Input banner_title_input, banner_text_input, banner_target_input;  // the highlight editor's
  uint64_t mural_posts_seen = 0, mural_comments_seen = 0;  // the store's counters last seen
  bool mural_material = false, mural_topic_menu = false, mural_cover_picker_open = false;
  uint8_t placeholder_lang = 2;  // 0 pt, 1 en, 2 not set yet
  // One comment field per post, made on first use and kept (their listeners are in
  // `Shell::subscriptions`).
  std::map<std::string, Input> mural_comment_inputs;
  // What each comment box and the composer last sent (text; title and text), so that a
  // confirmation empties only fields still holding it.
  std::map<std::string, std::string> mural_comment_sent;
  std::optional<std::pair<std::string, std::string>> mural_published;
};

struct AccountForms {
  std::vector<Listener> subscriptions;
  std::optional<std::string> privacy_choice;
  std::optional<Instant> code_shown_at, code_copied_at;
  std::optional<Instant> invite_copied_at;  // the account page's invite link, last copied
  Input username_input;
  std::array<Input, 3> birth_date_inputs;
  Input report_details_input, appeal_input;
  Input friend_username_input, account_username_input, profile_text_input;
  std::array<uint8_t, 13> flags{};
  uint8_t placeholder_lang = 2;
};

struct CommunitySettingsForms {
  std::vector<Listener> subscriptions;
  Input new_role_input, role_name_input, emoji_name_input;
  Input members_filter_input, new_category_input;
  std::array<Input, 2> channel_edit_inputs;
  std::array<Input, 2> welcome_text_inputs;
  Input settings_frame_input, invites_input;
  uint64_t new_invite_expiry = 86'400;
  uint64_t new_invite_uses = 0;
  uint64_t welcome_text_edits = 0;
  uint64_t members_filter_generation = 0;
  std::array<uint8_t, 8> flags{0, 0, 0, 0, 1, 0, 0, 0};
};

struct PollComposer {
  std::vector<Input> option_inputs;
  Input question_input;
  std::set<std::string> keyed;
  uint64_t shown_options = 2;
  // "Add option": one more row, up to the number of option inputs.
  void add_option() {
    if (shown_options < option_inputs.size()) ++shown_options;
  }
};

struct AdsEditor {
  anuncios::AdDraft draft;
  std::array<Input, 4> inputs;  // name, address ("https://"), destination search, daily budget ("0")
  std::array<Input, 3> first_list, second_list;  // the creatives' titles and texts, one per slot
  std::optional<std::string> campaign_id;
  uint8_t view = 0;  // 0 list, 1 editor, 2 report
  uint8_t placeholder_lang = 2;
  anuncios::SaveMarkers markers;
  std::optional<uint64_t> upload_key;  // the creative whose picture is on its way
  std::optional<std::filesystem::path> upload_file;  // removed once its upload ends
  std::optional<std::pair<std::string, std::string>> last_targets_query;  // (kind, search)
  uint64_t next_key = 1;
};

// The profile modal's flags (the name edit is the shell's `display_name_editing`).
struct ProfileViewState {
  bool profile_menu_open = false;
  bool profile_picker_open = false;
  std::optional<std::string> profile_block_confirm;  // the user the block confirmation is for
};

}  // namespace zuna
