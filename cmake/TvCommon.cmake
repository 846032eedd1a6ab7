# One interface target carries the language level, warnings and Qt defines for every target.
add_library(tv_options INTERFACE)
target_compile_features(tv_options INTERFACE cxx_std_20)
target_compile_options(tv_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(tv_options INTERFACE
  QT_NO_CAST_FROM_ASCII_OFF
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x060000)

# Collect the sources of a folder; new files are picked up at the next build.
function(tv_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A GoogleTest executable registered with CTest.
# tv_add_test(NAME name SOURCES ... LIBS ... [OFFSCREEN])
function(tv_add_test)
  cmake_parse_arguments(T "OFFSCREEN" "NAME" "SOURCES;LIBS" ${ARGN})
  # Widget tests get a QApplication, the others a QCoreApplication.
  if(T_OFFSCREEN OR "tv_ui" IN_LIST T_LIBS)
    set(test_main ${CMAKE_SOURCE_DIR}/tests/main/main_gui.cpp)
  else()
    set(test_main ${CMAKE_SOURCE_DIR}/tests/main/main_core.cpp)
  endif()
  add_executable(${T_NAME} ${T_SOURCES} ${test_main})
  target_link_libraries(${T_NAME} PRIVATE tv_options tv_testsupport ${T_LIBS} GTest::gtest GTest::gmock)
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
  include(GoogleTest)
  # Tests run in the zone of the machine (or of TZ): they must not depend on it.
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
