// Helpers of the upload failure step that the wall's publishing shares.
#pragma once

#include <string>
#include <string_view>

namespace zuna {
class Store;
}

namespace zuna::store {

// The text of an upload refusal or failure in the store's language.
std::string upload_error_text_of(const Store& s, std::string_view code);
// The empty code, "upload", "timeout" and "offline": the transfer failed, nothing was refused.
bool is_transport_failure(std::string_view code);
// A community upload's file is a copy prepared for it alone in the data directory: it is removed
// once the upload ends, however it ends. Files of other uploads are left alone.
void remove_prepared_file(std::string_view tag, const std::string& path);

}  // namespace zuna::store
