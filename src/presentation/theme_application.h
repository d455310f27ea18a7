#pragma once
// The application's look: blue palette, blue title bars and raised buttons, light grey cards
// and scroll bars, tooltips shown at once, the focus ring and Enter on buttons. Applied once to
// the whole application.
class QApplication;

void appliquerThemeApplication(QApplication& application);
