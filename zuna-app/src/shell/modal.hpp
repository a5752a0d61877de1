// The one modal the main window hosts: fourteen kinds, each with its payload and the literal
// the modal layer uses for its card, element and animation ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zuna {

enum class ModalKind : uint8_t {
  settings,
  join_or_create,
  manage_community,
  profile,
  apps,
  community_preview,
  wall,
  event,
  project,
  projects,
  ads,
  creator,
  pets,
  pet_rescue,
};
inline constexpr size_t kModalKinds = 14;

struct Modal {
  // Settings page: 0 profile, 1 voice, 2 sounds, 3 connection, 4 account, 5 privacy, 6 app.
  struct Settings {
    uint8_t page = 0;
    bool operator==(const Settings&) const = default;
  };
  struct JoinOrCreate {
    bool join = false;  // false: the create tab; true: the join-with-invite tab
    bool operator==(const JoinOrCreate&) const = default;
  };
  struct ManageCommunity {
    std::string community;
    bool operator==(const ManageCommunity&) const = default;
  };
  struct Profile {
    std::string user;
    bool operator==(const Profile&) const = default;
  };
  struct Apps {
    uint8_t tab = 0;
    bool operator==(const Apps&) const = default;
  };
  struct CommunityPreview {
    std::string community;
    bool operator==(const CommunityPreview&) const = default;
  };
  struct Wall {
    std::string wall;
    bool operator==(const Wall&) const = default;
  };
  struct Event {
    std::string community;
    std::optional<std::string> event;
    bool operator==(const Event&) const = default;
  };
  struct Project {
    std::string project;
    bool operator==(const Project&) const = default;
  };
  // "owner:" + user id, "community:" + community id, anything else: the user's own projects.
  struct Projects {
    std::string scope;
    bool operator==(const Projects&) const = default;
  };
  struct Ads {
    bool operator==(const Ads&) const = default;
  };
  struct Creator {
    bool operator==(const Creator&) const = default;
  };
  struct Pets {
    std::string user;
    bool operator==(const Pets&) const = default;
  };
  struct PetRescue {
    bool operator==(const PetRescue&) const = default;
  };

  // The alternatives in `ModalKind` order.
  using Value = std::variant<Settings, JoinOrCreate, ManageCommunity, Profile, Apps, CommunityPreview, Wall,
                             Event, Project, Projects, Ads, Creator, Pets, PetRescue>;
  Value value;

  Modal() = default;
  template <class T>
    requires std::is_constructible_v<Value, T&&> && (!std::is_same_v<std::decay_t<T>, Modal>)
  Modal(T&& v) : value(std::forward<T>(v)) {}  // NOLINT: every kind converts to a Modal

  ModalKind kind() const { return static_cast<ModalKind>(value.index()); }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&value);
  }
  template <class T>
  T* as() {
    return std::get_if<T>(&value);
  }
  bool operator==(const Modal&) const = default;
};

// "settings", "create", "manage", "profile", "apps", "preview", "mural", "event", "project",
// "projects", "ads", "creator", "pet", "pet-rescue".
std::string_view modal_id(ModalKind kind);

inline constexpr uint8_t kSettingsProfilePage = 0;
inline constexpr uint8_t kSettingsVoicePage = 1;
inline constexpr uint8_t kSettingsAppPage = 6;

}  // namespace zuna
