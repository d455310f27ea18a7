// The writes of WorkerCategorieMysql that change the tree: the move, with the renumbering of
// positions and the rebuild of the nested set, and the full update of a category.
#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/horloge_boutique.h"
#include "donnees/workers/mysql/worker_categorie_mysql.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace arbre_categories_mysql {

const QString source = QStringLiteral("WorkerCategorieMysql");

// Reads a database number, with 0 standing in when the conversion yields no value. The tree code
// relies on that 0: as a parent id it ends the climb in the circular check and marks a root
// candidate in the rebuild.
qint64 entierArbre(const QVariant& valeur)
{
    return HelperWorkerMysql::convertirVersInt(valeur).value_or(0);
}

// The nested-set values of the categories reached from the root, depth first.
class NumerotationNestedSet {
public:
    explicit NumerotationNestedSet(const QHash<qint64, QList<qint64>>& enfants) : _enfants(enfants) {}

    // Gives `categorie` the left value `gauche`, numbers its subtree, then closes it with the next
    // free number and returns the one after that, where the next sibling starts. With 1 as parent
    // of 2 and 3, and 4 under 2, a call with (1, 1, 0) gives 1 = (1, 8), 2 = (2, 5), 4 = (3, 4), 3
    // = (6, 7) and returns 9. The recursion goes as deep as the tree.
    qint64 calculerNestedSet(qint64 categorie, qint64 gauche, qint64 profondeur)
    {
        // Marked before the children are walked, so that a descendant pointing back here is
        // skipped instead of recursing without end.
        _visitees.insert(categorie);
        _ordreVisite.append(categorie);
        _nleft.insert(categorie, gauche);
        _profondeur.insert(categorie, profondeur);
        // A category without children keeps this value as its right one, so its pair is `gauche`
        // and `gauche + 1`.
        qint64 compteur = gauche + 1;
        // The order of this list decides the order of the siblings in the nested set; an id
        // without an entry has no children and the loop does nothing.
        for (const qint64 enfant : _enfants.value(categorie)) {
            // A root whose parent lies below it would lead back to it.
            if (!_visitees.contains(enfant))
                compteur = calculerNestedSet(enfant, compteur, profondeur + 1);
        }
        // Reached once the whole subtree is numbered, so children come before their parent here,
        // while `_ordreVisite` has the parent first. Both lists hold the same ids.
        _ordreFermeture.append(categorie);
        _nright.insert(categorie, compteur);
        return compteur + 1;
    }

    // Counts the categories reached from the root, which can be fewer than the rows of the table.
    qsizetype nombre() const { return _ordreVisite.size(); }

    // UPDATE … SET nleft = CASE id_category WHEN … END, nright = …, level_depth = … WHERE
    // id_category IN (…): every value in one statement, as numbers.
    QString requete(const QString& table) const
    {
        // Needs at least one numbered category, since MySQL rejects an empty IN (). The list must
        // hold the same ids as the CASE branches: a row without a branch would get NULL in all
        // three columns.
        QStringList ids;
        for (const qint64 id : _ordreVisite)
            ids.append(QString::number(id));
        return QStringLiteral("UPDATE %1 SET `nleft` = %2, `nright` = %3, `level_depth` = %4 WHERE `id_category` IN (%5)")
            .arg(table, cas(_ordreVisite, _nleft), cas(_ordreFermeture, _nright), cas(_ordreVisite, _profondeur),
                 ids.join(QLatin1Char(',')));
    }

private:
    // Ids 1 and 2 with values 1 and 8 give "CASE `id_category` WHEN 1 THEN 1 WHEN 2 THEN 8 END".
    // There is no ELSE, so the caller's WHERE has to keep other rows out.
    static QString cas(const QList<qint64>& ordre, const QHash<qint64, qint64>& valeurs)
    {
        QStringList branches;
        for (const qint64 id : ordre)
            branches.append(QStringLiteral("WHEN %1 THEN %2").arg(id).arg(valeurs.value(id)));
        return QStringLiteral("CASE `id_category` ") + branches.join(QLatin1Char(' ')) + QStringLiteral(" END");
    }

    // Held by reference, not copied: the map given to the constructor must outlive this object.
    const QHash<qint64, QList<qint64>>& _enfants;
    QSet<qint64> _visitees;
    QList<qint64> _ordreVisite;
    QList<qint64> _ordreFermeture;
    QHash<qint64, qint64> _nleft;
    QHash<qint64, qint64> _nright;
    QHash<qint64, qint64> _profondeur;
};

} // namespace arbre_categories_mysql

