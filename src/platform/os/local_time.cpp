/*
 * Reads the system clock as local calendar fields, all zero when the conversion fails.
 */
#include "platform/os/local_time.h"

#include <ctime>

namespace os {

LocalTime local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (::localtime_r(&now, &parts) == nullptr) return {};
    // tm_year counts from 1900 and tm_mon from 0.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

}  // namespace os
