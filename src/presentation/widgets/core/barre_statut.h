#pragma once
// The status band at the bottom of the home screen: the current server's connection state,
// the last log message, the global search field and the debug button. It tells the user when a
// server gets connected or loses its connection, and 500 ms after it is set up gives the
// search field the focus when a server is current. The home screen builds a new one at each
// change of interface language.
//
//     bandeBasse->addWidget(new BarreStatut(racine->serveurBloc()));
#include "config/enumerations.h"
#include "presentation/blocs/serveur_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <chrono>
#include <memory>

class BoutonDebugWidget;
class ChampRechercheGlobale;
class IndicateurConnexionWidget;
class QHBoxLayout;
class QLabel;
class ServeurBloc;
class ServiceDebug;
struct MessageDebug;
struct Serveur;

class BarreStatut : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds delaiPremiereVerificationParDefaut{500};

    // `bloc`: the root view's server state holder. The debug log and the server manager come
    // from the service locator.
    explicit BarreStatut(std::shared_ptr<ServeurBloc> bloc, QWidget* parent = nullptr,
                         std::chrono::milliseconds delaiPremiereVerification = delaiPremiereVerificationParDefaut);

    // The name and state the connection zone shows for a state of the holder.
    struct ZoneConnexion {
        QString nom;
        EtatConnexion etat = EtatConnexion::deconnecte;
    };
    static ZoneConnexion zoneConnexion(const EtatServeur& etat);

    // The first check leaves the keyboard focus where it is: a bar built anew while the user
    // works elsewhere (a language chosen with the arrow keys) does not take it away.
    void laisserLeFocus() { _prendreFocus = false; }

    ChampRechercheGlobale* champRecherche() const { return _champRecherche; }
    BoutonDebugWidget* boutonDebug() const { return _boutonDebug; }
    // The connection state shown now.
    EtatConnexion etatAffiche() const { return _etatAffiche; }

private:
    void _appliquerEtatServeur(const EtatServeur& etat);
    void _surNouveauMessage(const MessageDebug& message);
    void _surChangementConnexion(const Serveur& serveur);
    QCoro::Task<> _premiereVerification();

    std::shared_ptr<ServeurBloc> _bloc;
    bool _prendreFocus = true;
    std::shared_ptr<ServiceDebug> _serviceDebug;
    QHBoxLayout* _zoneIndicateur;
    IndicateurConnexionWidget* _indicateur = nullptr;
    QLabel* _nomServeur;
    QLabel* _etatServeur;
    QLabel* _dernierMessage;
    ChampRechercheGlobale* _champRecherche;
    BoutonDebugWidget* _boutonDebug;
    EtatConnexion _etatAffiche = EtatConnexion::deconnecte;
};
