// Letting go of the X display before the game takes over the process. Kept
// apart from the form because the X headers define Button1 and Button2 as
// macros, which are the names of the form's buttons.
#pragma once

// Closes the toolkit's connection to the display, if it has one. Afterwards
// the toolkit must not be used again in this process.
void LauncherCloseDisplay();
