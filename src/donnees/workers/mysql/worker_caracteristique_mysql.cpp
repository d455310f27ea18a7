/*
 * Reads, edits, creates and deletes a shop's features and their values, as thin operations over
 * the shared group/value helpers and HelperWorkerMysql. For reads, the two statement builders
 * supply the SQL and RegleCaracteristiques tells the generic assembler how to turn rows into
 * features holding their values. Field edits go through the two field tables, creations run as one
 * transaction, and deletions follow a single description of the tables involved. The worker keeps
 * only the debug log; what it learns about a column the shop lacks is stored in a set obtained
 * from the connection.
 */
#include "donnees/workers/mysql/worker_caracteristique_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/groupes_valeurs_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <functional>

namespace caracteristique_mysql {

// Besides labelling the log entries, this is the key under which the set of missing columns is
// asked of the connection.
const QString source = QStringLiteral("WorkerCaracteristiqueMysql");
const QString cleEchecSuppression = QStringLiteral("workers.erreur_suppression_caracteristiques");
const QString cleEchecSuppressionValeurs = QStringLiteral("workers.erreur_suppression_valeurs_caracteristiques");
// Only 9.x shops order a feature's values: older ones have no `feature_value`.`position`.
const QString positionValeur = QStringLiteral("position");
// Table-qualified, because it is the entry kept in the set of missing columns and shown in the
// warning; the server's error is compared with the bare `position` instead.
const QString positionValeurAbsente = QStringLiteral("feature_value.position");

// The feature-specific half of the generic reader, passed as a template argument and holding no
// state of its own. An item has to be created before it is translated, since the translations copy
// its id, and translated before it is named, since the name is taken from its translations.
struct RegleCaracteristiques {
    using Groupe = GroupeCaracteristique;
    using Valeur = ValeurCaracteristique;
    // Both id columns must stay among those selected by the two statements below.
    static inline const QString colonneGroupe = QStringLiteral("id_feature");
    static inline const QString colonneValeur = QStringLiteral("id_feature_value");

    static GroupeCaracteristique creerGroupe(const LigneResultat& ligne, qint64 id, const DateHeure& maintenant)
    {
        GroupeCaracteristique caracteristique;
        caracteristique.idCaracteristique = id;
        caracteristique.position = groupes_valeurs_mysql::entier(ligne, QStringLiteral("position"));
        // The creation date is the moment handed in by the caller, not something stored in the
        // row.
        caracteristique.dateCreation = maintenant;
        return caracteristique;
    }
    // Adds one language to the feature. With id 4 and rows for languages 1 and 2, two calls leave
    // two entries, both carrying id 4 and in the order of the rows.
    static void traduireGroupe(GroupeCaracteristique& caracteristique, const LigneResultat& ligne, qint64 idLangue)
    {
        caracteristique.languesCaracteristique.append(
            {caracteristique.idCaracteristique, idLangue, groupes_valeurs_mysql::texte(ligne, QStringLiteral("name"))});
    }
    // The row is ignored: beyond the two ids already extracted, the value statement selects only
    // the language and the text, which traduireValeur handles.
    static ValeurCaracteristique creerValeur(const LigneResultat&, qint64 id, qint64 idCaracteristique,
                                             const DateHeure& maintenant)
    {
        ValeurCaracteristique valeur;
        valeur.idValeurCaracteristique = id;
        valeur.idCaracteristique = idCaracteristique;
        valeur.dateCreation = maintenant;
        return valeur;
    }
    static void traduireValeur(ValeurCaracteristique& valeur, const LigneResultat& ligne, qint64 idLangue)
    {
        valeur.languesValeur.append(
            {valeur.idValeurCaracteristique, idLangue, groupes_valeurs_mysql::texte(ligne, QStringLiteral("value"))});
    }
    static QList<ValeurCaracteristique>& valeurs(GroupeCaracteristique& caracteristique)
    {
        return caracteristique.valeurs;
    }
    // The display name is the first translation, which is the lowest language id because the
    // statement sorts by `id_lang`. Changing that order would change the names shown. A feature
    // without translations keeps its default name.
    static void nommer(GroupeCaracteristique& caracteristique)
    {
        if (!caracteristique.languesCaracteristique.isEmpty())
            caracteristique.nomCaracteristique = caracteristique.languesCaracteristique.first().nom;
    }
    // Same rule for a value: with texts in languages 1 and 3, the one of language 1 is shown.
    static void nommer(ValeurCaracteristique& valeur)
    {
        if (!valeur.languesValeur.isEmpty())
            valeur.valeur = valeur.languesValeur.first().valeur;
    }
};

// `condition`: "" or " WHERE …", put before the order.
QString requeteCaracteristiques(const QString& prefixe, const QString& condition)
{
    // One row per feature and language: a feature named in two languages gives two rows, and the
    // LEFT JOIN keeps a feature without names as one row with a NULL language. Sorting by id after
    // position keeps the rows of features sharing a position together. The three-argument arg()
    // substitutes in one pass, so a "%1" inside the condition would not be replaced.
    return QStringLiteral("SELECT f.`id_feature`, f.`position`, fl.`id_lang`, fl.`name` FROM %1 f "
                          "LEFT JOIN %2 fl ON f.`id_feature` = fl.`id_feature`%3 "
                          "ORDER BY f.`position` ASC, f.`id_feature` ASC, fl.`id_lang` ASC")
        .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("feature")),
             HelperWorkerMysql::table(prefixe, QStringLiteral("feature_lang")), condition);
}

