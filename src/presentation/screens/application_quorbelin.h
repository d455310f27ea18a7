#pragma once
// The root view: the application's one window. It holds the navigation stack, which starts on
// the initialisation screen.
#include <QMainWindow>

class ApplicationQuorbelin : public QMainWindow {
    Q_OBJECT
public:
    explicit ApplicationQuorbelin(QWidget* parent = nullptr);

    // Brings a full-screen, maximised or minimised window back to normal, then sizes, centres,
    // shows and focuses it.
    void afficherFenetre();
};
