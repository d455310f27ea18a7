// The writes every database worker shares: translation upserts, shop links and single-field
// updates (declared in helper_worker_mysql.h).
#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <stdexcept>

namespace ecritures_mysql {

// A kind of entity linked to shops: its link table (without prefix), its id column and the
// further columns a link row may carry, in the order they are written.
struct TableShop {
    // Lookup key, compared exactly and case-sensitively. requetesModificationChamp looks it up
    // with the name of a base table, so an entry must carry that table's name without prefix.
    QString entite;
    QString table;
    // Serves twice: as the key column in the SQL, and as the name under which grouperAssociations
    // reads the id back from a result row.
    QString colonneId;
    // Works as a list of accepted columns: requeteAssociationShop walks it and ignores any other
    // key found in the extra data.
    QStringList colonnesExtra;
};

// The list is a function-local static, built on the first call and constant afterwards. That is
// why the lookups below can hand out pointers and references into it without copying.
const QList<TableShop>& tablesShop()
{
    // A new kind of linked entity needs just one more entry here: the lookups, the link statements
    // and the list of valid kinds in the error text are derived from it.
    static const QList<TableShop> tables{
        {QStringLiteral("manufacturer"), QStringLiteral("manufacturer_shop"), QStringLiteral("id_manufacturer"), {}},
        {QStringLiteral("supplier"), QStringLiteral("supplier_shop"), QStringLiteral("id_supplier"), {}},
        {QStringLiteral("category"), QStringLiteral("category_shop"), QStringLiteral("id_category"),
         {QStringLiteral("position")}},
        {QStringLiteral("product"), QStringLiteral("product_shop"), QStringLiteral("id_product"),
         {QStringLiteral("active"), QStringLiteral("visibility"), QStringLiteral("available_for_order"),
          QStringLiteral("show_price"), QStringLiteral("online_only"), QStringLiteral("id_tax_rules_group"),
          QStringLiteral("id_category_default"), QStringLiteral("price"), QStringLiteral("wholesale_price"),
          QStringLiteral("date_add"), QStringLiteral("date_upd"), QStringLiteral("redirect_type")}},
        {QStringLiteral("attribute"), QStringLiteral("attribute_shop"), QStringLiteral("id_attribute"), {}},
        {QStringLiteral("attribute_group"), QStringLiteral("attribute_group_shop"), QStringLiteral("id_attribute_group"), {}},
        {QStringLiteral("feature"), QStringLiteral("feature_shop"), QStringLiteral("id_feature"), {}},
        {QStringLiteral("image"), QStringLiteral("image_shop"), QStringLiteral("id_image"),
         {QStringLiteral("id_product"), QStringLiteral("cover")}},
    };
    return tables;
}

// Lookup that tolerates an unknown kind by returning null, for callers with their own error to
// raise. The pointer aims into the static list, so nobody owns or frees it.
const TableShop* chercherTableShop(const QString& entite)
{
    for (const TableShop& table : tablesShop()) {
        if (table.entite == entite)
            return &table;
    }
    return nullptr;
}

// Lookup for callers that cannot go on without a link table: an unknown kind throws
// std::invalid_argument with the accepted names, so no SQL is built for it.
const TableShop& tableShop(const QString& entite)
{
    if (const TableShop* table = chercherTableShop(entite))
        return *table;
    QStringList valides;
    for (const TableShop& table : tablesShop())
        valides.append(table.entite);
    // Both values go into one arg call, which substitutes them in a single pass: a "%2" inside the
    // caller's text would stay as it is instead of being replaced.
    throw std::invalid_argument(QStringLiteral("Entité \"%1\" non supportée. Entités valides: %2")
                                    .arg(entite, valides.join(QStringLiteral(", ")))
                                    .toStdString());
}

// The flag columns the field maps reach: the shop refuses anything but a number there.
bool estColonneDrapeau(const QString& colonne)
{
    // These are database column names, not field names: normaliserValeurPourBdd is given the
    // column a field map resolved to. A flag column missing here would have its text sent
    // unconverted.
    static const QStringList drapeaux{QStringLiteral("active"),        QStringLiteral("available_for_order"),
                                      QStringLiteral("show_price"),    QStringLiteral("online_only"),
                                      QStringLiteral("on_sale"),       QStringLiteral("is_virtual"),
                                      QStringLiteral("low_stock_alert"), QStringLiteral("advanced_stock_management"),
                                      QStringLiteral("is_color_group"),  QStringLiteral("custom")};
    return drapeaux.contains(colonne);
}

// Takes the field name as the caller wrote it, not the column it maps to, hence both the French
// and the English spellings. It decides whether a product update also writes the base table.
bool estChampPrix(const QString& champ)
{
    return champ == QLatin1String("price") || champ == QLatin1String("prix") || champ == QLatin1String("wholesale_price")
           || champ == QLatin1String("prixAchat");
}

// "?, ?, ?" for n values.
QString marqueursMysql(qsizetype n)
{
    // Zero gives an empty string, one gives "?" without a comma.
    return QStringList(n, QStringLiteral("?")).join(QStringLiteral(", "));
}

// Column names cannot be bound as "?" parameters, so they are placed in the SQL text through this
// function. Values never take this path: they travel in the parameter lists.
QString colonne(const QString& nom)
{
    return HelperWorkerMysql::identifiant(nom);
}

// UPDATE table SET column = ? WHERE conditions; the value first, then the condition values.
RequeteMysql miseAJour(const QString& prefixe, const QString& table, const QString& colonneModifiee,
                       const QStringList& conditions, QVariantList parametres)
{
    // The clauses follow the order of the conditions, and the parameters must follow it too. For
    // conditions id_product and id_shop the text ends in two markers joined by AND, and the
    // parameters are {value, product id, shop id}. At least one condition is needed, as the text
    // contains WHERE in any case.
    QStringList clauses;
    for (const QString& condition : conditions)
        clauses.append(colonne(condition) + QStringLiteral(" = ?"));
    return {QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                .arg(HelperWorkerMysql::table(prefixe, table), colonne(colonneModifiee),
                     clauses.join(QStringLiteral(" AND "))),
            std::move(parametres)};
}

// The association and dissociation messages share these three placeholders, so both directions of
// a link are reported with the same details.
ParametresTraduction parametresLien(const QString& entite, qint64 idEntite, qint64 idShop)
{
    return {{QStringLiteral("entite"), entite}, {QStringLiteral("id"), idEntite}, {QStringLiteral("shop"), idShop}};
}

// The placeholder name is an argument because the failure texts differ in their subject: link
// messages pass "entite", field updates pass "champ".
ParametresTraduction parametresEchec(const QString& nom, const QString& valeur, const std::exception& erreur)
{
    return {{nom, valeur}, {QStringLiteral("erreur"), texteErreur(erreur)}};
}

// Translation keys for the log messages. The coroutine and the transaction versions of an
// operation use the same key, so a write reads the same in the log whichever way it was run.
const QString cleTraductionsInserees = QStringLiteral("helper_worker_mysql.traductions_inserees_succes");
const QString cleEchecTraductions = QStringLiteral("helper_worker_mysql.erreur_insertion_traductions");
const QString cleAssociee = QStringLiteral("helper_worker_mysql.entite_associee_boutique");
const QString cleEchecAssociation = QStringLiteral("helper_worker_mysql.erreur_association_entite_boutique");
const QString cleDissociee = QStringLiteral("helper_worker_mysql.entite_dissociee_boutique");
const QString cleAucuneDissociation = QStringLiteral("helper_worker_mysql.dissociation_aucune_ligne");
const QString cleEchecDissociation = QStringLiteral("helper_worker_mysql.erreur_dissociation_entite_boutique");
const QString cleEchecAssociations = QStringLiteral("multiboutique.erreur_recuperation_associations_shop");
const QString cleMultiboutique = QStringLiteral("helper_worker_mysql.modification_multiboutique");
const QString cleModificationTerminee = QStringLiteral("helper_worker_mysql.modification_terminee_lignes");
const QString cleAucuneLigne = QStringLiteral("helper_worker_mysql.aucune_ligne_affectee");
const QString cleEchecChamp = QStringLiteral("workers.erreur_modification_champ");

// Turns link rows into one shop list per entity. Rows (5,1), (5,2), (7,1) give {5: [1, 2], 7:
// [1]}. The lists keep the order of the rows, and an entity without a link has no entry at all
// rather than an empty list.
QHash<qint64, QList<qint64>> grouperAssociations(const ResultatMysql& resultat, const QString& colonneId)
{
    QHash<qint64, QList<qint64>> shops;
    for (const LigneResultat ligne : resultat) {
        const Ligne valeurs = ligne.versMap();
        // operator[] creates the empty list the first time an id is met, so no prior existence
        // check is needed.
        shops[lecture::colonneEntierRequis(valeurs, colonneId)].append(
            lecture::colonneEntierRequis(valeurs, QStringLiteral("id_shop")));
    }
    return shops;
}

// The number is that of linked entities, not of links: an entity present in three shops counts
// once.
QString texteAssociations(const QString& entite, qsizetype entites)
{
    return QStringLiteral("🏪 Associations %1: %2 entité(s) avec boutiques").arg(entite).arg(entites);
}

// Runs the statements of a single-field update and logs their outcome: the main statement's
// changed rows, and a warning when it changed none.
void executerModificationChamp(TransactionMysql& t, const ModificationChampMysql& modification, const QString& champ,
                               qint64 idEntite, LigneLangueMysql ligneLangue)
{
    // Only the shop-table branch of requetesModificationChamp sets this, so language and base
    // fields skip the message.
    if (modification.shopMultiboutique)
        t.journaliserTraduction(cleMultiboutique,
                                {{QStringLiteral("champ"), champ}, {QStringLiteral("shop"), *modification.shopMultiboutique}});
    // Overwritten on each pass, so what remains is the result of the last statement.
    // requetesModificationChamp therefore has to append the main statement last; with a side
    // statement at the end, the checks below would judge the wrong table.
    ResultatMysql resultat;
    for (const RequeteMysql& requete : modification.requetes)
        resultat = t.executerRequeteAvecLogs(requete.sql, requete.parametres);
    // Logged even for zero rows; the checks that follow then tell what the zero means.
    t.journaliserTraduction(cleModificationTerminee, {{QStringLiteral("lignes"), resultat.nombreLignesAffectees()}},
                            NiveauDebug::succes);
    if (resultat.nombreLignesAffectees() != 0)
        return;
    // No changed row is an unchanged value, or an entity the shop deleted meanwhile.
    if (t.executerRequete(modification.presence.sql, modification.presence.parametres).estVide())
        throw ErreurSimple(HelperWorkerMysql::messageIntrouvable(modification.table, idEntite));
    // The text of a language the shop holds no row for was written nowhere: the change has not
    // reached the shop.
    if (modification.presenceLangue && ligneLangue == LigneLangueMysql::exigee
        && t.executerRequete(modification.presenceLangue->sql, modification.presenceLangue->parametres).estVide())
        throw ErreurSimple(traduire(QStringLiteral("workers.erreur_ligne_langue_absente"),
                                    {{QStringLiteral("table"), modification.tableLangue},
                                     {QStringLiteral("id"), idEntite},
                                     {QStringLiteral("langue"), modification.idLangue}}));
    // Reached when the entity exists and, where one is demanded, its language row as well. Writing
    // a value that is already stored ends here, so this is a warning and not a failure.
    t.journaliserTraduction(cleAucuneLigne, {{QStringLiteral("id"), idEntite}}, NiveauDebug::avertissement);
}

// The rows without the optional value columns the shop lacks, and without their values.
TraductionsMysql sansColonnesAbsentes(const TraductionsMysql& traductions, const QSet<QString>& absentes,
                                      const QStringList& optionnelles)
{
    // Positions, not names, because a row's values carry no names and are matched to the columns
    // by index alone.
    QList<qsizetype> gardees;
    // The copy brings along the table, the key column, the shop setting and the row ids; only the
    // value columns and the values are rebuilt.
    TraductionsMysql resultat = traductions;
    resultat.colonnesValeurs.clear();
    for (qsizetype i = 0; i < traductions.colonnesValeurs.size(); ++i) {
        const QString& nom = traductions.colonnesValeurs.at(i);
        // Both conditions are needed. A column that is absent but not optional stays in, so the
        // statement fails on it instead of silently losing data the caller considers required.
        if (optionnelles.contains(nom) && absentes.contains(nom))
            continue;
        gardees.append(i);
        resultat.colonnesValeurs.append(nom);
    }
    // Nothing was dropped, so the input goes back untouched. Row sizes are not checked on this
    // path; requeteTraductions does that when it builds the statement.
    if (gardees.size() == traductions.colonnesValeurs.size())
        return traductions;
    // With columns name, description and link_rewrite, and the last one dropped, gardees is {0, 1}
    // and a row [a, b, c] becomes [a, b].
    for (LigneTraductionMysql& ligne : resultat.lignes) {
        // Checked against the original columns, before trimming: a short row would be read past
        // its end, and a long one would be cut to the right size and slip through the later check
        // in requeteTraductions.
        if (ligne.valeurs.size() != traductions.colonnesValeurs.size())
            throw std::invalid_argument("translation row values do not match the value columns");
        QVariantList valeurs;
        for (const qsizetype i : gardees)
            valeurs.append(ligne.valeurs.at(i));
        ligne.valeurs = valeurs;
    }
    return resultat;
}

} // namespace ecritures_mysql

