# `cpack -G DEB` (or `cmake --build build --target package`) makes a Debian
# package of everything `cmake --install` puts in place. Debian's own triggers
# refresh the MIME, desktop and icon caches, so no maintainer scripts are needed.
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_CONTACT "Corvane developers <corvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Property-list and CSV converter for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
  "Corvane converts property lists between XML, binary and JSON and turns CSV and TSV files\n into property lists or JSON. It ships the desktop application corvane, the\n plutil-compatible command-line tool corvane-plutil and the headless corvane-convert.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://corvane.invalid/")
set(CPACK_PACKAGE_INSTALL_DIRECTORY corvane)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Install into a staging DESTDIR under the real prefix, so that files written at
# install time name /usr/bin/corvane and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from the binaries themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session, shared-mime-info, desktop-file-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
