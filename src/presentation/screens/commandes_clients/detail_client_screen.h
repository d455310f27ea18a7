#pragma once
// One customer of the shop: identity, figures, contact, addresses and orders; edited through
// the customer editor, deleted after a confirmation. A full page: its back button or Escape
// closes it (Escape left to a dialog or a page pushed over it) and hands the opener the deleted
// id, the customer edited here, or nothing.
#include "entites/client.h"
#include "entites/commande.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CorpsFiche;
class QKeyEvent;
class QLabel;
class QToolButton;
class ServiceClients;
class ServiceCommandes;

// What the page hands its opener when it closes: at most one of the two.
struct ResultatFicheClient {
    std::optional<qint64> idSupprime;
    std::optional<Client> client;
};

class DetailClientScreen : public QWidget {
    Q_OBJECT
public:
    DetailClientScreen(qint64 idClient, std::optional<Client> client, QWidget* parent = nullptr);
    ~DetailClientScreen() override;

    // Called once, when the page closes.
    void definirSurResultat(std::function<void(const ResultatFicheClient&)> surResultat);

protected:
    void changeEvent(QEvent* evenement) override;

private:
    QCoro::Task<> _chargerClient();
    QCoro::Task<> _chargerCommandesClient();
    void _ouvrirDialogModification();
    QCoro::Task<> _confirmerSuppression();
    void _reconstruire();
    QWidget* _construireContenu();
    QWidget* _construireEnTete();
    QWidget* _construireStatistiques();
    QWidget* _construireContact();
    QWidget* _construireAdresses();
    QWidget* _construireCommandes();
    void _ouvrirDetailCommande(const Commande& commande);
    void _fermer(ResultatFicheClient resultat);
    void _fermerSelonModification();
    bool _gererTouches(QKeyEvent* evenement);

    qint64 _idClient;
    std::shared_ptr<ServiceClients> _serviceClients;
    std::shared_ptr<ServiceCommandes> _serviceCommandes;
    std::optional<Client> _client;
    QList<Commande> _commandes;
    bool _chargement = true;
    bool _chargementCommandes = false;
    std::optional<QString> _erreur;
    bool _modifie = false;
    bool _detailCommandeOuvert = false;
    bool _fermeture = false;
    int _idTouches = 0;
    std::function<void(const ResultatFicheClient&)> _surResultat;

    QLabel* _titre = nullptr;
    QToolButton* _boutonRetour = nullptr;
    QToolButton* _boutonModifier = nullptr;
    QToolButton* _boutonSupprimer = nullptr;
    QWidget* _selecteurBoutique = nullptr;
    std::unique_ptr<CorpsFiche> _corps;
};
