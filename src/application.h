#pragma once
// The application's entry routine: prepares the window, the translations and the first phase
// of service registration, then shows the initialisation screen. Returns the exit code.
int lancerApplication(int argc, char** argv);
