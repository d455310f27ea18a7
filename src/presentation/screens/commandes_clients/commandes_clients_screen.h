#pragma once
// The shop's orders and customers, in two tabs over the shared holders: each tab a row of two
// figures over a read-only grid. A double-click opens the order or the customer; the customers
// tab creates a customer. A full page: its back button or Escape closes it, Escape being left
// to a page pushed over it, a dialog or a menu.
#include "entites/client.h"
#include "entites/commande.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class ClientsBloc;
class CommandesBloc;
class GrilleDonnees;
class QKeyEvent;
class QLabel;
class QStackedLayout;
class QTabWidget;
class QToolButton;
struct EvenementLigneGrille;

class CommandesClientsScreen : public QWidget {
    Q_OBJECT
public:
    explicit CommandesClientsScreen(QWidget* parent = nullptr);
    ~CommandesClientsScreen() override;

    // One shop when the configuration holds a selected shop other than 0, else none: every shop.
    static std::optional<QList<qint64>> idsBoutiques();

protected:
    // Amounts are written again in the new language.
    void changeEvent(QEvent* evenement) override;

private:
    // The parts of one tab's body.
    struct Onglet {
        QStackedLayout* corps = nullptr;
        QWidget* chargement = nullptr;
        QWidget* erreur = nullptr;
        QWidget* contenu = nullptr;
        QLabel* valeur1 = nullptr;
        QLabel* valeur2 = nullptr;
        GrilleDonnees* grille = nullptr;
        bool charge = false;
    };

    QWidget* _construireBarreTitre();
    QWidget* _construireOnglet(Onglet& onglet, QWidget* grille, const char* nomObjet);
    QWidget* _construireStatCard(int rang, const QString& cleLibelle, int pictogramme, QLabel** valeur);
    void _appliquerEtatCommandes();
    void _appliquerEtatClients();
    void _afficherErreur(Onglet& onglet, const QString& message, std::function<void()> reessayer);
    void _montrerCommandes();
    void _afficherChiffreAffaires();
    void _montrerClients();
    void _onTabChanged(int index);
    void _rechargerOngletActif(bool forcerSync = false);
    void _chargerCommandes(bool forcerSync);
    void _chargerClients(bool forcerSync);
    void _ouvrirDetailCommande(const EvenementLigneGrille& evenement);
    void _ouvrirFicheClient(const EvenementLigneGrille& evenement);
    void _ajouterClient();
    bool _gererTouches(QKeyEvent* evenement);

    std::shared_ptr<CommandesBloc> _commandesBloc;
    std::shared_ptr<ClientsBloc> _clientsBloc;
    QList<Commande> _commandes;
    QList<Client> _clients;
    QHash<qint64, StatutCommande> _statutsParId;
    bool _pageEnfantOuverte = false;
    bool _fermeture = false;
    int _idTouches = 0;

    QTabWidget* _onglets = nullptr;
    QToolButton* _boutonAjouterClient = nullptr;
    Onglet _ongletCommandes;
    Onglet _ongletClients;
};
