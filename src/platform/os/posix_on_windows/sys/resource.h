#pragma once
// Given by posix_on_windows.h, read before every source of platform/ on Windows.
#include "posix_on_windows.h"
