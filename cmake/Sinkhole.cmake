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

# sinkhole_library(NAME [SOURCES ...] [DEPS package ...]): the library of one source folder, a module of
# the list below. It sees its own headers and those of the modules it stands on, nothing else of src/:
# each module's headers are reached through a folder of links of its own (build/include/NAME), which only
# the module and those standing on it get as include path. DEPS names outside packages only; the modules
# it stands on come from the list.
function(sinkhole_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  file(RELATIVE_PATH module ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT module IN_LIST SINKHOLE_MODULES)
    message(FATAL_ERROR "src/${module} is not in the module list (cmake/Sinkhole.cmake)")
  endif()
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^sinkhole_")
      message(FATAL_ERROR "src/${module}: ${dep} is a module of ours; declare what src/${module} stands on "
                          "in the module list (cmake/Sinkhole.cmake)")
    endif()
  endforeach()
  sinkhole_sources(sources)
  if(NOT sources)
    message(FATAL_ERROR "src/${module} has no sources")
  endif()
  add_library(${name} STATIC ${sources})
  set(wall ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${wall})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(header ${headers})
    get_filename_component(file ${header} NAME)
    file(MAKE_DIRECTORY ${wall}/${module})
    file(CREATE_LINK ${header} ${wall}/${module}/${file} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${wall})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL PROPERTY SINKHOLE_TARGET_${module} ${name})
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

# sinkhole_module(FOLDER [ON MODULE ...] [UPWARD MODULE ...]): one line of the module list below.
# ON names the modules FOLDER stands on, each declared above it; UPWARD a module above it that it still
# reads, which the line's comment must explain.
set(SINKHOLE_MODULES)
macro(sinkhole_module folder)
  cmake_parse_arguments(MODULE "" "" "ON;UPWARD" ${ARGN})
  foreach(floor ${MODULE_ON})
    if(NOT floor IN_LIST SINKHOLE_MODULES)
      message(FATAL_ERROR "${folder} stands on ${floor}, which is not declared below it in the module list; "
                          "a use of a module above is declared with UPWARD and a comment saying why")
    endif()
  endforeach()
  list(APPEND SINKHOLE_MODULES ${folder})
  set_property(GLOBAL PROPERTY SINKHOLE_FLOORS_${folder} ${MODULE_ON} ${MODULE_UPWARD})
  set_property(GLOBAL APPEND PROPERTY SINKHOLE_UPWARD_USES ${MODULE_UPWARD})
endmacro()

# The modules: one source folder and one library each, lowest floor first. A module sees the headers of
# the modules it stands on, and of those they stand on, and links them; including any other header of
# src/ fails to compile. tests/ and bench/ mirror these folders.
sinkhole_module(platform/engine)
sinkhole_module(platform/storage         ON platform/engine)
sinkhole_module(platform/framework       ON platform/storage)
sinkhole_module(platform/render          ON platform/engine)
sinkhole_module(platform/render/gl       ON platform/render)
sinkhole_module(platform/render/window   ON platform/render/gl)
sinkhole_module(platform/physics         ON platform/render)
sinkhole_module(platform/input           ON platform/engine)
sinkhole_module(platform/input/sdl       ON platform/input)
sinkhole_module(platform/ui              ON platform/render platform/input)
sinkhole_module(platform/ui/gl           ON platform/ui platform/render/gl)
sinkhole_module(platform/audio           ON platform/framework)
sinkhole_module(platform/audio/sdl       ON platform/audio)
sinkhole_module(platform/device          ON platform/storage)
sinkhole_module(platform/sdk/analytics   ON platform/device)
sinkhole_module(platform/sdk/consent     ON platform/framework platform/ui)
sinkhole_module(platform/sdk/dialogs     ON platform/ui)
sinkhole_module(platform/sdk/dialogs/sdl ON platform/sdk/dialogs)
sinkhole_module(platform/sdk/social      ON platform/framework platform/ui)
sinkhole_module(platform/sdk/ads         ON platform/device platform/framework platform/ui)
sinkhole_module(util                     ON platform/device)
# The ground follows the game: the generator asks the game controller which stage is played to know which
# playground to cut the hole into, while the game controller builds the ground for each level.
sinkhole_module(ground                   ON platform/physics util UPWARD core)
# The ad placement, pacing and ad-break timings are remote values: the ads layer reads them from the
# remote configuration of the measurement layer above it, which fetches them with the analytics.
sinkhole_module(ads                      ON platform/sdk/ads util UPWARD services)
sinkhole_module(services                 ON platform/sdk/analytics platform/sdk/consent platform/sdk/social util)
sinkhole_module(core                     ON platform/physics ads services ground)
sinkhole_module(rating                   ON platform/sdk/dialogs services)
sinkhole_module(progress                 ON core)
sinkhole_module(app                      ON core rating progress platform/render/window platform/ui/gl platform/input/sdl
                                            platform/audio/sdl platform/sdk/dialogs/sdl)
sinkhole_module(editor                   ON app)
# The publisher's server shares formats with the game, never its code.
sinkhole_module(live)

# After the modules' libraries exist: links each to the modules it stands on.
function(sinkhole_link_modules)
  get_property(upward GLOBAL PROPERTY SINKHOLE_UPWARD_USES)
  foreach(module ${upward})
    if(NOT module IN_LIST SINKHOLE_MODULES)
      message(FATAL_ERROR "An upward use names ${module}, which is not in the module list")
    endif()
  endforeach()
  foreach(module ${SINKHOLE_MODULES})
    get_property(target GLOBAL PROPERTY SINKHOLE_TARGET_${module})
    get_property(floors GLOBAL PROPERTY SINKHOLE_FLOORS_${module})
    foreach(floor ${floors})
      get_property(floorTarget GLOBAL PROPERTY SINKHOLE_TARGET_${floor})
      target_link_libraries(${target} PUBLIC ${floorTarget})
    endforeach()
  endforeach()
endfunction()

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
      message(FATAL_ERROR "${where}/${module} is in the module list (cmake/Sinkhole.cmake) but has "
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
      message(FATAL_ERROR "${folder} is never added to the build: declare its source folder in the "
                          "module list (cmake/Sinkhole.cmake), or add it from its parent's CMakeLists.txt")
    endif()
  endforeach()
endfunction()
