// The projects store: full records, the named summary lists ("mine" is the user's own), the
// community rankings and loose summaries, the project frames and the projects UI's messages.
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/projetos.hpp"

#include "zuna-core/src/store/browser_url.hpp"

#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/projects.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::store {

namespace {
using boost::json::object;
using boost::json::value;

std::string text(const value& v, std::string_view key) { return fr::str_or(v, key, ""); }

// Keeps the order sent and skips entries that don't read as a summary. Anything other than an
// array gives an empty list, which callers then store in place of the old one.
std::vector<ProjectSummary> summaries(const value& list) {
  std::vector<ProjectSummary> out;
  if (const auto* a = list.if_array())
    for (const auto& e : *a)
      if (auto p = project_summary_from_json(e)) out.push_back(std::move(*p));
  return out;
}

}  // namespace

// Only a missing text id makes this fail. Other fields fall back one by one, and the optional
// parts (community, tavro, space) stay unset unless the server sent an object for them.
std::optional<Project> Project::from_value(const value& v) {
  const auto id = fr::str(v, "id");
  if (!id) return std::nullopt;
  Project p;
  p.id = std::string(*id);
  p.name = text(v, "name");
  p.description = text(v, "description");
  p.cover = link_from_json(fr::field(v, "cover"));
  // Each element adds an entry, so positions match the array sent; tools below differ, as elements
  // that aren't text are dropped.
  if (const auto* a = fr::field(v, "images").if_array())
    for (const auto& e : *a) p.images.push_back(link_from_json(e));
  p.video = text(v, "video");
  p.how = text(v, "how");
  if (const auto* a = fr::field(v, "tools").if_array())
    for (const auto& e : *a)
      if (const auto* s = e.if_string()) p.tools.emplace_back(*s);
  p.links = records::read_items<records::ProjectLink>(fr::field(v, "links"));
  if (const auto& c = fr::field(v, "community"); c.is_object())
    p.community = ProjectCommunity{text(c, "id"), text(c, "name"), text(c, "photo"),
                                   fr::u64(fr::field(c, "members")).value_or(0), fr::flag(c, "joined"),
                                   fr::flag(c, "joinable")};
  p.cta = fr::flag(v, "cta");
  if (const auto& t = fr::field(v, "tavro"); t.is_object()) p.tavro = TavroLink{text(t, "title"), text(t, "url")};
  const auto visibility = fr::str(v, "visibility");
  if (visibility) p.visibility = std::string(*visibility);
  // "wanted" falls back to the visibility that was sent, so a record with only "visibility" has
  // the same text in both fields. With neither key, both keep their struct defaults.
  if (auto w = fr::str(v, "wanted")) {
    p.wanted = std::string(*w);
  } else if (visibility) {
    p.wanted = p.visibility;
  }
  p.publicOk = fr::flag(v, "publicOk");
  p.hidden = fr::flag(v, "hidden");
  p.google = fr::flag(v, "google");
  p.role = fr::str_or(v, "role", "none");
  p.owner = user_ref_from_json(fr::field(v, "owner"));
  p.members = records::read_items<records::ProjectMember>(fr::field(v, "members"));
  p.reactions = fr::u64(fr::field(v, "reactions")).value_or(0);
  p.mine = fr::flag(v, "mine");
  p.createdAt = fr::i64(fr::field(v, "createdAt")).value_or(0);
  p.updatedAt = fr::i64(fr::field(v, "updatedAt")).value_or(0);
  if (const auto& sp = fr::field(v, "space"); sp.is_object()) {
    ProjectSpace space;
    space.notes = text(sp, "notes");
    space.notesAt = fr::i64(fr::field(sp, "notesAt")).value_or(0);
    space.notesBy = user_ref_from_json(fr::field(sp, "notesBy"));
    space.files = records::read_items<records::ProjectFile>(fr::field(sp, "files"));
    if (const auto& call = fr::field(sp, "call"); call.is_object())
      space.call = ProjectCall{text(call, "channel"), text(call, "name"), text(call, "community"), fr::flag(call, "inside")};
    p.space = std::move(space);
  }
  return p;
}

// Builds the list entry from a full record, for a project that reached the store without a
// summary. Fields without a counterpart in the summary are dropped.
ProjectSummary summary_of(const Project& p) {
  ProjectSummary s;
  s.id = p.id;
  s.name = p.name;
  s.description = p.description;
  s.cover = p.cover;
  s.visibility = p.visibility;
  s.role = p.role;
  s.owner.id = p.owner.id;
  s.owner.name = p.owner.name;
  // An empty tone would overwrite the default that a new summary starts with, so that default is
  // kept instead.
  s.owner.tone = p.owner.tone.empty() ? s.owner.tone : p.owner.tone;
  s.owner.photo = p.owner.photo;
  s.owner.frame = p.owner.photoFrame;
  if (p.community) s.community = std::pair{p.community->id, p.community->name};
  s.reactions = p.reactions;
  return s;
}

