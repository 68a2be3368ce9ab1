# Shared settings for every target of the project.

# Sanitizers for every target, as given to -fsanitize= (the sanitize and tsan presets set them). A report
# stops the program, so a test that provokes one fails.
set(SINKHOLE_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined or thread")
if(SINKHOLE_SANITIZE)
  add_compile_options(-fsanitize=${SINKHOLE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${SINKHOLE_SANITIZE})
  # clang 14 cannot emit the function-type check's prologue in coroutines ("Cannot represent a
  # difference across sections").
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND SINKHOLE_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize=function)
  endif()
endif()

# GCC 12 inlines across the whole program with LTO and then reports a copy of a short string's inline buffer
# as reading past it (-Wstringop-overread), a known false alarm; the warning still runs without LTO.
if(CMAKE_INTERPROCEDURAL_OPTIMIZATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-Wno-stringop-overread)
endif()

# Every program calls this: in the AddressSanitizer build it keeps run-time libraries loaded until exit.
function(sinkhole_program target)
  if(SINKHOLE_SANITIZE MATCHES "address")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/sanitizers/KeepLibrariesLoaded.cpp)
  endif()
endfunction()

function(sinkhole_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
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

# The source folders, one library each, in the direction of includes; a folder's own CMakeLists.txt adds
# its subfolders (render/gl, ...). A new folder is one line here; tests/ and bench/ mirror these folders.
set(SINKHOLE_MODULES
  platform/engine
  platform/storage
  platform/framework
  platform/render
  platform/physics
  platform/input
  platform/ui
  platform/audio
  platform/device
  platform/sdk
  util
  core
  ground
  ads
  services
  rating
  progress
  app
  editor
  live
)

# The source folders the build has added below `dir`, into `out`.
function(sinkhole_added_folders dir out)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(all ${children})
  foreach(child ${children})
    sinkhole_added_folders(${child} below)
    list(APPEND all ${below})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# sinkhole_add_modules([REQUIRED]): adds the calling folder's folder of each module. REQUIRED: every module
# must have one (src/); otherwise the modules without one are named in the configure output (tests/,
# bench/). A folder below with a CMakeLists.txt that the build never adds (it lies in no module, or its
# parent does not add it) stops the configuration, so no folder is left out unseen.
function(sinkhole_add_modules)
  cmake_parse_arguments(ARG "REQUIRED" "" "" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${root})
  set(missing)
  foreach(module ${SINKHOLE_MODULES})
    if(EXISTS ${root}/${module}/CMakeLists.txt)
      add_subdirectory(${module})
    elseif(ARG_REQUIRED)
      message(FATAL_ERROR "${where}/${module} is listed in SINKHOLE_MODULES (cmake/Sinkhole.cmake) but has "
                          "no CMakeLists.txt")
    else()
      list(APPEND missing ${module})
    endif()
  endforeach()
  if(missing)
    string(REPLACE ";" ", " missing "${missing}")
    message(STATUS "${where}/ has no folder for: ${missing}")
  endif()

  sinkhole_added_folders(${root} added)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  foreach(list ${lists})
    get_filename_component(dir ${list} DIRECTORY)
    if(NOT dir IN_LIST added)
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
      message(FATAL_ERROR "${folder} is never added to the build: list its source folder in "
                          "SINKHOLE_MODULES (cmake/Sinkhole.cmake), or add it from its parent's CMakeLists.txt")
    endif()
  endforeach()
endfunction()
