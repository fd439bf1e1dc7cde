#pragma once
// The wall clock, for the line a run ends with.

namespace os {

// A moment in the local time zone, as a calendar gives it.
struct LocalTime {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Now, in the time zone of the process (TZ, else the system's).
LocalTime local_time_now();

}  // namespace os
