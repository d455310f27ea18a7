/*
 * Reads, creates, edits and deletes the shop's attribute groups and their values, each stored in a
 * base table with a language and a shop table beside it. Most of the work is handed to generic
 * helpers in groupes_valeurs_mysql and HelperWorkerMysql; what is given here is the SQL, the
 * column names and the rules that turn rows into GroupeAttribut and ValeurAttribut. A read runs
 * one query for groups and, unless only groups are wanted, one for values, and the assembler joins
 * the two. Creations run in a transaction, where the id from the base row feeds the rows that
 * depend on it. The worker keeps only the debug log: connection and prefix come with each call.
 */
#include "donnees/workers/mysql/worker_attribut_mysql.h"

#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/groupes_valeurs_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "services/utils/service_debug.h"

#include <functional>

namespace attribut_mysql {

const QString source = QStringLiteral("WorkerAttributMysql");

// The rule set given as template argument to the generic assembler and readers, which know nothing
// of attributes themselves. The aliases, the two column names and the static functions form the
// interface those templates are instantiated with, so a renamed member has to be renamed for them
// as well. Rows come from the two queries below, and the columns read here must be among those
// they select.
struct RegleGroupesAttributs {
    using Groupe = GroupeAttribut;
    using Valeur = ValeurAttribut;
    static inline const QString colonneGroupe = QStringLiteral("id_attribute_group");
    static inline const QString colonneValeur = QStringLiteral("id_attribute");

    // Sets only what belongs to the group itself; names come from traduireGroupe, as one group
    // spans several rows when it has several languages. The creation date is the moment passed in,
    // because the query selects no date column.
    static GroupeAttribut creerGroupe(const LigneResultat& ligne, qint64 id, const DateHeure& maintenant)
    {
        GroupeAttribut groupe;
        groupe.idGroupeAttribut = id;
        // Only a stored 1 makes a colour group; NULL, an unreadable value or another number gives
        // false.
        groupe.estGroupeCouleur =
            HelperWorkerMysql::convertirVersInt(ligne.valeur(QStringLiteral("is_color_group"))).value_or(0) == 1;
        // The default "select" applies when the column gives no text at all; an empty text that
        // converts is kept.
        groupe.typeGroupe = HelperWorkerMysql::convertirBlobVersString(ligne.valeur(QStringLiteral("group_type")))
                                .value_or(QStringLiteral("select"));
        groupe.positionGroupe = groupes_valeurs_mysql::entier(ligne, QStringLiteral("position"));
        groupe.dateCreation = maintenant;
        return groupe;
    }
    // Adds one language to a group already created, so a group with rows for languages 1 and 2
    // takes two calls. The group's id must be set by then, since it is copied into the
    // translation.
    static void traduireGroupe(GroupeAttribut& groupe, const LigneResultat& ligne, qint64 idLangue)
    {
        groupe.languesGroupe.append({groupe.idGroupeAttribut, idLangue, groupes_valeurs_mysql::texte(ligne, QStringLiteral("name")),
                                     groupes_valeurs_mysql::texte(ligne, QStringLiteral("public_name"))});
    }
    // The group id is a parameter rather than read here, so the caller decides which group the
    // value is tied to.
    static ValeurAttribut creerValeur(const LigneResultat& ligne, qint64 id, qint64 idGroupe, const DateHeure& maintenant)
    {
        ValeurAttribut valeur;
        valeur.idValeurAttribut = id;
        valeur.idGroupe = idGroupe;
        // Left as an optional: a colour that does not convert to text stays without a value
        // instead of becoming a default one.
        valeur.couleur = HelperWorkerMysql::convertirBlobVersString(ligne.valeur(QStringLiteral("color")));
        valeur.position = groupes_valeurs_mysql::entier(ligne, QStringLiteral("position"));
        valeur.dateCreation = maintenant;
        return valeur;
    }
    static void traduireValeur(ValeurAttribut& valeur, const LigneResultat& ligne, qint64 idLangue)
    {
        valeur.languesValeur.append({valeur.idValeurAttribut, idLangue, groupes_valeurs_mysql::texte(ligne, QStringLiteral("name"))});
    }
    static QList<ValeurAttribut>& valeurs(GroupeAttribut& groupe) { return groupe.valeurs; }
    // Copies the first translation into the group's own name fields, so it has to run after the
    // translations are appended. The query sorts a group's rows by `id_lang`: with languages 1 and
    // 3 the row of language 1 comes first. A group without translations keeps the names it was
    // constructed with.
    static void nommer(GroupeAttribut& groupe)
    {
        if (groupe.languesGroupe.isEmpty())
            return;
        groupe.nomGroupe = groupe.languesGroupe.first().nom;
        groupe.nomPublicGroupe = groupe.languesGroupe.first().nomPublic;
    }
    // The same rule for a value, which has no public name; overload resolution picks between the
    // two by entity type.
    static void nommer(ValeurAttribut& valeur)
    {
        if (!valeur.languesValeur.isEmpty())
            valeur.nom = valeur.languesValeur.first().nom;
    }
};

// `condition`: "" or " WHERE …", put before the order.
QString requeteGroupesAttributs(const QString& prefixe, const QString& condition)
{
    // The LEFT JOIN keeps a group that has no translation: it comes back as one row whose language
    // columns are NULL. A group with three languages gives three rows with the same base columns,
    // kept next to each other by the sort on position, then id. The three arguments are
    // substituted in a single arg() call, so a percent sign inside the condition is not taken for
    // a placeholder.
    return QStringLiteral("SELECT ag.`id_attribute_group`, ag.`is_color_group`, ag.`group_type`, ag.`position`, "
                          "agl.`id_lang`, agl.`name`, agl.`public_name` FROM %1 ag "
                          "LEFT JOIN %2 agl ON ag.`id_attribute_group` = agl.`id_attribute_group`%3 "
                          "ORDER BY ag.`position` ASC, ag.`id_attribute_group` ASC, agl.`id_lang` ASC")
        .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("attribute_group")),
             HelperWorkerMysql::table(prefixe, QStringLiteral("attribute_group_lang")), condition);
}

