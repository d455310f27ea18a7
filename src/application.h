#pragma once
// The application's entry routine: prepares the window, the translations and the first phase
// of service registration, then shows the initialisation screen. Returns the exit code.
int lancerApplication(int argc, char** argv);

// The end of a program, once its event loop has returned and before its services go: the tasks
// it left waiting end (each local database runs what was posted to it, the pool threads end their
// work, then what is posted is delivered, deletions included), in rounds until one delivers
// nothing, bounded.
void terminerTachesEnAttente();
