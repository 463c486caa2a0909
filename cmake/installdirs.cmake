# Where an install puts Lumora's parts (relative to the install prefix), and
# the same places as seen from the installed program in bin/: the program finds
# its driver library and its data from its own place, so that one build works
# under any prefix (the .deb's /usr, /usr/local, ~/.local, /opt/lumora).
include(GNUInstallDirs)

# The driver library is loaded at run time, never linked: a private
# directory, away from the system's library path, where a real DLPortIO of
# the system may live and is tried last. In the architecture's own directory
# where the system has one (as Debian's /usr/lib/x86_64-linux-gnu), whatever
# the prefix; outside the directories that ldconfig keeps, so the package
# needs no ldconfig run.
if(CMAKE_INSTALL_LIBDIR STREQUAL "lib" AND CMAKE_LIBRARY_ARCHITECTURE)
    set(LUMORA_INSTALL_LIBRARYDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/lumora)
else()
    set(LUMORA_INSTALL_LIBRARYDIR ${CMAKE_INSTALL_LIBDIR}/lumora)
endif()
# The driver folder (installer, notes), the translations.
set(LUMORA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/lumora)
set(LUMORA_INSTALL_TRANSLATIONSDIR ${LUMORA_INSTALL_DATADIR}/translations)

# Relative install directories (the default) keep these paths true whatever
# prefix `cmake --install --prefix` is given later.
foreach(dir CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_DATADIR)
    if(IS_ABSOLUTE "${${dir}}")
        message(FATAL_ERROR "${dir} must be relative to the install prefix: the program finds its files from "
                            "its own place")
    endif()
endforeach()
file(RELATIVE_PATH LUMORA_LIBRARYDIR_FROM_PROGRAM
     /${CMAKE_INSTALL_BINDIR} /${LUMORA_INSTALL_LIBRARYDIR})
file(RELATIVE_PATH LUMORA_DATADIR_FROM_PROGRAM
     /${CMAKE_INSTALL_BINDIR} /${LUMORA_INSTALL_DATADIR})
