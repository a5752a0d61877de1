// The names of the shell and the store, for headers whose functions only take them by
// reference: including shell.hpp or store.hpp there would rebuild their every includer.
#pragma once

namespace zuna {
class Shell;
class Store;
}  // namespace zuna