WorkerCategorieMysql::MessagesDeplacement WorkerCategorieMysql::_messagesDeplacement() const
{
    // Filled by position: the circular refusal first, then the missing root. Both are QString, so
    // swapping them would still compile.
    return {traduire(QStringLiteral("erreurs.deplacement_circulaire")),
            traduire(QStringLiteral("workers.erreur_nested_set_racine_introuvable"))};
}

// --- Move -----------------------------------------------------------------------------------------

QCoro::Task<> WorkerCategorieMysql::deplacerCategorieBDD(qint64 idAncienParent, qint64 idCategorie,
                                                         qint64 idNouveauParent, qint64 nouvellePosition)
{
    using namespace arbre_categories_mysql;
    _debug->debug(traduire(QStringLiteral("debug.deplacement_categorie_debut"),
                           {{QStringLiteral("id"), idCategorie},
                            {QStringLiteral("parent"), idNouveauParent},
                            {QStringLiteral("position"), nouvellePosition}}),
                  source);
    try {
        const QString prefixe = _prefixe;
        const MessagesDeplacement messages = _messagesDeplacement();
        // Read once before the job, so that all the rows touched by one move carry the same
        // `date_upd`.
        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        // Everything is captured by value and the step called is static, so the job uses neither
        // `this` nor the locals of the coroutine.
        std::function<void(TransactionMysql&)> travail = [prefixe, messages, idAncienParent, idCategorie, idNouveauParent,
                                                          nouvellePosition, maintenant](TransactionMysql& t) {
            _deplacerCategorieTxn(t, prefixe, messages, idAncienParent, idCategorie, idNouveauParent, nouvellePosition,
                                  maintenant);
        };
        co_await HelperWorkerMysql::transaction(_connexion, _debug, source, travail);
        _debug->debug(traduire(QStringLiteral("debug.deplacement_categorie_fin"), {{QStringLiteral("id"), idCategorie}}),
                      source);
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_deplacement_categorie"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       source, std::nullopt, texteErreur(erreur));
        // Rethrown as it is, so the caller still receives the ValidationException of a circular
        // move with its own type and field.
        throw;
    }
}

void WorkerCategorieMysql::_deplacerCategorieTxn(TransactionMysql& t, const QString& prefixe,
                                                 const MessagesDeplacement& messages, qint64 idAncienParent,
                                                 qint64 idCategorie, qint64 idNouveauParent, qint64 nouvellePosition,
                                                 const QString& maintenant)
{
    const QString categorie = HelperWorkerMysql::table(prefixe, QStringLiteral("category"));
    const QString categorieShop = HelperWorkerMysql::table(prefixe, QStringLiteral("category_shop"));
    // Runs before the first write and reads the parents as they were before the move.
    _refuserDeplacementCirculaireTxn(t, prefixe, messages.circulaire, idCategorie, idNouveauParent);

    // Opens the slot: with siblings at 0, 1 and 2 and a target of 1, the last two go to 2 and 3.
    // The moved category is left out because it may already be a child of this parent; its own
    // position is set further down.
    t.executerRequete(QStringLiteral("UPDATE %1 SET `position` = `position` + 1, `date_upd` = ? "
                                     "WHERE `id_parent` = ? AND `position` >= ? AND `id_category` != ?")
                          .arg(categorie),
                      {maintenant, idNouveauParent, nouvellePosition, idCategorie});
    // The same shift for the shop links, compared on the link's own position; the parent is taken
    // from the category table through the join.
    t.executerRequete(QStringLiteral("UPDATE %1 cs INNER JOIN %2 c ON cs.`id_category` = c.`id_category` "
                                     "SET cs.`position` = cs.`position` + 1 "
                                     "WHERE c.`id_parent` = ? AND cs.`position` >= ? AND cs.`id_category` != ?")
                          .arg(categorieShop, categorie),
                      {idNouveauParent, nouvellePosition, idCategorie});
    // Has to precede the renumbering and the rebuild, which both read `id_parent` and `position`
    // back from the table.
    t.executerRequete(QStringLiteral("UPDATE %1 SET `id_parent` = ?, `position` = ?, `date_upd` = ? "
                                     "WHERE `id_category` = ?")
                          .arg(categorie),
                      {idNouveauParent, nouvellePosition, maintenant, idCategorie});
    // No shop in the condition: the category gets the same position in each shop it is linked to.
    t.executerRequete(QStringLiteral("UPDATE %1 SET `position` = ? WHERE `id_category` = ?").arg(categorieShop),
                      {nouvellePosition, idCategorie});
    // The moved category has already left this parent, so the renumbering closes the gap behind
    // it. A move within one parent skips this and may leave a gap, which does not change the order
    // of the siblings.
    if (idAncienParent != idNouveauParent)
        _reordonnerPositionsParentTxn(t, prefixe, idAncienParent);
    // Last, because the numbering follows the final parents and positions.
    _regenererNestedSetTxn(t, prefixe, messages.racineIntrouvable);
}

