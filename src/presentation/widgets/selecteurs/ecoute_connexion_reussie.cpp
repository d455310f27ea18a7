/*
 * Subscribes once to the server state holder of the nearest root view above the widget, watching
 * the widget's own events until one is found.
 */
#include "presentation/widgets/selecteurs/ecoute_connexion_reussie.h"

#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/application_quorbelin.h"

#include <QEvent>
#include <QWidget>

EcouteConnexionReussie::EcouteConnexionReussie(QWidget* widget, std::function<void()> action)
    : QObject(widget), _widget(widget), _action(std::move(action))
{
    widget->installEventFilter(this);
    _chercherBloc();
}

bool EcouteConnexionReussie::eventFilter(QObject* objet, QEvent* evenement)
{
    // A set _bloc prevents a second subscription, which would run the action twice per connection.
    // As a QPointer it turns null if the holder is destroyed, and the next show searches again.
    if (objet == _widget && !_bloc && (evenement->type() == QEvent::ParentChange || evenement->type() == QEvent::Show))
        _chercherBloc();
    return QObject::eventFilter(objet, evenement);
}

void EcouteConnexionReussie::_chercherBloc()
{
    // A dialog's parent chain leads to the window too.
    for (QWidget* ancetre = _widget->parentWidget(); ancetre; ancetre = ancetre->parentWidget()) {
        auto* racine = qobject_cast<ApplicationQuorbelin*>(ancetre);
        if (!racine)
            continue;
        ServeurBloc* bloc = racine->serveurBloc().get();
        _bloc = bloc;
        // This object is passed as the listener, and it goes with its parent widget.
        bloc->ecouter(this, [this](const EtatServeur& etat) {
            if (std::holds_alternative<EtatServeurConnexionReussie>(etat))
                _action();
        });
        return;
    }
}
