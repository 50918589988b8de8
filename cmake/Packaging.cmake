# Packages of the release build: `cpack -G DEB` makes a Debian package whose
# dependencies come from dpkg-shlibdeps, `cpack -G TGZ` a tarball of the same
# files. Both install below /usr. scripts/package.sh builds and checks them.
set(CPACK_PACKAGE_NAME dxf2zrg)
set(CPACK_PACKAGE_VENDOR "the dxf2zrg developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert DXF drawings into ZRG vector files")
set(CPACK_PACKAGE_DESCRIPTION
    "dxf2zrg converts drawings in the text form of the Drawing Exchange Format\n"
    "(DXF, R12 and older) into ZRG binary vector files, exactly to the byte, from\n"
    "the command line (dxf2zrg), or from a desktop window (dxf_zrg). The zrg\n"
    "tool shows and checks ZRG files.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES /build/ /\\\\.git/)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DZ_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
