#pragma once
// The drawing of every cell of the product grid and the page state it reads: the products
// behind the rows, the values and switches changed since the last load, the armed switch, the
// number of selected rows, the open-dialog flag, the specific-price markers, the change marks
// and the thumbnails. Cells of a product share product-level keys ("produit_12_active"), also
// on combination rows. A change of a value repaints its own cells only (ModeleGrille::
// remplacerValeur); a change that concerns every row (markers loaded) asks for one redraw.
//
//     auto* cellules = new CellulesProduits(marques, actions, page);
//     cellules->definirProduits(etat.produits);
//     const auto colonnes = ColonnesProduits::construireColonnes(modele, multi, api,
//         [cellules](const QString& cle, OptionsColonne o) { return cellules->habiller(cle, std::move(o)); });
#include "entites/produit.h"
#include "presentation/screens/produits/lignes_produits.h"
#include "presentation/widgets/grille/colonne_grille.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class CelluleArmee;
class GrilleDonnees;
class MarquesCellules;
class WidgetImageProduitLazy;

using ListeProduitsGrille = std::shared_ptr<const QList<Produit>>;

// What the cells ask of the page; every callback is optional.
struct ActionsCellulesProduits {
    // A switch confirmed: product id, column key, the shown value, the new one, and the
    // combination of a combination row.
    std::function<void(qint64 idProduit, QString champ, QVariant ancienne, QVariant nouvelle,
                       std::optional<qint64> idDeclinaison)>
        modifierProduitParChamp;
    // The dialog of a clickable cell ("categorie", "attributs", "caracteristiques",
    // "description", "descriptionCourte", "prix_speciaux"); the page clears the open-dialog
    // flag (terminerDialogue) when it closes.
    std::function<void(QString cle, Produit produit, std::optional<DeclinaisonProduit> declinaison)> ouvrirPopup;
    // The images dialog of the drawn product; the page clears the flag when it closes.
    std::function<void(Produit produit)> gererClicImage;
};

// The colours of the stock badge.
struct CouleursStock {
    QColor fond;
    QColor texte;
};

class CellulesProduits : public QObject {
    Q_OBJECT
public:
    CellulesProduits(MarquesCellules* marques, ActionsCellulesProduits actions, QObject* parent = nullptr);

    // The products of the last loaded state, the only source of rows and drawings.
    void definirProduits(ListeProduitsGrille produits);
    const ListeProduitsGrille& produits() const { return _produits; }
    // The products' texts and prices as the rows show them (language, tax rates).
    void definirContexte(ContexteLignesProduits contexte) { _contexte = std::move(contexte); }
    // The grid now showing the rows (none between grids).
    void definirGrille(GrilleDonnees* grille);
    GrilleDonnees* grille() const;

    const Produit* produit(qint64 idProduit) const;
    const Produit* produitDeLigne(const LigneGrille& ligne) const;
    std::optional<DeclinaisonProduit> declinaisonDeLigne(const LigneGrille& ligne) const;

    // Page state read by the drawings.
    int nombreSelections() const { return _nombreSelections; }
    void definirNombreSelections(int nombre);
    bool dialogueOuvert() const { return _dialogueOuvert; }
    void definirDialogueOuvert(bool ouvert) { _dialogueOuvert = ouvert; }
    const std::shared_ptr<CelluleArmee>& toggleArme() const { return _toggleArme; }
    const QHash<QString, QString>& valeursModifiees() const { return _valeursModifiees; }
    const QHash<QString, bool>& booleensModifies() const { return _booleensModifies; }
    // A new loaded state: the values come from the products again, no switch stays armed.
    void viderModifications();
    // The text of a clickable cell after an edit, or a switch's value: drawn at once on the
    // cells of that product.
    void definirValeurModifiee(qint64 idProduit, const QString& cle, const QString& texte);
    void definirBooleenModifie(qint64 idProduit, const QString& cle, bool valeur);
    // A switch's change that did not go through: its entry dropped, `valeur` shown again.
    void retirerBooleenModifie(qint64 idProduit, const QString& cle, bool valeur);
    // The specific-price markers; the badge shows once they are loaded.
    void definirPrixSpeciaux(QSet<qint64> idsProduits, QSet<qint64> idsDeclinaisons, bool charges);
    bool prixSpeciauxCharges() const { return _prixSpeciauxCharges; }
    WidgetImageProduitLazy* vignettes() const { return _vignettes; }

