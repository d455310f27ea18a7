#pragma once
// The supplier page: the shared page over the supplier holder, with the main address's columns
// and the country column, a choice among "-" and the countries read at the first loaded list.
//
//     auto* page = new FournisseursScreen(obtenirInstance<FournisseursBloc>());
#include "entites/fournisseur.h"
#include "entites/pays.h"
#include "presentation/screens/marques_fournisseurs/page_marques_fournisseurs.h"

class FournisseursBloc;
class ServiceDebug;
class ServicePays;

class FournisseursScreen : public PageMarquesFournisseurs {
    Q_OBJECT
public:
    explicit FournisseursScreen(std::shared_ptr<FournisseursBloc> bloc, QWidget* parent = nullptr);
    ~FournisseursScreen() override;

    static Genre genre();
    const QList<Fournisseur>& fournisseursAffiches() const { return _fournisseurs; }
    const QList<Pays>& paysDisponibles() const { return _pays; }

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
    void _preparerModification(qint64 id, const QString& champ, QVariant& ancienne, QVariant& nouvelle) const override;
    void _avantListeChargee() override;
    void _ouvrirDialogueAjout() override;
    void _ouvrirDialogueModification(qint64 id) override;
    ContratDialogImport _contratImport() const override;
    void _exporter() override;
    std::optional<QString> _urlSite(const ServiceNavigationWeb& web, const Serveur& serveur,
                                    std::optional<qint64> id) const override;

private:
    const Fournisseur* _trouverFournisseurParId(qint64 id) const;
    // The editor's result of a creation: one add request.
    void _gererAjoutFournisseur(const QVariantMap& resultat);
    // The editor's result of an edit, compared with the holder's current supplier: one field
    // change per changed value.
    void _gererModificationFournisseur(qint64 id, const QVariantMap& resultat);
    static QCoro::Task<> _lancerExport(QPointer<FournisseursScreen> page);
    void _indexer();
    static QCoro::Task<> _chargerPays(QPointer<FournisseursScreen> page);

    std::shared_ptr<FournisseursBloc> _bloc;
    std::shared_ptr<ServiceDebug> _serviceDebug;
    std::shared_ptr<ServicePays> _servicePays;
    QList<Fournisseur> _fournisseurs;
    QHash<qint64, int> _index;
    QList<Pays> _pays;
    bool _chargementPays = false;
};
