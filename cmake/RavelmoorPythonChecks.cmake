# The checks of the Python unittest scripts that drive our programs, registered with CTest as the
# scripts define them: which checks there are is asked of each script (tests/support/check_runner.py
# list: unittest's loader on the script run as __main__) when CMake configures, never written down
# by hand, and a change to a script or to a helper it imports configures again, so that a check
# written is a check run. Included by Ravelmoor.cmake.

get_filename_component(RAVELMOOR_CHECK_RUNNER ${CMAKE_CURRENT_LIST_DIR}/../tests/support/check_runner.py ABSOLUTE)
set(_RAVELMOOR_PYTHON_FIELDS PREFIX LABEL SCRIPT PYTHON TIMEOUT COST PROCESSORS ARGS ENVIRONMENT CHECKS SOURCE_DIR
  BINARY_DIR)

# ravelmoor_python_tests(PREFIX LABEL label SCRIPT file.py [PYTHON interpreter] [TIMEOUT seconds]
#                        [COST cost] [PROCESSORS n] [ARGS word...] [ENVIRONMENT name=value...]
#                        [CHECKS check...])
# The checks of a Python unittest script (in the current folder) that drives one of our programs:
# every check its unittest.main() would run, each class's checks one CTest test run in one process
# (`PYTHON check_runner.py run --limit TIMEOUT SCRIPT ARGS... -- CLASS.check...`), so that the
# script's start and its stand-in service are paid once. The test is PREFIX for the class named
# like the script (or the script's only class) and PREFIX.CLASS for the others. TIMEOUT is each check's own limit (300 s unless
# given): the runner stops a check that overruns it and names it. PYTHON is RAVELMOOR_PYTHON
# (Debian's) unless given; COST is CTest's cost of a check (5 unless given); ENVIRONMENT goes to
# each test. PROCESSORS, for a check that runs programs side by side, is how many processors CTest
# keeps for each test (its PROCESSORS), told to the checks as RAVELMOOR_TEST_PROCESSORS. A test is
# reported skipped only when every check in it skipped.
#
# A script that cannot be listed when CMake configures (one that reads at import a file the build
# makes) is listed again each time CTest starts, after the build, and its checks registered then;
# where it still cannot be listed, its test PREFIX.list fails, saying why and what to do
# (cmake/RavelmoorTestBatches.cmake): a listing that failed never passes as a test.
#
# With CHECKS, the call takes only the checks named (`check` of the class named like the script, or
# `CLASS.check`), as tests PREFIX.LABEL (PREFIX.CLASS.LABEL): for the few checks of a script that
# belong to another area. The call of the same PREFIX without CHECKS takes all the others (without
# such a call, the first call does), so every check of the script runs; a name the script does not
# define stops the configuration.
# With RAVELMOOR_TEST_CASES set when CTest starts, each check is a test of its own instead,
# PREFIX.check or PREFIX.CLASS.check (cmake/RavelmoorTestBatches.cmake).
function(ravelmoor_python_tests prefix)
  # (CLASS, which once picked the class to run, is taken and left unused: every class is found.)
  cmake_parse_arguments(A "" "LABEL;SCRIPT;PYTHON;TIMEOUT;COST;PROCESSORS;CLASS" "ARGS;ENVIRONMENT;CHECKS" ${ARGN})
  _ravelmoor_test_area()
  set(A_PREFIX ${prefix})
  set(A_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/${A_SCRIPT})
  if(NOT A_PYTHON)
    set(A_PYTHON ${RAVELMOOR_PYTHON})
  endif()
  if(NOT A_COST)
    set(A_COST 5)
  endif()
  if(NOT A_PROCESSORS)
    set(A_PROCESSORS 1)
  endif()
  set(A_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(A_BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR})
  # The calls are kept until the whole tree is configured, then registered together: the scripts
  # are listed at once, and the calls of one PREFIX share out its checks.
  get_property(count GLOBAL PROPERTY RAVELMOOR_PYTHON_CALLS)
  if(NOT count)
    set(count 0)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _ravelmoor_register_python_checks)
  endif()
  foreach(field IN LISTS _RAVELMOOR_PYTHON_FIELDS)
    set_property(GLOBAL PROPERTY RAVELMOOR_PYTHON_CALL_${count}_${field} "${A_${field}}")
  endforeach()
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY RAVELMOOR_PYTHON_CALLS ${count})
endfunction()

# _ravelmoor_listing_fresh(RESULT CACHE FILE...): whether the listing kept in CACHE is newer than
# every FILE (the script, the runner and the files the script used when listed).
function(_ravelmoor_listing_fresh result cache)
  set(fresh FALSE)
  if(EXISTS "${cache}")
    set(fresh TRUE)
    file(STRINGS "${cache}" used REGEX "^uses ")
    list(TRANSFORM used REPLACE "^uses " "")
    foreach(file IN LISTS ARGN used)
      if(NOT EXISTS "${file}" OR "${file}" IS_NEWER_THAN "${cache}")
        set(fresh FALSE)
      endif()
    endforeach()
  endif()
  set(${result} ${fresh} PARENT_SCOPE)
