// Set while a snapshot of the server state rebuilds the community list: the snapshot announces
// the open conversation's focus itself, after the requests that go before it.
#pragma once

namespace zuna::store {

bool& applying_snapshot();

}  // namespace zuna::store
