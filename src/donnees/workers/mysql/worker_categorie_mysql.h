#pragma once
// The shop's category tables read and written directly: prefix + "category", "category_lang",
// "category_shop", "category_product", "category_group", "group" and "lang". Built for one
// operation with the connection of GestionnaireConnexionMysql::lireConnexion, the table prefix
// (checked) and the debug log; logs under "WorkerCategorieMysql". `meta_keywords` is optional:
// a shop without it is found out once per connection, and every statement leaves it out then.
//
// The writes that change the tree (move, full update, creation, deletion) each run as one
// transaction job: they succeed or fail whole.
#include "donnees/workers/commun/valeur_champ_distant.h"
#include "entites/categorie.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class ColonnesAbsentes;
class ConnexionMysql;
class ServiceDebug;
class TransactionMysql;

class WorkerCategorieMysql {
public:
    WorkerCategorieMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // Every category by `nleft`, with its product count, its shop ids and one translation per
    // language (inactive languages too): the text of its default shop when it has one there,
    // else that of its lowest shop. Failure: "erreurs.erreur_recuperation_donnees", passed on.
    QCoro::Task<QList<Categorie>> recupererCategoriesBDD();
    // Every translation of the active languages, by category, shop and language. Failure
    // logged as above, passed on.
    QCoro::Task<QList<CategorieLang>> recupererToutesTraductionsCategoriesBDD();
    // Every shop link as {id_category, id_shop, position}, by category then shop; an empty
    // list when the read fails (logged).
    QCoro::Task<QList<Ligne>> recupererCategoryShopBDD();

    // One upsert of every translation, each for its own shop.
    QCoro::Task<> sauvegarderTraductionsCategories(QList<CategorieLang> traductions);
    QCoro::Task<> supprimerTraductionsCategorieParShop(qint64 idCategorie, qint64 idShop);
    // One link per shop, in order; a failure stops there, the links made before stay.
    QCoro::Task<> associerCategorieABoutiques(qint64 idCategorie, QList<qint64> shopIds, qint64 position = 0);
    QCoro::Task<> dissocierCategorieDeBoutiques(qint64 idCategorie, QList<qint64> shopIds);

    // Writes the active flag, the parent and position when they differ from the stored row (a
    // new parent moves the category as deplacerCategorieBDD does), and the translations for
    // the target shops: `idShop` when 1 or more, else the category's shops, else shop 1. The
    // translation rows keep their other columns. Failure: "erreurs.erreur_recuperation_donnees",
    // passed on, nothing written.
    QCoro::Task<> modifierCategorieComplet(Categorie categorie, std::optional<qint64> idShop = std::nullopt);
    // One job: only these fields ("active" and the language columns) of a category the local
    // store does not hold; the texts in shop `idShop` when above 0, else in every shop's row.
    // A category the shop no longer has fails it whole.
    QCoro::Task<> modifierChampsCategorie(qint64 idCategorie, QList<ValeurChampDistant> champs,
                                          std::optional<qint64> idShop);
    // Moves the category under `idNouveauParent` at `nouvellePosition`: the new siblings from
    // that position on move down one place, the former parent's children are numbered again
    // from 0 when the parent changes, and the nested set is rebuilt. A move under the category
    // itself or one of its descendants is refused (ValidationException
    // "erreurs.deplacement_circulaire", field "idParent"). Failure:
    // "workers.erreur_deplacement_categorie", passed on, nothing written.
    QCoro::Task<> deplacerCategorieBDD(qint64 idAncienParent, qint64 idCategorie, qint64 idNouveauParent,
                                       qint64 nouvellePosition);

    // The category with its product count, its translations of its default shop (active
    // languages) and its shop ids; none when no row has that id.
    QCoro::Task<std::optional<Categorie>> recupererCategorieParIdBDD(qint64 idCategorie);
    // Creates the category as the last child of its parent, inside the nested set, with its
    // translations (shop 0 written as shop 1), its link to shop 1 and its links to every
    // customer group (only warned about when they fail). A missing parent fails with
    // "erreurs.categorie_parent_introuvable" before any write. The new id.
    QCoro::Task<qint64> ajouterCategorie(bool active, bool estRacine, qint64 idParent,
                                         TraductionsCategorie traductions);
    // Deletes each category with its subtree, children before their parent, with its shop
    // links, translations and group links; all of it or, on a failure, nothing. A tree that
    // loops fails with "erreurs.arbre_categories_cyclique".
    QCoro::Task<> supprimerCategories(QList<qint64> idsCategories);

private:
    // The statements of a move, inside the caller's job. `messages` are the texts of its
    // refusals, translated beforehand.
    struct MessagesDeplacement {
        QString circulaire;
        QString racineIntrouvable;
    };
    // `maintenant`: the shop's time (HorlogeBoutique), the rows' `date_upd`.
    static void _deplacerCategorieTxn(TransactionMysql& t, const QString& prefixe, const MessagesDeplacement& messages,
                                      qint64 idAncienParent, qint64 idCategorie, qint64 idNouveauParent,
                                      qint64 nouvellePosition, const QString& maintenant);
    static void _refuserDeplacementCirculaireTxn(TransactionMysql& t, const QString& prefixe,
                                                 const QString& message, qint64 idCategorie, qint64 idNouveauParent);
    // Numbers the parent's children 0, 1, 2 … in their position order, in both tables.
    static void _reordonnerPositionsParentTxn(TransactionMysql& t, const QString& prefixe, qint64 idParent);
    // nleft, nright and level_depth of every category reached from the root, in one statement.
    static void _regenererNestedSetTxn(TransactionMysql& t, const QString& prefixe, const QString& racineIntrouvable);
    static void _sauvegarderTraductionsTxn(TransactionMysql& t, const QString& prefixe, ColonnesAbsentes& colonnesAbsentes,
                                           const QList<CategorieLang>& traductions);
    // Appends the ids deleted, children first; `visites` holds the ids of the subtree being
    // deleted, so that a loop fails instead of running forever.
    static void _supprimerCategorieRecursif(TransactionMysql& t, const QString& prefixe, qint64 idCategorie,
                                            QSet<qint64>& visites, QList<qint64>& supprimees);

    QCoro::Task<TraductionsCategorie> _obtenirTraductionsCategorie(qint64 idCategorie, qint64 idShop);
    QCoro::Task<QList<qint64>> _obtenirShopIdsCategorie(qint64 idCategorie);
    QCoro::Task<> _associerCategorieAuxGroupes(qint64 idCategorie);

    MessagesDeplacement _messagesDeplacement() const;
    void _journaliserEchecLecture(const QString& details, const std::exception& erreur) const;

    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<ColonnesAbsentes> _colonnesAbsentes;
};
