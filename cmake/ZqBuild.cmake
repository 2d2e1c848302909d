# Shared build settings: warnings, sanitizers, ccache and the helpers that declare modules.

find_program(ZQ_CCACHE ccache)
if(ZQ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${ZQ_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${ZQ_CCACHE}")
endif()

add_library(zq_warnings INTERFACE)
target_compile_options(zq_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 reports false positives on std::string and memcpy in optimised builds.
  target_compile_options(zq_warnings INTERFACE -Wno-stringop-overflow -Wno-array-bounds -Wno-restrict)
endif()

if(ZQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# zq_add_tests(<module> <libraries...>): one test executable per module from its tests/*.cpp.
function(zq_add_tests module)
  if(NOT ZQ_BUILD_TESTS)
    return()
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT _sources)
    return()
  endif()
  add_executable(${module}_tests ${_sources})
  target_link_libraries(${module}_tests PRIVATE ${ARGN} GTest::gtest GTest::gtest_main zq_warnings)
  gtest_discover_tests(${module}_tests
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ZQ_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data;ZQ_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# zq_add_bundle_program(<target> <bundle dir> <identifier> sources...): an executable staged as
# <bundle>/Contents/Linux/<target> beside Contents/Info.plist and Contents/Resources, the tree
# the process object finds its resources in.
function(zq_add_bundle_program target bundle identifier)
  add_executable(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${bundle}/Contents/Linux")
  set(ZQ_PLIST_EXECUTABLE ${target})
  set(ZQ_PLIST_IDENTIFIER ${identifier})
  configure_file("${PROJECT_SOURCE_DIR}/cmake/Info.plist.in" "${bundle}/Contents/Info.plist" @ONLY)
  file(MAKE_DIRECTORY "${bundle}/Contents/Resources")
endfunction()
