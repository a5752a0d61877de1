// A channel's history read over a list the caller already holds, so a snapshot that replaces a
// channel's messages reuses the room of the messages it replaces.
#pragma once

#include <vector>

#include "zuna-core/src/records/chat.hpp"

namespace zuna::records {

// As Msg::read_list, replacing `out`'s messages; false (logged, `out` emptied) when `v` is not
// a list.
bool read_list_over(std::vector<Msg>& out, const Value& v);

}  // namespace zuna::records
