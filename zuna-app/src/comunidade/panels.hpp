// The community page's channel list, members panel and feed as views of their own. Each reads Core
// with `peek` and follows a digest of what it shows (as the shell's regions do,
// shell/regions.hpp), so a Store change neither shows (a message in the open channel, someone
// typing) leaves both kept while the root renders the page around them.
//
// Thread contract: UI thread.
//
// Decisions:
// - One pair of views per page: the channel list for its community and open conversation (the
//   selected row), the members panel for its community. Another channel or community makes new
//   views; the lists' scroll states live in the window under the lists' ids, so they stay.
// - The members digest covers every loaded roster row, not only those in view: a scroll renders
//   the panel anyway (its list state moves). That walk runs only when `members_panel_key` moved
//   (the roster's and the people's revisions, my identity, the community's custom roles, who is
//   in its voice rooms, the connection, the language, a landed upload), so a notify of Core or
//   the Shell in a community of 10,000 loaded members costs the key, not the rows.
// - The members panel asks for its rows' pages while it renders; its digest covers the roster's
//   generation and the gateway's state, so a dirty roster or a connection back renders it and
//   it asks again (it no longer asks on every frame of the page).
// - The events block at the top of the channel list belongs to another view; its share of the
//   digest is that view's own (`ViewSlots::events_digest`), labels of the events clock included.
#pragma once

#include <cstdint>
#include <string>

#include "zuna-app/src/shell/routes.hpp"

namespace zuna::comunidade {

using Cx = gui::Context<Shell>;

struct Panels;

// The channel list (the sidebar's scrolling part) and the members panel, drawn by their views.
gui::AnyElement channel_list_view(Shell& shell, const std::string& community, const std::string& conversation, Cx& cx);
gui::AnyElement members_panel_view(Shell& shell, const std::string& community, Cx& cx);
// Renders the members panel's view alone at the next frame (a row's hover fill starting or
// ending its ease); nothing without one.
void render_members_panel(const Shell& shell, gui::App& app);
// The community's feed (`ViewSlots::feed`) as a view of its own: it peeks Core and follows
// `ViewSlots::feed_digest`, while the page's frame around it follows its digests.
gui::AnyElement feed_view(Shell& shell, const std::string& community, Cx& cx);

// Renders of the views the page holds now (0 without one); for tests and benchmarks.
uint64_t channel_list_renders(const Shell& shell);
uint64_t members_panel_renders(const Shell& shell);
// How often the members panel's digest walked its rows.
uint64_t members_panel_walks(const Shell& shell);
uint64_t feed_renders(const Shell& shell);

// What each shows of the Store (exposed for tests).
uint64_t channel_list_digest(const Store& s, const std::string& community, const std::string& conversation);
uint64_t members_panel_digest(const Store& s, const std::string& community);
// What moves `members_panel_digest`: a cheap key over revisions and small fields.
uint64_t members_panel_key(const Store& s, const std::string& community);

}  // namespace zuna::comunidade
