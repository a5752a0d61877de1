/*
 * Turns the project editor's plain text into records for saving and back again, and builds a few
 * short display strings. The saving path ends in `save_patch`, which sends the tools text through
 * `split_tools` and the links text through `parse_links` and `links_json`. `links_text` and
 * `tools_text` go the other way and write text those parsers can read again. Only
 * `ProjectFormInputs` touches shared state: it stamps the current language in the shell's form, so
 * calling it on every draw costs little.
 */
#include "zuna-app/src/projetos/forms.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::projetos {

namespace {

// The byte offset of the first white-space character at or after `from`, or the end.
size_t white_space_from(std::string_view s, size_t from) {
  size_t i = from;
  while (i < s.size()) {
    // `decode_at` moves `i` past the character it reads, so the start is kept here; returning `i`
    // would leave the white space inside the result.
    const size_t at = i;
    if (texts::is_white_space(texts::decode_at(s, i))) return at;
  }
  return s.size();
}

// Does nothing for an empty handle. `text` is moved out through a reference capture, which relies
// on `update` running the callback before it returns.
void set_placeholder(const Input& in, std::string text, gui::App& app) {
  if (!in) return;
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
    t.set_placeholder(std::move(text), cx);
    cx.notify();
  });
}

}  // namespace

std::vector<LinkRecord> parse_links(std::string_view text, size_t limit) {
  std::vector<LinkRecord> out;
  size_t start = 0;
  while (start <= text.size() && out.size() < limit) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Advanced before the checks below, so a skipped line still makes progress.
    start = end + 1;
    line = texts::trim_white_space(line);
    size_t at = line.find("https://");
    if (at == std::string_view::npos) at = line.find("http://");
    if (at == std::string_view::npos) {
      if (end == text.size()) break;
      continue;
    }
    LinkRecord r;
    r.url = std::string(line.substr(at, white_space_from(line, at) - at));
    std::string_view label = texts::trim_white_space(line.substr(0, at));
    while (!label.empty() && (label.back() == '-' || label.back() == ':' || label.back() == '|')) label.remove_suffix(1);
    // Dropping the separator can bare a space again: "Site -" becomes "Site " and needs this
    // second trim.
    r.label = std::string(texts::trim_white_space(label));
    out.push_back(std::move(r));
    if (end == text.size()) break;
  }
  return out;
}

boost::json::array links_json(const std::vector<LinkRecord>& links) {
  boost::json::array a;
  for (const LinkRecord& l : links) {
    boost::json::object o;
    o["label"] = l.label;
    o["url"] = l.url;
    a.push_back(std::move(o));
  }
  return a;
}

std::string link_host(std::string_view link) {
  std::string_view s = link;
  if (const size_t scheme = s.find("://"); scheme != std::string_view::npos) {
    s = s.substr(scheme + 3);
    s = s.substr(0, s.find("://"));
  }
  s = s.substr(0, s.find_first_of("/?#"));
  while (s.starts_with("www.")) s.remove_prefix(4);
  return std::string(s);
}

std::vector<std::string> split_tools(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string_view piece =
        texts::trim_white_space(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    // After a trailing comma this equals the text's size, which `substr` still accepts; the piece
    // is then empty and gets dropped.
    start = comma + 1;
  }
  return out;
}

// A space is enough between label and address, because `parse_links` finds the address by its
// scheme.
std::string links_text(const std::vector<records::ProjectLink>& links) {
  std::string out;
  for (size_t i = 0; i < links.size(); ++i) {
    if (i) out += '\n';
    if (!links[i].label.empty()) out += links[i].label + " ";
    out += links[i].url;
  }
  return out;
}

std::string tools_text(const std::vector<std::string>& tools) {
  std::string out;
  for (size_t i = 0; i < tools.size(); ++i) out += (i ? ", " : "") + tools[i];
  return out;
}

// Name and video are trimmed, while description and how keep their white space as typed.
boost::json::object save_patch(const EditorTexts& t) {
  boost::json::object p;
  p["name"] = texts::trim_white_space(t.name);
  p["description"] = t.description;
  p["how"] = t.how;
  p["video"] = texts::trim_white_space(t.video);
  boost::json::array tools;
  for (auto& s : split_tools(t.tools)) tools.emplace_back(s);
  p["tools"] = std::move(tools);
  p["links"] = links_json(parse_links(t.links, 6));
  return p;
}

// 2,621,440 bytes give "2.5 MB" and 1,048,575 give "1023 KB"; an empty file shows "1 KB".
std::string file_size_label(uint64_t bytes) {
  constexpr uint64_t kMiB = 1'048'576;
  if (bytes >= kMiB) return fmt::format("{:.1f} MB", static_cast<double>(bytes) / kMiB);
  return fmt::format("{} KB", std::max<uint64_t>(1, bytes / 1024));
}

std::string new_project_cover(std::string_view name, std::string_view time_text) {
  const std::string mixed = std::string(name) + std::string(time_text);
  // The remainder is 0 to 11, so the names run from "cover-01" to "cover-12", padded to two
  // digits.
  return fmt::format("cover-{:02}", store::fnv1a(mixed) % 12 + 1);
}

void ProjectFormInputs(Shell& shell, gui::App& app) {
  ProjectForm& f = shell.project_form;
  const bool en = shell.core().read(app).store->english;
  // 2 stands for neither language, so a form holding it always gets its placeholders written.
  if (f.placeholder_lang != 2 && f.placeholder_lang == static_cast<uint8_t>(en)) return;
  f.placeholder_lang = static_cast<uint8_t>(en);
  auto pick = [en](const char* pt, const char* eng) { return std::string(en ? eng : pt); };
  set_placeholder(f.name_input, pick("Como o projeto se chama", "What the project is called"), app);
  set_placeholder(f.quick_name_input, pick("Como o projeto se chama", "What the project is called"), app);
  set_placeholder(f.quick_sentence_input, pick("Uma frase sobre o projeto", "One sentence about the project"), app);
  set_placeholder(f.video_input, pick("Link de um vídeo (opcional)", "Link to a video (optional)"), app);
  set_placeholder(f.tools_input, pick("Separe por vírgula", "Separate with commas"), app);
  set_placeholder(f.sentence_input, pick("Uma frase sobre o projeto", "One sentence about the project"), app);
  set_placeholder(f.description_input,
                  pick("Conte o que o projeto faz e como foi feito", "Tell what the project does and how it was made"), app);
  set_placeholder(f.links_input, pick("Um por linha: nome e endereço", "One per line: name and address"), app);
  set_placeholder(f.notes_input,
                  pick("Ideias, tarefas, decisões. Só os membros veem.", "Ideas, tasks, decisions. Only members see this."), app);
}

}  // namespace zuna::projetos
