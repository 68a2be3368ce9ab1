# Shared settings for every target of the project.

# Sanitizers for every target, as given to -fsanitize= (the sanitize and tsan presets set them). A report
# stops the program, so a test that provokes one fails.
set(SINKHOLE_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined or thread")
if(SINKHOLE_SANITIZE)
  add_compile_options(-fsanitize=${SINKHOLE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${SINKHOLE_SANITIZE})
endif()

# Every program calls this: in the AddressSanitizer build it keeps run-time libraries loaded until exit.
function(sinkhole_program target)
  if(SINKHOLE_SANITIZE MATCHES "address")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/sanitizers/KeepLibrariesLoaded.cpp)
  endif()
endfunction()

function(sinkhole_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local)
  if(SINKHOLE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The SOURCES given, or else every .cpp of the calling folder.
macro(sinkhole_sources out)
  set(${out} ${ARG_SOURCES})
  if(NOT ${out})
    file(GLOB ${out} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
endmacro()

# sinkhole_library(NAME [SOURCES ...] DEPS ...): the library of one source folder.
function(sinkhole_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  sinkhole_sources(sources)
  if(NOT sources)
    message(WARNING "${name} has no sources yet; skipped")
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  sinkhole_warnings(${name})
endfunction()

# sinkhole_test(NAME [THREADED] [SOURCES ...] DEPS ...): the GoogleTest program of one test folder.
# THREADED marks a program whose tests start threads: its tests get the ctest label "threaded", which the
# ThreadSanitizer run (./test --sanitizers) builds and runs.
function(sinkhole_test name)
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;DEPS" ${ARGN})
  sinkhole_sources(sources)
  if(NOT sources)
    message(WARNING "${name} has no sources yet; skipped")
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} sinkhole_test_support GTest::gmock GTest::gtest_main)
  sinkhole_program(${name})
  target_compile_definitions(${name} PRIVATE SINKHOLE_SHIPPED_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
  sinkhole_warnings(${name})
  if(ARG_THREADED)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS threaded)
    set_property(GLOBAL APPEND PROPERTY SINKHOLE_THREADED_TESTS ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
