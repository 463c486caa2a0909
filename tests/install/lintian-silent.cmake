# cmake -DDEB=<file.deb> -P lintian-silent.cmake
# The .deb passes only when lintian has nothing to say about it: no error, no
# warning, no info tag. Its one remark about the run itself (run as root, as in
# CI) says nothing about the package and is left out.
if(NOT DEB)
    message(FATAL_ERROR "usage: cmake -DDEB=<file.deb> -P lintian-silent.cmake")
endif()
execute_process(COMMAND lintian --display-info --fail-on error,warning,info ${DEB}
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
string(REPLACE "running with root privileges is not recommended!\n" "" said "${said}")
if(NOT status EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "lintian (exit status ${status}) on ${DEB}:\n${said}")
endif()
message(STATUS "lintian: nothing to say about ${DEB}")
