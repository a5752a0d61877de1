// Read-only lookups the views call.
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

// The channel's own name pair wins, then the built-in table's entry for its id, and last the raw
// name, which ignores `english`.
std::string Store::channel_name(const store::Channel& channel, bool english) {
  if (channel.names) return channel.names->pick(english);
  if (auto official = store::official_channel_name(channel.id, english)) return std::string(*official);
  return channel.name;
}

}  // namespace zuna