bool project_url_opens(std::string_view url) {
  // The browser rule of every page the store opens, and a plain address on this machine must
  // name its port.
  if (!browser_url_ok(url)) return false;
  if (url.starts_with("https://")) return true;
  // substr throws when the text is shorter than the prefix, so this line depends on browser_url_ok
  // having refused such input.
  const std::string_view rest = url.substr(std::string_view("http://").size());
  // Only the part before the first "/", "?" or "#" is searched. "host:3000/a" is cut to
  // "host:3000" and passes; "host/a:1" is cut to "host" and fails, since its colon belongs to the
  // path.
  return rest.substr(0, rest.find_first_of("/?#")).find(':') != std::string_view::npos;
}

// Connects this code to the store: project frames arrive through the fallback slot, and other code
// reaches images and updates through the hooks. The lambdas capture nothing and use the store
// passed to them, so they don't depend on the lifetime of s.
void wire_projects(Store& s) {
  s.frames.hooks.fallback[static_cast<size_t>(Fallback::project)] =
      [](Store& st, std::string_view t, const value& f) { return st.on_project_frame(t, f); };
  // Returns the image keys of a loaded project, in order; an unknown id gives an empty list and
  // sends no request.
  s.hooks.project_images = [](const Store& st, std::string_view id) {
    std::vector<std::string> out;
    if (auto it = st.projects.find(std::string(id)); it != st.projects.end())
      for (const auto& img : it->second.images) out.push_back(img.key);
    return out;
  };
  s.hooks.update_project = [](Store& st, std::string_view id, const value& patch) { st.update_project(id, patch); };
}

}  // namespace zuna::store

