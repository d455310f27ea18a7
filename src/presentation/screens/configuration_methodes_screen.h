#pragma once
// The methods tab of the settings page: for each of the 33 kinds of operation, grouped by
// entity, the backend that serves it (the shop's API or its database), changed one operation
// at a time within what the current server's connection mode allows; three presets after a
// confirmation; how many operations use each method; the products' retrieval mode. Every value
// lives in GestionnaireConfigurationMethodes: the tab keeps only the current server's mode and
// draws everything again from the manager whenever that mode is read (a hidden tab, when it
// next shows).
//
//     auto* onglet = new EcranConfigurationMethodes;
//     onglet->rechargerDonnees(); // each time the settings page shows the tab
#include "config/enumerations.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class GestionnaireConfigurationMethodes;
class GestionnaireServeurs;
class QBoxLayout;
class QScrollArea;

class EcranConfigurationMethodes : public QWidget {
    Q_OBJECT
public:
    explicit EcranConfigurationMethodes(QWidget* parent = nullptr);
    ~EcranConfigurationMethodes() override;

    // Reads the current server's mode again, then draws the tab with the manager's values.
    void rechargerDonnees();

Q_SIGNALS:
    // The tab took the current server's mode again: drawn at once when it shows, else when it
    // next shows.
    void redessine();

protected:
    void showEvent(QShowEvent* evenement) override;

private:
    QCoro::Task<> _chargerModeServeurActuel();
    void _construireContenu();
    QWidget* _construireEnTete();
    QWidget* _construireDescription();
    QWidget* _construireStatistiques();
    QWidget* _construireModesRecuperation();
    // The operations' table, added to `dans` before its rows are built.
    void _construireTableauConfiguration(QBoxLayout* dans);
    QWidget* _construireSectionCategorie(const QString& cleTitre);
    QWidget* _construireLigneOperation(TypeOperation operation);
    QList<MethodeOperation> _filtrerMethodesSelonServeur(const QList<MethodeOperation>& methodes) const;

    QCoro::Task<> _changerMethode(TypeOperation operation, MethodeOperation methode);
    QCoro::Task<> _changerModeRecuperation(ModeRecuperationDonnees mode);
    enum class Preset { apiPourTout, bddPourTout, optimal };
    QCoro::Task<> _appliquerPreset(Preset preset);

    std::shared_ptr<GestionnaireConfigurationMethodes> _serviceMethodes;
    std::shared_ptr<GestionnaireServeurs> _depotServeur;
    std::optional<ModeConnexion> _modeConnexionServeur;
    QScrollArea* _defilement = nullptr;
    QWidget* _contenu = nullptr;
    bool _contenuPerime = true;
};
