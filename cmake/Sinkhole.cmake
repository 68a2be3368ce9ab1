# Shared settings for every target of the project.
function(sinkhole_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local)
  if(SINKHOLE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# sinkhole_library(NAME [SOURCES ...] DEPS ...): the library of one source folder; without SOURCES it is
# built from every .cpp in the folder.
function(sinkhole_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(NOT sources)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    message(WARNING "${name} has no sources yet; skipped")
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  sinkhole_warnings(${name})
endfunction()

# sinkhole_test(NAME [SOURCES ...] DEPS ...): the GoogleTest program of one test folder; without SOURCES
# it is built from every .cpp in the folder.
function(sinkhole_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(NOT sources)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    message(WARNING "${name} has no sources yet; skipped")
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} sinkhole_test_support GTest::gmock GTest::gtest_main)
  sinkhole_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SINKHOLE_CONTENT_DIR=${PROJECT_SOURCE_DIR}/content")
endfunction()
