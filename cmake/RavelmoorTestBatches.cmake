# Read by CTest (through the include file ravelmoor_test_program writes for each test program): registers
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
# it until the program is rebuilt or an environment variable it looked at while listing changes.

# CTest's limit on a test is that of its cases added up and this many seconds: a case's own limit,
# kept by the program or the runner, comes first, so that the case is named.
set(_RAVELMOOR_LIMIT_MARGIN 30)

# Whether RAVELMOOR_TEST_CASES asks for a test per case.
function(_ravelmoor_each_case result)
  set(each FALSE)
  if(DEFINED ENV{RAVELMOOR_TEST_CASES} AND NOT "$ENV{RAVELMOOR_TEST_CASES}" STREQUAL ""
     AND NOT "$ENV{RAVELMOOR_TEST_CASES}" STREQUAL "0")
    set(each TRUE)
  endif()
  set(${result} ${each} PARENT_SCOPE)
endfunction()

# _ravelmoor_environment_values(RESULT NAME...): a hash of the values the variables NAME have in
# CTest's environment (unset told apart from empty).
function(_ravelmoor_environment_values result)
  set(state "")
  foreach(name IN LISTS ARGN)
    if(DEFINED ENV{${name}})
      string(APPEND state "${name}=$ENV{${name}}\n")
    else()
      string(APPEND state "${name}\n")
    endif()
  endforeach()
  string(SHA1 state "${state}")
  set(${result} ${state} PARENT_SCOPE)
endfunction()

# ravelmoor_add_test_batches(NAME name PROGRAM path WORKING_DIRECTORY dir LIST_FILE file
#                            TIMEOUT seconds [ENVIRONMENT name=value ...] [PROPERTIES property value ...])
# TIMEOUT is each case's limit: the program stops a case that overruns it and names it; CTest's
# limit on a suite's test, its cases' limits added up and a margin, only backs it up. ENVIRONMENT
# and PROPERTIES (each of one value) go to every test registered.
function(ravelmoor_add_test_batches)
  cmake_parse_arguments(A "" "NAME;PROGRAM;WORKING_DIRECTORY;LIST_FILE;TIMEOUT" "ENVIRONMENT;PROPERTIES" ${ARGN})

  # The list is kept with the names of the environment variables the program looked at while
  # making it (LIST_FILE.environment: the names, then a hash of their values), and made again when
  # the program is rebuilt or one of those variables changed.
  set(kept FALSE)
  if(EXISTS "${A_LIST_FILE}" AND EXISTS "${A_LIST_FILE}.environment" AND NOT "${A_PROGRAM}" IS_NEWER_THAN "${A_LIST_FILE}")
    file(STRINGS "${A_LIST_FILE}.environment" names REGEX "^name ")
    file(STRINGS "${A_LIST_FILE}.environment" values REGEX "^values ")
    list(TRANSFORM names REPLACE "^name " "")
    _ravelmoor_environment_values(now ${names})
    if("values ${now}" STREQUAL "${values}")
      set(kept TRUE)
    endif()
  endif()
  if(NOT kept)
    file(REMOVE "${A_LIST_FILE}" "${A_LIST_FILE}.environment")
    execute_process(COMMAND "${A_PROGRAM}" --gtest_list_tests "--ravelmoor_environment_file=${A_LIST_FILE}.read"
      WORKING_DIRECTORY "${A_WORKING_DIRECTORY}"
      TIMEOUT 60
      OUTPUT_VARIABLE listing
      ERROR_VARIABLE listing_errors
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT EXISTS "${A_LIST_FILE}.read")
      # A program that cannot list its cases fails as a test of its own, and the others still run.
      file(REMOVE "${A_LIST_FILE}.read")
      add_test("${A_NAME}.list" "${A_PROGRAM}" --gtest_list_tests)
      set_tests_properties("${A_NAME}.list" PROPERTIES WORKING_DIRECTORY "${A_WORKING_DIRECTORY}" ${A_PROPERTIES}
        ENVIRONMENT "${A_ENVIRONMENT}")
      return()
    endif()
    file(STRINGS "${A_LIST_FILE}.read" names)
    file(REMOVE "${A_LIST_FILE}.read")
    _ravelmoor_environment_values(now ${names})
    list(TRANSFORM names PREPEND "name ")
    list(JOIN names "\n" names)
    file(WRITE "${A_LIST_FILE}" "${listing}")
    file(WRITE "${A_LIST_FILE}.environment" "${names}\nvalues ${now}\n")
  endif()
  file(READ "${A_LIST_FILE}" listing)

  # Comments name a typed suite's type or a case's parameter value: neither is part of a name.
  string(REGEX REPLACE "[ \t]+#[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")

  _ravelmoor_each_case(each_case)
  math(EXPR case_timeout "${A_TIMEOUT} + ${_RAVELMOOR_LIMIT_MARGIN}")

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
          WORKING_DIRECTORY "${A_WORKING_DIRECTORY}" SKIP_RETURN_CODE 77 TIMEOUT ${case_timeout} ${A_PROPERTIES}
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
    math(EXPR timeout "${A_TIMEOUT} * ${count} + ${_RAVELMOOR_LIMIT_MARGIN}")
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

