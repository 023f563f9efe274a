# The Debian package: `make deb` (cpack -G DEB in the build folder) packs what
# the install rules install, below /usr, and adds what only the package
# carries (debian-staging.cmake): compressed manual pages, the copyright file,
# the changelog and the web server's systemd unit. The version is the
# project's.

set(ZOR_DEB_MAINTAINER "ZOR HELP developers <zorhelp@zorhelp.invalid>"
  CACHE STRING "Maintainer field of the Debian package")
# The web server, its unit and its tests come along where it is built.
if(TARGET zorweb)
  set(ZOR_PACKAGE_WITH_WEB 1)
else()
  set(ZOR_PACKAGE_WITH_WEB 0)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorhelp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZOR_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The packaged programs know where their shipped data is, whatever the
# build folder's own install prefix.
target_compile_definitions(zorruntime PRIVATE
  ZOR_PACKAGED_DATA_DIR="${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zorhelp")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "operation and maintenance manual for the ZOR 4870 telephone exchange")
set(CPACK_PACKAGE_DESCRIPTION
  "ZOR HELP is the interactive operation-and-maintenance manual of the ZOR 4870,
a small private telephone exchange. In an 80x25 colour terminal a technician
looks up the exchange's programming procedures by group, by function text or
by code, browses its facility codes, drives simulations of the LED panel of
its central board and reads reference screens. The screen texts are in
Portuguese.
")
if(ZOR_PACKAGE_WITH_WEB)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
The package holds the program zorhelp, the companion tool zortool (catalogue
compiler and checker, working-folder set-up, password hashes), the web server
zorweb with a systemd unit that is installed but not enabled, and the shipped
data files, which zortool init copies into a working folder.")
else()
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
The package holds the program zorhelp, the companion tool zortool (catalogue
compiler and checker, working-folder set-up, password hashes) and the shipped
data files, which zortool init copies into a working folder.")
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZOR_DEB_MAINTAINER})
# The libraries' packages come from dpkg-shlibdeps; postinst makes the
# system user with adduser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# (--comment, which postinst gives adduser, came with adduser 3.130.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser (>= 3.130)")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/prerm ${CMAKE_CURRENT_LIST_DIR}/postrm)

configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(CPACK_ZOR_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
set(CPACK_ZOR_COPYRIGHT ${CMAKE_CURRENT_LIST_DIR}/copyright)
if(ZOR_PACKAGE_WITH_WEB)
  set(CPACK_ZOR_UNITS ${CMAKE_CURRENT_LIST_DIR}/zorweb.service)
else()
  set(CPACK_ZOR_UNITS "")
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-staging.cmake)

include(CPack)

# The package's tests: one packs the build folder (as make deb does), the
# others read the package and install it into a scratch root.
if(ZOR_TESTS)
  set(ZOR_PACKAGE_TEST_DIR ${CMAKE_BINARY_DIR}/package-test)
  add_test(NAME package_build
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/build_package.sh ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND}
      ${ZOR_PACKAGE_TEST_DIR})
  set_tests_properties(package_build PROPERTIES LABELS package FIXTURES_SETUP zor_package)
  add_test(NAME package_contents
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/contents_test.sh ${CMAKE_BINARY_DIR} ${ZOR_PACKAGE_TEST_DIR}
      ${PROJECT_VERSION} ${ZOR_PACKAGE_WITH_WEB})
  # Installed over this machine, and into a minimal Debian of its release
  # (debootstrap; its downloads kept in the build folder for the next run).
  foreach(kind host debian)
    set(name package_install)
    if(kind STREQUAL "debian")
      set(name package_install_debian)
    endif()
    add_test(NAME ${name}
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/install_test.sh ${kind} ${ZOR_PACKAGE_TEST_DIR}
        ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${ZOR_PACKAGE_WITH_WEB} ${CMAKE_BINARY_DIR}/package-test-cache)
  endforeach()
  set_tests_properties(package_contents package_install package_install_debian PROPERTIES
    LABELS package FIXTURES_REQUIRED zor_package SKIP_RETURN_CODE 77)
  set_tests_properties(package_install_debian PROPERTIES TIMEOUT 900)
  # make install PREFIX=~/.local by a user who is not root, from their own
  # copy of the source tree.
  add_test(NAME package_user_install
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/user_install_test.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(package_user_install PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
