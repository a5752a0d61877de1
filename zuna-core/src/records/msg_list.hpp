// A channel's history read into a list the caller already holds, so a snapshot that replaces a
// channel's messages reuses the room of the list it replaces.
#pragma once

#include <vector>

#include "zuna-core/src/records/chat.hpp"

namespace zuna::records {

// As Msg::read_list, appending to `out`; false (logged) when `v` is not a list.
bool read_list_into(std::vector<Msg>& out, const Value& v);

}  // namespace zuna::records