// Values are sorted by feature and then by id. `position` is neither selected nor used for
// sorting, so the statement also runs on shops whose table lacks that column.
QString requeteValeursCaracteristiques(const QString& prefixe, const QString& condition)
{
    return QStringLiteral("SELECT fv.`id_feature_value`, fv.`id_feature`, fvl.`id_lang`, fvl.`value` FROM %1 fv "
                          "LEFT JOIN %2 fvl ON fv.`id_feature_value` = fvl.`id_feature_value`%3 "
                          "ORDER BY fv.`id_feature` ASC, fv.`id_feature_value` ASC, fvl.`id_lang` ASC")
        .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("feature_value")),
             HelperWorkerMysql::table(prefixe, QStringLiteral("feature_value_lang")), condition);
}

// Maps the field names accepted from callers to columns, split between the base table and the
// language table. "nom" and "name" both lead to the `name` column.
TablesChampsMysql tablesCaracteristique()
{
    ChampsColonnesMysql base;
    base.inserer(QStringLiteral("position"), QStringLiteral("position"));
    ChampsColonnesMysql langue;
    langue.inserer(QStringLiteral("name"), QStringLiteral("name"));
    langue.inserer(QStringLiteral("nom"), QStringLiteral("name"));
    return {QStringLiteral("feature"), QStringLiteral("feature_lang"), QStringLiteral("id_feature"), false,
            base, langue, std::nullopt};
}

// Unlike a feature, a value has its text under "value" only; "name" and "nom" are not accepted
// here.
TablesChampsMysql tablesValeurCaracteristique()
{
    ChampsColonnesMysql base;
    base.inserer(QStringLiteral("position"), QStringLiteral("position"));
    // The feature service replays a value's custom flag here too.
    base.inserer(QStringLiteral("custom"), QStringLiteral("custom"));
    ChampsColonnesMysql langue;
    langue.inserer(QStringLiteral("value"), QStringLiteral("value"));
    return {QStringLiteral("feature_value"), QStringLiteral("feature_value_lang"), QStringLiteral("id_feature_value"),
            false, base, langue, std::nullopt};
}

using groupes_valeurs_mysql::SuppressionsGroupesMysql;

// Values go with their texts first; a failure of a deleted feature's values is logged on its own.
SuppressionsGroupesMysql suppressionsCaracteristiques()
{
    // The main tables come last in their lists, after the language and shop tables that refer to
    // them. Both deletions below share this description, so a table added here affects the two of
    // them.
    return {QStringLiteral("id_feature"),
            {QStringLiteral("feature_lang"), QStringLiteral("feature_shop"), QStringLiteral("feature")},
            QStringLiteral("feature_value"),
            QStringLiteral("id_feature_value"),
            {QStringLiteral("feature_value_lang"), QStringLiteral("feature_value")},
            cleEchecSuppressionValeurs};
}

// Both deletion messages take their detail from the same "erreur" placeholder.
ParametresTraduction parametresEchecCaracteristique(const std::exception& erreur)
{
    return {{QStringLiteral("erreur"), texteErreur(erreur)}};
}

} // namespace caracteristique_mysql

