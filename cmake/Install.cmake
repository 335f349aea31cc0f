# What `cmake --install` puts in place, and the Debian package CPack makes of it
# (scripts/package). Paths follow the FHS under CMAKE_INSTALL_PREFIX.
include(GNUInstallDirs)
# `cmake --install` and the package need the program only, not every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS mirabend RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The modules the program loads when it needs them (engine/common/module.h).
install(TARGETS mirabend-print LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/mirabend)
if(TARGET mirabend-libreoffice)
  install(TARGETS mirabend-libreoffice LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/mirabend)
endif()
if(TARGET mirabend-qt)
  install(TARGETS mirabend-qt LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/mirabend)
endif()
install(FILES data/mirabend.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/icons/mirabend.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/man/mirabend.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/completions/mirabend.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME mirabend)
install(FILES data/completions/_mirabend DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES LICENSE README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirabend)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Mirabend developers")
set(CPACK_PACKAGE_CONTACT "The Mirabend developers <mirabend@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "summary documents from the tracked changes of a document")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Mirabend reads a word-processing document with tracked changes and builds a new document
from them: a boxed heading, then for each insertion or deletion a note with page, author and
date, followed by the paragraph, sentence, three lines or table row around it (or whole pages),
with the revision marks kept; printed on request.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared libraries' packages come from dpkg-shlibdeps (Qt's X11 plugin comes with libqt6gui6),
# but for cairo, which the program opens on its first drawing and does not link
# (engine/render/cairo_library.h); the fonts are what the layout and the dialogs measure with,
# and xdg-utils opens the result.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcairo2 (>= 1.16), fonts-liberation2, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, cups-client")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-writer")
set(CPACK_STRIP_FILES ON)
include(CPack)
