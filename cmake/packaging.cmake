# What `cmake --install` puts in place, and the Debian package made of it by `cpack --preset
# package` (in build-package/, so that the package's staging never rewrites the
# install_manifest.txt of an install from build/).
include(GNUInstallDirs)

# Debian's form for documentation: the man page and the changelog compressed with gzip -9n, so
# that the same sources give the same bytes.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
function(volswp_gzip source output)
  add_custom_command(OUTPUT ${output} COMMAND ${GZIP_EXECUTABLE} -9n -c ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()
set(man_page_gz ${CMAKE_BINARY_DIR}/volswp.1.gz)
set(changelog_gz ${CMAKE_BINARY_DIR}/changelog.gz)
volswp_gzip(${CMAKE_SOURCE_DIR}/doc/volswp.1 ${man_page_gz})
volswp_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${changelog_gz})
add_custom_target(volswp_documents DEPENDS ${man_page_gz} ${changelog_gz})
# Whatever build made the program (the Quick start's names only volswp) made what an install takes.
add_dependencies(volswp volswp_documents)

install(TARGETS volswp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md doc/reference.md packaging/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES doc/examples/VOLSWP.CTL doc/examples/cdin.asc doc/examples/cdin.ans
              doc/examples/volswp.service doc/examples/volswp.path doc/examples/volswp.default
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(VOLSWP_PACKAGE_MAINTAINER "volswp maintainers <volswp@volswp.invalid>"
    CACHE STRING "The Maintainer of the Debian package: whoever builds it may name themselves")
set(CPACK_PACKAGE_NAME volswp)
set(CPACK_PACKAGE_VENDOR "volswp")
set(CPACK_PACKAGE_CONTACT "${VOLSWP_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point RA bulletin board file areas at the CD-ROM drives with their disks")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "volswp finds out which disk is in each CD drive of a bulletin board that runs\n"
       "the RA software, and rewrites the board's FILES.RA and FDB*.HDR files so that\n"
       "the areas of the disks present point at their drive and are online, and all\n"
       "others offline. A native Linux rebuild of the DOS utility of the same name;\n"
       "its CD drives may be directories, ISO images or optical devices, or the drives\n"
       "of a DOSBox configuration. Example systemd units run it when the drives change.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian's section of the programs of modem and bulletin-board systems.
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the shared libraries the binary links, by dpkg-shlibdeps (Debian's dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
