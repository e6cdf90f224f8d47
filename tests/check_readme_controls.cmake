cmake_minimum_required(VERSION 3.25)
# The README's table of the controls is the one made from the controls' own table, which
# the modeler's manual page holds: each index, name, range and start-up value as they are.
execute_process(COMMAND "${CONTROL_TABLE}" markdown RESULT_VARIABLE result OUTPUT_VARIABLE table)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "control_table failed (${result})")
endif()
file(READ "${README}" readme)
string(FIND "${readme}" "\n${table}\n" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the README lacks the controls' table as they are:\n${table}")
endif()
