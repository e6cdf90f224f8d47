// How many cores this process may run on, for the programs that spread work over them.
#pragma once

// The cores of this process's CPU affinity, at least 1.
int CoresAvailable();