// --- Translations ---------------------------------------------------------------------------

std::optional<RequeteMysql> HelperWorkerMysql::requeteTraductions(const QString& prefixe,
                                                                  const TraductionsMysql& traductions)
{
    using namespace ecritures_mysql;
    // No rows means no statement, since an INSERT needs at least one group of values. Callers must
    // treat nullopt as nothing to do, not as an error.
    if (traductions.lignes.isEmpty())
        return std::nullopt;
    // This order, entity id, language, optional shop, then the values, is repeated by the loop
    // that fills the parameters. Changing one without the other would put values into the wrong
    // columns.
    QStringList colonnes{colonne(traductions.colonneId), colonne(QStringLiteral("id_lang"))};
    if (traductions.avecShop)
        colonnes.append(colonne(QStringLiteral("id_shop")));
    // VALUES(column) refers to the value the colliding row tried to insert, so one clause serves
    // any number of rows and adds no parameters. The key columns are left out, as they identify
    // the row being updated.
    QStringList misesAJour;
    // At least one value column must be present, because MySQL does not accept an empty list after
    // ON DUPLICATE KEY UPDATE.
    for (const QString& nom : traductions.colonnesValeurs) {
        colonnes.append(colonne(nom));
        misesAJour.append(QStringLiteral("%1 = VALUES(%1)").arg(colonne(nom)));
    }

    // One group per row, all alike. With a shop column and two value columns a group has 5
    // markers, so 3 rows need 15 parameters.
    const QString groupe = QLatin1Char('(') + marqueursMysql(colonnes.size()) + QLatin1Char(')');
    QStringList groupes;
    QVariantList parametres;
    for (const LigneTraductionMysql& ligne : traductions.lignes) {
        // A row with one value too many or too few would shift the next rows' values into
        // the wrong columns.
        if (ligne.valeurs.size() != traductions.colonnesValeurs.size())
            throw std::invalid_argument("translation row values do not match the value columns");
        groupes.append(groupe);
        parametres << ligne.idEntite << ligne.idLangue;
        // Without a shop column the row's idShop is ignored; adding it would leave one parameter
        // too many per row.
        if (traductions.avecShop)
            parametres << ligne.idShop;
        // Appending a list to a list adds its elements one by one, which keeps one parameter per
        // marker.
        parametres.append(ligne.valeurs);
    }
    // All rows travel in a single statement: new ones are inserted, and those that collide with a
    // unique key have their value columns overwritten.
    return RequeteMysql{QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON DUPLICATE KEY UPDATE %4")
                            .arg(table(prefixe, traductions.tableLangue), colonnes.join(QStringLiteral(", ")),
                                 groupes.join(QStringLiteral(", ")), misesAJour.join(QStringLiteral(", "))),
                        parametres};
}

