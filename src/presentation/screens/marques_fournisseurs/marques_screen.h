#pragma once
// The brand page: the shared page over the brand holder, with the brands' logo column (a click
// opens the logo dialog).
//
//     auto* page = new MarquesScreen(obtenirInstance<MarquesBloc>());
#include "entites/marque.h"
#include "presentation/blocs/marques_state.h"
#include "presentation/screens/marques_fournisseurs/page_marques_fournisseurs.h"

class MarquesBloc;
class VignettesMarques;

class MarquesScreen : public PageMarquesFournisseurs {
    Q_OBJECT
public:
    explicit MarquesScreen(std::shared_ptr<MarquesBloc> bloc, QWidget* parent = nullptr);
    ~MarquesScreen() override;

    static Genre genre();
    const QList<Marque>& marquesAffichees() const { return _marques; }
    const MarquesBloc& bloc() const { return *_bloc; }
    VignettesMarques* vignettes() const { return _vignettes; }

protected:
    void _envoyerChargement(bool forcer, std::function<void(int, const QString&)> progression) override;
    void _envoyerModification(qint64 id, QString champ, std::optional<QVariant> ancienne, QVariant valeur,
                              std::optional<qint64> idLangue) override;
    void _envoyerSuppression(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                             std::function<void(int, int)> progression) override;
    QList<LigneGrille> _lignes(qint64 idLangue) const override;
    bool _contient(qint64 id) const override { return _index.contains(id); }
    QList<qint64> _boutiquesDe(qint64 id) const override;
    void _remplacerBoutiques(qint64 id, QList<qint64> ids) override;
    EtatCatalogue _etatCourant() const override;
    bool _habillerColonne(const DefinitionColonneCatalogue& d, OptionsColonne& options) override;
    QList<EntreeMenu> _entreesMenuLigne(qint64 id) const override;
    void _gererActionLigneSupplementaire(const QString& valeur, qint64 id) override;
    void _ouvrirDialogueAjout() override;
    void _ouvrirDialogueModification(qint64 id) override;
    void _apresAjout(const EtatCatalogue& etat) override;
    ContratDialogImport _contratImport() const override;
    void _exporter() override;
    std::optional<QString> _urlSite(const ServiceNavigationWeb& web, const Serveur& serveur,
                                    std::optional<qint64> id) const override;

private:
    const Marque* _trouverMarqueParId(qint64 id) const;
    void _indexer();
    // The editor's result of a creation: one add request; its logo waits for that creation.
    void _gererAjoutMarque(const QVariantMap& resultat);
    // The editor's result of an edit, compared with the holder's current brand: one field change
    // per changed value, then the logo sent or deleted.
    void _gererModificationMarque(qint64 id, const QVariantMap& resultat);
    // A creation or its failure ends the logo waiting for it.
    void _suivreLogosEnAttente(const MarquesState& etat);
    static QCoro::Task<> _uploaderImageApresCreationReussie(QPointer<MarquesScreen> page, Marque marque, QString chemin);
    static QCoro::Task<> _appliquerLogoModifie(QPointer<MarquesScreen> page, Marque marque, std::optional<QString> chemin);
    // The logo dialog of a brand; the dialog-open flag while it shows.
    void _gererClicImage(const Marque& marque);
    static QCoro::Task<> _afficherDialogueImage(QPointer<MarquesScreen> page, Marque marque);
    static QCoro::Task<> _lancerExport(QPointer<MarquesScreen> page);

    std::shared_ptr<MarquesBloc> _bloc;
    QList<Marque> _marques;
    QHash<qint64, int> _index;
    VignettesMarques* _vignettes;
    // Logos chosen in the add dialog, by the name of the brand whose creation they wait for.
    // Creations run side by side: a logo goes only to the brand its own request created.
    QList<std::pair<QString, QString>> _logosEnAttente;
    std::optional<std::pair<Marque, QString>> _logoAUploader;
};
