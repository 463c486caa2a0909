# Install rules and the .deb. `cmake --install build --prefix P` gives a working
# program under P; `cmake --build build --target package` (or cpack) builds
# lumora_<version>_<arch>.deb for /usr. The layout is cmake/installdirs.cmake's.

set(LUMORA_MAINTAINER "Lumora developers <lumora@example.org>")
# Directories that the install creates: 0755 whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS lumora lumora-panel lumora-port RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS DLPortIO LIBRARY DESTINATION ${LUMORA_INSTALL_LIBRARYDIR})
# The sound-sync module, loaded by the program from the same private directory.
install(TARGETS lumora-soundsync LIBRARY DESTINATION ${LUMORA_INSTALL_LIBRARYDIR})
# Remote control's module, which the program loads from there on first use.
install(TARGETS lumora-remote LIBRARY DESTINATION ${LUMORA_INSTALL_LIBRARYDIR})

# CPack's strip (CPACK_STRIP_FILES) keeps the .comment section, the compilers'
# version strings, which Debian's own packages drop (dh_strip): dropped here
# too when the install strips.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(binary \"${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:lumora>\"
                       \"${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:lumora-panel>\"
                       \"${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:lumora-port>\"
                       \"${LUMORA_INSTALL_LIBRARYDIR}/$<TARGET_FILE_NAME:DLPortIO>\"
                       \"${LUMORA_INSTALL_LIBRARYDIR}/$<TARGET_FILE_NAME:lumora-soundsync>\"
                       \"${LUMORA_INSTALL_LIBRARYDIR}/$<TARGET_FILE_NAME:lumora-remote>\")
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\"
                            RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR \"objcopy could not drop .comment from \${binary}\")
            endif()
        endforeach()
    endif()")

# The driver folder: the installer script stays executable, the rest is data.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/driver/ DESTINATION ${LUMORA_INSTALL_DATADIR}/driver
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        PATTERN "*.sh"
            PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The menu entry and its icon.
install(FILES ${PROJECT_SOURCE_DIR}/data/lumora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/lumora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Compiled translations (.qm): whoever builds one adds it with
#   set_property(GLOBAL APPEND PROPERTY LUMORA_TRANSLATIONS <file.qm>)
# from any directory; they are installed into share/lumora/translations.
get_property(lumora_translations GLOBAL PROPERTY LUMORA_TRANSLATIONS)
if(lumora_translations)
    install(FILES ${lumora_translations} DESTINATION ${LUMORA_INSTALL_TRANSLATIONSDIR})
endif()

# The programs' manual pages.
include(${CMAKE_CURRENT_LIST_DIR}/manpages.cmake)

# What lintian is told about the package on purpose.
install(FILES ${PROJECT_SOURCE_DIR}/data/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME lumora)

# The package's documents: its copyright and, compressed as Debian wants it
# (gzip -9, no name or time stamp, so the package builds the same each time),
# its changelog.
set(lumora_docdir ${CMAKE_INSTALL_DATADIR}/doc/lumora)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
    COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/package/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/package/changelog
    COMMENT "Package changelog")
add_custom_target(lumora_package_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${lumora_docdir})

# The .deb: installs under /usr, its run-time dependencies read off the
# binaries by dpkg-shlibdeps (dpkg-dev and file must be installed to build it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${LUMORA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lamp and LED effects on the parallel port and DMX outputs")
# The long description; CPack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lumora drives eight lamp or LED channels from the data lines of a PC's
parallel port, and through its own driver library also over DMX outputs:
Art-Net, sACN (E1.31) and USB-DMX interfaces, several outputs at once. It
plays nineteen built-in stepping effects (running light, running shadow,
filling, random light, ...) and effects of one's own, drawn step by step in
its effect editor. Five front-panel keys on the port's status lines and four
indicator lamps on its control lines make a panel of their own; sound sync
steps the lamps on the beat of the music the computer plays, of a line or
microphone input, or of a sound file.

It is controlled from a window in Russian or English with a floating mini
display; without a display it plays offscreen. The port is reached through
Linux's ppdev driver; without a port the program plays on a simulated one,
shown by the virtual front panel lumora-panel or in a terminal by
lumora-port.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no binary links but the program loads: Qt's own texts in Russian (the
# file dialogs, the message boxes' buttons), from Qt's translations folder.
# dpkg-shlibdeps's findings are added after it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