QString requeteValeursAttributs(const QString& prefixe, const QString& condition)
{
    // Sorted by group first, then by position within the group, so the values of one group are
    // consecutive and in display order. The id breaks ties between equal positions and keeps the
    // language rows of one value together.
    return QStringLiteral("SELECT a.`id_attribute`, a.`id_attribute_group`, a.`color`, a.`position`, al.`id_lang`, "
                          "al.`name` FROM %1 a LEFT JOIN %2 al ON a.`id_attribute` = al.`id_attribute`%3 "
                          "ORDER BY a.`id_attribute_group` ASC, a.`position` ASC, a.`id_attribute` ASC, "
                          "al.`id_lang` ASC")
        .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("attribute")),
             HelperWorkerMysql::table(prefixe, QStringLiteral("attribute_lang")), condition);
}

// Maps the field names a caller may pass to the columns they are written to, with the base table's
// fields apart from those of the language table. "nom" and "name" both lead to the column `name`.
// A column that should become editable has to be added to the map of the table that holds it.
TablesChampsMysql tablesGroupeAttribut()
{
    ChampsColonnesMysql base;
    base.inserer(QStringLiteral("is_color_group"), QStringLiteral("is_color_group"));
    base.inserer(QStringLiteral("group_type"), QStringLiteral("group_type"));
    base.inserer(QStringLiteral("position"), QStringLiteral("position"));
    ChampsColonnesMysql langue;
    langue.inserer(QStringLiteral("name"), QStringLiteral("name"));
    langue.inserer(QStringLiteral("nom"), QStringLiteral("name"));
    langue.inserer(QStringLiteral("public_name"), QStringLiteral("public_name"));
    return {QStringLiteral("attribute_group"), QStringLiteral("attribute_group_lang"),
            QStringLiteral("id_attribute_group"), false, base, langue, std::nullopt};
}

// The same mapping for a value: colour and position on the base row, the name under either
// spelling in the language table. There is no public name here, as the language table is only read
// and written with `name`.
TablesChampsMysql tablesValeurAttribut()
{
    ChampsColonnesMysql base;
    base.inserer(QStringLiteral("color"), QStringLiteral("color"));
    base.inserer(QStringLiteral("position"), QStringLiteral("position"));
    ChampsColonnesMysql langue;
    langue.inserer(QStringLiteral("name"), QStringLiteral("name"));
    langue.inserer(QStringLiteral("nom"), QStringLiteral("name"));
    return {QStringLiteral("attribute"), QStringLiteral("attribute_lang"), QStringLiteral("id_attribute"), false,
            base, langue, std::nullopt};
}

using groupes_valeurs_mysql::SuppressionsGroupesMysql;

