# Writes a program's --help, which reads as a manual page, as the man page OUTPUT: each
# heading becomes a section and the text under it stays as laid out.
# Run with -DPROGRAM=... -DNAME=... -DOUTPUT=...
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed")
endif()
string(TOUPPER "${NAME}" title)
set(page ".TH ${title} 1\n")
string(REPLACE "\\" "\\e" help "${help}")
# The text's own semicolons would split the list of lines.
string(REPLACE ";" "<semicolon>" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
foreach(line IN LISTS lines)
    if(line MATCHES "^[A-Z][A-Z ]+$")
        string(APPEND page ".SH ${line}\n.nf\n")
    elseif(line MATCHES "^[A-Z-]+\\(1\\)$")
        # The title line, which .TH already gives.
    elseif(line MATCHES "^[.']")
        string(APPEND page "\\&${line}\n")
    else()
        string(APPEND page "${line}\n")
    endif()
endforeach()
string(REPLACE "<semicolon>" ";" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
