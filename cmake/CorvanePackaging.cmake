# `cpack -G DEB` (or `cmake --build build --target package`) makes a Debian
# package of everything `cmake --install` puts in place. Debian's own triggers
# refresh the MIME, desktop and icon caches, so no maintainer scripts are needed.
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
# The project has no mail domain of its own yet: ".invalid" is reserved never
# to resolve (RFC 2606), so the field is well formed and reaches nobody by mistake.
set(CPACK_PACKAGE_CONTACT "${CORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Property-list and CSV converter for the desktop")
# The long description, one paragraph: CPack puts one space before every line,
# so no line may start with a space of its own (Debian shows such a line
# verbatim, unwrapped).
set(CPACK_PACKAGE_DESCRIPTION "Corvane converts property lists between XML, binary and JSON and turns CSV\n\
and TSV files into property lists or JSON. It ships the desktop application\n\
corvane, the plutil-compatible command-line tool corvane-plutil and the\n\
headless corvane-convert.")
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
# Qt's own translations (its dialogs and standard buttons in the user's
# language); Corvane's are built into the program.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# qt6-wayland: the Wayland platform plugin, so that Corvane runs natively there
# (without it Qt falls back to XWayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session, shared-mime-info, desktop-file-utils, qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)