WorkerCaracteristiqueMysql::WorkerCaracteristiqueMysql(std::shared_ptr<ServiceDebug> debug) : _debug(std::move(debug))
{
}

// Needs no connection, so rows can be assembled without a database; the row order set by the two
// statements decides which translation names each item.
QList<GroupeCaracteristique> WorkerCaracteristiqueMysql::_parserCaracteristiquesEtValeurs(
    const LignesIndexees& lignesCaracteristiques, const LignesIndexees& lignesValeurs)
{
    return groupes_valeurs_mysql::assembler<caracteristique_mysql::RegleCaracteristiques>(lignesCaracteristiques,
                                                                                          lignesValeurs);
}

QCoro::Task<QList<GroupeCaracteristique>> WorkerCaracteristiqueMysql::recupererCaracteristiquesBDD(
    std::shared_ptr<ConnexionMysql> connexion, QString prefixe, bool seulementGroupes)
{
    using namespace caracteristique_mysql;
    const QString caracteristiques = requeteCaracteristiques(prefixe, QString());
    // Stays empty when only the features are wanted, so that no value statement is handed to the
    // reader.
    std::optional<QString> valeurs;
    if (!seulementGroupes)
        valeurs = requeteValeursCaracteristiques(prefixe, QString());
    co_return co_await groupes_valeurs_mysql::lire<RegleCaracteristiques>(connexion, _debug, source, caracteristiques,
                                                                          valeurs);
}

// The helper receives functions instead of finished statements, because the id condition is its
// own to build. Each function inserts that condition between the joins and the ORDER BY.
QCoro::Task<QList<GroupeCaracteristique>> WorkerCaracteristiqueMysql::recupererCaracteristiquesParIdsBDD(
    std::shared_ptr<ConnexionMysql> connexion, QString prefixe, QList<qint64> idsCaracteristiques)
{
    using namespace caracteristique_mysql;
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    const std::function<QString(const QString&)> caracteristiques = [prefixe](const QString& condition) {
        return requeteCaracteristiques(prefixe, condition);
    };
    const std::function<QString(const QString&)> valeurs = [prefixe](const QString& condition) {
        return requeteValeursCaracteristiques(prefixe, condition);
    };
    // "f" and "fv" must match the table aliases written in the two statements, as `id_feature` on
    // its own would be ambiguous between the joined tables of the feature statement.
    co_return co_await groupes_valeurs_mysql::lireParIds<RegleCaracteristiques>(
        connexion, _debug, source, idsCaracteristiques, caracteristiques, QStringLiteral("f"), valeurs,
        QStringLiteral("fv"));
}

// Goes through the read by ids with a list of one, so a single feature is assembled exactly like
// the others. An unknown id yields no row and therefore nullopt, not an error.
QCoro::Task<std::optional<GroupeCaracteristique>> WorkerCaracteristiqueMysql::recupererCaracteristiqueParIdBDD(
    std::shared_ptr<ConnexionMysql> connexion, QString prefixe, qint64 idCaracteristique)
{
    const QList<qint64> ids{idCaracteristique};
    const QList<GroupeCaracteristique> caracteristiques =
        co_await recupererCaracteristiquesParIdsBDD(connexion, prefixe, ids);
    if (caracteristiques.isEmpty())
        co_return std::nullopt;
    co_return caracteristiques.first();
}

// Hands back the helper's task directly instead of being a coroutine itself, which is why the
// parameters can be moved into the call.
QCoro::Task<QList<Ligne>> WorkerCaracteristiqueMysql::recupererFeatureShopBDD(std::shared_ptr<ConnexionMysql> connexion,
                                                                              QString prefixe)
{
    return groupes_valeurs_mysql::lireLiensBoutiques(std::move(connexion), _debug, caracteristique_mysql::source,
                                                     std::move(prefixe), QStringLiteral("feature_shop"),
                                                     QStringLiteral("id_feature"));
}

