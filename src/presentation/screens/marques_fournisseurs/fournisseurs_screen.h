#pragma once
// The supplier page: the shared page over the supplier holder, with the main address's columns
// and the country column, a choice among "-" and the countries read at the first loaded list.
//
//     auto* page = new FournisseursScreen(obtenirInstance<FournisseursBloc>());
#include "entites/fournisseur.h"
#include "entites/pays.h"
#include "presentation/screens/marques_fournisseurs/page_catalogue.h"

class FournisseursBloc;
struct DescriptionBlocFournisseurs;
class ServiceDebug;
class ServicePays;

class FournisseursScreen : public PageCatalogue<DescriptionBlocFournisseurs, FournisseursBloc, Fournisseur> {
    Q_OBJECT
public:
    explicit FournisseursScreen(std::shared_ptr<FournisseursBloc> bloc, QWidget* parent = nullptr);
    ~FournisseursScreen() override;

    static Genre genre();
    const QList<Fournisseur>& fournisseursAffiches() const { return _entites; }
    const QList<Pays>& paysDisponibles() const { return _pays; }

protected:
    QList<LigneGrille> _lignes(qint64 idLangue) const override;
    bool _habillerColonne(const DefinitionColonneCatalogue& d, OptionsColonne& options) override;
    void _preparerModification(qint64 id, const QString& champ, QVariant& ancienne, QVariant& nouvelle) const override;
    void _avantListeChargee() override;
    void _ouvrirDialogueAjout() override;
    void _ouvrirDialogueModification(qint64 id) override;
    void _exporter() override;
    std::optional<QString> _urlSite(const ServiceNavigationWeb& web, const Serveur& serveur,
                                    std::optional<qint64> id) const override;

private:
    // The editor's result of a creation: one add request.
    void _gererAjoutFournisseur(const QVariantMap& resultat);
    // The editor's result of an edit, compared with the holder's current supplier: one field
    // change per changed value.
    void _gererModificationFournisseur(qint64 id, const QVariantMap& resultat);
    static QCoro::Task<> _lancerExport(QPointer<FournisseursScreen> page);
    static QCoro::Task<> _chargerPays(QPointer<FournisseursScreen> page);

    std::shared_ptr<ServiceDebug> _serviceDebug;
    std::shared_ptr<ServicePays> _servicePays;
    QList<Pays> _pays;
    bool _chargementPays = false;
};
