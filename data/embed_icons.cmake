# Writes OUTPUT, a C++ source holding the PNG files ICONS ("SIZE=PATH|SIZE=PATH|...") as
# byte arrays, so that the program's windows carry its icon wherever it is installed.
string(REPLACE "|" ";" ICONS "${ICONS}")
set(arrays "")
set(entries "")
foreach(icon ${ICONS})
    string(REPLACE "=" ";" parts "${icon}")
    list(GET parts 0 size)
    list(GET parts 1 path)
    file(READ "${path}" bytes HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
    string(APPEND arrays "const unsigned char kIcon${size}[] = {${bytes}};\n")
    string(APPEND entries "    {${size}, kIcon${size}, sizeof kIcon${size}},\n")
endforeach()
file(WRITE "${OUTPUT}.new"
"// The window icons as PNG bytes, written at build time from data/icons.
#include \"shell/window_identity.h\"

namespace {

${arrays}
}  // namespace

const EmbeddedIcon kWindowIcons[] = {
${entries}};
const int kWindowIconCount = sizeof kWindowIcons / sizeof kWindowIcons[0];
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
