# Creates plan.dll from the schema unless one is already there (a user's data is never replaced).
if(NOT EXISTS "${DB}")
  execute_process(COMMAND "${SQLITE3}" "${DB}" INPUT_FILE "${SCHEMA}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not create ${DB}")
  endif()
endif()
