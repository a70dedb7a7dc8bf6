# zorv_library(NAME DEPS...): a static library from every .cpp under the
# current folder except tests/, plus one GoogleTest executable from tests/.
function(zorv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  add_library(zorv_${name} STATIC ${srcs})
  target_include_directories(zorv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/lib)
  target_link_libraries(zorv_${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  zorv_tests(${name} zorv_${name} ${ARG_TEST_DEPS})
endfunction()

# zorv_tests(NAME LIBS...): tests/*_test.cpp of the current folder as one
# executable registered with ctest, test by test.
function(zorv_tests name)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(zorv_${name}_tests ${tests})
  target_link_libraries(zorv_${name}_tests PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_compile_definitions(zorv_${name}_tests PRIVATE
    ZORV_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
    ZORVALEN_EXE="${PROJECT_BINARY_DIR}/app/zorvalen")
  gtest_discover_tests(zorv_${name}_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
