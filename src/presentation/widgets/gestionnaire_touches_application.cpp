#include "presentation/widgets/gestionnaire_touches_application.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <utility>

namespace {

struct EntreeToucheApplication {
    int id;
    GestionnaireTouchesApplication::Gestionnaire gestionnaire;
};

QList<EntreeToucheApplication>& entreesTouchesApplication()
{
    static QList<EntreeToucheApplication> entrees;
    return entrees;
}

// Offers every key press to the handlers. A key that no handler takes goes on to the focused
// widget and its parents as usual, and may be offered again on its way.
class FiltreTouchesApplication : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() != QEvent::KeyPress)
            return QObject::eventFilter(objet, evenement);
        // A dialog or menu open over the pages takes its own keys: no page shortcut acts inside it
        // (Ctrl+Z is the text's undo in an editor, Escape closes only the dialog).
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return QObject::eventFilter(objet, evenement);
        auto* touche = static_cast<QKeyEvent*>(evenement);
        // A copy: a handler may add or remove handlers.
        const QList<EntreeToucheApplication> entrees = entreesTouchesApplication();
        for (auto it = entrees.crbegin(); it != entrees.crend(); ++it) {
            if (it->gestionnaire(touche))
                return true;
        }
        return QObject::eventFilter(objet, evenement);
    }
};

int prochainIdToucheApplication = 1;
QPointer<FiltreTouchesApplication> filtreTouchesApplication;

} // namespace

int GestionnaireTouchesApplication::ajouter(Gestionnaire gestionnaire)
{
    if (!filtreTouchesApplication && QCoreApplication::instance()) {
        filtreTouchesApplication = new FiltreTouchesApplication(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filtreTouchesApplication);
    }
    const int id = prochainIdToucheApplication++;
    entreesTouchesApplication().append({id, std::move(gestionnaire)});
    return id;
}

void GestionnaireTouchesApplication::retirer(int id)
{
    entreesTouchesApplication().removeIf([id](const EntreeToucheApplication& e) { return e.id == id; });
}

int GestionnaireTouchesApplication::nombre()
{
    return static_cast<int>(entreesTouchesApplication().size());
}
