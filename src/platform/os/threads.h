#pragma once
// Work shared out among a few threads of the process, for waits the kernel can overlap (the
// flush of many files): each thread takes the next piece until none is left.

#include <cstddef>
#include <functional>

namespace os {

// Runs `work` on up to `threads` threads at once, this one included, and returns when every
// one has returned. `work` must take its pieces itself (from an atomic counter, say) and must
// not throw. The threads have small stacks, so that resident memory does not grow by the
// default stack's touched pages; where no more threads can be had, fewer do the work.
void run_together(std::size_t threads, const std::function<void()>& work);

}  // namespace os
