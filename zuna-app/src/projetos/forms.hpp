// The project forms' shared inputs and the readers around them: links text to link records,
// a link's display host, the tools list, the editor's save patch and the file size label.
//
// Thread contract: UI thread for `ProjectFormInputs`; the rest are pure.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/src/app.hpp"
#include "zuna-core/src/records/items.hpp"

namespace zuna {
class Shell;
}

namespace zuna::projetos {

struct LinkRecord {
  std::string label, url;
  bool operator==(const LinkRecord&) const = default;
};

// At most `limit` links, one per line holding "https://" (else "http://"), in line order.
std::vector<LinkRecord> parse_links(std::string_view text, size_t limit = 6);
boost::json::array links_json(const std::vector<LinkRecord>& links);
// The host to show for a link: no scheme, path, query, fragment or leading "www.".
std::string link_host(std::string_view link);
// Split at ",", pieces trimmed, empty ones dropped.
std::vector<std::string> split_tools(std::string_view text);
// The editor's links text: "label url" per line, or the address alone.
std::string links_text(const std::vector<records::ProjectLink>& links);
std::string tools_text(const std::vector<std::string>& tools);

struct EditorTexts {
  std::string name, description, how, video, tools, links;
};
// The six-key save patch, in its fixed order.
boost::json::object save_patch(const EditorTexts& t);

// "2.5 MB" from 1,048,576 bytes, else whole KB, at least 1.
std::string file_size_label(uint64_t bytes);

// The built-in cover a new project gets: FNV-1a of the name and `time_text`, modulo 12.
std::string new_project_cover(std::string_view name, std::string_view time_text);

// Gives the nine inputs the placeholders of the store's language; a byte compare when the
// language did not change.
void ProjectFormInputs(Shell& shell, gui::App& app);

}  // namespace zuna::projetos
