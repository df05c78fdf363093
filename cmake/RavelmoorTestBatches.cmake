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

# CTest reads this file without a project's policies: if(... IN_LIST ...) as CMake 3.3 and later
# take it, for the functions below (they keep the policies set where they are defined).
cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW)

# CTest's limit on a test is that of its cases added up, the stretches outside them and this many
# seconds: a case's or a stretch's own limit, kept by the program's watch or the runner, always
# comes first, so that what overran is named and CTest's limit only backs it up.
set(_RAVELMOOR_LIMIT_MARGIN 30)
# The stretches of a GoogleTest run outside its cases, each with a case's limit
# (tests/support/RunSupervisor.cpp): the program's start, the global environments' set-up, the
# suite's set-up, its tear-down, the environments' tear-down and the exit after the run.
set(_RAVELMOOR_GTEST_STRETCHES 6)
# And of a Python check runner's run of one class (tests/support/check_runner.py): importing the
# script with the class's set-up, the class's tear-down, and the exit after the run.
set(_RAVELMOOR_CHECK_STRETCHES 3)

# _ravelmoor_add_unlisted(NAME SUBJECT WHY [property value...])
# The test NAME for a script or program SUBJECT whose checks or cases could not be listed: it fails,
# saying WHY (what failed and what to do), however a listing would go when it runs; a listing that
# failed never passes as a test. RAVELMOOR_CMAKE_COMMAND is set by the include file that reads this.
function(_ravelmoor_add_unlisted name subject why)
  string(REPLACE ";" "," why "${why}")
  add_test("${name}" "${RAVELMOOR_CMAKE_COMMAND}" "-DSUBJECT=${subject}" "-DWHY=${why}"
    -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RavelmoorUnlisted.cmake")
  if(ARGN)
    set_tests_properties("${name}" PROPERTIES ${ARGN})
  endif()
endfunction()

# _ravelmoor_last_line(RESULT TEXT): the last line of TEXT that is not blank, as " (LINE)", or "".
function(_ravelmoor_last_line result text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(last "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "")
      set(last ": ${line}")
    endif()
  endforeach()
  set(${result} "${last}" PARENT_SCOPE)
endfunction()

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
# TIMEOUT is each case's limit: the program's watch stops a case (or a stretch between cases) that
# overruns it and names it; CTest's limit on a suite's test, the limits of its cases and stretches
# added up and a margin, only backs it up. ENVIRONMENT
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
      # Nothing is kept: CTest asks the program again when it next starts.
      file(REMOVE "${A_LIST_FILE}.read")
      _ravelmoor_last_line(said "${listing_errors}")
      _ravelmoor_add_unlisted("${A_NAME}.list" "${A_PROGRAM}"
        "${A_PROGRAM}: its cases could not be listed when CTest started (--gtest_list_tests ended with ${result}${said}), so none of them ran. `${A_PROGRAM} --gtest_list_tests` in ${A_WORKING_DIRECTORY} shows why: CTest lists them again each time it starts."
        WORKING_DIRECTORY "${A_WORKING_DIRECTORY}" ${A_PROPERTIES})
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
  math(EXPR case_timeout "${A_TIMEOUT} * (1 + ${_RAVELMOOR_GTEST_STRETCHES}) + ${_RAVELMOOR_LIMIT_MARGIN}")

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
    math(EXPR timeout "${A_TIMEOUT} * (${count} + ${_RAVELMOOR_GTEST_STRETCHES}) + ${_RAVELMOOR_LIMIT_MARGIN}")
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

# ravelmoor_add_class_batches(PREFIX prefix DEFAULT_CLASS class [SUFFIX suffix] TIMEOUT seconds COST cost
#                             LABEL label WORKING_DIRECTORY dir RUNNER python check_runner.py SCRIPT file
#                             [ARGS word...] [ENVIRONMENT name=value...] CHECKS CLASS.check...)
# The checks given, a test for each class in the order they come (ravelmoor_add_check_batch): PREFIX
# for DEFAULT_CLASS and PREFIX.CLASS for the others, with .SUFFIX after.
function(ravelmoor_add_class_batches)
  cmake_parse_arguments(A "" "PREFIX;DEFAULT_CLASS;SUFFIX;TIMEOUT;COST;PROCESSORS;LABEL;WORKING_DIRECTORY;SCRIPT"
    "RUNNER;ARGS;ENVIRONMENT;CHECKS" ${ARGN})
  set(classes "")
  foreach(check IN LISTS A_CHECKS)
    string(REGEX REPLACE "\\..*" "" class "${check}")
    if(NOT class IN_LIST classes)
      list(APPEND classes ${class})
      set(of_${class} "")
    endif()
    list(APPEND of_${class} "${check}")
  endforeach()
  foreach(class IN LISTS classes)
    set(name ${A_PREFIX})
    if(NOT class STREQUAL A_DEFAULT_CLASS)
      string(APPEND name ".${class}")
    endif()
    if(A_SUFFIX)
      string(APPEND name ".${A_SUFFIX}")
    endif()
    ravelmoor_add_check_batch(NAME ${name} PREFIX ${A_PREFIX} DEFAULT_CLASS ${A_DEFAULT_CLASS} TIMEOUT ${A_TIMEOUT}
      COST ${A_COST} PROCESSORS ${A_PROCESSORS} LABEL ${A_LABEL} WORKING_DIRECTORY ${A_WORKING_DIRECTORY} RUNNER ${A_RUNNER} SCRIPT ${A_SCRIPT}
      ARGS ${A_ARGS} ENVIRONMENT ${A_ENVIRONMENT} CHECKS ${of_${class}})
  endforeach()
endfunction()

# ravelmoor_add_unlisted_checks(PREFIX prefix SCRIPT_CLASS class REASON text [REST] [CARVING] [OWN check...]
#                               [NAMED check...] TIMEOUT seconds COST cost LABEL label WORKING_DIRECTORY dir
#                               RUNNER python check_runner.py SCRIPT file [ARGS word...] [ENVIRONMENT name=value...])
# A call of ravelmoor_python_tests whose script could not be listed when the build was configured
# (REASON; a script that reads at import a file the build makes, say): listed again now, when CTest
# starts, after the build, and its checks registered as the configuration would have: OWN, the
# checks the call names, and with REST the checks no call of PREFIX names (NAMED); with CARVING the
# tests of a call naming checks take its LABEL after their name. Where it still cannot be listed,
# the test PREFIX.list fails, saying why and what to do.
function(ravelmoor_add_unlisted_checks)
  cmake_parse_arguments(A "REST;CARVING" "PREFIX;SCRIPT_CLASS;REASON;TIMEOUT;COST;PROCESSORS;LABEL;WORKING_DIRECTORY;SCRIPT"
    "RUNNER;ARGS;ENVIRONMENT;OWN;NAMED" ${ARGN})
  execute_process(COMMAND ${A_RUNNER} list ${A_SCRIPT} ${A_ARGS}
    WORKING_DIRECTORY "${A_WORKING_DIRECTORY}"
    TIMEOUT 120
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE result)
  set(checks "")
  if(result EQUAL 0)
    string(REPLACE ";" "," listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[^ ]+\\.[^ ]+$")
        list(APPEND checks "${line}")
      endif()
    endforeach()
  endif()
  if(NOT checks)
    _ravelmoor_last_line(said "${listing_errors}")
    if(result EQUAL 0)
      set(said ": it defines no check")
    endif()
    set(listing_command ${A_RUNNER} list ${A_SCRIPT} ${A_ARGS})
    list(JOIN listing_command " " listing_command)
    _ravelmoor_add_unlisted("${A_PREFIX}.list" "${A_SCRIPT}"
      "${A_SCRIPT}: its checks could not be listed when the build was configured (${A_REASON}) nor when CTest started (the listing ended with ${result}${said}), so none of them ran. `${listing_command}` in ${A_WORKING_DIRECTORY} shows why: CTest lists them again each time it starts, and the build when it configures."
      LABELS "${A_LABEL}" WORKING_DIRECTORY "${A_WORKING_DIRECTORY}")
    return()
  endif()
  # The class whose test takes PREFIX alone: the one named like the script, or its only class.
  set(classes "")
  foreach(check IN LISTS checks)
    string(REGEX REPLACE "\\..*" "" class "${check}")
    list(APPEND classes ${class})
  endforeach()
  list(REMOVE_DUPLICATES classes)
  list(LENGTH classes class_count)
  set(default_class ${A_SCRIPT_CLASS})
  if(class_count EQUAL 1 AND NOT default_class IN_LIST classes)
    set(default_class ${classes})
  endif()
  foreach(part OWN NAMED)
    set(${part} "")
    foreach(check IN LISTS A_${part})
      if(NOT check MATCHES "\\.")
        set(check "${default_class}.${check}")
      endif()
      list(APPEND ${part} "${check}")
    endforeach()
  endforeach()
  set(unknown "")
  foreach(check IN LISTS OWN)
    if(NOT check IN_LIST checks)
      list(APPEND unknown "${check}")
    endif()
  endforeach()
  if(unknown)
    list(JOIN unknown ", " unknown)
    _ravelmoor_add_unlisted("${A_PREFIX}.list" "${A_SCRIPT}"
      "${A_SCRIPT}: a test is to run ${unknown}, which the script does not define: mend the call of ravelmoor_python_tests(${A_PREFIX})."
      LABELS "${A_LABEL}" WORKING_DIRECTORY "${A_WORKING_DIRECTORY}")
  endif()
  set(taken "${OWN}")
  if(A_REST)
    foreach(check IN LISTS checks)
      if(NOT check IN_LIST NAMED)
        list(APPEND taken "${check}")
      endif()
    endforeach()
  endif()
  list(REMOVE_ITEM taken ${unknown})
  set(suffix "")
  if(A_CARVING AND A_OWN)
    set(suffix ${A_LABEL})
  endif()
  ravelmoor_add_class_batches(PREFIX ${A_PREFIX} DEFAULT_CLASS ${default_class} SUFFIX "${suffix}" TIMEOUT ${A_TIMEOUT}
    COST ${A_COST} PROCESSORS ${A_PROCESSORS} LABEL ${A_LABEL} WORKING_DIRECTORY ${A_WORKING_DIRECTORY} RUNNER ${A_RUNNER} SCRIPT ${A_SCRIPT}
    ARGS ${A_ARGS} ENVIRONMENT ${A_ENVIRONMENT} CHECKS ${taken})
endfunction()

# ravelmoor_add_check_batch(NAME name PREFIX prefix DEFAULT_CLASS class TIMEOUT seconds COST cost
#                           [PROCESSORS n] LABEL label WORKING_DIRECTORY dir RUNNER python check_runner.py
#                           SCRIPT file [ARGS word...] [ENVIRONMENT name=value...] CHECKS CLASS.check...)
# The checks of one unittest class (cmake/RavelmoorPythonChecks.cmake): one test NAME running
# `RUNNER run --limit TIMEOUT SCRIPT ARGS... -- CHECKS...`, or with RAVELMOOR_TEST_CASES a test per
# check, PREFIX.check (PREFIX.CLASS.check outside DEFAULT_CLASS). The runner stops a check (or a
# stretch between checks) at its limit and names it; CTest's own limit, a little later than the
# limits of the checks and stretches added up, only backs it up. A test is reported skipped (code
# 77) only when every check in it skipped.
function(ravelmoor_add_check_batch)
  cmake_parse_arguments(A "" "NAME;PREFIX;DEFAULT_CLASS;TIMEOUT;COST;PROCESSORS;LABEL;WORKING_DIRECTORY;SCRIPT"
    "RUNNER;ARGS;ENVIRONMENT;CHECKS" ${ARGN})
  set(properties LABELS "${A_LABEL}" WORKING_DIRECTORY "${A_WORKING_DIRECTORY}" SKIP_RETURN_CODE 77)
  if(A_PROCESSORS GREATER 1)
    # CTest keeps that many of its jobs for the test, and the checks run no more at once.
    list(APPEND properties PROCESSORS ${A_PROCESSORS})
    list(APPEND A_ENVIRONMENT RAVELMOOR_TEST_PROCESSORS=${A_PROCESSORS})
  endif()
  if(A_ENVIRONMENT)
    # One value in the list of properties: its entries kept apart by escaped semicolons.
    string(REPLACE ";" "\\;" environment "${A_ENVIRONMENT}")
    list(APPEND properties ENVIRONMENT "${environment}")
  endif()
  set(run ${A_RUNNER} run --limit ${A_TIMEOUT} --all-skipped-code 77 ${A_SCRIPT} ${A_ARGS} --)
  _ravelmoor_each_case(each_case)
  if(each_case)
    math(EXPR timeout "${A_TIMEOUT} * (1 + ${_RAVELMOOR_CHECK_STRETCHES}) + ${_RAVELMOOR_LIMIT_MARGIN}")
    foreach(check IN LISTS A_CHECKS)
      string(REGEX REPLACE "^${A_DEFAULT_CLASS}\\." "" name "${check}")
      add_test("${A_PREFIX}.${name}" ${run} "${check}")
      set_tests_properties("${A_PREFIX}.${name}" PROPERTIES ${properties} TIMEOUT ${timeout})
    endforeach()
    return()
  endif()
  list(LENGTH A_CHECKS count)
  math(EXPR timeout "${A_TIMEOUT} * (${count} + ${_RAVELMOOR_CHECK_STRETCHES}) + ${_RAVELMOOR_LIMIT_MARGIN}")
  math(EXPR cost "${A_COST} * ${count}")
  add_test("${A_NAME}" ${run} ${A_CHECKS})
  set_tests_properties("${A_NAME}" PROPERTIES ${properties} TIMEOUT ${timeout} COST ${cost})
endfunction()

cmake_policy(POP)
