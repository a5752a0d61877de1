// How often an app has (re)started its one Qt timer: tests hold timer churn down with it.
#pragma once

#include <cstddef>

namespace gui {
class App;
namespace detail {
size_t timer_starts(const App& app);
}  // namespace detail
}  // namespace gui
