# Helpers shared by the project's CMake files.

# tessolin_gtest(NAME src... LIBS lib... [QT]) adds a GoogleTest executable run by ctest.
# QT marks tests that create widgets: they run on the offscreen platform.
function(tessolin_gtest name)
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" "UBSAN_OPTIONS=print_stacktrace=1")
  if(ARG_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# tessolin_gtests(LIBS lib... [QT] TESTS FooTest.cpp...) makes one test executable per named source.
function(tessolin_gtests)
  cmake_parse_arguments(ARG "QT" "" "LIBS;TESTS" ${ARGN})
  foreach(source ${ARG_TESTS})
    get_filename_component(stem ${source} NAME_WE)
    if(ARG_QT)
      tessolin_gtest(${stem} ${source} LIBS ${ARG_LIBS} QT)
    else()
      tessolin_gtest(${stem} ${source} LIBS ${ARG_LIBS})
    endif()
  endforeach()
endfunction()
