#pragma once
// Reading the cell model back, for tests of what was drawn.

#include "screen/display.h"

namespace screen_test {

inline screen::Cell cell_at(const screen::Display& d, int row, int column) {
    return d.cells.at(static_cast<std::size_t>((row - 1) * screen::columns + (column - 1)));
}

}  // namespace screen_test
