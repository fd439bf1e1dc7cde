# The Windows build's tests: the unit tests that hold nothing of POSIX themselves (the others
# lay out their worlds with Linux's calls): DOS paths, the emulator's names and the ISO reader
# of the host, and the rules of the phases above it against the in-memory drive, built with the
# cross compiler against GoogleTest's sources (Debian's googletest) and run under Wine, which
# CTest starts them through (the toolchain file's emulator). The program itself is checked under
# Wine by .ci/check-windows.
set(googletest_source /usr/src/googletest)
if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
  message(FATAL_ERROR " GoogleTest's sources not found in ${googletest_source}: install Debian's googletest,"
                      " or run tools/install-deps --windows (or configure with -DVOLSWP_TESTS=OFF)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own sources are not held to the project's warnings.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)

set(unit ${CMAKE_CURRENT_SOURCE_DIR}/unit)
add_executable(volswp_unit_windows
               ${unit}/platform_dos_path_test.cpp ${unit}/emulator_names_test.cpp
               ${unit}/platform_pattern_regression_test.cpp ${unit}/platform_iso9660_test.cpp
               ${unit}/platform_host_path_form_test.cpp ${unit}/platform_store_fault_trap_windows_test.cpp
               ${unit}/platform_positional_io_windows_test.cpp
               ${unit}/board_records_test.cpp ${unit}/templates_test.cpp ${unit}/control_file_test.cpp
               ${unit}/disk_state_test.cpp ${unit}/environment_test.cpp ${unit}/set_up_decisions_test.cpp
               ${unit}/run_end_line_test.cpp ${unit}/closing_outputs_test.cpp
               ${unit}/board_configuration_test.cpp ${unit}/run_dispatch_test.cpp
               ${unit}/screen_keyboard_test.cpp ${unit}/probe_look_test.cpp ${unit}/memory_drive.cpp)
target_include_directories(volswp_unit_windows PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(volswp_unit_windows PRIVATE volswp_core volswp_platform_dos_inside gtest_main)
# One run of the whole binary: a start of Wine for each test would cost more than the tests.
add_test(NAME volswp_unit_windows COMMAND volswp_unit_windows)
# Wine's own files in a prefix of the build directory, made at the first run.
set_tests_properties(volswp_unit_windows PROPERTIES TIMEOUT 1800
                     ENVIRONMENT "WINEDEBUG=-all;WINEPREFIX=${CMAKE_BINARY_DIR}/wine;WINEDLLOVERRIDES=mscoree,mshtml=")
