# The Debian package, made by CPack from the install rules: `cpack -G DEB` in a build tree
# (scripts/package does it with Debian's hardening flags).

# The package's version is the newest entry of its changelog, whose upstream part must be the
# project's version: a new version needs a changelog entry before it can be packaged.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^ombrix-update \\(([^-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: the first line is not \"ombrix-update (VERSION-REVISION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog: its newest entry is for ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombrix-update)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ombrix Update developers <ombrix-update@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rewrite the firmware of a game controller in boot mode")
# The long description, wrapped for an 80-column terminal as Debian wants it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "ombrix-update rewrites the firmware of a USB game controller while the"
  "controller runs its HID boot loader, through the boot loader's hidraw nodes."
  "It compares the flash with a firmware image block by block by CRC-16,"
  "rewrites only the blocks that differ, verifies every block, restarts the"
  "controller and checks the version it comes back with."
  ""
  "The package also has ombrix-make-image, which writes sample images, a udev"
  "rule that lets the user at the seat open the boot loader's nodes without"
  "root, manual pages, and bash, zsh and fish completions.")
# Dependencies as dpkg-shlibdeps finds them in the programs, not written by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