void WorkerCategorieMysql::_refuserDeplacementCirculaireTxn(TransactionMysql& t, const QString& prefixe,
                                                            const QString& message, qint64 idCategorie,
                                                            qint64 idNouveauParent)
{
    using namespace arbre_categories_mysql;
    // The rebuild numbers what hangs from the root: a category moved under its own subtree
    // would cut that subtree off the tree.
    const ResultatMysql liens = t.executerRequete(QStringLiteral("SELECT `id_category`, `id_parent` FROM %1")
                                                      .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("category"))));
    // The parent of each category, loaded in one query so that the climb below needs no query per
    // level.
    QHash<qint64, qint64> parents;
    for (const LigneResultat ligne : liens)
        parents.insert(entierArbre(ligne.valeur(QStringLiteral("id_category"))), entierArbre(ligne.valeur(QStringLiteral("id_parent"))));
    QSet<qint64> vus;
    // Climbs from the new parent towards the root. With 1 > 2 > 4, moving 2 under 4 visits 4, then
    // 2, and is refused; moving 4 under 1 visits 1 and ends at parent 0. `vus` stops the climb
    // when the stored parents already form a loop that does not contain the category.
    for (qint64 courant = idNouveauParent; courant > 0 && !vus.contains(courant);) {
        // The first turn compares the new parent itself, which covers a category moved under
        // itself.
        if (courant == idCategorie)
            throw ValidationException(message, QStringLiteral("idParent"));
        vus.insert(courant);
        const auto parent = parents.constFind(courant);
        if (parent == parents.constEnd())
            break;
        courant = *parent;
    }
}

void WorkerCategorieMysql::_reordonnerPositionsParentTxn(TransactionMysql& t, const QString& prefixe, qint64 idParent)
{
    using namespace arbre_categories_mysql;
    const QString categorie = HelperWorkerMysql::table(prefixe, QStringLiteral("category"));
    const QString categorieShop = HelperWorkerMysql::table(prefixe, QStringLiteral("category_shop"));
    // The order comes from the category table alone and is then written to both tables; equal
    // positions are settled by the lower id, so the result is repeatable.
    const ResultatMysql enfants = t.executerRequete(
        QStringLiteral("SELECT `id_category` FROM %1 WHERE `id_parent` = ? ORDER BY `position` ASC, `id_category` ASC")
            .arg(categorie),
        {idParent});
    // Children at 0, 2 and 5 end up at 0, 1 and 2.
    qint64 position = 0;
    for (const LigneResultat ligne : enfants) {
        const qint64 id = entierArbre(ligne.valeur(QStringLiteral("id_category")));
        t.executerRequete(QStringLiteral("UPDATE %1 SET `position` = ? WHERE `id_category` = ?").arg(categorie), {position, id});
        t.executerRequete(QStringLiteral("UPDATE %1 SET `position` = ? WHERE `id_category` = ?").arg(categorieShop),
                          {position, id});
        ++position;
    }
}

void WorkerCategorieMysql::_regenererNestedSetTxn(TransactionMysql& t, const QString& prefixe,
                                                  const QString& racineIntrouvable)
{
    using namespace arbre_categories_mysql;
    const QString categorie = HelperWorkerMysql::table(prefixe, QStringLiteral("category"));
    // Sorting by position within each parent fixes the sibling order of the nested set, and
    // sorting by parent first brings the rows with parent 0 ahead of the others for the choice of
    // the root.
    const ResultatMysql lignes = t.executerRequete(
        QStringLiteral("SELECT `id_category`, `id_parent`, `position`, `is_root_category` FROM %1 "
                       "ORDER BY `id_parent`, `position` ASC, `id_category` ASC")
            .arg(categorie));
    // An empty table has nothing to number and is no error, unlike a table with rows but no root.
    if (lignes.estVide())
        return;

    QHash<qint64, QList<qint64>> enfants;
    std::optional<qint64> racine;
    for (const LigneResultat ligne : lignes) {
        const qint64 id = entierArbre(ligne.valeur(QStringLiteral("id_category")));
        const qint64 parent = entierArbre(ligne.valeur(QStringLiteral("id_parent")));
        enfants[parent].append(id);
        // The first match wins. With category 1 under parent 0 and category 2 under 1 flagged as
        // root, 1 is taken and 2 is numbered below it at depth 1. The flag decides only when no
        // row has parent 0.
        if (!racine && (entierArbre(ligne.valeur(QStringLiteral("is_root_category"))) == 1 || parent == 0))
            racine = id;
    }
    // Thrown inside the job, so the parent and position changes made before it fail with it.
    if (!racine)
        throw MysqlException(racineIntrouvable);

    NumerotationNestedSet numerotation(enfants);
    // Left values start at 1 and the root has depth 0.
    numerotation.calculerNestedSet(*racine, 1, 0);
    t.executerRequete(numerotation.requete(categorie));
    t.journaliser(QStringLiteral("✅ [NESTED SET] nleft/nright/level_depth mis à jour pour %1 catégories (transaction)")
                      .arg(numerotation.nombre()));
}