// Describes for the shared deletion code which tables hold rows of a group and of a value. In both
// lists the language and shop tables stand before the base table, so the rows that refer to an
// entity are named ahead of the entity itself. Both deletion methods use this one description,
// which keeps them in step when a table is added.
SuppressionsGroupesMysql suppressionsAttributs()
{
    return {QStringLiteral("id_attribute_group"),
            {QStringLiteral("attribute_group_lang"), QStringLiteral("attribute_group_shop"),
             QStringLiteral("attribute_group")},
            QStringLiteral("attribute"),
            QStringLiteral("id_attribute"),
            {QStringLiteral("attribute_lang"), QStringLiteral("attribute_shop"), QStringLiteral("attribute")},
            std::nullopt};
}

} // namespace attribut_mysql

WorkerAttributMysql::WorkerAttributMysql(std::shared_ptr<ServiceDebug> debug) : _debug(std::move(debug)) {}

// Needs no connection: it assembles rows already read, which makes the grouping usable apart from
// the queries. The order of the arguments matters, as both have the same type and a swap would
// compile.
QList<GroupeAttribut> WorkerAttributMysql::_parserGroupesEtValeurs(const LignesIndexees& lignesGroupes,
                                                                   const LignesIndexees& lignesValeurs)
{
    return groupes_valeurs_mysql::assembler<attribut_mysql::RegleGroupesAttributs>(lignesGroupes, lignesValeurs);
}

QCoro::Task<QList<GroupeAttribut>> WorkerAttributMysql::recupererGroupesBDD(std::shared_ptr<ConnexionMysql> connexion,
                                                                            QString prefixe, bool seulementGroupes)
{
    using namespace attribut_mysql;
    // The null condition adds nothing to the query, so all groups are read.
    const QString groupes = requeteGroupesAttributs(prefixe, QString());
    // Left without a value when only groups are wanted; the reader is then given no second query
    // to run.
    std::optional<QString> valeurs;
    if (!seulementGroupes)
        valeurs = requeteValeursAttributs(prefixe, QString());
    co_return co_await groupes_valeurs_mysql::lire<RegleGroupesAttributs>(connexion, _debug, source, groupes, valeurs);
}

// The queries are passed as functions of a condition because the text of the WHERE clause is built
// by the reader from the ids, while the rest of the SELECT is fixed here. The prefix is captured
// by copy, so the functions do not depend on the parameter's lifetime.
QCoro::Task<QList<GroupeAttribut>> WorkerAttributMysql::recupererGroupesParIdsBDD(
    std::shared_ptr<ConnexionMysql> connexion, QString prefixe, QList<qint64> idsGroupes)
{
    using namespace attribut_mysql;
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    const std::function<QString(const QString&)> groupes = [prefixe](const QString& condition) {
        return requeteGroupesAttributs(prefixe, condition);
    };
    const std::function<QString(const QString&)> valeurs = [prefixe](const QString& condition) {
        return requeteValeursAttributs(prefixe, condition);
    };
    // "ag" and "a" are the aliases written in the two query texts; changing one there without
    // changing it here would leave the condition pointing at an unknown table.
    co_return co_await groupes_valeurs_mysql::lireParIds<RegleGroupesAttributs>(
        connexion, _debug, source, idsGroupes, groupes, QStringLiteral("ag"), valeurs, QStringLiteral("a"));
}

QCoro::Task<QList<GroupeAttribut>> WorkerAttributMysql::recupererGroupesDepuisValeursBDD(
    std::shared_ptr<ConnexionMysql> connexion, QString prefixe, QList<qint64> idsValeurs)
{
    using namespace attribut_mysql;
    // Without this return the statement would end in an empty IN list, which MySQL rejects as a
    // syntax error.
    if (idsValeurs.isEmpty())
        co_return QList<GroupeAttribut>();
    // DISTINCT matters when several of the values share a group: if values 4 and 5 belong to group
    // 1 and value 9 to group 2, the query gives 1 and 2, not 1 twice. The number of placeholders
    // comes from the same list as the parameters, so the two agree.
    const QString sql = QStringLiteral("SELECT DISTINCT `id_attribute_group` FROM %1 WHERE `id_attribute` IN %2")
                            .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("attribute")),
                                 groupes_valeurs_mysql::listeIds(idsValeurs.size()));
    const QVariantList parametres = groupes_valeurs_mysql::parametresIds(idsValeurs);
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(connexion, sql, _debug, source, parametres);
    QList<qint64> idsGroupes;
    for (const LigneResultat ligne : resultat)
        idsGroupes.append(groupes_valeurs_mysql::entier(ligne, QStringLiteral("id_attribute_group")));
    // Only the group ids go on from here; the value ids that led to them do not restrict the
    // second read. Values that no longer exist give no row and so add no group.
    co_return co_await recupererGroupesParIdsBDD(connexion, prefixe, idsGroupes);
}

