# Runs tablegen over the test schema and compares every output with the
# expected files; then checks that each bad declaration stops it with a message
# that names the file.
file(REMOVE_RECURSE ${WORK})
file(GLOB decls ${SOURCE}/golden/*.table)
execute_process(COMMAND ${TABLEGEN} ${WORK}/out ${SOURCE}/golden/schema.list ${SOURCE}/golden/download.list ${decls}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tablegen failed on the test schema: ${err}")
endif()
file(GLOB expected RELATIVE ${SOURCE}/golden/expected ${SOURCE}/golden/expected/*)
file(GLOB produced RELATIVE ${WORK}/out ${WORK}/out/*)
list(SORT expected)
list(SORT produced)
if(NOT expected STREQUAL produced)
  message(FATAL_ERROR "tablegen wrote [${produced}], expected [${expected}]")
endif()
foreach(f ${expected})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/out/${f} ${SOURCE}/golden/expected/${f}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${f} differs from the expected output (diff ${WORK}/out/${f} ${SOURCE}/golden/expected/${f})")
  endif()
endforeach()

# name | message the build must show. Each bad table is the whole schema and
# its own download list, unless bad/<name>.download.list gives another.
set(cases
  "unknown_kind|unknown column kind 'decimal'"
  "bad_default|default '0' does not suit the column's kind"
  "bad_money_default|default '0.00005' does not suit the column's kind: expected an amount"
  "no_key|the first column must be the key 'id'"
  "reserved|field name 'delete' is reserved"
  "no_download|no 'download' statement"
  "unstated_conversion|column 'price' states no download conversion"
  "unsuited_conversion|download conversion 'number' does not suit a text column"
  "money_as_number|download conversion 'number' does not suit a money column"
  "number_as_money|download conversion 'money' does not suit a real column"
  "nullable_conversion|download conversion 'text' never gives NULL: the column is nullable"
  "not_written_required|the column cannot be 'not_written'"
  "hook_without_hook|a column is written by the download hook, but the table names none"
  "never_with_conversion|column 'name' states a download conversion, but the table is never downloaded"
  "bad_scope|the document table 'nowhere' must be declared with 'scope business'"
  "unlisted|table 'unlisted' is downloaded but missing from"
  "follows_with_time|the rows have an update time of their own ('updated_at'): they follow no parent"
  "follows_unknown|the parent table 'nowhere' must be downloaded before 'follows_unknown'")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 expected_message)
  file(WRITE ${WORK}/${name}.list "${name}\n")
  set(download_list ${SOURCE}/bad/${name}.download.list)
  if(NOT EXISTS ${download_list})
    set(download_list ${WORK}/${name}.list)
  endif()
  execute_process(COMMAND ${TABLEGEN} ${WORK}/bad ${WORK}/${name}.list ${download_list} ${SOURCE}/bad/${name}.table
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "tablegen accepted the bad declaration ${name}.table")
  endif()
  string(FIND "${err}" "${expected_message}" at)
  string(FIND "${err}" "${name}.table:" where)
  if(at EQUAL -1 OR where EQUAL -1)
    message(FATAL_ERROR "${name}.table: expected a message naming the file and saying \"${expected_message}\", got: ${err}")
  endif()
endforeach()
