#pragma once
// The attribute page: the attribute groups above the values of the selected group (or of every
// group), on the shared attribute holder. Groups are added, selected through their filter
// cell, edited in their cells (names in the selected language, type, colour flag by two taps,
// position, shops) or in their editor, exported and deleted as a cancellable batch. Values are
// edited in their cells (name, position), their colour in the colour picker, or in their editor.
//
//     auto* page = new AttributsScreen(obtenirInstance<AttributsBloc>());
#include "entites/groupe_attribut.h"
#include "presentation/screens/attributs_caracteristiques/page_groupes_valeurs.h"

class AttributsBloc;
class CelluleArmee;
class MarquesCellules;

class AttributsScreen : public PageGroupesValeurs {
    Q_OBJECT
public:
    explicit AttributsScreen(std::shared_ptr<AttributsBloc> bloc, QWidget* parent = nullptr);
    ~AttributsScreen() override;

    const QList<GroupeAttribut>& groupesAffiches() const { return _groupes; }
    // The colour a value's colour text is painted with: "#" and hexadecimal digits read as an
    // ARGB number made opaque, anything else grey.
    static QColor couleurPeinte(const QString& texte);
    // The colour the picker opens on: six digits (without any "#"), else white.
    static QColor couleurInitialeSelecteur(const QString& texte);
    // The group rows of these groups in this language.
    static QList<LigneGrille> convertirGroupesEnRows(const QList<GroupeAttribut>& groupes, qint64 idLangue);
    // What a groups column calls back into its page: the filter cell's tap, the colour flag
    // shown, its confirmed toggle, and the cell armed by a first tap.
    struct RappelsColonneGroupe {
        std::function<void(const LigneGrille&)> surFiltre;
        std::function<bool(const LigneGrille&)> couleurActuelle;
        std::function<void(const LigneGrille&)> surBasculeCouleur;
        std::shared_ptr<CelluleArmee> celluleArmee;
    };
    // A column of the groups grid (the title is dropped for the filter column).
    static ColonneGrille colonneGroupeAttribut(const QString& champ, const QString& titre, MarquesCellules* marques,
                                               const RappelsColonneGroupe& rappels);
    // The value rows of these groups (of the group `idGroupe` only when given) in this language.
    static QList<LigneGrille> convertirAttributsEnRows(const QList<GroupeAttribut>& groupes, qint64 idLangue,
                                                       std::optional<qint64> idGroupe);
    // A column of the values grid; a click on a colour cell calls `surClicCouleur`.
    static ColonneGrille colonneValeurAttribut(const QString& champ, const QString& titre, MarquesCellules* marques,
                                               std::function<void(const LigneGrille&)> surClicCouleur);

protected:
    EtatGroupesValeurs _etatCourant() const override;
    void _ecouterBloc(std::function<void()> surEtat) override;
    void _envoyerChargement(bool forcer, RappelProgression progression) override;
    void _envoyerSelection(std::optional<qint64> id) override;
    int _nombreGroupes() const override { return static_cast<int>(_groupes.size()); }
    int _nombreValeurs() const override;
    QList<LigneGrille> _lignesGroupes(qint64 idLangue) const override;
    QList<LigneGrille> _lignesValeurs(qint64 idLangue) const override;
    QList<ColonneGrille> _colonnesGroupes() override;
    QList<ColonneGrille> _colonnesValeurs() override;
    QString _champIdGroupe() const override { return QStringLiteral("id_attribute_group"); }
    QString _champIdValeur() const override { return QStringLiteral("id_attribute"); }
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
    void _listeRechargee() override;
    bool _ajoutEnCours() const override { return _groupeAjoute || _valeurAjoutee; }

private:
    void _gererAjoutGroupe(const QVariantMap& resultat);
    void _gererAjoutValeur(const QVariantMap& resultat);
    void _modifierGroupeAttributParChamp(qint64 idGroupe, const QString& champ, const QVariant& valeur);
    void _modifierValeurAttributParChamp(qint64 idValeur, const QString& champ, const QVariant& valeur);
    void _modifierBoutiquesGroupeAttribut(qint64 idGroupe, const QList<qint64>& ids);
    void _ouvrirDialogueEditionGroupeAttribut(qint64 idGroupe);
    void _gererEditionGroupeAttribut(const QVariantMap& resultat);
    void _ouvrirDialogueEditionAttribut(qint64 idValeur);
    void _gererEditionAttribut(const QVariantMap& resultat);
    static QCoro::Task<> _gererClicCouleurAttributParId(QPointer<AttributsScreen> page, qint64 idValeur, QString texte);
    static QCoro::Task<> _exporterListe(QPointer<AttributsScreen> page, bool groupes);

    std::shared_ptr<AttributsBloc> _bloc;
    QList<GroupeAttribut> _groupes;
    bool _groupeAjoute = false;
    bool _valeurAjoutee = false;
    // The colour flags toggled since the last load, by cell key.
    QHash<QString, bool> _couleursBasculees;
    std::shared_ptr<CelluleArmee> _celluleArmee;
};
