#pragma once
// Something of each of the two CD drives served, drive 1 and drive 2.

#include <array>

namespace model {

template <class T>
struct PerDrive {
    std::array<T, 2> of_drive{};

    T& operator[](int drive) { return of_drive.at(static_cast<std::size_t>(drive - 1)); }
    const T& operator[](int drive) const { return of_drive.at(static_cast<std::size_t>(drive - 1)); }
    friend bool operator==(const PerDrive&, const PerDrive&) = default;
};

}  // namespace model
