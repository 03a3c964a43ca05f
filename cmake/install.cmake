# Installation and packaging: bin/tavrin, its data in share/tavrin (which the program finds
# relative to itself, as ../share), the manual and the documentation; a Debian package of the
# same through CPack (`cpack -G DEB` in the build directory).

include(GNUInstallDirs)

install(TARGETS tavrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB TAVRIN_MONTH_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.dat)
install(FILES ${TAVRIN_MONTH_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrin)
install(FILES ${PROJECT_SOURCE_DIR}/docs/tavrin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/data/LICENSE.calendar
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VENDOR "The TAVRIN team")
set(CPACK_PACKAGE_CONTACT "TAVRIN team <tavrin-team@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows a daily page of the events and births of past years on today's date, with the\n"
    "user's own birthdays and occasions, then one of sixteen featured lists, on an 80x25\n"
    "colour text screen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TAVRIN team <tavrin-team@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(TAVRIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TAVRIN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
include(CPack)

if(TAVRIN_BUILD_TESTS)
  # The system's interpreter, whose modules the Debian packages install (python3-hypothesis),
  # before any other python3 on the PATH.
  if(NOT DEFINED Python3_ROOT_DIR AND NOT DEFINED ENV{Python3_ROOT_DIR})
    set(Python3_ROOT_DIR /usr)
  endif()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  # The converter against its fixtures and any input; the data checker, and the shipped month
  # files against it.
  foreach(tool calendar_to_daylines check_daylines)
    add_test(NAME tools.${tool} COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/${tool}_test.py)
    set_tests_properties(tools.${tool} PROPERTIES
      ENVIRONMENT "TAVRIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}" LABELS unit)
  endforeach()
  # The manual lints clean with both formatters: any output at all is a failure.
  add_test(NAME docs.manual_lint
           COMMAND sh -c "out=$(groff -ww -z -man \"$1\" 2>&1; mandoc -T lint \"$1\" 2>&1) || true;
                          [ -z \"$out\" ] || { printf '%s\\n' \"$out\"; exit 1; }"
                   sh ${PROJECT_SOURCE_DIR}/docs/tavrin.1)
  set_tests_properties(docs.manual_lint PROPERTIES LABELS unit)
endif()