std::optional<RequeteMysql> HelperWorkerMysql::requeteTraductions(const QString& prefixe,
                                                                  const TraductionsMysql& traductions,
                                                                  const QSet<QString>& absentes,
                                                                  const QStringList& optionnelles)
{
    // The columns are removed before the SQL is built, so column names, markers and parameters
    // shrink together.
    return requeteTraductions(prefixe, ecritures_mysql::sansColonnesAbsentes(traductions, absentes, optionnelles));
}

// The parameters are taken by value because this is a coroutine: its frame keeps the copies alive
// across co_await, where references to a caller's temporaries could dangle.
QCoro::Task<> HelperWorkerMysql::insererTraductions(std::shared_ptr<ConnexionMysql> connexion,
                                                    std::shared_ptr<ServiceDebug> debug, QString source,
                                                    QString prefixe, TraductionsMysql traductions)
{
    using namespace ecritures_mysql;
    try {
        // Built inside the try block, so a row of the wrong size is logged like a database
        // failure. This version sends the value columns as given, with no allowance for absent
        // ones.
        const std::optional<RequeteMysql> requete = requeteTraductions(prefixe, traductions);
        // An empty set ends without a statement and without a success message.
        if (!requete)
            co_return;
        co_await executerRequeteAvecLogs(connexion, requete->sql, debug, source, requete->parametres);
        debug->succes(traduire(cleTraductionsInserees, {{QStringLiteral("count"), traductions.lignes.size()}}), source);
    } catch (const std::exception& erreur) {
        debug->erreur(traduire(cleEchecTraductions, {{QStringLiteral("table"), traductions.tableLangue}}), source,
                      std::nullopt, texteErreur(erreur));
        // The log entry does not replace the error: the caller still has to learn that the
        // translations were not written.
        throw;
    }
}

