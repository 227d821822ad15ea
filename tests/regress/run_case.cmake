# Runs one golden end-to-end case of quarn and compares it with its expected
# output.  Run as a CMake script, so a fresh machine needs nothing but CMake:
#
#   cmake -DQUARN=<binary> -DCASE_DIR=<case directory> -DWORK_DIR=<scratch dir>
#         [-DTIMEOUT=<seconds>] -P run_case.cmake
#
# A case is a directory tests/regress/<area>/<case>/ holding:
#   args             the command-line arguments, one per line; empty lines are
#                    ignored.  The binary runs with the case directory as its
#                    working directory, so input files are named relative to it.
#                    A ";" in an argument is passed as is; an argument with an
#                    unbalanced "[" or "]", or ending in "\", cannot be passed
#                    and is reported as a broken case.
#   stdin            optional; fed to standard input (otherwise it is empty).
#   expected.stdout  the exact standard output.
#   expected.stderr  the exact standard error.
#   expected.status  the exit status as a decimal number.
#   sorted           optional empty marker: standard output is compared as a
#                    sorted list of lines (for answer sets whose order is left
#                    open); the expected file is then kept sorted.
#   slow             optional empty marker: the case gets the label "slow" and
#                    is left out of the sanitizer pass.
#   timings          optional empty marker: timer readings in the output
#                    (numbers with six decimals, as the statistics print
#                    them) become "<t>", so that the other statistics lines
#                    can be compared exactly.
#   anything else    input files the arguments name.
#
# Before comparing, both the actual and the expected output are normalised:
# on every line the bracket part of the banner "QUARN [build ...]" becomes
# "QUARN [build]" (the build date and compiler vary), and the absolute path of
# the binary (it appears in "usage: <program> ...") becomes "quarn".
#
# With the environment variable QU_UPDATE=1 the expected files are rewritten
# from the actual, normalised run instead of compared; review them in the diff.
#
# The actual outputs are kept in WORK_DIR (actual.stdout, actual.stderr,
# actual.status) for inspection.

cmake_minimum_required(VERSION 3.22)

foreach(var QUARN CASE_DIR WORK_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "run_case.cmake: -D${var}=... is required")
  endif()
endforeach()
if(NOT DEFINED TIMEOUT OR "${TIMEOUT}" STREQUAL "")
  set(TIMEOUT 60)
endif()

get_filename_component(case_name "${CASE_DIR}" NAME)
get_filename_component(area_dir "${CASE_DIR}" DIRECTORY)
get_filename_component(area_name "${area_dir}" NAME)
set(case_id "${area_name}/${case_name}")

set(update_mode FALSE)
if("$ENV{QU_UPDATE}" STREQUAL "1")
  set(update_mode TRUE)
endif()

function(qu_fail text)
  message(FATAL_ERROR "regress/${case_id}: ${text}")
endfunction()

if(NOT EXISTS "${QUARN}")
  qu_fail("the binary ${QUARN} does not exist (build it first)")
endif()
if(NOT EXISTS "${CASE_DIR}/args")
  qu_fail("missing file 'args' (it may be empty, but it must exist)")
endif()

# Control characters stand in for the characters that CMake lists treat
# specially while a text is handled as a list of lines.
string(ASCII 1 qu_semicolon)
string(ASCII 2 qu_backslash)
string(ASCII 3 qu_open_bracket)
string(ASCII 4 qu_close_bracket)

