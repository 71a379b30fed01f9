# The Debian package that `make package` builds with CPack's DEB generator from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessolin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tessolin developers")
set(CPACK_PACKAGE_CONTACT "The Tessolin developers <developers@tessolin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "decoder of character-code arrays back into text")
# Debian shows the description as it stands: lines of at most 79 characters.
set(CPACK_PACKAGE_DESCRIPTION "\
Tessolin turns numbers with a separator between them, such as 72,105, back
into the text they stand for. An equation in VBScript syntax, in which
%CHARCODE% stands for each number, undoes codes that were shifted or
scrambled. Save Output appends the decoded text as one line to a file.

This package holds the window, tessolin, and the command-line programs
tessolin-decode and tessolin-eval.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE http://tessolin.example/)
# Depends comes from dpkg-shlibdeps over the installed programs; the information page opens with
# xdg-open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