endfunction()

# Lists the scripts whose kept listing is out of date, one runner process per interpreter, into
# FOLDER/KEY.list ("check CLASS.check" and "uses FILE" lines), or FOLDER/KEY.failed (the reason).
function(_ravelmoor_list_python_checks folder keys)
  set(pythons "")
  foreach(key IN LISTS keys)
    list(APPEND pythons "${python_${key}}")
  endforeach()
  list(REMOVE_DUPLICATES pythons)
  foreach(python IN LISTS pythons)
    set(request "")
    foreach(key IN LISTS keys)
      if("${python_${key}}" STREQUAL "${python}")
        string(REPLACE ";" "\t" words "${script_${key}};${args_${key}}")
        string(APPEND request "${key}\t${words}\n")
      endif()
    endforeach()
    file(WRITE ${folder}/request.txt "${request}")
    execute_process(COMMAND ${python} ${RAVELMOOR_CHECK_RUNNER} list-many ${folder}/request.txt --within ${CMAKE_SOURCE_DIR}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      OUTPUT_VARIABLE answer RESULT_VARIABLE result)
    string(REPLACE ";" "," answer "${answer}")
    string(REPLACE "\n" ";" answer "${answer}")
    foreach(line IN LISTS answer)
      if(line MATCHES "^([0-9a-f]+) (.*)$")
        string(APPEND answer_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}\n")
      endif()
    endforeach()
    foreach(key IN LISTS keys)
      if("${python_${key}}" STREQUAL "${python}")
        file(REMOVE ${folder}/${key}.list ${folder}/${key}.failed)
        if(NOT result EQUAL 0)
          file(WRITE ${folder}/${key}.failed "the listing ended with ${result}")
        elseif("${answer_${key}}" MATCHES "(^|\n)failed ([^\n]*)")
          file(WRITE ${folder}/${key}.failed "${CMAKE_MATCH_2}")
        else()
          file(WRITE ${folder}/${key}.list "${answer_${key}}")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