QCoro::Task<> WorkerCaracteristiqueMysql::modifierCaracteristiqueParChamp(std::shared_ptr<ConnexionMysql> connexion,
                                                                          QString prefixe, qint64 idCaracteristique,
                                                                          QString champ, QString valeur,
                                                                          std::optional<qint64> idLangue,
                                                                          std::optional<qint64> idShop)
{
    // No column is tolerated as missing here, in contrast to the value version: an error from the
    // server reaches the caller unchanged.
    return HelperWorkerMysql::modifierChampEntite(std::move(connexion), _debug, caracteristique_mysql::source,
                                                  std::move(prefixe), caracteristique_mysql::tablesCaracteristique(),
                                                  std::move(champ), idCaracteristique, std::move(valeur), idLangue,
                                                  idShop);
}

// Only "position" may be missing from the shop; the edit then ends normally with nothing written.
// The connection is dereferenced at once, so it must not be null.
QCoro::Task<> WorkerCaracteristiqueMysql::modifierValeurParChamp(std::shared_ptr<ConnexionMysql> connexion,
                                                                 QString prefixe, qint64 idValeur, QString champ,
                                                                 QString valeur, std::optional<qint64> idLangue,
                                                                 std::optional<qint64> idShop)
{
    using namespace caracteristique_mysql;
    const std::shared_ptr<ColonnesAbsentes> absentes = connexion->colonnesAbsentes(source);
    const bool position = champ == positionValeur;
    // A shop without the column has nowhere to keep the position.
    if (position && absentes->contient(positionValeurAbsente))
        co_return;
    const TablesChampsMysql tables = tablesValeurCaracteristique();
    bool colonneAbsente = false;
    try {
        co_await HelperWorkerMysql::modifierChampEntite(connexion, _debug, source, prefixe, tables, champ, idValeur,
                                                        valeur, idLangue, idShop);
    } catch (const MysqlException& erreur) {
        // Both conditions matter: the caller must be editing the position and the server must name
        // that very column as unknown. An edit of "custom" that fails on an unknown column is
        // thrown again, as is a position edit failing for another reason.
        if (!position || HelperWorkerMysql::colonneInconnue(erreur) != positionValeur)
            throw;
        colonneAbsente = true;
    }
    if (colonneAbsente) {
        // Later calls that find this entry return before sending a statement, so neither the
        // failing update nor the warning is repeated.
        absentes->ajouter(positionValeurAbsente);
        _debug->avertissement(traduire(QStringLiteral("workers.colonne_absente_version_ancienne"),
                                       {{QStringLiteral("colonne"), positionValeurAbsente}}),
                              source);
    }
}

QCoro::Task<> WorkerCaracteristiqueMysql::associerCaracteristiqueABoutiques(std::shared_ptr<ConnexionMysql> connexion,
                                                                            QString prefixe, qint64 idCaracteristique,
                                                                            QList<qint64> idsShops)
{
    // The final true asks for links to be created; the unlinking method makes the same call with
    // false.
    return groupes_valeurs_mysql::lierBoutiques(std::move(connexion), _debug, caracteristique_mysql::source,
                                                std::move(prefixe), QStringLiteral("feature"), idCaracteristique,
                                                std::move(idsShops), true);
}

QCoro::Task<> WorkerCaracteristiqueMysql::dissocierCaracteristiqueDeBoutiques(
    std::shared_ptr<ConnexionMysql> connexion, QString prefixe, qint64 idCaracteristique, QList<qint64> idsShops)
{
    return groupes_valeurs_mysql::lierBoutiques(std::move(connexion), _debug, caracteristique_mysql::source,
                                                std::move(prefixe), QStringLiteral("feature"), idCaracteristique,
                                                std::move(idsShops), false);
}

