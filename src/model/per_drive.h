#pragma once
// Something of each CD drive a run may serve, drive 1 to drive 9.

#include <array>

#include "model/control_tables.h"

namespace model {

template <class T>
struct PerDrive {
    std::array<T, max_drives> of_drive{};

    T& operator[](int drive) { return of_drive.at(static_cast<std::size_t>(drive - 1)); }
    const T& operator[](int drive) const { return of_drive.at(static_cast<std::size_t>(drive - 1)); }
    friend bool operator==(const PerDrive&, const PerDrive&) = default;
};

}  // namespace model
