#pragma once
// The road of a change made in the products grid, from the cell to the product holder: the
// typed value checked and normalised, a price with tax turned into the price without, names of
// brands, suppliers and tax groups turned into ids, texts sent in the selected language, the
// lists (categories, attributes, features) as events of their own, the cell marked pending.
// On a combination row the price, reference and weight are the combination's own fields. A
// change refused before the journal took it (no current server, the holder's error or
// warning) puts the old value back in its cells and drops its mark.
//
//     auto* edition = new EditionCelluleProduit(EditionCelluleProduit::Page{…}, page);
//     rappels.modificationCellule = [edition](const ChangementCellule& c) { edition->gererModificationCellule(c); };
#include "entites/produit.h"
#include "presentation/widgets/changement_cellule.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class CaracteristiquesBloc;
class CategorieBloc;
class GrilleProduits;
class MarquesCellules;
class ProduitsBloc;
class QWidget;

class EditionCelluleProduit : public QObject {
    Q_OBJECT
public:
    // What the road reads of its page; the lists belong to the page, which outlives this object.
    struct Page {
        QWidget* page = nullptr;
        std::shared_ptr<ProduitsBloc> produits;
        std::shared_ptr<CategorieBloc> categories;
        std::shared_ptr<CaracteristiquesBloc> caracteristiques;
        GrilleProduits* grille = nullptr;
        MarquesCellules* marques = nullptr;
        // Choices of the brand, supplier and tax group columns: maps with "id" and "nom".
        const QList<QVariantMap>* marquesListe = nullptr;
        const QList<QVariantMap>* fournisseurs = nullptr;
        const QList<QVariantMap>* groupesTaxes = nullptr;
        std::function<qint64()> idLangueVue;
        std::function<void(qint64 idProduit, QList<qint64> idsBoutiques)> modifierBoutiques;
    };

    explicit EditionCelluleProduit(Page page, QObject* parent = nullptr);

    // A committed edit of a cell of the grid; the road runs on without being waited for.
    void gererModificationCellule(const ChangementCellule& changement);
    // The common road of a field, also taken by the switches and the list dialogs ("categories":
    // a map with "ids" and "defaut"; "attributs", "caracteristiques": the new lists).
    void modifierProduitParChamp(qint64 idProduit, QString champ, QVariant ancienneValeur, QVariant nouvelleValeur,
                                 std::optional<qint64> idDeclinaison = std::nullopt);
    // The text a cell of the product shows until the next loaded list.
    void mettreAJourCelluleModifiee(qint64 idProduit, const QString& champ, const QString& texte);
    // The category picker of a product's category cell; the cell's dialog ends when it closes.
    void ouvrirSelecteurCategories(const Produit& produit);
    // The feature dialog of a product's feature cell; the cell's dialog ends when it closes.
    void ouvrirSelecteurCaracteristiques(const Produit& produit);

    // The holder refused a change (its error or warning): every change it has not journalled
    // yet shows its old value again and loses its mark.
    void annulerModificationsNonJournalisees();
    // A new loaded list: the cells show the products again, nothing is left to put back.
    void oublierModifications() { _enAttente.clear(); }

private:
    // A cell to put back: its column and its value before the edit.
    struct ValeurCellule {
        QString champ;
        QVariant valeur;
    };
    // What a refused change puts back: on the product's rows, or only on the combination's.
    struct Restauration {
        qint64 idProduit = 0;
        std::optional<qint64> seulementDeclinaison;
        QList<ValeurCellule> valeurs;
        // A switch's column: its shown value goes with the restoration.
        std::optional<QString> interrupteur;
    };
    struct EnAttente {
        QString cle;
        Restauration restauration;
    };

    static QCoro::Task<> _gererModification(QPointer<EditionCelluleProduit> moi, ChangementCellule changement);
    static QCoro::Task<> _envoyer(QPointer<EditionCelluleProduit> moi, qint64 idProduit, QString champ,
                                  QVariant ancienneValeur, QVariant nouvelleValeur, std::optional<qint64> idDeclinaison,
                                  Restauration restauration);
    static QCoro::Task<> _choisirCategories(QPointer<EditionCelluleProduit> moi, Produit produit);
    static QCoro::Task<> _choisirCaracteristiques(QPointer<EditionCelluleProduit> moi, Produit produit);

    void _restaurer(const Restauration& restauration);
    // The model rows of the product (of the combination only when given).
    QList<int> _lignes(qint64 idProduit, std::optional<qint64> idDeclinaison = std::nullopt) const;
    void _ecrireCellule(qint64 idProduit, std::optional<qint64> idDeclinaison, const QString& champ, const QVariant& valeur);
    static qint64 _idDeChoix(const QList<QVariantMap>* choix, const QVariant& valeur);
    QString _texteCategories(const QList<qint64>& ids, qint64 defaut) const;

    Page _page;
    QList<EnAttente> _enAttente;
};
