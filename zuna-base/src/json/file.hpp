// Reading a whole file that holds one JSON object (a store kept beside the user's data).
#pragma once

#include <filesystem>

#include <boost/json/object.hpp>

namespace zuna::json {

// The object the file holds; empty when the file is missing or unreadable, is not JSON, or holds
// another kind of value. Callers treat all of these as "nothing saved yet".
boost::json::object read_object_file(const std::filesystem::path& path);

}  // namespace zuna::json
