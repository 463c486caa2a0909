# The manual pages of lumora, lumora-panel and lumora-port, made at build time
# by help2man from each program's own --help (and lumora's --version), so that
# they never tell less than the programs do; data/man/<program>.h2m adds the
# name line, a description and the sections the help does not have. Installed
# compressed (gzip -9n, as Debian wants them) into share/man/man1.
#
# help2man is needed to build them: where it is missing the build stops with a
# message instead of installing a package without its pages.

find_program(LUMORA_HELP2MAN help2man)

set(lumora_man_dir ${PROJECT_BINARY_DIR}/man)
# The pages' date: the changelog's (data/changelog.in), so that a rebuild
# gives the same package.
set(lumora_man_date_epoch 1797336000)
# The programs' help speaks the terminal's language: the pages are made in
# the C locale, whose language is English, whatever the builder's locale.

set(lumora_man_pages)
foreach(program lumora lumora-panel lumora-port)
    set(page ${lumora_man_dir}/${program}.1)
    set(include ${PROJECT_SOURCE_DIR}/data/man/${program}.h2m)
    # Only lumora answers --version; the tools are the same release.
    set(version_option)
    if(NOT program STREQUAL "lumora")
        set(version_option --version-string=${PROJECT_VERSION})
    endif()
    if(LUMORA_HELP2MAN)
        # Called by its name, found through PATH, so that the usage line says
        # "lumora", not the build tree's path; with no display, as on a build
        # machine, which the help does not need.
        set(make_page
            COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                    LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=${lumora_man_date_epoch}
                    "PATH=$<TARGET_FILE_DIR:${program}>:/usr/bin:/bin"
                    ${LUMORA_HELP2MAN} --no-info ${version_option} --include=${include} --output=${page} ${program}
            COMMAND gzip -9nf ${page})
    else()
        set(make_page
            COMMAND ${CMAKE_COMMAND} -E echo "help2man is missing: the manual page ${program}.1 cannot be made; install it (apt-get install help2man)"
            COMMAND ${CMAKE_COMMAND} -E false)
    endif()
    add_custom_command(OUTPUT ${page}.gz ${make_page}
        DEPENDS ${program} ${include}
        COMMENT "Manual page ${program}.1"
        VERBATIM)
    list(APPEND lumora_man_pages ${page}.gz)
endforeach()
add_custom_target(lumora_man_pages ALL DEPENDS ${lumora_man_pages})
install(FILES ${lumora_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
