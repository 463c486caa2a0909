# The interface language, with the English translation built in. Used by the
# window, by lumora-panel, and by what the programs print in a terminal (their
# help): so it is built in every configuration, the ones without the window
# (the sanitizer builds of the port and lumora-port) too. Included from the
# top-level CMakeLists.txt.
add_library(lumora_language STATIC ${PROJECT_SOURCE_DIR}/ui/language.h ${PROJECT_SOURCE_DIR}/ui/language.cpp)
target_include_directories(lumora_language PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lumora_language PUBLIC lumora_settings Qt6::Core)

# Every source with texts the user sees. lupdate reads them when the target
# update_translations is built, and adds new texts to the .ts unfinished.
file(GLOB translated_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/ui/*.cpp ${PROJECT_SOURCE_DIR}/ui/*.h ${PROJECT_SOURCE_DIR}/ui/*.ui
    ${PROJECT_SOURCE_DIR}/settings/*.cpp ${PROJECT_SOURCE_DIR}/audio/*.cpp ${PROJECT_SOURCE_DIR}/remote/*.cpp
    ${PROJECT_SOURCE_DIR}/app/commandline.cpp
    ${PROJECT_SOURCE_DIR}/tools/lumora-panel/*.cpp ${PROJECT_SOURCE_DIR}/tools/lumora-panel/*.h
    ${PROJECT_SOURCE_DIR}/tools/lumora-port/arguments.cpp ${PROJECT_SOURCE_DIR}/tools/lumora-port/outputcommands.cpp)
qt_add_translations(lumora_language
    TS_FILES ${PROJECT_SOURCE_DIR}/translations/lumora_en.ts
    SOURCES ${translated_sources}
    LUPDATE_OPTIONS -locations none -no-obsolete -source-language ru_RU)