# ravelmoor_add_check_batch(NAME name PREFIX prefix DEFAULT_CLASS class TIMEOUT seconds COST cost
#                           LABEL label WORKING_DIRECTORY dir RUNNER python check_runner.py SCRIPT file
#                           [ARGS word...] [ENVIRONMENT name=value...] CHECKS CLASS.check...)
# The checks of one unittest class (cmake/RavelmoorPythonChecks.cmake): one test NAME running
# `RUNNER run --limit TIMEOUT SCRIPT ARGS... -- CHECKS...`, or with RAVELMOOR_TEST_CASES a test per
# check, PREFIX.check (PREFIX.CLASS.check outside DEFAULT_CLASS). The runner stops a check at its
# limit and names it; CTest's own limit, a little later than the checks' limits added up, only
# backs it up. A test is reported skipped (code 77) only when every check in it skipped.
function(ravelmoor_add_check_batch)
  cmake_parse_arguments(A "" "NAME;PREFIX;DEFAULT_CLASS;TIMEOUT;COST;LABEL;WORKING_DIRECTORY;SCRIPT"
    "RUNNER;ARGS;ENVIRONMENT;CHECKS" ${ARGN})
  set(properties LABELS "${A_LABEL}" WORKING_DIRECTORY "${A_WORKING_DIRECTORY}" SKIP_RETURN_CODE 77)
  if(A_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${A_ENVIRONMENT}")
  endif()
  set(run ${A_RUNNER} run --limit ${A_TIMEOUT} --all-skipped-code 77 ${A_SCRIPT} ${A_ARGS} --)
  _ravelmoor_each_case(each_case)
  if(each_case)
    math(EXPR timeout "${A_TIMEOUT} + ${_RAVELMOOR_LIMIT_MARGIN}")
    foreach(check IN LISTS A_CHECKS)
      string(REGEX REPLACE "^${A_DEFAULT_CLASS}\\." "" name "${check}")
      add_test("${A_PREFIX}.${name}" ${run} "${check}")
      set_tests_properties("${A_PREFIX}.${name}" PROPERTIES ${properties} TIMEOUT ${timeout})
    endforeach()
    return()
  endif()
  list(LENGTH A_CHECKS count)
  math(EXPR timeout "${A_TIMEOUT} * ${count} + ${_RAVELMOOR_LIMIT_MARGIN}")
  math(EXPR cost "${A_COST} * ${count}")
  add_test("${A_NAME}" ${run} ${A_CHECKS})
  set_tests_properties("${A_NAME}" PROPERTIES ${properties} TIMEOUT ${timeout} COST ${cost})
endfunction()
