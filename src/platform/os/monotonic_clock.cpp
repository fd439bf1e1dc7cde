/*
 * Reads the steady clock as fractional seconds and pauses the calling thread; a zero or negative
 * pause returns at once.
 */
#include "platform/os/monotonic_clock.h"

#include <chrono>
#include <thread>

namespace os {

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void sleep_seconds(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace os