// --- Full update ------------------------------------------------------------------------------------

QCoro::Task<> WorkerCategorieMysql::modifierCategorieComplet(Categorie categorie, std::optional<qint64> idShop)
{
    using namespace arbre_categories_mysql;
    try {
        QList<qint64> shops;
        // An `idShop` of 0 or less counts as no shop given and falls through to the next choices.
        if (idShop && *idShop >= 1)
            shops = {*idShop};
        else if (!categorie.shopIds.isEmpty())
            shops = categorie.shopIds;
        else
            shops = {1};
        QList<CategorieLang> traductions;
        for (const qint64 shop : std::as_const(shops)) {
            // Each translation is copied for each target shop, so 2 shops and 3 translations give
            // 6 rows. The category and shop ids of the copies are overwritten, whatever the
            // incoming translations carried.
            for (const CategorieLang& traduction : categorie.traductions.valeurs()) {
                CategorieLang copie = traduction;
                copie.idCategorie = categorie.idCategorie;
                copie.idShop = shop;
                traductions.append(copie);
            }
        }

        const QString prefixe = _prefixe;
        // A shared copy keeps the record of missing columns alive for as long as the job holds it.
        const std::shared_ptr<ColonnesAbsentes> absentes = _colonnesAbsentes;
        const MessagesDeplacement messages = _messagesDeplacement();
        const qint64 id = categorie.idCategorie;
        const qint64 parent = categorie.idParent;
        const qint64 position = categorie.position;
        const bool active = categorie.active;
        const QString introuvable =
            traduire(QStringLiteral("erreurs.categorie_introuvable"), {{QStringLiteral("id"), QString::number(id)}});
        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        // A parent or position change journalled on this road reaches the shop here, with the
        // flag and the texts, all or nothing.
        std::function<void(TransactionMysql&)> travail = [prefixe, absentes, messages, introuvable, traductions, id,
                                                          parent, position, active, maintenant](TransactionMysql& t) {
            const QString table = HelperWorkerMysql::table(prefixe, QStringLiteral("category"));
            // The stored parent and position decide below between a move, a simple position change
            // and no tree change; they are read in the same job as the writes.
            const ResultatMysql stockee = t.executerRequeteAvecLogs(
                QStringLiteral("SELECT `id_parent`, `position` FROM %1 WHERE `id_category` = ?").arg(table), {id});
            // A category gone from the shop: its texts would be orphans and the change would
            // count as sent.
            if (stockee.estVide())
                throw ErreurSimple(introuvable);
            // Written even when the flag has not changed, so `date_upd` is refreshed by each full
            // update.
            t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET `active` = ?, `date_upd` = ? WHERE `id_category` = ?")
                                          .arg(table),
                                      {active ? 1 : 0, maintenant, id});
            const qint64 ancienParent = entierArbre(stockee.premiere().valeur(QStringLiteral("id_parent")));
            const qint64 anciennePosition = entierArbre(stockee.premiere().valeur(QStringLiteral("position")));
            // The move also writes the position in both tables and rebuilds the nested set, so a
            // change of both parent and position needs this branch only.
            if (ancienParent != parent) {
                _deplacerCategorieTxn(t, prefixe, messages, ancienParent, id, parent, position, maintenant);
            } else if (anciennePosition != position) {
                // The siblings' shifts come as changes of their own.
                t.executerRequeteAvecLogs(
                    QStringLiteral("UPDATE %1 SET `position` = ? WHERE `id_category` = ?").arg(table), {position, id});
                t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET `position` = ? WHERE `id_category` = ?")
                                              .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("category_shop"))),
                                          {position, id});
                // Sibling order determines the left and right values, so a new position calls for
                // a rebuild even under the same parent.
                _regenererNestedSetTxn(t, prefixe, messages.racineIntrouvable);
            }
            // Comes after the tree changes: a refused move or a missing root throws before any
            // text is written.
            _sauvegarderTraductionsTxn(t, prefixe, *absentes, traductions);
        };
        co_await HelperWorkerMysql::transaction(_connexion, _debug, source, travail);
    } catch (const std::exception& erreur) {
        _journaliserEchecLecture(QStringLiteral("modification catégorie: "), erreur);
        throw;
    }
}
