#pragma once
// The root view: the application's one window. It holds the navigation stack, which starts on
// the initialisation screen.
#include <QMainWindow>
#include <memory>

class ServeurBloc;

class ApplicationQuorbelin : public QMainWindow {
    Q_OBJECT
public:
    explicit ApplicationQuorbelin(QWidget* parent = nullptr);

    // Brings a full-screen, maximised or minimised window back to normal, then sizes, centres,
    // shows and focuses it.
    void afficherFenetre();

    // The one server state holder of the window, asked from the service locator on first use;
    // the pages and the status bar all take this one.
    std::shared_ptr<ServeurBloc> serveurBloc();

private:
    std::shared_ptr<ServeurBloc> _serveurBloc;
};
