#pragma once
// One order in full: header, state chips (one click puts the order in that state), lines,
// totals and facts, and the way to its customer. Works through the shared order holder. A full
// page: its back button or Escape closes it, Escape being left to a page pushed over it.
#include "entites/commande.h"

#include <QWidget>
#include <memory>
#include <optional>

class CommandesBloc;
class CorpsFiche;
class QKeyEvent;
class QLabel;
class QVBoxLayout;

class DetailCommandeScreen : public QWidget {
    Q_OBJECT
public:
    // `commande`: the order at hand, usually without its lines (they are then loaded).
    DetailCommandeScreen(qint64 id, Commande commande, QWidget* parent = nullptr);
    ~DetailCommandeScreen() override;

protected:
    void changeEvent(QEvent* evenement) override;

private:
    void _chargerCommande(bool forcerSynchronisation = false);
    void _appliquerEtat();
    void _reconstruire();
    QWidget* _construireEnTete();
    QWidget* _construireSectionStatut();
    QWidget* _construireSectionLignes();
    QWidget* _construireSectionTotaux();
    QWidget* _construireSectionInfos();
    void _ouvrirFicheClient();
    bool _gererTouches(QKeyEvent* evenement);

    qint64 _id;
    std::shared_ptr<CommandesBloc> _bloc;
    Commande _commande;
    bool _chargement = true;
    std::optional<QString> _erreur;
    bool _pageEnfantOuverte = false;
    bool _fermeture = false;
    int _idTouches = 0;

    QLabel* _titre = nullptr;
    std::unique_ptr<CorpsFiche> _corps;
};
