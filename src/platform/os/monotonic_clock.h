#pragma once
// The clock of pauses and waits.

namespace os {

// Seconds on a clock that only moves forward (for pauses).
double monotonic_seconds();
void sleep_seconds(double);

}  // namespace os
