# Writes the build stamp header: year.month.day.hour.minute of this build, no
# leading zeros. Run at every build; the header changes (and the About text is
# recompiled) only when the minute has moved on.
#   cmake -DOUTPUT=<header> -P buildstamp.cmake
set(parts)
foreach(field "%Y" "%m" "%d" "%H" "%M")
    string(TIMESTAMP value "${field}")
    math(EXPR value "${value}")  # "08" -> 8
    list(APPEND parts ${value})
endforeach()
list(JOIN parts "." stamp)
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "#define LUMORA_BUILD_STAMP \"${stamp}\"\n")
