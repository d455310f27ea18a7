#pragma once
// The feature page: the features above the values of the selected feature (or of every
// feature), on the shared feature holder. Features and values are added through their dialogs,
// a feature is selected through its filter cell, names, positions and texts are edited in their
// cells (names and texts in the selected language) or in their editors, shops in their cell,
// lists are exported and selected rows are deleted as a batch.
//
//     auto* page = new CaracteristiquesScreen(obtenirInstance<CaracteristiquesBloc>());
#include "entites/groupe_caracteristique.h"
#include "presentation/screens/attributs_caracteristiques/page_groupes_valeurs.h"

class CaracteristiquesBloc;
class MarquesCellules;

class CaracteristiquesScreen : public PageGroupesValeurs {
    Q_OBJECT
public:
    explicit CaracteristiquesScreen(std::shared_ptr<CaracteristiquesBloc> bloc, QWidget* parent = nullptr);
    ~CaracteristiquesScreen() override;

    const QList<GroupeCaracteristique>& caracteristiques() const { return _caracteristiques; }
    // The value rows of these features in this language: the language's record, else the first
    // record, else the value's own text.
    static QList<LigneGrille> convertirValeursEnRows(const QList<GroupeCaracteristique>& caracteristiques, qint64 idLangue);
    // The feature rows in this language.
    static QList<LigneGrille> convertirCaracteristiquesEnRows(const QList<GroupeCaracteristique>& caracteristiques,
                                                              qint64 idLangue);
    // A column of the features grid; a tap on the filter cell calls `surFiltre`.
    static ColonneGrille colonneCaracteristique(const QString& champ, const QString& titre, MarquesCellules* marques,
                                                std::function<void(const LigneGrille&)> surFiltre);
    // A column of the feature values grid.
    static ColonneGrille colonneValeurCaracteristique(const QString& champ, const QString& titre, MarquesCellules* marques);

protected:
    EtatGroupesValeurs _etatCourant() const override;
    void _ecouterBloc(std::function<void()> surEtat) override;
    void _envoyerChargement(bool forcer, RappelProgression progression) override;
    void _envoyerSelection(std::optional<qint64> id) override;
    int _nombreGroupes() const override { return static_cast<int>(_caracteristiques.size()); }
    int _nombreValeurs() const override;
    QList<LigneGrille> _lignesGroupes(qint64 idLangue) const override;
    QList<LigneGrille> _lignesValeurs(qint64 idLangue) const override;
    QList<ColonneGrille> _colonnesGroupes() override;
    QList<ColonneGrille> _colonnesValeurs() override;
    QString _champIdGroupe() const override { return QStringLiteral("id_feature"); }
    QString _champIdValeur() const override { return QStringLiteral("id_feature_value"); }
    QString _nomColonne(bool groupes, const QString& champ) const override;
    void _ouvrirDialogueAjoutGroupe() override;
    void _ouvrirDialogueAjoutValeur() override;
    TextesSuppression _textesSuppression(bool groupes) const override;
    void _envoyerSuppression(bool groupes, QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                             std::function<void(int, int)> progression) override;
    void _surChangementCellule(bool groupes, const ChangementCellule& changement) override;
    void _ouvrirEdition(bool groupes, qint64 id) override;
    void _exporter(bool groupes) override;
    void _grilleGroupesChargee(GrilleDonnees* grille) override;
    void _grilleValeursChargee(GrilleDonnees* grille) override;
    bool _ajoutEnCours() const override { return _caracteristiqueAReveler.has_value() || _revelerDerniereValeur; }

private:
    void _gererAjoutCaracteristique(const QVariantMap& resultat);
    void _gererAjoutValeur(const QVariantMap& resultat);
    void _modifierCaracteristiqueParChamp(qint64 id, const QString& champ, const QVariant& valeur);
    void _modifierValeurCaracteristiqueParChamp(qint64 id, const QString& champ, const QVariant& valeur);
    void _modifierBoutiquesCaracteristique(qint64 id, const QList<qint64>& ids);
    void _ouvrirDialogueEditionCaracteristique(qint64 id);
    void _gererEditionCaracteristique(const QVariantMap& resultat);
    void _ouvrirDialogueEditionValeurCaracteristique(qint64 id);
    void _gererEditionValeurCaracteristique(const QVariantMap& resultat);
    static QCoro::Task<> _exporterListe(QPointer<CaracteristiquesScreen> page, bool groupes);
    // The features whose values the lower grid shows: the selected one, else all.
    QList<GroupeCaracteristique> _caracteristiquesFiltrees() const;

    std::shared_ptr<CaracteristiquesBloc> _bloc;
    QList<GroupeCaracteristique> _caracteristiques;
    // A feature to bring into view after the next load; -1 for a new one whose id is unknown.
    std::optional<qint64> _caracteristiqueAReveler;
    bool _revelerDerniereValeur = false;
};
