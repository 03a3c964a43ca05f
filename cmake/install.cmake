# Installation: bin/tavrin, its data in share/tavrin (which the program finds relative to itself,
# as ../share), the calendar converter as bin/tavrin-convert, the manuals and the documentation.
# The Debian package (debian/) is made from this install.

include(GNUInstallDirs)

install(TARGETS tavrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB TAVRIN_MONTH_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.dat)
install(FILES ${TAVRIN_MONTH_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrin)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/calendar_to_daylines.py
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME tavrin-convert)
set(TAVRIN_MANUALS ${PROJECT_SOURCE_DIR}/docs/tavrin.1 ${PROJECT_SOURCE_DIR}/docs/tavrin-convert.1)
install(FILES ${TAVRIN_MANUALS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        ${PROJECT_SOURCE_DIR}/data/LICENSE.calendar DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(TAVRIN_BUILD_TESTS)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  # The converter against its fixtures, and the shipped month files against the day-line format.
  add_test(NAME tools.calendar_to_daylines
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/calendar_to_daylines_test.py)
  set_tests_properties(tools.calendar_to_daylines PROPERTIES
    ENVIRONMENT "TAVRIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}" LABELS unit)
  # The manuals lint clean with both formatters: any output at all is a failure.
  foreach(manual ${TAVRIN_MANUALS})
    get_filename_component(page ${manual} NAME_WE)
    set(test_name docs.${page}_manual_lint)
    add_test(NAME ${test_name}
             COMMAND sh -c "out=$(groff -ww -z -man \"$1\" 2>&1; mandoc -T lint \"$1\" 2>&1) || true;
                            [ -z \"$out\" ] || { printf '%s\\n' \"$out\"; exit 1; }"
                     sh ${manual})
    set_tests_properties(${test_name} PROPERTIES LABELS unit)
  endforeach()
endif()