// Goes through the read by list, so one group is assembled by the same rules as many. An unknown
// id shows as an empty list and becomes nullopt; it is not an error.
QCoro::Task<std::optional<GroupeAttribut>> WorkerAttributMysql::recupererGroupeParIdBDD(
    std::shared_ptr<ConnexionMysql> connexion, QString prefixe, qint64 idGroupe)
{
    const QList<qint64> ids{idGroupe};
    const QList<GroupeAttribut> groupes = co_await recupererGroupesParIdsBDD(connexion, prefixe, ids);
    if (groupes.isEmpty())
        co_return std::nullopt;
    co_return groupes.first();
}

QCoro::Task<QList<Ligne>> WorkerAttributMysql::recupererAttributeGroupShopBDD(std::shared_ptr<ConnexionMysql> connexion,
                                                                              QString prefixe)
{
    // Not a coroutine itself: it hands back the helper's task, and a failure reaches whoever
    // awaits that task.
    return groupes_valeurs_mysql::lireLiensBoutiques(std::move(connexion), _debug, attribut_mysql::source,
                                                     std::move(prefixe), QStringLiteral("attribute_group_shop"),
                                                     QStringLiteral("id_attribute_group"));
}

QCoro::Task<QList<Ligne>> WorkerAttributMysql::recupererAttributeShopBDD(std::shared_ptr<ConnexionMysql> connexion,
                                                                         QString prefixe)
{
    return groupes_valeurs_mysql::lireLiensBoutiques(std::move(connexion), _debug, attribut_mysql::source,
                                                     std::move(prefixe), QStringLiteral("attribute_shop"),
                                                     QStringLiteral("id_attribute"));
}

// The value travels as text whatever the column. The field name is resolved through
// tablesGroupeAttribut, and the optional language and shop are passed on untouched for the helper
// to apply.
QCoro::Task<> WorkerAttributMysql::modifierGroupeParChamp(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                          qint64 idGroupe, QString champ, QString valeur,
                                                          std::optional<qint64> idLangue, std::optional<qint64> idShop)
{
    return HelperWorkerMysql::modifierChampEntite(std::move(connexion), _debug, attribut_mysql::source,
                                                  std::move(prefixe), attribut_mysql::tablesGroupeAttribut(),
                                                  std::move(champ), idGroupe, std::move(valeur), idLangue, idShop);
}

// Takes no shop, unlike the group version, so the helper's default applies for that argument.
QCoro::Task<> WorkerAttributMysql::modifierValeurParChamp(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                          qint64 idValeur, QString champ, QString valeur,
                                                          std::optional<qint64> idLangue)
{
    return HelperWorkerMysql::modifierChampEntite(std::move(connexion), _debug, attribut_mysql::source,
                                                  std::move(prefixe), attribut_mysql::tablesValeurAttribut(),
                                                  std::move(champ), idValeur, std::move(valeur), idLangue);
}

// Linking and unlinking share one helper; the final flag is true here to add the links and false
// in dissocierGroupeDeBoutiques to remove them.
QCoro::Task<> WorkerAttributMysql::associerGroupeABoutiques(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                            qint64 idGroupe, QList<qint64> idsShops)
{
    return groupes_valeurs_mysql::lierBoutiques(std::move(connexion), _debug, attribut_mysql::source,
                                                std::move(prefixe), QStringLiteral("attribute_group"), idGroupe,
                                                std::move(idsShops), true);
}

QCoro::Task<> WorkerAttributMysql::dissocierGroupeDeBoutiques(std::shared_ptr<ConnexionMysql> connexion,
                                                              QString prefixe, qint64 idGroupe, QList<qint64> idsShops)
{
    return groupes_valeurs_mysql::lierBoutiques(std::move(connexion), _debug, attribut_mysql::source,
                                                std::move(prefixe), QStringLiteral("attribute_group"), idGroupe,
                                                std::move(idsShops), false);
}

