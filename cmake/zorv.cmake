# zorv_library(NAME DEPS...): a static library from every .cpp under the
# current folder except tests/, plus its tests.
function(zorv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)  # a library still being started
  endif()
  add_library(zorv_${name} STATIC ${srcs})
  target_include_directories(zorv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/lib)
  target_link_libraries(zorv_${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  zorv_tests(${name} zorv_${name} ${ARG_TEST_DEPS})
endfunction()

# zorv_tests(NAME LIBS...): each tests/<x>_test.cpp of the current folder is
# its own executable zorv_NAME_<x>_test, registered with ctest test by test.
# Support files shared by several tests go in tests/support/*.cpp.
function(zorv_tests name)
  if(ZORV_FUZZ)
    return()  # the fuzz build holds only the libraries and fuzz/
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(exe zorv_${name}_${base})
    add_executable(${exe} ${src} ${support})
    target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE
      ZORV_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
      ZORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      ZORVALEN_EXE="${PROJECT_BINARY_DIR}/app/zorvalen")
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${name}."
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endforeach()
endfunction()
