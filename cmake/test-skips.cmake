# After every ctest run in this build directory, the reasons of the tests that skipped
# themselves, printed below ctest's list of the tests that did not run.
file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake
     "set(CTEST_CUSTOM_POST_TEST \"\\\"${CMAKE_SOURCE_DIR}/cmake/skip-reasons\\\"\")\n")
