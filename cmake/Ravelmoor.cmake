# Shared build helpers: warnings, sanitizers, tests with their area label, fuzzers.

set(RAVELMOOR_LABELS framework render data battle maps screens audio codecs music social dashboard)
# The tests' own temporary folder, one per build.
set(RAVELMOOR_TEST_TMPDIR ${CMAKE_BINARY_DIR}/test-tmp)
file(MAKE_DIRECTORY ${RAVELMOOR_TEST_TMPDIR})

# The tests' scripts run with Debian's Python, which has the modules scripts/packages.txt installs
# (oauthlib, numpy, mido...). A `python3` found first on the PATH may be another one (a version
# manager's shim, which costs a second of processor time at every start, and lacks those modules).
set(RAVELMOOR_PYTHON /usr/bin/python3 CACHE FILEPATH "The Python interpreter of the tests' scripts")
# find_package(Python3) in a test folder takes the same one.
set(Python3_EXECUTABLE ${RAVELMOOR_PYTHON} CACHE FILEPATH "The Python interpreter (Debian's, for the tests)")

# Source files are named relative to the project root in assertion and log lines (__FILE__) and
# in debug information, so messages and builds do not depend on where the tree was checked out.
# The compiler may be handed either the absolute path or one relative to the build folder.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")
file(RELATIVE_PATH RAVELMOOR_SOURCE_FROM_BUILD "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
string(REGEX REPLACE "/+$" "" RAVELMOOR_SOURCE_FROM_BUILD "${RAVELMOOR_SOURCE_FROM_BUILD}")
if(RAVELMOOR_SOURCE_FROM_BUILD)
  add_compile_options("-ffile-prefix-map=${RAVELMOOR_SOURCE_FROM_BUILD}/=")
endif()

# Programs link with LLVM's lld where the machine has it (package lld): on our programs, each of
# which links large static libraries, it takes a fifth of the CPU time of the default linker and
# a tenth of its wall-clock time.
option(RAVELMOOR_LLD "Link with lld where it is installed" ON)
find_program(RAVELMOOR_LLD_PROGRAM ld.lld)
if(RAVELMOOR_LLD AND RAVELMOOR_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

# Sanitizers apply to everything we compile, so add them globally.
if(RAVELMOOR_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # GCC's flow analysis sees the sanitizer's checks as paths on which the standard library's
  # std::function inside std::regex is read uninitialised: a false report that -Werror would stop on.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
elseif(RAVELMOOR_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT RAVELMOOR_SANITIZER STREQUAL "")
  message(FATAL_ERROR "RAVELMOOR_SANITIZER must be empty, 'address' or 'thread'")
endif()

# A fuzz build instruments everything we compile for coverage, so that libFuzzer sees the paths
# taken in the libraries under test and not only in the fuzz targets' own sources.
if(RAVELMOOR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Warnings for our own targets (never for third-party code).
function(ravelmoor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    -Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  endif()
  if(RAVELMOOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Libraries are compiled as unity builds like the test programs (below): their sources in batches of
# this many, each batch one translation unit, so that the standard library and our headers are read
# once per batch (most of a library source's compile time). 0 or 1 compiles every source on its own,
# as a check that each still includes what it uses. What a source keeps to itself (an anonymous
# namespace, `static`, a macro, a `using` outside a function) is seen by the sources after it in its
# batch, so such names must differ between the sources of one target: scripts/unity-clashes lists
# those that do not.
set(RAVELMOOR_UNITY_BATCH 8 CACHE STRING "Library sources compiled together in one translation unit (0: each alone)")

# Libraries compiled one source at a time instead (none today): a library goes here only while
# names that new code brought into it are told apart, and leaves once scripts/unity-clashes finds
# nothing in it.
set(RAVELMOOR_UNITY_PENDING)

# _ravelmoor_unity(TARGET BATCH): TARGET's sources in batches of BATCH (none for 0 or 1).
function(_ravelmoor_unity target batch)
  if(batch GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # GCC takes every source after the first in a batch for a header, and so warns of each class
    # with a member of a type in an anonymous namespace (a warning meant for classes in headers).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# ravelmoor_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [INCLUDE dir...] [WHOLE_ARCHIVE])
# A static library of our own code; its folder is its public include root. With WHOLE_ARCHIVE,
# every program linking NAME gets all of its objects, also those it never calls: for libraries
# whose static initialisers register things looked up by name (the archive itself is
# NAME_archive, NAME an interface target over it).
function(ravelmoor_library name)
  cmake_parse_arguments(A "WHOLE_ARCHIVE" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE" ${ARGN})
  set(archive ${name})
  if(A_WHOLE_ARCHIVE)
    set(archive ${name}_archive)
  endif()
  add_library(${archive} STATIC ${A_SOURCES})
  if(A_INCLUDE)
    target_include_directories(${archive} PUBLIC ${A_INCLUDE})
  else()
    target_include_directories(${archive} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_link_libraries(${archive} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  ravelmoor_warnings(${archive})
  if(NOT name IN_LIST RAVELMOOR_UNITY_PENDING)
    _ravelmoor_unity(${archive} ${RAVELMOOR_UNITY_BATCH})
  endif()
  if(A_WHOLE_ARCHIVE)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${archive}>")
  endif()
endfunction()

# Test programs are compiled as unity builds: their sources in batches of this many, each batch one
# translation unit, so that GoogleTest, the standard library and the headers of the libraries under
# test are read once per batch instead of once per file (most of a test file's compile time).
# 0 or 1 compiles every test source on its own (handy while editing one test file).
set(RAVELMOOR_TEST_BATCH 8 CACHE STRING "Test sources compiled together in one translation unit (0: each alone)")

function(_ravelmoor_check_label label)
  if(NOT label IN_LIST RAVELMOOR_LABELS)
    message(FATAL_ERROR "Unknown test label '${label}'; use one of: ${RAVELMOOR_LABELS}")
  endif()
endfunction()

# For the test functions, on their parsed arguments (A_LABEL, A_TIMEOUT): the label must be one of
# the areas, and a test without a limit of its own gets five minutes.
macro(_ravelmoor_test_area)
  _ravelmoor_check_label("${A_LABEL}")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
endmacro()

# ravelmoor_test_main_objects(RESULT): the objects every test program links (RESULT, a list of
# generator expressions), made once.
function(ravelmoor_test_main_objects result)
  # Each test process also takes a folder of its own under the temporary folder it is given (see
  # the file): compiled once, its object is linked into every test program.
  if(NOT TARGET ravelmoor_private_tmpdir)
    add_library(ravelmoor_private_tmpdir OBJECT ${CMAKE_SOURCE_DIR}/tests/support/PrivateTempDir.cpp)
    ravelmoor_warnings(ravelmoor_private_tmpdir)
  endif()
  # And each fails when two classes took one name in the class registry (see the file).
  if(NOT TARGET ravelmoor_class_names_once)
    add_library(ravelmoor_class_names_once OBJECT ${CMAKE_SOURCE_DIR}/tests/support/ClassNamesOnce.cpp)
    target_link_libraries(ravelmoor_class_names_once PRIVATE GTest::gtest)
    ravelmoor_warnings(ravelmoor_class_names_once)
  endif()
  # And each runs from our own main(): a limit per case, the exit code of a run that skipped every
  # case, and the environment its list of cases was made under (see the files, and
  # RavelmoorTestBatches.cmake).
  if(NOT TARGET ravelmoor_test_main)
    add_library(ravelmoor_test_main OBJECT ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp
      ${CMAKE_SOURCE_DIR}/tests/support/RunSupervisor.cpp
      ${CMAKE_SOURCE_DIR}/tests/support/EnvironmentReads.cpp)
    target_link_libraries(ravelmoor_test_main PRIVATE GTest::gtest GTest::gmock)
    ravelmoor_warnings(ravelmoor_test_main)
  endif()
  set(${result} $<TARGET_OBJECTS:ravelmoor_private_tmpdir> $<TARGET_OBJECTS:ravelmoor_class_names_once>
    $<TARGET_OBJECTS:ravelmoor_test_main> PARENT_SCOPE)
endfunction()

# ravelmoor_test(NAME LABEL label SOURCES ... [LIBS ...] [INCLUDE dir...] [DEPENDS target...]
#                [ENVIRONMENT k=v ...] [FIXTURES_REQUIRED name] [RESOURCE_LOCK name])
# One GoogleTest binary; every case is registered with CTest under the one area label (and, with
# FIXTURES_REQUIRED, after the CTest fixture that sets up what they talk to; with RESOURCE_LOCK,
# never beside another test holding the same lock). INCLUDE adds private include folders (the
# support code of other test folders); DEPENDS, programs or files the tests read that must be
# built first. Its sources are compiled in batches (RAVELMOOR_TEST_BATCH).
function(ravelmoor_test name)
  cmake_parse_arguments(A "" "LABEL;TIMEOUT;FIXTURES_REQUIRED;RESOURCE_LOCK" "SOURCES;LIBS;INCLUDE;DEPENDS;ENVIRONMENT" ${ARGN})
  _ravelmoor_test_area()
  ravelmoor_test_main_objects(objects)
  add_executable(${name} ${A_SOURCES} ${objects})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  if(A_INCLUDE)
    target_include_directories(${name} PRIVATE ${A_INCLUDE})
  endif()
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  _ravelmoor_unity(${name} ${RAVELMOOR_TEST_BATCH})
  target_compile_definitions(${name} PRIVATE
    RAVELMOOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    RAVELMOOR_BINARY_DIR="${CMAKE_BINARY_DIR}"
    RAVELMOOR_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  ravelmoor_warnings(${name})
  set(registered NAME ${name} PROGRAM $<TARGET_FILE:${name}> LABEL ${A_LABEL} TIMEOUT ${A_TIMEOUT})
  foreach(option FIXTURES_REQUIRED RESOURCE_LOCK)
    if(A_${option})
      list(APPEND registered ${option} ${A_${option}})
    endif()
  endforeach()
  ravelmoor_test_program(${registered} ENVIRONMENT ${A_ENVIRONMENT})
endfunction()

# ravelmoor_test_program(NAME name PROGRAM path LABEL label [TIMEOUT seconds] [ENVIRONMENT k=v ...]
#                        [FIXTURES_REQUIRED name] [RESOURCE_LOCK name])
# Registers the cases of the GoogleTest program at PATH (built with the shared test main) with
# CTest, a test per suite, run in the current binary folder; ravelmoor_test calls it for the
# programs it builds.
function(ravelmoor_test_program)
  cmake_parse_arguments(A "" "NAME;PROGRAM;LABEL;TIMEOUT;FIXTURES_REQUIRED;RESOURCE_LOCK" "ENVIRONMENT" ${ARGN})
  _ravelmoor_test_area()
  set(name ${A_NAME})
  # The properties of every test of the program, each value bracketed for the include file below.
  set(properties LABELS ${A_LABEL})
  if(A_FIXTURES_REQUIRED)
    list(APPEND properties FIXTURES_REQUIRED ${A_FIXTURES_REQUIRED})
  endif()
  if(A_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${A_RESOURCE_LOCK})
  endif()
  set(quoted "")
  foreach(property ${properties})
    string(APPEND quoted " [==[${property}]==]")
  endforeach()
  # Files a test writes under ::testing::TempDir() stay inside this build, so the same test run
  # from two checkouts at once never reads the other's files.
  string(APPEND quoted " ENVIRONMENT_MODIFICATION [==[TEST_TMPDIR=set:${RAVELMOOR_TEST_TMPDIR}]==]")
  set(environment "")
  foreach(variable ${A_ENVIRONMENT})
    string(APPEND environment " [==[${variable}]==]")
  endforeach()
  # CTest reads this file when it starts: it registers the program's cases, a test per suite
  # (RavelmoorTestBatches.cmake).
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[${A_PROGRAM}]==])
  include([==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RavelmoorTestBatches.cmake]==])
  set(RAVELMOOR_CMAKE_COMMAND [==[${CMAKE_COMMAND}]==])
  ravelmoor_add_test_batches(NAME [==[${name}]==] PROGRAM [==[${A_PROGRAM}]==]
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}.cases]==]
    TIMEOUT ${A_TIMEOUT} ENVIRONMENT${environment} PROPERTIES${quoted})
else()
  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# ravelmoor_script_test(NAME LABEL label COMMAND ...)
# A test driven by a script or a tool rather than GoogleTest.
function(ravelmoor_script_test name)
  cmake_parse_arguments(A "" "LABEL;TIMEOUT;WORKING_DIRECTORY" "COMMAND;ENVIRONMENT" ${ARGN})
  _ravelmoor_test_area()
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${A_COMMAND} WORKING_DIRECTORY ${A_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${A_ENVIRONMENT}")
endfunction()

# ravelmoor_python_tests: the checks of a Python unittest script, found in the script.
include(${CMAKE_CURRENT_LIST_DIR}/RavelmoorPythonChecks.cmake)

# ravelmoor_fuzzer(NAME LABEL label SOURCES ... [LIBS ...] [CORPUS dir])
# The sources define LLVMFuzzerTestOneInput. With RAVELMOOR_FUZZ (clang) this is a real
# libFuzzer target; otherwise it links a small driver that replays the corpus and a fixed
# number of seeded random and mutated inputs, and runs as an ordinary test.
function(ravelmoor_fuzzer name)
  cmake_parse_arguments(A "" "LABEL;CORPUS;ITERATIONS" "SOURCES;LIBS" ${ARGN})
  _ravelmoor_check_label("${A_LABEL}")
  if(NOT A_ITERATIONS)
    set(A_ITERATIONS 20000)
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  ravelmoor_warnings(${name})
  # scripts/check-clang builds the target `fuzzers` and reads, for each target, its corpus
  # folder from fuzz/NAME.corpus in the build folder.
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.corpus "${A_CORPUS}\n")
  if(RAVELMOOR_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_compile_definitions(${name} PRIVATE RAVELMOOR_LIBFUZZER=1)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    # The replay driver is compiled once and linked into every fuzz target.
    if(NOT TARGET ravelmoor_fuzz_replay)
      add_library(ravelmoor_fuzz_replay STATIC ${CMAKE_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
      target_link_libraries(ravelmoor_fuzz_replay PRIVATE tools_help)
      ravelmoor_warnings(ravelmoor_fuzz_replay)
    endif()
    target_link_libraries(${name} PRIVATE ravelmoor_fuzz_replay)
    set(corpus "")
    if(A_CORPUS)
      set(corpus ${A_CORPUS})
    endif()
    add_test(NAME ${name} COMMAND ${name} --iterations ${A_ITERATIONS} ${corpus})
    set_tests_properties(${name} PROPERTIES LABELS ${A_LABEL} TIMEOUT 600)
  endif()
endfunction()

# ravelmoor_add_subfolders([RECURSIVE] [BUILD_SUFFIX suffix])
# Adds, in name order, every subfolder of the current folder that has a CMakeLists.txt. With
# RECURSIVE, folders at any depth are found, and one is added unless a folder above it (below
# the current one) has a CMakeLists.txt of its own, which then adds it. With BUILD_SUFFIX, a
# folder's build files go to <current binary dir>/<folder name><suffix>.
function(ravelmoor_add_subfolders)
  cmake_parse_arguments(A "RECURSIVE" "BUILD_SUFFIX" "" ${ARGN})
  if(A_RECURSIVE)
    file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS */CMakeLists.txt)
  else()
    file(GLOB lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS */CMakeLists.txt)
  endif()
  list(SORT lists)
  foreach(list_file ${lists})
    get_filename_component(dir ${list_file} DIRECTORY)
    set(owned_by_parent FALSE)
    get_filename_component(parent ${dir} DIRECTORY)
    while(NOT parent STREQUAL "")
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/CMakeLists.txt)
        set(owned_by_parent TRUE)
      endif()
      get_filename_component(parent ${parent} DIRECTORY)
    endwhile()
    if(owned_by_parent)
      continue()
    endif()
    if(DEFINED A_BUILD_SUFFIX)
      get_filename_component(name ${dir} NAME)
      add_subdirectory(${dir} ${CMAKE_CURRENT_BINARY_DIR}/${name}${A_BUILD_SUFFIX})
    else()
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# ravelmoor_program(TARGET...)
# A program: it links the start that holds a standard descriptor it was started without, meets a
# file-size limit as a full disk and finishes standard output at every exit
# (platform/files/ProgramStart.cpp), once, and is listed in the global property RAVELMOOR_PROGRAMS.
function(ravelmoor_program)
  foreach(target ${ARGN})
    get_target_property(started ${target} RAVELMOOR_PROGRAM)
    if(NOT started)
      target_link_libraries(${target} PRIVATE platform_program_start)
      set_target_properties(${target} PROPERTIES RAVELMOOR_PROGRAM ON)
      set_property(GLOBAL APPEND PROPERTY RAVELMOOR_PROGRAMS ${target})
    endif()
  endforeach()
endfunction()

# ravelmoor_programs_below(FOLDER...)
# ravelmoor_program for every executable that the folders (added already) and their subfolders make.
function(ravelmoor_programs_below)
  foreach(folder ${ARGN})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        ravelmoor_program(${target})
      endif()
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    if(subfolders)
      ravelmoor_programs_below(${subfolders})
    endif()
  endforeach()
endfunction()

# ravelmoor_every_program(LIST_FILE)
# Called once, at the end of the top folder, when every folder has been added: every executable
# the build makes, whatever folder or function made it (the game, the tools, the test programs
# and their helpers, the fuzz targets, the benchmarks), is a program (ravelmoor_program), and
# LIST_FILE gets, when the build is generated, a line "KIND PATH" for each: KIND is "test" for
# those made under tests/, "benchmark" under bench/, "program" for the others. The tests of every
# program's exits read it.
function(ravelmoor_every_program list_file)
  ravelmoor_programs_below(${CMAKE_SOURCE_DIR})
  get_property(programs GLOBAL PROPERTY RAVELMOOR_PROGRAMS)
  set(content "")
  foreach(program IN LISTS programs)
    get_target_property(folder ${program} SOURCE_DIR)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
    if(folder MATCHES "^tests(/|$)")
      set(kind test)
    elseif(folder MATCHES "^bench(/|$)")
      set(kind benchmark)
    else()
      set(kind program)
    endif()
    string(APPEND content "${kind} $<TARGET_FILE:${program}>\n")
  endforeach()
  file(GENERATE OUTPUT ${list_file} CONTENT "${content}")
endfunction()
