#pragma once
// Key handlers for the whole application, whatever widget has the focus: one event filter on
// the application calls the handlers, the latest installed first; a handler that answers
// true consumes the key. A key that no handler takes goes on as usual and may be offered again
// on its way to the focused widget's parents, so handlers act only on the keys they take.
// While a modal dialog or a popup menu is open, no handler is offered a key: the dialog or menu
// takes its own keys (this is the one place that rule lives).
//
//     const int id = GestionnaireTouchesApplication::ajouter([](QKeyEvent* e) { return e->key() == Qt::Key_Escape; });
//     GestionnaireTouchesApplication::retirer(id);
#include <functional>

class QKeyEvent;

class GestionnaireTouchesApplication {
public:
    GestionnaireTouchesApplication() = delete;

    using Gestionnaire = std::function<bool(QKeyEvent*)>;
    // Installs the filter on the application at the first call; the handler's id.
    static int ajouter(Gestionnaire gestionnaire);
    static void retirer(int id);
    static int nombre();
};