// Returns the id of the new group. The statement and its parameters are prepared before the
// transaction, which then inserts the base row, the translations and the shop links in that order,
// since the last two need the id of the first.
QCoro::Task<qint64> WorkerAttributMysql::ajouterGroupe(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                       std::optional<QList<qint64>> idsShops, bool estGroupeCouleur,
                                                       qint64 position, QList<AttributGroupeLangue> traductions,
                                                       QString typeGroupe)
{
    const QString insertion = QStringLiteral("INSERT INTO %1 (`is_color_group`, `group_type`, `position`) "
                                             "VALUES (?, ?, ?)")
                                  .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("attribute_group")));
    const QVariantList valeurs{estGroupeCouleur ? 1 : 0, typeGroupe, position};
    // No list at all means shop 1, whereas a list that is given but empty is kept as it is and
    // creates no link.
    const QList<qint64> shops = idsShops.value_or(QList<qint64>{1});
    // A group left without its names or shop links would be half created: all or nothing.
    std::function<qint64(TransactionMysql&)> travail = [=](TransactionMysql& t) {
        // The closure holds copies of all it uses, so the job does not refer to this function's
        // locals. The id is taken straight from the insertion's own result, before another
        // statement runs.
        const qint64 id = t.executerRequeteAvecLogs(insertion, valeurs).dernierIdInsere();
        TraductionsMysql noms{QStringLiteral("attribute_group_lang"), QStringLiteral("id_attribute_group"),
                              {QStringLiteral("name"), QStringLiteral("public_name")}, false, {}};
        // The texts follow the column list just above: `name` first, then `public_name`. Swapping
        // them would store each under the other's column.
        for (const AttributGroupeLangue& traduction : traductions)
            noms.lignes.append({id, traduction.idLangue, 0, {traduction.nom, traduction.nomPublic}});
        HelperWorkerMysql::insererTraductions(t, prefixe, noms);
        for (qint64 idShop : shops)
            HelperWorkerMysql::insererAssociationShop(t, prefixe, QStringLiteral("attribute_group"), id, idShop);
        return id;
    };
    co_return co_await HelperWorkerMysql::transaction(connexion, _debug, attribut_mysql::source, travail);
}

// Follows the same path as ajouterGroupe, within one transaction, so a failure midway leaves no
// value without its names. The group id is written as given and is not looked up first.
QCoro::Task<qint64> WorkerAttributMysql::ajouterValeur(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                       std::optional<QString> couleur, qint64 idGroupe,
                                                       qint64 position, QList<ValeurAttributLangue> traductions)
{
    const QString insertion = QStringLiteral("INSERT INTO %1 (`id_attribute_group`, `color`, `position`) "
                                             "VALUES (?, ?, ?)")
                                  .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("attribute")));
    // `color` is NOT NULL: no colour is stored as "".
    const QVariantList valeurs{idGroupe, couleur.value_or(QString()), position};
    std::function<qint64(TransactionMysql&)> travail = [=](TransactionMysql& t) {
        const qint64 id = t.executerRequeteAvecLogs(insertion, valeurs).dernierIdInsere();
        TraductionsMysql noms{QStringLiteral("attribute_lang"), QStringLiteral("id_attribute"),
                              {QStringLiteral("name")}, false, {}};
        for (const ValeurAttributLangue& traduction : traductions)
            noms.lignes.append({id, traduction.idLangue, 0, {traduction.nom}});
        HelperWorkerMysql::insererTraductions(t, prefixe, noms);
        // No shop is passed, so the link goes to the helper's default shop; ajouterGroupe instead
        // makes one link for each shop of its list.
        HelperWorkerMysql::insererAssociationShop(t, prefixe, QStringLiteral("attribute"), id);
        return id;
    };
    co_return co_await HelperWorkerMysql::transaction(connexion, _debug, attribut_mysql::source, travail);
}

// Hands the helper the full description of both levels, groups and values, so that it knows the
// tables of the values as well as those of the groups being removed.
QCoro::Task<> WorkerAttributMysql::supprimerGroupes(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                    QList<qint64> idsGroupes)
{
    return groupes_valeurs_mysql::supprimerGroupes(std::move(connexion), _debug, attribut_mysql::source,
                                                   std::move(prefixe), attribut_mysql::suppressionsAttributs(),
                                                   std::move(idsGroupes));
}

// Takes value ids, not group ids: both are plain integers, and mixing them up would compile and
// address other rows.
QCoro::Task<> WorkerAttributMysql::supprimerValeurs(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                    QList<qint64> idsValeurs)
{
    return groupes_valeurs_mysql::supprimerValeurs(std::move(connexion), _debug, attribut_mysql::source,
                                                   std::move(prefixe), attribut_mysql::suppressionsAttributs(),
                                                   std::move(idsValeurs));
}