void HelperWorkerMysql::insererTraductions(TransactionMysql& t, const QString& prefixe,
                                           const TraductionsMysql& traductions)
{
    // With an empty list of optional columns sansColonnesAbsentes can drop nothing, so this local
    // object merely satisfies the signature and is discarded afterwards.
    ColonnesAbsentes aucune;
    insererTraductions(t, prefixe, traductions, aucune, {});
}

void HelperWorkerMysql::insererTraductions(TransactionMysql& t, const QString& prefixe,
                                           const TraductionsMysql& traductions, ColonnesAbsentes& colonnesAbsentes,
                                           const QStringList& optionnelles)
{
    using namespace ecritures_mysql;
    try {
        // Leaves before the success message, which would otherwise announce zero translations.
        if (traductions.lignes.isEmpty())
            return;
        // Rebuilds the statement together with its values for a given set of absent columns, so
        // the markers and parameters still agree after a column is dropped. It captures by
        // reference and must not be kept beyond this call.
        const ConstructeurRequeteValeursMysql construire = [&](const QSet<QString>& absentes) {
            return requeteTraductions(prefixe, traductions, absentes, optionnelles);
        };
        t.executerRequeteEtValeursAvecColonnesOptionnelles(colonnesAbsentes, construire, optionnelles);
        // Reports the rows handed in, not the affected rows: for this kind of upsert MySQL counts
        // 2 for a row it updated, which would make the number misleading.
        t.journaliserTraduction(cleTraductionsInserees, {{QStringLiteral("count"), traductions.lignes.size()}},
                                NiveauDebug::succes);
    } catch (const std::exception& erreur) {
        t.journaliserTraduction(cleEchecTraductions, {{QStringLiteral("table"), traductions.tableLangue}},
                                NiveauDebug::erreur, texteErreur(erreur));
        throw;
    }
}

// --- Shop links -------------------------------------------------------------------------------

