# What the Windows build's package holds: volswp-<version>-win64.zip, made by
# `cmake --build --preset windows --target package` (CPack's ZIP generator; no zip program is
# needed) and checked by .ci/check-windows-package.
install(TARGETS volswp RUNTIME DESTINATION .)
install(FILES README.md doc/reference.md doc/examples/run-volswp.bat doc/examples/VOLSWP.CTL
        DESTINATION .)

set(CPACK_PACKAGE_NAME volswp)
set(CPACK_PACKAGE_VENDOR "volswp")
set(CPACK_PACKAGE_FILE_NAME "volswp-${PROJECT_VERSION}-win64")
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