function(_ravelmoor_register_python_checks)
  get_property(count GLOBAL PROPERTY RAVELMOOR_PYTHON_CALLS)
  math(EXPR last "${count} - 1")
  set(folder ${CMAKE_BINARY_DIR}/python-checks)
  file(MAKE_DIRECTORY ${folder})

  # The listings wanted, one per interpreter, script and arguments; those kept from an earlier
  # configuration serve while nothing they were made from changed.
  set(keys "")
  set(stale "")
  set(prefixes "")
  foreach(i RANGE ${last})
    foreach(field IN LISTS _RAVELMOOR_PYTHON_FIELDS)
      get_property(c${i}_${field} GLOBAL PROPERTY RAVELMOOR_PYTHON_CALL_${i}_${field})
    endforeach()
    string(SHA1 key "${c${i}_PYTHON}|${c${i}_SCRIPT}|${c${i}_ARGS}")
    string(SUBSTRING ${key} 0 16 key)
    set(c${i}_KEY ${key})
    if(NOT c${i}_PREFIX IN_LIST prefixes)
      list(APPEND prefixes ${c${i}_PREFIX})
    endif()
    list(APPEND calls_${c${i}_PREFIX} ${i})
    if(NOT key IN_LIST keys)
      list(APPEND keys ${key})
      set(python_${key} "${c${i}_PYTHON}")
      set(script_${key} "${c${i}_SCRIPT}")
      set(args_${key} "${c${i}_ARGS}")
      _ravelmoor_listing_fresh(fresh ${folder}/${key}.list ${c${i}_SCRIPT} ${RAVELMOOR_CHECK_RUNNER})
      if(NOT fresh)
        list(APPEND stale ${key})
      endif()
    endif()
  endforeach()
  if(stale)
    _ravelmoor_list_python_checks(${folder} "${stale}")
  endif()
  foreach(key IN LISTS keys)
    set(checks_${key} "")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
      "${script_${key}}" ${RAVELMOOR_CHECK_RUNNER})
    if(EXISTS ${folder}/${key}.list)
      file(STRINGS ${folder}/${key}.list lines)
      foreach(line IN LISTS lines)
        if(line MATCHES "^check (.*)$")
          list(APPEND checks_${key} "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^uses (.*)$")
          set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_MATCH_1}")
        endif()
      endforeach()
    endif()
  endforeach()

  foreach(prefix IN LISTS prefixes)
    # The checks of the PREFIX's script: those its calls with CHECKS name, and the others for the
    # call without.
    list(GET calls_${prefix} 0 first)
    set(key ${c${first}_KEY})
    # The class whose test takes PREFIX alone: the one named like the script, or its only class.
    get_filename_component(default_class "${c${first}_SCRIPT}" NAME_WE)
    set(classes "")
    foreach(check IN LISTS checks_${key})
      string(REGEX REPLACE "\\..*" "" class "${check}")
      list(APPEND classes ${class})
    endforeach()
    list(REMOVE_DUPLICATES classes)
    list(LENGTH classes class_count)
    if(class_count EQUAL 1 AND NOT default_class IN_LIST classes)
      set(default_class ${classes})
    endif()
    set(left "${checks_${key}}")
    set(rest_call "")
    foreach(i IN LISTS calls_${prefix})
      if(NOT c${i}_KEY STREQUAL key)
        message(SEND_ERROR "ravelmoor_python_tests(${prefix}): every call of one PREFIX runs the same script with the same ARGS and PYTHON")
      endif()
      if(NOT c${i}_CHECKS)
        if(NOT rest_call STREQUAL "")
          message(SEND_ERROR "ravelmoor_python_tests(${prefix}): only one call of a PREFIX goes without CHECKS")
        endif()
        set(rest_call ${i})
        continue()
      endif()
      set(taken_${i} "")
      foreach(check IN LISTS c${i}_CHECKS)
        if(NOT check MATCHES "\\.")
          set(check "${default_class}.${check}")
        endif()
        if(EXISTS ${folder}/${key}.list AND NOT check IN_LIST checks_${key})
          message(SEND_ERROR "ravelmoor_python_tests(${prefix}): ${c${i}_SCRIPT} has no check ${check}")
        endif()
        list(APPEND taken_${i} "${check}")
        list(REMOVE_ITEM left "${check}")
      endforeach()
    endforeach()
    if(EXISTS ${folder}/${key}.list AND NOT checks_${key})
      message(SEND_ERROR "ravelmoor_python_tests(${prefix}): ${c${first}_SCRIPT} defines no check")
    endif()
    # Without a call that has no CHECKS, the first call takes the checks no list names: a check
    # written is a check run, whatever the lists say.
    set(carving FALSE)
    if(rest_call STREQUAL "")
      set(rest_call ${first})
    else()
      set(carving TRUE)
    endif()
    list(APPEND taken_${rest_call} ${left})

    # Every check a call of PREFIX names, as written (for a listing made when CTest starts).
    set(named "")
    foreach(i IN LISTS calls_${prefix})
      list(APPEND named ${c${i}_CHECKS})
    endforeach()
    foreach(i IN LISTS calls_${prefix})
      set(command "")
      foreach(word ${c${i}_PYTHON})
        string(APPEND command " [==[${word}]==]")
      endforeach()
      set(arguments "")
      foreach(word IN LISTS c${i}_ARGS)
        string(APPEND arguments " [==[${word}]==]")
      endforeach()
      set(environment "")
      foreach(word IN LISTS c${i}_ENVIRONMENT)
        string(APPEND environment " [==[${word}]==]")
      endforeach()
      string(CONCAT content "include([==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RavelmoorTestBatches.cmake]==])\n"
        "set(RAVELMOOR_CMAKE_COMMAND [==[${CMAKE_COMMAND}]==])\n")
      string(CONCAT common "TIMEOUT ${c${i}_TIMEOUT} COST ${c${i}_COST} PROCESSORS ${c${i}_PROCESSORS} LABEL [==[${c${i}_LABEL}]==] "
        "WORKING_DIRECTORY [==[${CMAKE_BINARY_DIR}]==]\n"
        "  RUNNER${command} [==[${RAVELMOOR_CHECK_RUNNER}]==] SCRIPT [==[${c${i}_SCRIPT}]==]\n"
        "  ARGS${arguments}\n  ENVIRONMENT${environment}\n")
      if(EXISTS ${folder}/${key}.failed)
        # A script that cannot be listed now (one that reads at import a file the build makes, say)
        # is listed again when CTest starts, after the build; where it still cannot be, its test
        # PREFIX.list fails, saying why.
        file(READ ${folder}/${key}.failed reason)
        message(WARNING "ravelmoor_python_tests(${prefix}): cannot list the checks of ${c${i}_SCRIPT}: ${reason}; "
          "CTest lists them again when it starts")
        set(flags "")
        if(i EQUAL rest_call)
          string(APPEND flags " REST")
        endif()
        if(carving)
          string(APPEND flags " CARVING")
        endif()
        string(APPEND content "ravelmoor_add_unlisted_checks(PREFIX [==[${prefix}]==] "
          "SCRIPT_CLASS [==[${default_class}]==] REASON [==[${reason}]==]${flags}\n"
          "  OWN ${c${i}_CHECKS}\n  NAMED ${named}\n  ${common})\n")
      else()
        set(suffix "")
        if(carving AND c${i}_CHECKS)
          set(suffix ${c${i}_LABEL})
        endif()
        # One test per class, in the order the script's listing gives.
        string(APPEND content "ravelmoor_add_class_batches(PREFIX [==[${prefix}]==] "
          "DEFAULT_CLASS [==[${default_class}]==] SUFFIX [==[${suffix}]==]\n  ${common}  CHECKS ${taken_${i}})\n")
      endif()
      set(include_file ${c${i}_BINARY_DIR}/${prefix}_${i}_checks.cmake)
      file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
      set_property(DIRECTORY ${c${i}_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
    endforeach()
  endforeach()
endfunction()
