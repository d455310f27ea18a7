#pragma once
// The brand page: the shared page over the brand holder, with the brands' logo column (a click
// opens the logo dialog).
//
//     auto* page = new MarquesScreen(obtenirInstance<MarquesBloc>());
#include "entites/marque.h"
#include "presentation/blocs/marques_state.h"
#include "presentation/screens/marques_fournisseurs/page_catalogue.h"

class MarquesBloc;
struct DescriptionBlocMarques;
class VignettesMarques;

class MarquesScreen : public PageCatalogue<DescriptionBlocMarques, MarquesBloc, Marque> {
    Q_OBJECT
public:
    explicit MarquesScreen(std::shared_ptr<MarquesBloc> bloc, QWidget* parent = nullptr);
    ~MarquesScreen() override;

    static Genre genre();
    const QList<Marque>& marquesAffichees() const { return _entites; }
    VignettesMarques* vignettes() const { return _vignettes; }

protected:
    QList<LigneGrille> _lignes(qint64 idLangue) const override;
    bool _habillerColonne(const DefinitionColonneCatalogue& d, OptionsColonne& options) override;
    QList<EntreeMenu> _entreesMenuLigne(qint64 id) const override;
    void _gererActionLigneSupplementaire(const QString& valeur, qint64 id) override;
    void _ouvrirDialogueAjout() override;
    void _ouvrirDialogueModification(qint64 id) override;
    void _apresAjout(const EtatCatalogue& etat) override;
    void _exporter() override;
    std::optional<QString> _urlSite(const ServiceNavigationWeb& web, const Serveur& serveur,
                                    std::optional<qint64> id) const override;

private:
    // The editor's result of a creation: one add request; its logo waits for that creation.
    void _gererAjoutMarque(const QVariantMap& resultat);
    // The editor's result of an edit, compared with the holder's current brand: one field change
    // per changed value, then the logo sent or deleted.
    void _gererModificationMarque(qint64 id, const QVariantMap& resultat);
    // A creation whose request carried a logo: that logo, for that brand, goes next.
    void _suivreLogosEnAttente(const MarquesState& etat);
    static QCoro::Task<> _uploaderImageApresCreationReussie(QPointer<MarquesScreen> page, Marque marque, QString chemin);
    static QCoro::Task<> _appliquerLogoModifie(QPointer<MarquesScreen> page, Marque marque, std::optional<QString> chemin);
    // The logo dialog of a brand; the dialog-open flag while it shows.
    void _gererClicImage(const Marque& marque);
    static QCoro::Task<> _lancerExport(QPointer<MarquesScreen> page);

    VignettesMarques* _vignettes;
    // The created brand and its logo, between its success state and the page's end-of-add step.
    std::optional<std::pair<Marque, QString>> _logoAUploader;
};
