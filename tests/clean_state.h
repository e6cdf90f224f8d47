// What a test leaves for the next one in the same process: no application object, the draw
// settings of a fresh start, and no ray file open.
#pragma once

// Called by fixtures as they tear down.
void EndTestCleanly();
