#pragma once
// The servers page: the saved server profiles as a grid of cards, built from the states of the
// server state holder; connecting, selecting, deleting, clearing the caches, importing and
// exporting profile files, and the demonstration servers. The editor of a profile opens from
// _afficherFormulaireServeur.
#include "entites/serveur.h"
#include "presentation/blocs/serveur_state.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

class GestionnaireServeurs;
class QScrollArea;
class QVBoxLayout;
class ServeurBloc;
class ServiceImportExportServeurs;

class ServeursScreen : public QWidget {
    Q_OBJECT
public:
    // The holder is the root view's one; the page asks it for the list when it starts.
    explicit ServeursScreen(std::shared_ptr<ServeurBloc> bloc, QWidget* parent = nullptr);
    ~ServeursScreen() override;

Q_SIGNALS:
    // A connection has just succeeded: the global search field should take the focus (sent
    // after the next frame).
    void focusRechercheDemande();

private:
    void _surEtat(const EtatServeur& etat);
    // Rebuilds the body from the holder's current state and the selection.
    void _construireCorps();
    QWidget* _construireGrille(const QList<Serveur>& serveurs);
    QWidget* _construireVueErreur(const QString& message);
    QWidget* _construireVueChargement();
    QWidget* _construireVueVide();

    void _connecterServeur(const Serveur& serveur);
    void _selectionnerServeur(const Serveur& serveur);
    // The editor of a profile: to add (neither given), edit or clone one.
    QCoro::Task<> _afficherFormulaireServeur(std::optional<Serveur> serveurAModifier = std::nullopt,
                                             std::optional<Serveur> serveurACloner = std::nullopt);
    QCoro::Task<> _supprimerServeur(Serveur serveur);
    QCoro::Task<> _viderCachesServeur();
    QCoro::Task<> _importerServeurs();
    QCoro::Task<> _exporterServeurs();
    QCoro::Task<> _chargerServeursDemo();
    // An information notice naming the imported servers that took another name.
    void _annoncerRenommages(const QStringList& renommages);
    QSet<QString> _obtenirIdentifiantsServeursExistants() const;

    std::shared_ptr<ServeurBloc> _bloc;
    std::shared_ptr<GestionnaireServeurs> _gestionnaire;
    std::shared_ptr<ServiceImportExportServeurs> _importExport;
    std::optional<Serveur> _selectionne;
    QVBoxLayout* _zoneCorps = nullptr;
    QWidget* _corps = nullptr;
};
