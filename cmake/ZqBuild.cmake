# Shared build settings: warnings, sanitizers, ccache and the helpers that declare modules.

find_program(ZQ_CCACHE ccache)
if(ZQ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${ZQ_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${ZQ_CCACHE}")
endif()

# The program ships as RelWithDebInfo with its assertions kept: the optimised tests run the code that
# ships, checks included.
foreach(_lang C CXX)
  string(REGEX REPLACE "(^| )[-/]DNDEBUG( |$)" " " CMAKE_${_lang}_FLAGS_RELWITHDEBINFO
         "${CMAKE_${_lang}_FLAGS_RELWITHDEBINFO}")
endforeach()

add_library(zq_warnings INTERFACE)
# Nothing is turned off: code whose signature is fixed leaves unused parameters unnamed.
target_compile_options(zq_warnings INTERFACE -Wall -Wextra)

# The fuzz tree instruments every library for libFuzzer's coverage and runs under ASan and UBSan;
# only the fuzz targets themselves link libFuzzer's driver.
# UBSan's dynamic-type check is left out: it needs the type information of every class called
# through a pointer, and the application class is declared low (the lower modules reach the shell
# through it) while its type information is made with the shell, which their programs do not link.
if(ZQ_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ZQ_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(ZQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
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
    PROPERTIES ENVIRONMENT "ZQ_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
               ENVIRONMENT_MODIFICATION "ZQ_BUILD_DIR=set:${CMAKE_BINARY_DIR}")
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

# zq_add_folder_tests(<name> <folder> <libraries...>): one test executable <name>_tests from
# <folder>/tests/*.cpp, for modules laid out as one folder per subsystem.
function(zq_add_folder_tests name folder)
  if(NOT ZQ_BUILD_TESTS)
    return()
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS "${folder}/tests/*.cpp")
  if(NOT _sources)
    return()
  endif()
  add_executable(${name}_tests ${_sources})
  target_include_directories(${name}_tests PRIVATE "${folder}/src" "${folder}/tests")
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest GTest::gtest_main zq_warnings)
  gtest_discover_tests(${name}_tests
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ZQ_TEST_DATA=${folder}/tests/data"
               ENVIRONMENT_MODIFICATION "ZQ_BUILD_DIR=set:${CMAKE_BINARY_DIR}")
endfunction()

# zq_add_folder_module(<target> <folders...> LINKS <libraries...>): one static library made of
# the sources of several subsystem folders (<folder>/{include,src,tests}), which may call each
# other both ways; each folder gets its own test executable <target>_<folder>_tests. Benchmarks
# link every such module (global property ZQ_BENCH_LIBS).
function(zq_add_folder_module target)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  set(_sources)
  set(_includes)
  set(_privates)
  foreach(f ${ARG_UNPARSED_ARGUMENTS})
    set(_dir "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    file(GLOB _s CONFIGURE_DEPENDS "${_dir}/src/*.cpp")
    list(APPEND _sources ${_s})
    if(EXISTS "${_dir}/include")
      list(APPEND _includes "${_dir}/include")
    endif()
    if(EXISTS "${_dir}/src")
      list(APPEND _privates "${_dir}/src")
    endif()
  endforeach()
  if(NOT _sources)
    return()
  endif()
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC ${_includes} PRIVATE ${_privates})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE zq_warnings)
  set_property(GLOBAL APPEND PROPERTY ZQ_BENCH_LIBS ${target})
  foreach(f ${ARG_UNPARSED_ARGUMENTS})
    zq_add_folder_tests(${target}_${f} "${CMAKE_CURRENT_SOURCE_DIR}/${f}" ${target})
  endforeach()
endfunction()
