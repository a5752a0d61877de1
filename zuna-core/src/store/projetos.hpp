// The full project record a "project" frame carries, with its community, working space and
// voice room; the lists, rankings and summaries live in the Store (store/projetos.cpp).
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zuna-core/src/records/items.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna {
class Store;
}

namespace zuna::store {

struct ProjectCommunity {
  std::string id, name, photo;
  uint64_t members = 0;
  bool joined = false;
  bool joinable = false;
  bool operator==(const ProjectCommunity&) const = default;
};

struct ProjectCall {
  std::string channel, name, community;
  bool inside = false;
  bool operator==(const ProjectCall&) const = default;
};

struct ProjectSpace {
  std::string notes;
  int64_t notesAt = 0;
  UserRef notesBy;
  std::vector<records::ProjectFile> files;
  std::optional<ProjectCall> call;
  bool operator==(const ProjectSpace&) const = default;
};

struct TavroLink {
  std::string title, url;
  bool operator==(const TavroLink&) const = default;
};

struct Project {
  std::string id, name, description;
  ImageLink cover;
  std::vector<ImageLink> images;
  std::string video, how;
  std::vector<std::string> tools;
  std::vector<records::ProjectLink> links;
  std::optional<ProjectCommunity> community;
  bool cta = false;
  std::optional<TavroLink> tavro;
  std::string visibility = "private";
  std::string wanted = "private";
  bool publicOk = false;
  bool hidden = false;
  bool google = false;
  std::string role = "none";
  UserRef owner;
  std::vector<records::ProjectMember> members;
  uint64_t reactions = 0;
  bool mine = false;
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
  std::optional<ProjectSpace> space;
  bool operator==(const Project&) const = default;
  // None without a text id.
  static std::optional<Project> from_value(const boost::json::value& v);
};

// The summary a "mine" list gains for a project it did not hold yet.
ProjectSummary summary_of(const Project& p);

// Addresses a project file may open in the browser: secure ones, and plain ones on this
// machine with a port.
bool project_url_opens(std::string_view url);

void wire_projects(Store& s);

}  // namespace zuna::store