# Splits TEXT at newlines into a CMake list whose elements are encoded lines.
# A final newline does not start another (empty) line.
function(qu_encode_lines text out_var)
  string(REPLACE "\\" "${qu_backslash}" text "${text}")
  string(REPLACE ";" "${qu_semicolon}" text "${text}")
  string(REPLACE "[" "${qu_open_bracket}" text "${text}")
  string(REPLACE "]" "${qu_close_bracket}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(qu_decode_line line out_var)
  string(REPLACE "${qu_backslash}" "\\" line "${line}")
  string(REPLACE "${qu_semicolon}" ";" line "${line}")
  string(REPLACE "${qu_open_bracket}" "[" line "${line}")
  string(REPLACE "${qu_close_bracket}" "]" line "${line}")
  set(${out_var} "${line}" PARENT_SCOPE)
endfunction()

function(qu_normalise text out_var)
  string(REPLACE "${QUARN}" "quarn" text "${text}")
  if(EXISTS "${CASE_DIR}/timings")
    string(REGEX REPLACE "[0-9]+\\.[0-9][0-9][0-9][0-9][0-9][0-9]" "<t>" text "${text}")
  endif()
  string(REGEX REPLACE "QUARN \\[build[^]\n]*\\]" "QUARN [build]" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Sorts the lines of TEXT; a final newline is kept.
function(qu_sort_lines text out_var)
  if(text STREQUAL "")
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()
  set(final_newline "")
  if(text MATCHES "\n$")
    set(final_newline "\n")
  endif()
  qu_encode_lines("${text}" lines)
  list(SORT lines)
  list(JOIN lines "\n" text)
  qu_decode_line("${text}" text)
  set(${out_var} "${text}${final_newline}" PARENT_SCOPE)
endfunction()

# Prints how EXPECTED and ACTUAL differ: a unified diff when the diff tool is
# there, otherwise the differing lines side by side.
function(qu_show_diff what expected actual)
  set(expected_file "${WORK_DIR}/compared.expected.${what}")
  set(actual_file "${WORK_DIR}/compared.actual.${what}")
  file(WRITE "${expected_file}" "${expected}")
  file(WRITE "${actual_file}" "${actual}")
  find_program(QU_DIFF_TOOL diff)
  if(QU_DIFF_TOOL)
    execute_process(
      COMMAND "${QU_DIFF_TOOL}" -u --label "expected.${what}" --label "actual.${what}"
              "${expected_file}" "${actual_file}"
      OUTPUT_VARIABLE diff_text)
    message("---- ${what} differs:\n${diff_text}")
    return()
  endif()
  qu_encode_lines("${expected}" expected_lines)
  qu_encode_lines("${actual}" actual_lines)
  list(LENGTH expected_lines expected_count)
  list(LENGTH actual_lines actual_count)
  set(count ${expected_count})
  if(actual_count GREATER count)
    set(count ${actual_count})
  endif()
  set(report "---- ${what} differs (lines: ${expected_count} expected, ${actual_count} actual):\n")
  set(shown 0)
  set(index 0)
  while(index LESS count AND shown LESS 40)
    set(expected_line "<no line>")
    set(actual_line "<no line>")
    if(index LESS expected_count)
      list(GET expected_lines ${index} expected_line)
      qu_decode_line("${expected_line}" expected_line)
    endif()
    if(index LESS actual_count)
      list(GET actual_lines ${index} actual_line)
      qu_decode_line("${actual_line}" actual_line)
    endif()
    if(NOT expected_line STREQUAL actual_line)
      math(EXPR line_number "${index} + 1")
      string(APPEND report "line ${line_number}:\n  - ${expected_line}\n  + ${actual_line}\n")
      math(EXPR shown "${shown} + 1")
    endif()
    math(EXPR index "${index} + 1")
  endwhile()
  if(shown EQUAL 0)
    # Equal lines: the texts differ only in their final newline.
    string(APPEND report "(the lines agree; one text lacks the final newline)\n")
  endif()
  message("${report}")
endfunction()

# Writes TEXT to expected.WHAT unless the file already holds exactly that.
function(qu_update_expected what text)
  set(expected_file "${CASE_DIR}/expected.${what}")
  if(EXISTS "${expected_file}")
    file(READ "${expected_file}" old_text)
    if(old_text STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${expected_file}" "${text}")
  message("regress/${case_id}: updated expected.${what}")
endfunction()

# ---- Read the arguments, one per line.
file(READ "${CASE_DIR}/args" args_text)
string(REPLACE "\r" "" args_text "${args_text}")
set(arguments "")
set(argument_count 0)
while(NOT args_text STREQUAL "")
  string(FIND "${args_text}" "\n" newline_at)
  if(newline_at EQUAL -1)
    set(line "${args_text}")
    set(args_text "")
  else()
    string(SUBSTRING "${args_text}" 0 ${newline_at} line)
    math(EXPR rest_at "${newline_at} + 1")
    string(SUBSTRING "${args_text}" ${rest_at} -1 args_text)
  endif()
  if(line STREQUAL "")
    continue()
  endif()
  string(REPLACE ";" "\\;" line "${line}")
  list(APPEND arguments "${line}")
  math(EXPR argument_count "${argument_count} + 1")
endwhile()
list(LENGTH arguments passed_count)
if(NOT passed_count EQUAL argument_count)
  qu_fail("'args' holds an argument with an unbalanced '[' or ']' or a final '\\', which cannot be passed")
endif()

set(input_file /dev/null)
if(EXISTS "${CASE_DIR}/stdin")
  set(input_file "${CASE_DIR}/stdin")
endif()

# ---- Run.
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND "${QUARN}" ${arguments}
  WORKING_DIRECTORY "${CASE_DIR}"
  INPUT_FILE "${input_file}"
  OUTPUT_VARIABLE actual_stdout
  ERROR_VARIABLE actual_stderr
  RESULT_VARIABLE actual_status
  TIMEOUT ${TIMEOUT})
file(WRITE "${WORK_DIR}/actual.stdout" "${actual_stdout}")
file(WRITE "${WORK_DIR}/actual.stderr" "${actual_stderr}")
file(WRITE "${WORK_DIR}/actual.status" "${actual_status}\n")

qu_normalise("${actual_stdout}" actual_stdout)
qu_normalise("${actual_stderr}" actual_stderr)
set(sorted_mode FALSE)
if(EXISTS "${CASE_DIR}/sorted")
  set(sorted_mode TRUE)
  qu_sort_lines("${actual_stdout}" actual_stdout)
endif()

# ---- Update mode: rewrite the expected files from this run.
if(update_mode)
  if(NOT actual_status MATCHES "^[0-9]+$")
    message("${actual_stderr}")
    qu_fail("not updated: the run did not exit normally (${actual_status})")
  endif()
  qu_update_expected(stdout "${actual_stdout}")
  qu_update_expected(stderr "${actual_stderr}")
  qu_update_expected(status "${actual_status}\n")
  return()
endif()

# ---- Compare.
foreach(what stdout stderr status)
  if(NOT EXISTS "${CASE_DIR}/expected.${what}")
    qu_fail("missing expected.${what} (write it, or run with QU_UPDATE=1 and review the result)")
  endif()
endforeach()
file(READ "${CASE_DIR}/expected.stdout" expected_stdout)
file(READ "${CASE_DIR}/expected.stderr" expected_stderr)
file(READ "${CASE_DIR}/expected.status" expected_status)
qu_normalise("${expected_stdout}" expected_stdout)
qu_normalise("${expected_stderr}" expected_stderr)
string(STRIP "${expected_status}" expected_status)
if(NOT expected_status MATCHES "^[0-9]+$")
  qu_fail("expected.status must hold a decimal number, not '${expected_status}'")
endif()
if(sorted_mode)
  qu_sort_lines("${expected_stdout}" expected_stdout)
endif()

set(failed "")
if(NOT actual_stdout STREQUAL expected_stdout)
  list(APPEND failed stdout)
  set(label stdout)
  if(sorted_mode)
    set(label "stdout.sorted")
  endif()
  qu_show_diff("${label}" "${expected_stdout}" "${actual_stdout}")
endif()
if(NOT actual_stderr STREQUAL expected_stderr)
  list(APPEND failed stderr)
  qu_show_diff(stderr "${expected_stderr}" "${actual_stderr}")
endif()
if(NOT actual_status STREQUAL expected_status)
  list(APPEND failed status)
  message("---- status differs: expected ${expected_status}, actual ${actual_status}")
endif()
if(failed)
  list(JOIN failed ", " failed_text)
  qu_fail("${failed_text} not as expected (actual output in ${WORK_DIR})")
endif()
