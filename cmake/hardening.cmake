# The hardening that Debian's own packages are built with (dpkg-buildflags with
# hardening=+all): glibc's checked string and memory functions, and the
# program's relocations resolved at its start and then made read-only. The
# installed programs are built here, so every build has it; lintian looks for
# it in the .deb.
#
# Not beside a sanitizer, whose own checks replace glibc's and clash with them;
# and only where the compiler optimises, which the checks need.
if(NOT LUMORA_SANITIZE)
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
