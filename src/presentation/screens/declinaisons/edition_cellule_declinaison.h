#pragma once
// The road of a change made on the combinations page, from the cell to the product holder: the
// typed value checked and read, a short ISBN padded in API mode, the cell marked pending with
// the text it shows meanwhile, the page's copy of the combination updated, then one journalled
// "declinaison_<field>" change carrying the combination's previous value. The availability
// date comes from a date picker.
//
//     auto* edition = new EditionCelluleDeclinaison(EditionCelluleDeclinaison::Page{…}, page);
//     rappels.onChanged = [edition](const ChangementCellule& c) { edition->gererModificationCellule(c); };
#include "entites/produit.h"
#include "presentation/widgets/changement_cellule.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class MarquesCellules;
class ProduitsBloc;
class QWidget;

// The combination fields the page edits, and the text form they travel in.
class ChampsDeclinaison {
public:
    ChampsDeclinaison() = delete;

    // The combination field of a column ("price" gives "prixAjout"); a column named as its
    // field ("reference", "ecotax") keeps its name.
    static QString champDeColonne(const QString& cle);
    // A value as it travels: a boolean as "1" or "0", a number in its shortest form.
    static QString texte(const QVariant& valeur);
    // The combination's value of a field in that form; no date gives "".
    static QString texteChamp(const DeclinaisonProduit& declinaison, const QString& champ);
    // The combination once the field holds the text: a number that does not read, or a date,
    // keeps the old value (a date that does not read, "" or "0000-00-00" is none).
    static DeclinaisonProduit appliquer(DeclinaisonProduit declinaison, const QString& champ, const QString& texte);
    // What a column's typed text becomes: an integer or a decimal for the number columns, the
    // text for the others.
    static QVariant valeurSaisie(const QString& cle, const QString& texte);
    // The day a picker opens on: the shown "dd/MM/yyyy" text, else an ISO date, else today.
    static QDate dateDepart(const QString& affiche, QDate aujourdhui);
    // "2025-03-05".
    static QString texteDate(QDate date);
};

class EditionCelluleDeclinaison : public QObject {
    Q_OBJECT
public:
    // The picker's first and last days.
    static QDate premierJour() { return {2000, 1, 1}; }
    static QDate dernierJour() { return {2100, 1, 1}; }

    // What the road reads of its page, which outlives this object.
    struct Page {
        QWidget* page = nullptr;
        std::shared_ptr<ProduitsBloc> produits;
        MarquesCellules* marques = nullptr;
        // The page's copy of the product, and its replacement after a local change (the page
        // draws again).
        std::function<const Produit&()> produit;
        std::function<void(Produit)> remplacerProduit;
        // Product changes go through the web service (read once when the page opens).
        bool estModeApi = true;
        // A dialog of the page opens (true) or closes (false).
        std::function<void(bool)> dialogueOuvert;
        // Writes a value into the row of the combination (a padded ISBN shows padded).
        std::function<void(qint64 idDeclinaison, const QString& cle, const QVariant& valeur)> ecrireCellule;
    };

    explicit EditionCelluleDeclinaison(Page page, QObject* parent = nullptr);

    // "produit_12_34_declinaison_prixAjout": the key the change queue gives the same change.
    static QString cleCellule(qint64 idProduit, qint64 idDeclinaison, const QString& champ);
    QString cleCellule(qint64 idDeclinaison, const QString& champ) const;

    // A committed edit of a cell (the row holds "id_declinaison"): refused with the field's
    // warning, or sent. Nothing when the text did not change.
    void gererModificationCellule(const ChangementCellule& changement);
    // One field change of one combination, `champ` being the combination's field name.
    void modifierDeclinaison(qint64 idDeclinaison, const QString& champ, const QVariant& valeur);

    // The availability date's picker, in French, opened on the shown date; a picked day is sent.
    void ouvrirDatePicker(qint64 idDeclinaison, const QString& texteAffiche);

private:
    static QCoro::Task<> _choisirDate(QPointer<EditionCelluleDeclinaison> moi, qint64 idDeclinaison, QDate depart);
    const DeclinaisonProduit* _declinaison(qint64 idDeclinaison) const;

    Page _page;
};