RequeteMysql HelperWorkerMysql::requeteAssociationShop(const QString& prefixe, const QString& entite, qint64 idEntite,
                                                       qint64 idShop, const Ligne& extraData)
{
    using namespace ecritures_mysql;
    // An unknown kind throws here, before any SQL exists. The two insererAssociationShop versions
    // call this inside their try block, so the mistake is logged as well as rethrown.
    const TableShop& lien = tableShop(entite);
    QStringList colonnes{colonne(lien.colonneId), colonne(QStringLiteral("id_shop"))};
    QVariantList parametres{idEntite, idShop};
    // Driven by the configured columns and not by the extra data, which fixes the column order and
    // keeps unknown keys out. For an image given only "cover", the columns are id_image, id_shop
    // and cover, with three markers.
    for (const QString& extra : lien.colonnesExtra) {
        // A column with no supplied value is left out of the INSERT instead of being sent as null,
        // so the table's own default applies.
        if (!extraData.contient(extra))
            continue;
        colonnes.append(colonne(extra));
        parametres.append(extraData.valeur(extra));
    }
    // IGNORE makes linking repeatable: when the row collides with an existing key, MySQL keeps the
    // stored row and raises no error. The extra values then do not change that row.
    return {QStringLiteral("INSERT IGNORE INTO %1 (%2) VALUES (%3)")
                .arg(table(prefixe, lien.table), colonnes.join(QStringLiteral(", ")), marqueursMysql(colonnes.size())),
            parametres};
}

QCoro::Task<> HelperWorkerMysql::insererAssociationShop(std::shared_ptr<ConnexionMysql> connexion,
                                                        std::shared_ptr<ServiceDebug> debug, QString source,
                                                        QString prefixe, QString entite, qint64 idEntite,
                                                        qint64 idShop, Ligne extraData)
{
    using namespace ecritures_mysql;
    try {
        const RequeteMysql requete = requeteAssociationShop(prefixe, entite, idEntite, idShop, extraData);
        co_await executerRequeteAvecLogs(connexion, requete.sql, debug, source, requete.parametres);
        // The affected-row count is not consulted, so a link that was already there is reported
        // with the same message as a new one.
        debug->succes(traduire(cleAssociee, parametresLien(entite, idEntite, idShop)), source);
    } catch (const std::exception& erreur) {
        debug->erreur(traduire(cleEchecAssociation, parametresEchec(QStringLiteral("entite"), entite, erreur)), source,
                      std::nullopt, texteErreur(erreur));
        throw;
    }
}

// Counterpart of the coroutine for work already inside a transaction: the statement and the log
// entries both go through t, and nothing is awaited.
void HelperWorkerMysql::insererAssociationShop(TransactionMysql& t, const QString& prefixe, const QString& entite,
                                               qint64 idEntite, qint64 idShop, const Ligne& extraData)
{
    using namespace ecritures_mysql;
    try {
        const RequeteMysql requete = requeteAssociationShop(prefixe, entite, idEntite, idShop, extraData);
        t.executerRequeteAvecLogs(requete.sql, requete.parametres);
        t.journaliserTraduction(cleAssociee, parametresLien(entite, idEntite, idShop), NiveauDebug::succes);
    } catch (const std::exception& erreur) {
        t.journaliserTraduction(cleEchecAssociation, parametresEchec(QStringLiteral("entite"), entite, erreur),
                                NiveauDebug::erreur, texteErreur(erreur));
        // Rethrown so that the code running the transaction does not carry on as if the link had
        // been written.
        throw;
    }
}

RequeteMysql HelperWorkerMysql::requeteDissociationShop(const QString& prefixe, const QString& entite,
                                                        qint64 idEntite, qint64 idShop)
{
    using namespace ecritures_mysql;
    const TableShop& lien = tableShop(entite);
    // Both keys are in the condition, so the entity's links to other shops stay in place, as does
    // the entity itself.
    return {QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                .arg(table(prefixe, lien.table), colonne(lien.colonneId), colonne(QStringLiteral("id_shop"))),
            {idEntite, idShop}};
}

QCoro::Task<> HelperWorkerMysql::supprimerAssociationShop(std::shared_ptr<ConnexionMysql> connexion,
                                                          std::shared_ptr<ServiceDebug> debug, QString source,
                                                          QString prefixe, QString entite, qint64 idEntite,
                                                          qint64 idShop)
{
    using namespace ecritures_mysql;
    try {
        const RequeteMysql requete = requeteDissociationShop(prefixe, entite, idEntite, idShop);
        const ResultatMysql resultat =
            co_await executerRequeteAvecLogs(connexion, requete.sql, debug, source, requete.parametres);
        const ParametresTraduction parametres = parametresLien(entite, idEntite, idShop);
        // Deleting a link that does not exist is no error in SQL. It is reported as a warning, so
        // a second removal of the same link finishes normally but remains visible in the log.
        if (resultat.nombreLignesAffectees() > 0)
            debug->succes(traduire(cleDissociee, parametres), source);
        else
            debug->avertissement(traduire(cleAucuneDissociation, parametres), source);
    } catch (const std::exception& erreur) {
        debug->erreur(traduire(cleEchecDissociation, parametresEchec(QStringLiteral("entite"), entite, erreur)), source,
                      std::nullopt, texteErreur(erreur));
        throw;
    }
}

