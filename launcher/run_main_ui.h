#ifndef LAUNCHER_RUN_MAIN_UI_H_
#define LAUNCHER_RUN_MAIN_UI_H_

// Brings up the launcher's user interface on the UI thread: makes the
// launcher folder the current directory and decides the install state as
// the main window's initialisation does. Called once, before the UI message
// loop runs; the loop then runs until the user interface ends it.
void RunMainUI();

#endif  // LAUNCHER_RUN_MAIN_UI_H_
