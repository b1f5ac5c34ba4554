# The Debian package: cpack -G DEB in the build folder makes kelvane_<version>_<arch>.deb of
# everything that cmake --install installs, under /usr. Its dependencies are those of the shared
# libraries the programs link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kelvane maintainers <maintainers@kelvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shows which modules are loaded in the system right now")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Kelvane lists the shared libraries, programs, fonts and kernel drivers that the system has "
    "loaded, with name, directory, usage count, size, date, time and version, in a desktop "
    "window; it saves, restores, compares and prints these lists. kvlist gives the same lists "
    "on a terminal, for scripts: as saved list files, TSV or JSON.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform plugin, so that the program starts natively on a Wayland desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
include(CPack)