void HelperWorkerMysql::supprimerAssociationShop(TransactionMysql& t, const QString& prefixe, const QString& entite,
                                                 qint64 idEntite, qint64 idShop)
{
    using namespace ecritures_mysql;
    try {
        const RequeteMysql requete = requeteDissociationShop(prefixe, entite, idEntite, idShop);
        const ResultatMysql resultat = t.executerRequeteAvecLogs(requete.sql, requete.parametres);
        const ParametresTraduction parametres = parametresLien(entite, idEntite, idShop);
        // Same distinction as in the coroutine version: zero deleted rows give a warning and do
        // not interrupt the transaction's work.
        if (resultat.nombreLignesAffectees() > 0)
            t.journaliserTraduction(cleDissociee, parametres, NiveauDebug::succes);
        else
            t.journaliserTraduction(cleAucuneDissociation, parametres, NiveauDebug::avertissement);
    } catch (const std::exception& erreur) {
        t.journaliserTraduction(cleEchecDissociation, parametresEchec(QStringLiteral("entite"), entite, erreur),
                                NiveauDebug::erreur, texteErreur(erreur));
        throw;
    }
}

RequeteMysql HelperWorkerMysql::requeteAssociationsShop(const QString& prefixe, const QString& entite)
{
    using namespace ecritures_mysql;
    const TableShop& lien = tableShop(entite);
    // The numbered markers %2 and %3 are each replaced in both places. Sorting by entity and then
    // shop is what gives the lists made by grouperAssociations their ascending shop ids.
    return {QStringLiteral("SELECT %2, %3 FROM %1 ORDER BY %2, %3")
                .arg(table(prefixe, lien.table), colonne(lien.colonneId), colonne(QStringLiteral("id_shop"))),
            {}};
}

QCoro::Task<QHash<qint64, QList<qint64>>> HelperWorkerMysql::recupererAssociationsShop(
    std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug, QString source, QString prefixe,
    QString entite)
{
    using namespace ecritures_mysql;
    const TableShop& lien = tableShop(entite); // an unknown kind is the caller's fault: not swallowed
    try {
        const RequeteMysql requete = requeteAssociationsShop(prefixe, entite);
        const ResultatMysql resultat = co_await executerRequeteAvecLogs(connexion, requete.sql, debug, source);
        // Uses the column name from the same table entry the query was built from, so the name
        // read always matches the one selected. The reference stays valid across the co_await
        // because the entry is static.
        QHash<qint64, QList<qint64>> shops = grouperAssociations(resultat, lien.colonneId);
        debug->debug(texteAssociations(entite, shops.size()), source);
        co_return shops;
    } catch (const std::exception& erreur) {
        debug->erreur(traduire(cleEchecAssociations, parametresEchec(QStringLiteral("entite"), entite, erreur)), source,
                      std::nullopt, texteErreur(erreur));
    }
    // Reached only after a logged failure. The caller gets an empty hash, the same value as for a
    // table without links, so the log alone tells the two apart.
    co_return QHash<qint64, QList<qint64>>();
}

QHash<qint64, QList<qint64>> HelperWorkerMysql::recupererAssociationsShop(TransactionMysql& t, const QString& prefixe,
                                                                          const QString& entite)
{
    using namespace ecritures_mysql;
    // Resolved outside the try block, as in the coroutine version: an unknown kind reaches the
    // caller, while a failure of the query ends in an empty result.
    const TableShop& lien = tableShop(entite);
    try {
        const RequeteMysql requete = requeteAssociationsShop(prefixe, entite);
        QHash<qint64, QList<qint64>> shops = grouperAssociations(t.executerRequeteAvecLogs(requete.sql), lien.colonneId);
        t.journaliser(texteAssociations(entite, shops.size()));
        return shops;
    } catch (const std::exception& erreur) {
        t.journaliserTraduction(cleEchecAssociations, parametresEchec(QStringLiteral("entite"), entite, erreur),
                                NiveauDebug::erreur, texteErreur(erreur));
    }
    // Unlike the writes, this read does not rethrow: after the error is logged, the caller's work
    // goes on with no associations.
    return {};
}

// --- Single-field updates ---------------------------------------------------------------------

