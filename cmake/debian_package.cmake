# The Debian packages (scripts/package runs `cpack -G DEB`), two from one
# build: tolvane-cli, the command line alone, which a server installs without
# any Qt library, and tolvane, the window with its menu entry, icons and the
# map painter module, which depends on tolvane-cli. Each install() rule names
# its component (cli or window). Library dependencies come from dpkg-shlibdeps
# reading each package's programs, never from a list kept by hand that would
# drift from what the programs link (libsqlite3-0, for the history, among
# them: tests/package_test.sh checks it is there).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolvane developers")
set(CPACK_PACKAGE_CONTACT "Tolvane developers <tolvane@example.org>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(TOLVANE_GUI)
  set(CPACK_COMPONENTS_ALL cli window)
else()
  set(CPACK_COMPONENTS_ALL cli)
endif()
set(CPACK_DEBIAN_CLI_PACKAGE_NAME tolvane-cli)
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME tolvane)
# The window's package depends on the command line's of the same version.
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# CPack puts the summary first and indents each line; an empty line becomes
# the " ." paragraph break.
set(CPACK_DEBIAN_CLI_DESCRIPTION
  "disk-usage scanner for the command line: which directories take the space
tolvane-scan walks every directory below the one named, rolls the sizes of
the files up into each directory's total, and prints the tree, a summary, a
CSV of every directory's total or a paged report.

It counts the length of files or the space they take on disk, can count hard
links once, leaves out what matches a pattern, and exchanges scans with ncdu
in its JSON export format. It remembers its runs in an SQLite history, so
what grew since last week and how a directory has grown are one command,
and brings a systemd timer that records a directory every night. It needs
no graphical library, for servers; the
package tolvane adds the desktop window and the treemap picture.")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
  "disk-usage browser: which directories take the space
Tolvane walks every directory below the one you pick, rolls the sizes of the
files up into each directory's total, and shows the tree of directories with
their totals; click a directory to list its files, largest first.

This package holds the desktop window (Qt 6), its menu entry and icons, and
the treemap painter that tolvane-scan --map uses. The command line
tolvane-scan comes with tolvane-cli.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No library links a font: the pictures the window draws for control
# characters in names (U+2400 to U+2426) come from Symbola, since DejaVu and
# Liberation lack them. Added to what dpkg-shlibdeps finds, for the window
# only: a terminal draws with its own font.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "fonts-symbola")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
include(CPack)