QCoro::Task<qint64> WorkerCaracteristiqueMysql::ajouterCaracteristique(std::shared_ptr<ConnexionMysql> connexion,
                                                                       QString prefixe,
                                                                       std::optional<QList<qint64>> idsShops,
                                                                       qint64 position,
                                                                       QList<CaracteristiqueLangue> traductions)
{
    const QString insertion = QStringLiteral("INSERT INTO %1 (`position`) VALUES (?)")
                                  .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("feature")));
    const QVariantList valeurs{position};
    // Only an absent list falls back to shop 1. A list that is present but empty is kept, and the
    // loop below then links no shop.
    const QList<qint64> shops = idsShops.value_or(QList<qint64>{1});
    // A feature left without its names or shop links would be half created: all or nothing.
    std::function<qint64(TransactionMysql&)> travail = [=](TransactionMysql& t) {
        // The generated id is needed by everything that follows, so the base row has to be
        // inserted first.
        const qint64 id = t.executerRequeteAvecLogs(insertion, valeurs).dernierIdInsere();
        TraductionsMysql noms{QStringLiteral("feature_lang"), QStringLiteral("id_feature"), {QStringLiteral("name")},
                              false, {}};
        // Whatever feature id a translation carries is ignored in favour of the new one: with new
        // id 12, a name for language 2 becomes a row starting 12, 2.
        for (const CaracteristiqueLangue& traduction : traductions)
            noms.lignes.append({id, traduction.idLangue, 0, {traduction.nom}});
        HelperWorkerMysql::insererTraductions(t, prefixe, noms);
        for (qint64 idShop : shops)
            HelperWorkerMysql::insererAssociationShop(t, prefixe, QStringLiteral("feature"), id, idShop);
        return id;
    };
    co_return co_await HelperWorkerMysql::transaction(connexion, _debug, caracteristique_mysql::source, travail);
}

// A value gets no shop links of its own, and its position is not written, so the insert does not
// depend on a column that older shops lack.
QCoro::Task<qint64> WorkerCaracteristiqueMysql::ajouterValeur(std::shared_ptr<ConnexionMysql> connexion,
                                                              QString prefixe, bool personnalisee,
                                                              qint64 idCaracteristique,
                                                              QList<ValeurCaracteristiqueLangue> traductions)
{
    const QString insertion = QStringLiteral("INSERT INTO %1 (`id_feature`, `custom`) VALUES (?, ?)")
                                  .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("feature_value")));
    const QVariantList valeurs{idCaracteristique, personnalisee ? 1 : 0};
    // A value left without its texts would be half created: all or nothing.
    std::function<qint64(TransactionMysql&)> travail = [=](TransactionMysql& t) {
        const qint64 id = t.executerRequeteAvecLogs(insertion, valeurs).dernierIdInsere();
        TraductionsMysql textes{QStringLiteral("feature_value_lang"), QStringLiteral("id_feature_value"),
                                {QStringLiteral("value")}, false, {}};
        // As for features, the texts are attached to the id just generated, so callers can pass
        // translations whose value id is not yet known.
        for (const ValeurCaracteristiqueLangue& traduction : traductions)
            textes.lignes.append({id, traduction.idLangue, 0, {traduction.valeur}});
        HelperWorkerMysql::insererTraductions(t, prefixe, textes);
        return id;
    };
    co_return co_await HelperWorkerMysql::transaction(connexion, _debug, caracteristique_mysql::source, travail);
}

// Logs the failure and then throws it again: the log entry adds the translated message, while the
// caller still learns that the deletion did not succeed.
QCoro::Task<> WorkerCaracteristiqueMysql::supprimerCaracteristiques(std::shared_ptr<ConnexionMysql> connexion,
                                                                    QString prefixe, QList<qint64> idsCaracteristiques)
{
    using namespace caracteristique_mysql;
    try {
        const SuppressionsGroupesMysql tables = suppressionsCaracteristiques();
        co_await groupes_valeurs_mysql::supprimerGroupes(connexion, _debug, source, prefixe, tables,
                                                         idsCaracteristiques);
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(cleEchecSuppression, parametresEchecCaracteristique(erreur)), source, std::nullopt,
                       texteErreur(erreur));
        throw;
    }
}

QCoro::Task<> WorkerCaracteristiqueMysql::supprimerValeurs(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                           QList<qint64> idsValeurs)
{
    using namespace caracteristique_mysql;
    try {
        // The same description serves here, of which the value tables and their id column are the
        // part that concerns values deleted on their own.
        const SuppressionsGroupesMysql tables = suppressionsCaracteristiques();
        co_await groupes_valeurs_mysql::supprimerValeurs(connexion, _debug, source, prefixe, tables, idsValeurs);
    } catch (const std::exception& erreur) {
        // Uses the key also placed in the deletion description, so a failure on values reads the
        // same whether they are deleted alone or with their feature.
        _debug->erreur(traduire(cleEchecSuppressionValeurs, parametresEchecCaracteristique(erreur)), source,
                       std::nullopt, texteErreur(erreur));
        throw;
    }
}
