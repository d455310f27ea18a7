#pragma once
// Runs an action each time the window's server state holder (the one the root view keeps)
// enters EtatServeurConnexionReussie: the toolbar selectors reload their lists after a
// connection asked through it. The holder is looked up among the widget's ancestors when the
// widget is built, given a parent or shown, until found; a widget outside the root view hears
// nothing.
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class ServeurBloc;

class EcouteConnexionReussie : public QObject {
public:
    // Owned by `widget`; the action runs on the UI thread while the widget lives.
    EcouteConnexionReussie(QWidget* widget, std::function<void()> action);

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void _chercherBloc();

    QWidget* _widget;
    std::function<void()> _action;
    QPointer<ServeurBloc> _bloc;
};