ModificationChampMysql HelperWorkerMysql::requetesModificationChamp(const QString& prefixe,
                                                                    const TablesChampsMysql& tables,
                                                                    const QString& champDonne, qint64 idEntite,
                                                                    const QString& valeur,
                                                                    std::optional<qint64> idLangue,
                                                                    std::optional<qint64> idShop)
{
    using namespace ecritures_mysql;
    // The normalised name is looked up in the language fields first, then the shop fields, then
    // the base fields, and the first match decides which tables are written. A field listed in two
    // maps is handled by the earlier one. Nothing is executed here; the method only prepares
    // statements.
    const QString champ = normaliserNomChamp(champDonne);
    const QString& id = tables.colonneId;
    const bool produit = tables.tableBase == QLatin1String("product");
    ModificationChampMysql modification;
    modification.table = tables.tableBase;
    // Probes the base table whichever table the field lives in. executerModificationChamp runs it
    // only when the main statement changed no row, to tell an unchanged value from a missing
    // entity.
    modification.presence = {QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                                 .arg(HelperWorkerMysql::table(prefixe, tables.tableBase), colonne(id)),
                             {idEntite}};

    if (const std::optional<QString> cible = tables.champsLangue.chercher(champ)) {
        // A translated text without a language has no row to aim at, and dropping the condition
        // would overwrite the text in every language, so the call is refused.
        if (!idLangue)
            throw std::invalid_argument(
                (QStringLiteral("idLangue requis pour modifier un champ de traduction: ") + champ).toStdString());
        const QString texte = normaliserValeurPourBdd(*cible, valeur);
        // A table without `id_shop` holds one row per language: there is no shop to pick.
        const bool parBoutique = tables.langueParBoutique && idShop && *idShop != 0;
        // Names and values of the keys are built side by side and must stay in step, since the
        // UPDATE and the presence probe both rely on them.
        QStringList cles{id, QStringLiteral("id_lang")};
        QVariantList valeursCles{idEntite, *idLangue};
        // Without a shop, or with shop 0, the condition stops at id and language, so the text is
        // written to that language's rows of all shops. With shop 2 the keys are {entity,
        // language, 2} and one shop's text changes.
        if (parBoutique) {
            cles.append(QStringLiteral("id_shop"));
            valeursCles.append(*idShop);
        }
        // The new text precedes the key values because SET comes before WHERE. The key values are
        // kept in a list of their own so that the probe below can reuse them without the text.
        modification.requetes.append(miseAJour(prefixe, tables.tableLangue, *cible, cles, QVariantList{texte} + valeursCles));
        QStringList clauses;
        // as_const keeps the loop from detaching the non-const Qt list.
        for (const QString& cle : std::as_const(cles))
            clauses.append(colonne(cle) + QStringLiteral(" = ?"));
        // Same conditions as the UPDATE, without the value: if this finds no row, the text had
        // nowhere to go. It is used only when the caller demands a language row.
        modification.presenceLangue = RequeteMysql{QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                                                       .arg(HelperWorkerMysql::table(prefixe, tables.tableLangue),
                                                            clauses.join(QStringLiteral(" AND "))),
                                                   valeursCles};
        // Kept with the language id for the error message raised when the language row is missing.
        modification.tableLangue = tables.tableLangue;
        modification.idLangue = *idLangue;
        return modification;
    }

    // Not every entity has shop fields; without that map the search moves on to the base fields.
    if (const std::optional<QString> cible = tables.champsShop ? tables.champsShop->chercher(champ) : std::nullopt) {
        const TableShop* lien = chercherTableShop(tables.tableBase);
        // The entity declares shop fields but has no entry in tablesShop(), so there is no table
        // to write them to. This is a gap in the configuration, hence an exception rather than a
        // fall back to the base table.
        if (!lien)
            throw std::invalid_argument(
                (QStringLiteral("Table shop non configurée pour: ") + tables.tableBase).toStdString());
        // A shop field always targets one shop row, so a missing shop becomes shop 1.
        const qint64 shop = idShop.value_or(1);
        const QString texte = normaliserValeurPourBdd(*cible, valeur);
        modification.shopMultiboutique = shop;
        // A product's price is stored in the base table and per shop, and both are written. For
        // product 12, shop 2 and "9.90", the base statement gets {"9.90", 12} and the shop
        // statement {"9.90", 12, 2}.
        if (produit && estChampPrix(champ))
            modification.requetes.append(miseAJour(prefixe, tables.tableBase, *cible, {id}, {texte, idEntite}));
        // Appended last, which makes the shop row the main statement whose changed rows are
        // judged. The base statement above is only a companion.
        modification.requetes.append(
            miseAJour(prefixe, lien->table, *cible, {id, QStringLiteral("id_shop")}, {texte, idEntite, shop}));
        return modification;
    }

    if (const std::optional<QString> cible = tables.champsBase.chercher(champ)) {
        const QString texte = normaliserValeurPourBdd(*cible, valeur);
        const qint64 shop = idShop.value_or(1);
        // A product's quantity is also kept in stock_available. The condition picks the row with
        // id_product_attribute 0 for the shop, so rows of individual combinations keep their
        // quantities.
        if (produit && champ == QLatin1String("quantity"))
            modification.requetes.append(miseAJour(
                prefixe, QStringLiteral("stock_available"), QStringLiteral("quantity"),
                {id, QStringLiteral("id_product_attribute"), QStringLiteral("id_shop")}, {texte, idEntite, 0, shop}));
        else if (produit && (champ == QLatin1String("id_category_default") || champ == QLatin1String("categorie")))
            modification.requetes.append(miseAJour(prefixe, QStringLiteral("product_shop"),
                                                   QStringLiteral("id_category_default"),
                                                   {id, QStringLiteral("id_shop")}, {texte, idEntite, shop}));
        // Comes after the possible stock or shop statement because the last one counts as the main
        // statement. For other fields it is the only one.
        modification.requetes.append(miseAJour(prefixe, tables.tableBase, *cible, {id}, {texte, idEntite}));
        return modification;
    }

    // No map knows the field. The message lists the accepted names from the maps that were
    // searched, which makes a misspelt field easy to spot.
    QStringList disponibles = tables.champsBase.cles() + tables.champsLangue.cles();
    if (tables.champsShop)
        disponibles += tables.champsShop->cles();
    throw std::invalid_argument((QStringLiteral("Champ non supporté: ") + champ + QStringLiteral(". Champs disponibles: ")
                                 + disponibles.join(QStringLiteral(", ")))
                                    .toStdString());
}

