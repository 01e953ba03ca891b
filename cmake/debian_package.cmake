# The Debian package (scripts/package runs `cpack -G DEB`). Dependencies come
# from dpkg-shlibdeps reading the installed programs, never from a list kept by
# hand that would drift from what the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolvane developers")
set(CPACK_PACKAGE_CONTACT "Tolvane developers <tolvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disk-usage browser: which directories take the space")
# CPack puts the summary first and indents each line; an empty line becomes
# the " ." paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tolvane walks every directory below the one you pick, rolls the sizes of the
files up into each directory's total, and shows the tree of directories with
their totals; click a directory to list its files, largest first.

It counts the length of files or the space they take on disk, can count hard
links once, writes a CSV of every directory's total and a paged report, and
exchanges scans with ncdu in its JSON export format. tolvane-scan does the
same walk from the command line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No library links a font: the pictures the window draws for control
# characters in names (U+2400 to U+2426) come from Symbola, since DejaVu and
# Liberation lack them. Added to what dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-symbola")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
include(CPack)
