# cmake -DPAGE=FILE -P check-man-page.cmake: renders a manual page with groff and fails on any
# warning or error it prints.
execute_process(COMMAND groff -man -ww -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_VARIABLE output)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR NOT output STREQUAL "")
    message(FATAL_ERROR "groff on ${PAGE} (status ${status}):\n${warnings}${output}")
endif()