namespace zuna {

namespace fr = store::fr;

namespace {
using boost::json::object;

object project_msg(std::string_view t) {
  object m;
  m["t"] = t;
  return m;
}
object project_msg(std::string_view t, std::string_view id) {
  object m = project_msg(t);
  m["id"] = id;
  return m;
}
}  // namespace

// People lacking an id or a name are passed over, so a partial record doesn't put a blank author
// card into the store.
void Store::remember_project_people(const store::Project& p) {
  for (const auto& m : p.members)
    if (!m.user.id.empty() && !m.user.name.empty())
      store::put_author(*this, m.user.id, store::AuthorCard{m.user.name, m.user.photo});
  if (!p.owner.id.empty() && !p.owner.name.empty())
    store::put_author(*this, p.owner.id, store::AuthorCard{p.owner.name, p.owner.photo});
}

void Store::forget_project(std::string_view id) {
  // The caller's view may point into a record that is erased on the next line, so the lists are
  // searched with a copy.
  const std::string key(id);
  projects.erase(key);
  // A generic lambda, so the same removal works on both containers whatever their exact types.
  // Lists left empty keep their key.
  auto drop = [&](auto& lists) {
    for (auto& [k, list] : lists) std::erase_if(list, [&](const auto& s) { return s.id == key; });
  };
  drop(project_lists);
  drop(project_rankings);
}

// Returns true once the type is recognised, even if its content was unusable; false is kept for
// types that aren't handled here.
bool Store::on_project_frame(std::string_view type, const boost::json::value& frame) {
  if (type == "project") {
    auto p = store::Project::from_value(fr::field(frame, "project"));
    if (!p) return true;
    // Has to run while p is whole; the record is moved into projects at the end of this branch.
    remember_project_people(*p);
    if (fr::flag(frame, "created")) created_project = p->id;
    for (auto& [key, list] : project_lists)
      for (auto& s : list)
        if (s.id == p->id) {
          // Entries already in the named lists take over these five fields, so an edit shows
          // without asking for the lists again. Role, owner and community stay as the list gave
          // them.
          s.name = p->name;
          s.description = p->description;
          s.cover = p->cover;
          s.visibility = p->visibility;
          s.reactions = p->reactions;
        }
    if (auto mine = project_lists.find("mine"); mine != project_lists.end() &&
        std::ranges::none_of(mine->second, [&](const auto& s) { return s.id == p->id; }))
      mine->second.push_back(store::summary_of(*p));
    // A record that arrives proves the project exists, which undoes an earlier "project:gone" or
    // "project:missing".
    missing_projects.erase(p->id);
    // Copied because the map key is needed while p itself is being moved from.
    const std::string id = p->id;
    projects[id] = std::move(*p);
  } else if (type == "project:list") {
    auto items = store::summaries(fr::field(frame, "items"));
    // The authors are collected first because the items are moved into the map afterwards. The new
    // list replaces the old one under its key, and a frame without a key goes under the empty
    // string.
    for (const auto& s : items)
      if (!s.owner.id.empty() && !s.owner.name.empty())
        store::put_author(*this, s.owner.id, store::AuthorCard{s.owner.name, s.owner.photo});
    project_lists[fr::str_or(frame, "key", "")] = std::move(items);
  } else if (type == "rank:projects") {
    project_rankings[fr::str_or(frame, "community", "")] = store::summaries(fr::field(frame, "items"));
  } else if (type == "project:summary") {
    // Known and taken: nothing shows a summary outside the lists and rankings.
  } else if (type == "project:reacted") {
    // Replaces what react_project assumed with the server's values. Without "reactions" the count
    // stays, but without "mine" the flag becomes false. Projects that aren't loaded are ignored.
    if (auto it = projects.find(fr::str_or(frame, "id", "")); it != projects.end()) {
      if (auto n = fr::u64(fr::field(frame, "reactions"))) it->second.reactions = *n;
      it->second.mine = fr::flag(frame, "mine");
    }
  } else if (type == "project:gone" || type == "project:missing") {
    const std::string id = fr::str_or(frame, "id", "");
    forget_project(id);
    // Remembered after the record and list entries are dropped, so a project known to be absent
    // can be told from one that hasn't been loaded yet.
    missing_projects.insert(id);
  } else if (type == "project:failed") {
    const std::string reason = fr::str_or(frame, "reason", "");
    play_sfx(17);
    push_toast(fr::pick(english, "Não deu certo", "That did not work"),
               std::string(texts::project_error(reason, texts::lang_of(english))), std::nullopt, 1);
    // Kept next to the toast so that the failure can be matched to its project id; the next create
    // or update clears it.
    project_failure = std::pair{fr::str_or(frame, "id", ""), reason};
  } else if (type == "project:added") {
    const std::string by = fr::str_or(fr::field(frame, "by"), "name", "");
    const std::string name = fr::str_or(frame, "name", "");
    push_toast(fr::pick(english, "Você entrou num projeto", "You joined a project"),
               english ? by + " added you to " + name + "." : by + " adicionou você em " + name + ".");
    // The frame is read only for the names in the toast, so the list itself has to be requested
    // again.
    list_my_projects();
  } else if (type == "project:file:url") {
    const std::string url = fr::str_or(frame, "url", "");
    // Queued only when the frame asks for opening and the address passes project_url_opens. In
    // other cases the frame is consumed without effect.
    if (fr::flag(frame, "open") && store::project_url_opens(url)) account_io.open_urls.push_back(url);
  } else {
    return false;
  }
  return true;
}

void Store::get_project(std::string_view id) { send_value(project_msg("project:get", id)); }

void Store::list_my_projects() {
  object m = project_msg("project:list");
  m["mine"] = true;
  send_value(m);
}

void Store::list_owner_projects(std::string_view user) {
  object m = project_msg("project:list");
  m["owner"] = user;
  send_value(m);
}

// Sends two requests whose answers come as separate frames, so the list and the ranking can be
// filled at different times.
void Store::list_community_projects(std::string_view community) {
  object list = project_msg("project:list");
  list["community"] = community;
  send_value(list);
  object rank = project_msg("rank:projects");
  rank["community"] = community;
  send_value(rank);
}

void Store::create_project(std::string_view name, std::string_view description, std::string_view cover,
                           std::optional<std::string_view> community, std::string_view visibility) {
  // Cleared before sending, so a failure seen afterwards isn't left over from an earlier attempt.
  project_failure.reset();
  object p;
  p["name"] = texts::trim_white_space(name);
  p["description"] = texts::trim_white_space(description);
  p["cover"] = cover;
  p["visibility"] = visibility;
  // "community" and "cta" go together: without a community, neither key is sent.
  if (community) {
    p["community"] = *community;
    p["cta"] = true;
  }
  object m = project_msg("project:create");
  m["project"] = std::move(p);
  send_value(m);
}

void Store::update_project(std::string_view id, const boost::json::value& patch) {
  project_failure.reset();
  object m = project_msg("project:update", id);
  m["patch"] = patch;
  send_value(m);
}

// Nothing is removed locally here; on_project_frame drops the record when "project:gone" or
// "project:missing" arrives.
void Store::delete_project(std::string_view id) { send_value(project_msg("project:delete", id)); }
void Store::leave_project(std::string_view id) { send_value(project_msg("project:leave", id)); }

// Flips the reaction at once, before the server answers. From 4 reactions with mine false, the
// first call gives 5 and true, the second 4 and false; "project:reacted" then sets the real
// values. The message goes out even when the project isn't loaded.
void Store::react_project(std::string_view id) {
  if (auto it = projects.find(std::string(id)); it != projects.end()) {
    auto& p = it->second;
    if (p.mine) {
      // Keeps the count from dropping below zero when the stored number is behind the user's own
      // reaction.
      if (p.reactions > 0) --p.reactions;
    } else {
      ++p.reactions;
    }
    p.mine = !p.mine;
  }
  play_sfx(14);
  send_value(project_msg("project:react", id));
}

void Store::set_project_member(std::string_view id, std::string_view user, std::string_view role) {
  object m = project_msg("project:member", id);
  m["user"] = user;
  m["role"] = role;
  send_value(m);
}

// The address comes back in a "project:file:url" frame, and it is the "open" flag in that frame,
// not this argument, that decides whether it is opened.
void Store::open_project_file(std::string_view id, std::string_view file, bool open) {
  object m = project_msg("project:file:url", id);
  m["file"] = file;
  m["open"] = open;
  send_value(m);
}

void Store::remove_project_file(std::string_view id, std::string_view file) {
  object m = project_msg("project:file:remove", id);
  m["file"] = file;
  send_value(m);
}

}  // namespace zuna