QCoro::Task<> HelperWorkerMysql::modifierChampEntite(std::shared_ptr<ConnexionMysql> connexion,
                                                     std::shared_ptr<ServiceDebug> debug, QString source,
                                                     QString prefixe, TablesChampsMysql tables, QString champ,
                                                     qint64 idEntite, QString valeur, std::optional<qint64> idLangue,
                                                     std::optional<qint64> idShop, LigneLangueMysql ligneLangue)
{
    using namespace ecritures_mysql;
    try {
        // Built here, so that a field that cannot be written fails before any statement.
        const ModificationChampMysql modification =
            requetesModificationChamp(prefixe, tables, champ, idEntite, valeur, idLangue, idShop);
        // Used for the log messages alone; requetesModificationChamp normalises the name for
        // itself.
        const QString champNormalise = normaliserNomChamp(champ);
        // A side statement (stock row, shop row, product price) stays only with its main one.
        std::function<void(TransactionMysql&)> travail = [modification, champNormalise, idEntite,
                                                          ligneLangue](TransactionMysql& t) {
            // The lambda owns copies of what it needs, so it does not depend on this frame's
            // variables when the transaction calls it. An exception thrown inside, such as a
            // missing entity, is not caught here.
            executerModificationChamp(t, modification, champNormalise, idEntite, ligneLangue);
        };
        // travail is a named local, so it lives in the coroutine frame until the awaited
        // transaction has finished.
        co_await transaction(connexion, debug, source, travail);
    } catch (const std::exception& erreur) {
        // Names the field as the caller wrote it, not the normalised form, so the message matches
        // the request.
        debug->erreur(traduire(cleEchecChamp, parametresEchec(QStringLiteral("champ"), champ, erreur)), source,
                      std::nullopt, texteErreur(erreur));
        throw;
    }
}

void HelperWorkerMysql::modifierChampEntite(TransactionMysql& t, const QString& prefixe,
                                            const TablesChampsMysql& tables, const QString& champ, qint64 idEntite,
                                            const QString& valeur, std::optional<qint64> idLangue,
                                            std::optional<qint64> idShop, LigneLangueMysql ligneLangue)
{
    using namespace ecritures_mysql;
    try {
        // The statements are an argument of the call, so they are fully built before the first one
        // runs: an unknown field or a missing language throws with the transaction's data still
        // untouched.
        executerModificationChamp(t, requetesModificationChamp(prefixe, tables, champ, idEntite, valeur, idLangue, idShop),
                                  normaliserNomChamp(champ), idEntite, ligneLangue);
    } catch (const std::exception& erreur) {
        t.journaliserTraduction(cleEchecChamp, parametresEchec(QStringLiteral("champ"), champ, erreur),
                                NiveauDebug::erreur, texteErreur(erreur));
        // Side statements may already have run in the caller's transaction, so the error must
        // reach the caller and not end here.
        throw;
    }
}

QString HelperWorkerMysql::messageIntrouvable(const QString& table, qint64 id)
{
    // Keys are table names without prefix, as carried by ModificationChampMysql::table.
    static const QHash<QString, QString> cles{
        {QStringLiteral("product"), QStringLiteral("workers.erreur_produit_introuvable")},
        {QStringLiteral("product_attribute"), QStringLiteral("workers.erreur_declinaison_introuvable")},
        {QStringLiteral("attribute_group"), QStringLiteral("workers.erreur_groupe_attributs_introuvable")},
        {QStringLiteral("attribute"), QStringLiteral("workers.erreur_attribut_introuvable")},
        {QStringLiteral("feature"), QStringLiteral("workers.erreur_caracteristique_introuvable")},
        {QStringLiteral("feature_value"), QStringLiteral("workers.erreur_valeur_caracteristique_introuvable")},
    };
    // value() gives an empty string for a table that is not listed, which selects the generic
    // message. That one names the table, since its text cannot say what kind of entity is meant.
    const QString cle = cles.value(table);
    if (cle.isEmpty())
        return traduire(QStringLiteral("workers.erreur_ligne_introuvable"),
                        {{QStringLiteral("table"), table}, {QStringLiteral("id"), id}});
    return traduire(cle, {{QStringLiteral("id"), id}});
}

QString HelperWorkerMysql::normaliserNomChamp(const QString& champ)
{
    // The field maps are searched with "nom", so both spellings find the same entry. Applying this
    // twice changes nothing, which lets callers normalise without knowing whether it was already
    // done.
    return champ == QLatin1String("name") ? QStringLiteral("nom") : champ;
}

QString HelperWorkerMysql::normaliserValeurPourBdd(const QString& colonne, const QString& valeur)
{
    using namespace ecritures_mysql;
    // Other values pass through as the text received, prices and quantities included, and are
    // bound as strings; no format check happens here.
    if (!estColonneDrapeau(colonne))
        return valeur;
    // Text that is not recognised as true becomes "0", so a misspelt value switches the flag off
    // instead of raising an error.
    return lecture::estTexteVrai(valeur) ? QStringLiteral("1") : QStringLiteral("0");
}
