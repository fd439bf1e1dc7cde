# What `cmake --install` puts in place, and the Debian package made of it with
# `cpack -G DEB` in the build directory.
include(GNUInstallDirs)

install(TARGETS volswp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/volswp.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md doc/reference.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES doc/examples/VOLSWP.CTL doc/examples/cdin.asc doc/examples/cdin.ans
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME volswp)
set(CPACK_PACKAGE_VENDOR "volswp")
set(CPACK_PACKAGE_CONTACT "volswp maintainers <volswp@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point an RA bulletin board's CD-ROM file areas at the drives that hold their disks")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "volswp finds out which disk is in each CD drive of a bulletin board that runs the RA\n"
       "software, and rewrites the board's FILES.RA and FDB*.HDR files so that the areas of the\n"
       "disks present point at their drive and are online, and all others offline. A native Linux\n"
       "rebuild of the DOS utility of the same name; its CD drives may be directories, ISO images\n"
       "or optical devices.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the shared libraries the binary links, by dpkg-shlibdeps (Debian's dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
