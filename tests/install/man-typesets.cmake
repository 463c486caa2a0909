# Each manual page made by the build typesets without a word from troff at
# man's usual 80 columns (groff -ww: every warning, such as a line it cannot
# adjust because two entries of the help ran together).
#   cmake -DMAN_DIR=<build>/man -DPAGES="lumora;lumora-panel;lumora-port" -P man-typesets.cmake
foreach(page IN LISTS PAGES)
    set(file ${MAN_DIR}/${page}.1.gz)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} is missing: build the target lumora_man_pages first")
    endif()
    execute_process(COMMAND gzip -dc ${file}
                    COMMAND groff -ww -man -Tutf8 -rLL=80n -z
                    RESULTS_VARIABLE status ERROR_VARIABLE warnings)
    if(NOT status STREQUAL "0;0" OR NOT warnings STREQUAL "")
        message(FATAL_ERROR "${page}.1 does not typeset cleanly (${status}):\n${warnings}")
    endif()
    message(STATUS "${page}.1: no warning")
endforeach()
