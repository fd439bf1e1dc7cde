#pragma once
// The drive of a host directory.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/drives/drive.h"
#include "platform/names/emulator_kind.h"

namespace directory {

// Case-insensitive lookups in a host directory keep its names while they take at most this
// many bytes, else only a hash of each name.
inline constexpr std::size_t name_index_limit = std::size_t{4} * 1024 * 1024;

// A drive that stands for a host directory. The label is the given one (VOLSWP_LABEL_<L>).
// Its names are also found as DOS under the board's emulator shows them.
std::unique_ptr<drives::Drive> make_directory_drive(char letter, std::string host_directory,
                                                    std::optional<std::string> label,
                                                    std::size_t index_limit = name_index_limit,
                                                    names::Emulator emulator = names::Emulator::dosbox_074);

}  // namespace directory
