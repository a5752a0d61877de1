// The ad schedule's days as the editor shows them and the save sends them: counted by the
// device's zone with the shared local-day rules (zuna-base/src/local_day.hpp).
//
// Thread contract: any thread (the C library's zone rules read TZ).
#pragma once

#include <cstdint>

namespace zuna::anuncios {

// Local midnight of today plus `days`, or 23:59 of that day with `end_of_day`, in Unix ms.
int64_t day_start_ms(int64_t days, bool end_of_day, int64_t now_ms);
// Whole local days from today to the instant's local date (0 today, 1 tomorrow, -1 yesterday);
// 0 out of the calendar's range.
int64_t days_from_today(int64_t instant_ms, int64_t now_ms);

}  // namespace zuna::anuncios
