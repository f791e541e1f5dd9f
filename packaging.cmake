# The Debian package (scripts/package.sh): the program and the files of data/, installed under
# /usr. The libraries it links come from dpkg-shlibdeps; what it only loads at run time is named.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvarta)
set(CPACK_PACKAGE_VENDOR "Kvarta team")
set(CPACK_PACKAGE_CONTACT "Kvarta team <kvarta@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop workbench that runs SQL scripts with logs, builds statements, writes and checks\n"
    "structure scripts, exports result sets (CSV, text, INSERT scripts, dBase, spreadsheets),\n"
    "previews lists and edits tables in generated forms. Every command also runs without a window.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: Firebird's embedded engine (libfbclient opens local files
# through it) and Qt's SQL drivers for MariaDB/MySQL and SQL Server (ODBC with FreeTDS).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, libqt6sql6-mysql, libqt6sql6-odbc")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc, libreoffice-calc")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xvfb")
include(CPack)