    // The column's drawing, marks, sort key and tooltips for a column key.
    OptionsColonne habiller(const QString& cle, OptionsColonne options);
    // The product-level cell key of a column.
    static QString cleCellule(qint64 idProduit, const QString& cle);
    static QString cleCellule(const LigneGrille& ligne, const QString& cle);
    // The key of a cell's change mark, as the edit marks it: a combination's own value (price,
    // reference, weight, quantity) on its row has the combination's key with the field the shop
    // receives ("produit_12_34_declinaison_reference"); the other cells the product-level one.
    static QString cleMarque(const LigneGrille& ligne, const QString& cle);

    // Opens the dialog of a column for a row's product: nothing while a dialog is open or with
    // two or more rows selected; the flag is set until terminerDialogue.
    void ouvrirPopupPourColonne(const QString& cle, const Produit& produit,
                                const std::optional<DeclinaisonProduit>& declinaison);
    void gererClicImage(const Produit& produit);
    void terminerDialogue() { _dialogueOuvert = false; }

    // The shown texts, the same for the drawings and the tests; numbers in the interface's
    // language (its decimal separator), while the grid sorts them by their value.
    static QString texteMontant(const QVariant& valeur);
    // An amount the product may lack: 0 when it is no number.
    static QString texteMontantFacultatif(const QVariant& valeur);
    static QString texteQuantite(const QVariant& valeur);
    static QString textePoids(const QVariant& valeur);
    // A plain cell's text: a decimal value written as above.
    static QString texteCellule(const QVariant& valeur);
    static qint64 quantite(const QVariant& valeur);
    static CouleursStock couleursStock(qint64 quantite);
    static QString texteCondition(const QVariant& valeur);
    static QString texteVisibilite(const QVariant& valeur);
    static QString texteRupture(const QVariant& valeur);
    // A column's shown text, by its key: what its filter compares.
    static std::function<QString(const QVariant&)> formatTexte(const QString& cle);
    // The product drawn in the image cell: on a combination row with an image of its own,
    // a display copy whose images are the combination's.
    static Produit produitImage(const Produit& produit, const std::optional<DeclinaisonProduit>& declinaison);

Q_SIGNALS:
    // Every cell is drawn again (markers loaded, a thumbnail found).
    void redessinerDemande();

private:
    // The rows of a product in the grid's model, by model row.
    QList<int> _lignesProduit(qint64 idProduit) const;
    void _remplacerDansLignes(qint64 idProduit, const QString& cle, const QVariant& valeur);
    RenduCellule _renduInterrupteur(const QString& cle);
    RenduCellule _renduCliquable(const QString& cle);
    RenduCellule _renduImage();
    QString _texteCliquable(const QString& cle, const LigneGrille& ligne) const;
    // The row's price shows the "%" badge: markers loaded and the row's product or combination
    // among them.
    bool _badgePrix(const LigneGrille& ligne) const;

    QPointer<MarquesCellules> _marques;
    ActionsCellulesProduits _actions;
    ListeProduitsGrille _produits;
    mutable QHash<qint64, qsizetype> _indices;
    // The list (and its size) `_indices` was last built over.
    mutable const QList<Produit>* _indexDe = nullptr;
    mutable qsizetype _tailleIndex = 0;
    ContexteLignesProduits _contexte;
    QPointer<GrilleDonnees> _grille;
    std::shared_ptr<CelluleArmee> _toggleArme;
    WidgetImageProduitLazy* _vignettes;
    QHash<QString, QString> _valeursModifiees;
    QHash<QString, bool> _booleensModifies;
    QSet<qint64> _idsProduitsPrixSpeciaux;
    QSet<qint64> _idsDeclinaisonsPrixSpeciaux;
    bool _prixSpeciauxCharges = false;
    int _nombreSelections = 0;
    bool _dialogueOuvert = false;
};
