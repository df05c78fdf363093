# Read by CTest (through the include file ravelmoor_test writes for each test program): registers
# the program's GoogleTest cases, one CTest test per test suite, named PROGRAM.Suite and run as
# `PROGRAM --gtest_filter=Suite.*` in one process. Starting a test program (loading its libraries,
# relocating it) costs more processor time than most of its cases, so a process per case would
# spend most of a run starting programs.
#
# With RAVELMOOR_TEST_CASES set (non-empty, not 0) in CTest's environment, every case is a test of
# its own instead, under its GoogleTest name Suite.Case, in a process of its own: for running one
# case by name (`RAVELMOOR_TEST_CASES=1 ctest -R Suite.Case`), or to see whether a case passes
# only beside the others of its suite.
#
# The checks of a Python script (ravelmoor_python_tests) are likewise one test per script and
# class, or with RAVELMOOR_TEST_CASES one per check.
#
# The list of cases is asked of the program (--gtest_list_tests) when CTest starts and kept beside
# it until the program is rebuilt.

# Whether RAVELMOOR_TEST_CASES asks for a test per case.
function(_ravelmoor_each_case result)
  set(each FALSE)
  if(DEFINED ENV{RAVELMOOR_TEST_CASES} AND NOT "$ENV{RAVELMOOR_TEST_CASES}" STREQUAL ""
     AND NOT "$ENV{RAVELMOOR_TEST_CASES}" STREQUAL "0")
    set(each TRUE)
  endif()
  set(${result} ${each} PARENT_SCOPE)
endfunction()

# ravelmoor_add_test_batches(NAME name PROGRAM path WORKING_DIRECTORY dir LIST_FILE file
#                            TIMEOUT seconds [ENVIRONMENT name=value ...] [PROPERTIES property value ...])
# TIMEOUT is each case's limit: the program stops a case that overruns it and names it; a suite's
# test has its cases' limits added up as CTest's limit. ENVIRONMENT and PROPERTIES (each of one
# value) go to every test registered.
function(ravelmoor_add_test_batches)
  cmake_parse_arguments(A "" "NAME;PROGRAM;WORKING_DIRECTORY;LIST_FILE;TIMEOUT" "ENVIRONMENT;PROPERTIES" ${ARGN})

  if(NOT EXISTS "${A_LIST_FILE}" OR "${A_PROGRAM}" IS_NEWER_THAN "${A_LIST_FILE}")
    execute_process(COMMAND "${A_PROGRAM}" --gtest_list_tests
      WORKING_DIRECTORY "${A_WORKING_DIRECTORY}"
      TIMEOUT 60
      OUTPUT_VARIABLE listing
      ERROR_VARIABLE listing_errors
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      # A program that cannot list its cases fails as a test of its own, and the others still run.
      file(REMOVE "${A_LIST_FILE}")
      add_test("${A_NAME}.list" "${A_PROGRAM}" --gtest_list_tests)
      set_tests_properties("${A_NAME}.list" PROPERTIES WORKING_DIRECTORY "${A_WORKING_DIRECTORY}" ${A_PROPERTIES}
        ENVIRONMENT "${A_ENVIRONMENT}")
      return()
    endif()
    file(WRITE "${A_LIST_FILE}" "${listing}")
  endif()
  file(READ "${A_LIST_FILE}" listing)

  # Comments name a typed suite's type or a case's parameter value: neither is part of a name.
  string(REGEX REPLACE "[ \t]+#[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")

  _ravelmoor_each_case(each_case)

  set(common --ravelmoor_case_timeout=${A_TIMEOUT} --ravelmoor_all_skipped_code=77)
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    elseif(line MATCHES "^  +([^ ]+)$" AND NOT suite STREQUAL "")
      set(case "${CMAKE_MATCH_1}")
      math(EXPR count_${suite} "${count_${suite}} + 1")
      if(each_case)
        add_test("${suite}.${case}" "${A_PROGRAM}" "--gtest_filter=${suite}.${case}"
          --gtest_also_run_disabled_tests ${common})
        set_tests_properties("${suite}.${case}" PROPERTIES
          WORKING_DIRECTORY "${A_WORKING_DIRECTORY}" SKIP_RETURN_CODE 77 TIMEOUT ${A_TIMEOUT} ${A_PROPERTIES}
          ENVIRONMENT "${A_ENVIRONMENT}")
        if(suite MATCHES "^DISABLED_" OR case MATCHES "^DISABLED_")
          set_tests_properties("${suite}.${case}" PROPERTIES DISABLED TRUE)
        endif()
      endif()
    endif()
  endforeach()
  if(each_case)
    return()
  endif()

  foreach(suite IN LISTS suites)
    set(count ${count_${suite}})
    set(test "${A_NAME}.${suite}")
    math(EXPR timeout "${A_TIMEOUT} * ${count}")
    add_test("${test}" "${A_PROGRAM}" "--gtest_filter=${suite}.*" ${common})
    # Without times from an earlier run, CTest starts the tests of higher cost first: a suite of
    # many cases is likelier to be long, and is better not left for last.
    set_tests_properties("${test}" PROPERTIES
      WORKING_DIRECTORY "${A_WORKING_DIRECTORY}" SKIP_RETURN_CODE 77 TIMEOUT ${timeout} COST ${count}
      ${A_PROPERTIES} ENVIRONMENT "${A_ENVIRONMENT}")
    if(suite MATCHES "^DISABLED_")
      set_tests_properties("${test}" PROPERTIES DISABLED TRUE)
    endif()
  endforeach()
endfunction()

# ravelmoor_add_check_batch(NAME name PREFIX prefix CLASS class TIMEOUT seconds LABEL label
#                           WORKING_DIRECTORY dir COMMAND word... CHECKS check...)
# The checks of one unittest class: one test NAME running `COMMAND -v CLASS.check...`, or with
# RAVELMOOR_TEST_CASES a test PREFIX.check per check running `COMMAND CLASS.check`.
function(ravelmoor_add_check_batch)
  cmake_parse_arguments(A "" "NAME;PREFIX;CLASS;TIMEOUT;LABEL;WORKING_DIRECTORY" "COMMAND;CHECKS" ${ARGN})
  set(properties LABELS "${A_LABEL}" WORKING_DIRECTORY "${A_WORKING_DIRECTORY}")
  _ravelmoor_each_case(each_case)
  if(each_case)
    foreach(check IN LISTS A_CHECKS)
      add_test("${A_PREFIX}.${check}" ${A_COMMAND} "${A_CLASS}.${check}")
      set_tests_properties("${A_PREFIX}.${check}" PROPERTIES ${properties} TIMEOUT ${A_TIMEOUT}
        SKIP_REGULAR_EXPRESSION "OK \\(skipped=1\\)")
    endforeach()
    return()
  endif()
  set(names "")
  foreach(check IN LISTS A_CHECKS)
    list(APPEND names "${A_CLASS}.${check}")
  endforeach()
  list(LENGTH A_CHECKS count)
  math(EXPR timeout "${A_TIMEOUT} * ${count}")
  # unittest says "OK (skipped=N)" when N of the checks skipped and none failed: all of them when N
  # is the number run.
  math(EXPR cost "5 * ${count}")
  add_test("${A_NAME}" ${A_COMMAND} -v ${names})
  set_tests_properties("${A_NAME}" PROPERTIES ${properties} TIMEOUT ${timeout} COST ${cost}
    SKIP_REGULAR_EXPRESSION "OK \\(skipped=${count}\\)")
endfunction()
