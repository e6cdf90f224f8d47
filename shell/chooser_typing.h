// Typing a name into a file chooser: the insertion point stays where the typing goes on.
#pragma once

// Installs the event hook that keeps it there; once is enough.
void KeepChooserTypingInPlace();
