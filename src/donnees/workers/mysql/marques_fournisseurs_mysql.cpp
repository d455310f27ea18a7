/*
 * Reads and writes the brands and the suppliers of a shop's MySQL database through one class; what
 * differs between the two (table, aliases, text columns, strictness, creation and deletion habits)
 * sits in a definition chosen at construction. Reads build their SQL from that definition, run it
 * through HelperWorkerMysql and turn rows into entities or translations. A failed translation read
 * is logged and gives an empty result, while the other reads let the exception through. Creation,
 * deletion and edits prepare SQL and values first, then hand a job to
 * HelperWorkerMysql::transaction so that their statements share one transaction. The set of absent
 * columns obtained from the connection serves reads and writes alike, and lets queries leave out
 * `meta_keywords`.
 */
#include "donnees/workers/mysql/marques_fournisseurs_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/horloge_boutique.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QSet>

namespace marques_fournisseurs_mysql {

// The one text column treated as optional here: reads and the creation row name it as such, and
// leave it out of their SQL when the set of absent columns contains it.
const QString motsCles = QStringLiteral("meta_keywords");
const QString cleErreurLecture = QStringLiteral("erreurs.erreur_recuperation_donnees");

QString col(const QString& nom)
{
    return HelperWorkerMysql::identifiant(nom);
}

// Takes the value from the result row itself, not from the versMap() copy. The result stays
// optional so that the caller decides what a missing text becomes: entity names fall back to an
// empty string, translation fields stay unset.
std::optional<QString> texteColonne(const LigneResultat& ligne, const QString& colonne)
{
    return HelperWorkerMysql::convertirBlobVersString(ligne.valeur(colonne));
}

// The value of one column of a translation, as written.
QVariant valeurTraductionMysql(const TraductionMarqueFournisseurMysql& t, const QString& colonne)
{
    // Matches on the column name, and the last return takes whatever was not matched. A column
    // added to a definition's lists therefore needs its own branch here, or it would be written
    // with the text of `meta_description`.
    if (colonne == QLatin1String("description"))
        return lecture::ecrire(t.description);
    if (colonne == QLatin1String("short_description"))
        return lecture::ecrire(t.descriptionCourte);
    if (colonne == QLatin1String("meta_title"))
        return lecture::ecrire(t.metaTitre);
    if (colonne == motsCles)
        return lecture::ecrire(t.metaMotsCles);
    return lecture::ecrire(t.metaDescription);
}

} // namespace marques_fournisseurs_mysql

// The definition is a function-local static: built on the first call, then shared by reference for
// the rest of the program, so a caller may keep the reference or a pointer to it.
const DefinitionMarqueFournisseurMysql& DefinitionMarqueFournisseurMysql::marque()
{
    // Brands read ids strictly. An unreadable translation row is skipped when one brand is read,
    // but makes the read of all brands fail as a whole. No message is given for a missing created
    // id, which turns that check off in ajouter, and suppressionDetacheProduits keeps the default
    // of its struct.
    static const DefinitionMarqueFournisseurMysql definition{
        .source = QStringLiteral("WorkerMarqueMysql"),
        .table = QStringLiteral("manufacturer"),
        .alias = QStringLiteral("m"),
        .aliasShop = QStringLiteral("ms"),
        .colonneId = QStringLiteral("id_manufacturer"),
        .colonnesTraduction = {QStringLiteral("description"), QStringLiteral("short_description"),
                               QStringLiteral("meta_title"), QStringLiteral("meta_keywords"),
                               QStringLiteral("meta_description")},
        .colonnesCreation = {QStringLiteral("description"), QStringLiteral("short_description"),
                             QStringLiteral("meta_title"), QStringLiteral("meta_keywords"),
                             QStringLiteral("meta_description")},
        .idsStricts = true,
        .parIdIgnoreLigneIlisible = true,
        .toutesIgnorentLigneIlisible = false,
        .cleIdCreeImpossible = {},
        .creationAvecTraductions = true,
        .motsClesCreationNom = false,
        .cleErreurAjout = QStringLiteral("erreurs.erreur_ajout_marque"),
        .detailsAjoutAvecNom = false,
        .libelleSuppression = QStringLiteral("Marque (ID: %1)"),
    };
    return definition;
}

const DefinitionMarqueFournisseurMysql& DefinitionMarqueFournisseurMysql::fournisseur()
{
    // Suppliers have no `short_description`, so it must stay out of both lists: the SELECT, the
    // row reading and the INSERT all follow them. The two lists may differ in order, since names
    // and values are always taken from the same list in the same loop. Unlike brands, a supplier
    // is created from its description alone, and the translations passed to ajouter are not used.
    static const DefinitionMarqueFournisseurMysql definition{
        .source = QStringLiteral("WorkerFournisseurMysql"),
        .table = QStringLiteral("supplier"),
        .alias = QStringLiteral("s"),
        .aliasShop = QStringLiteral("ss"),
        .colonneId = QStringLiteral("id_supplier"),
        .colonnesTraduction = {QStringLiteral("description"), QStringLiteral("meta_title"),
                               QStringLiteral("meta_keywords"), QStringLiteral("meta_description")},
        .colonnesCreation = {QStringLiteral("description"), QStringLiteral("meta_title"),
                             QStringLiteral("meta_description"), QStringLiteral("meta_keywords")},
        .idsStricts = false,
        .parIdIgnoreLigneIlisible = false,
        .toutesIgnorentLigneIlisible = true,
        .cleIdCreeImpossible = QStringLiteral("erreurs.id_fournisseur_cree_impossible"),
        .creationAvecTraductions = false,
        .motsClesCreationNom = true,
        .cleErreurAjout = QStringLiteral("erreurs.erreur_ajout_fournisseur"),
        .detailsAjoutAvecNom = true,
        .libelleSuppression = QStringLiteral("Fournisseur (ID: %1)"),
        .suppressionDetacheProduits = true,
    };
    return definition;
}

// The prefix goes through verifierPrefixe because it ends up in the SQL text, where it cannot be
// bound as a parameter. The absent columns are asked of the member _connexion, as the parameter
// has been moved from by then; this needs _connexion to be declared before _colonnesAbsentes in
// the class, and the pointer not to be null.
MarquesFournisseursMysql::MarquesFournisseursMysql(std::shared_ptr<ConnexionMysql> connexion, const QString& prefixe,
                                                   std::shared_ptr<ServiceDebug> debug,
                                                   const DefinitionMarqueFournisseurMysql& definition)
    : _connexion(std::move(connexion)),
      _prefixe(HelperWorkerMysql::verifierPrefixe(prefixe)),
      _debug(std::move(debug)),
      _definition(definition),
      _colonnesAbsentes(_connexion->colonnesAbsentes(definition.source))
{
}

// --- Reading ------------------------------------------------------------------------------------

qint64 MarquesFournisseursMysql::lireId(const Ligne& valeurs, const QString& colonne) const
{
    // With strict ids the reading is left to colonneEntierRequis; otherwise a value that gives no
    // integer becomes 0 and the row is kept. Callers of the lenient kind must therefore expect an
    // id of 0.
    if (_definition.idsStricts)
        return lecture::colonneEntierRequis(valeurs, colonne);
    return HelperWorkerMysql::convertirVersInt(valeurs.valeur(colonne)).value_or(0);
}

// Only id and name, for the cases that need no texts, dates or shops. Nothing is caught, so a
// failed query or an id that cannot be read strictly ends the whole list.
QCoro::Task<QList<Ligne>> MarquesFournisseursMysql::recupererMinimales()
{
    const QString& a = _definition.alias;
    // The three values go into a single arg() call, which replaces the markers in one pass: a
    // percent sign inside a table name is not taken for a marker. For brands this gives "SELECT
    // m.id_manufacturer, m.name", quoting aside.
    const QString sql = QStringLiteral("SELECT %1.%2, %1.`name` FROM %3 %1 ORDER BY %1.`name` ASC")
                            .arg(a, marques_fournisseurs_mysql::col(_definition.colonneId),
                                 HelperWorkerMysql::table(_prefixe, _definition.table));
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, _definition.source);
    QList<Ligne> lignes;
    lignes.reserve(resultat.taille());
    for (const LigneResultat ligne : resultat) {
        const Ligne valeurs = ligne.versMap();
        lignes.append(Ligne{{_definition.colonneId, lireId(valeurs, _definition.colonneId)},
                            {QStringLiteral("name"),
                             marques_fournisseurs_mysql::texteColonne(ligne, QStringLiteral("name")).value_or(QString())}});
    }
    co_return lignes;
}

QCoro::Task<QList<Ligne>> MarquesFournisseursMysql::recupererLiensShop()
{
    const QString sql = QStringLiteral("SELECT %1, `id_shop` FROM %2")
                            .arg(marques_fournisseurs_mysql::col(_definition.colonneId),
                                 HelperWorkerMysql::table(_prefixe, _definition.table + QStringLiteral("_shop")));
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, _definition.source);
    QList<Ligne> lignes;
    lignes.reserve(resultat.taille());
    for (const LigneResultat ligne : resultat) {
        const Ligne valeurs = ligne.versMap();
        // Both ids are read strictly whatever idsStricts says, unlike in lireId: a link with a 0
        // on either side would point at nothing.
        lignes.append(Ligne{{_definition.colonneId, lecture::colonneEntierRequis(valeurs, _definition.colonneId)},
                            {QStringLiteral("id_shop"), lecture::colonneEntierRequis(valeurs, QStringLiteral("id_shop"))}});
    }
    co_return lignes;
}

// Builds the SELECT for the columns that exist. It is called through a ConstructeurRequeteMysql,
// with the absent columns as argument, so the text must depend on that argument and not on a state
// remembered from an earlier call.
QString MarquesFournisseursMysql::requeteTraductions(const QSet<QString>& absentes, bool dUneEntite) const
{
    using marques_fournisseurs_mysql::col;
    QStringList colonnes{col(_definition.colonneId), col(QStringLiteral("id_lang"))};
    for (const QString& colonne : _definition.colonnesTraduction) {
        // The keywords are held back from this loop and added below only if present. Their place
        // at the end has no effect on reading, which goes by column name.
        if (colonne != marques_fournisseurs_mysql::motsCles)
            colonnes.append(col(colonne));
    }
    if (!absentes.contains(marques_fournisseurs_mysql::motsCles))
        colonnes.append(col(marques_fournisseurs_mysql::motsCles));
    // With the filter the SQL holds one marker, so the caller must bind exactly one id; without
    // it, none. The trailing space separates the clause from ORDER BY, which follows the third
    // marker directly.
    const QString filtre = dUneEntite ? QStringLiteral("WHERE %1 = ? ").arg(col(_definition.colonneId)) : QString();
    // The order matters to the readers: sorting by language within an entity puts the lowest
    // language id first, and mapper takes the entity's description from that first row.
    return QStringLiteral("SELECT %1 FROM %2 %3ORDER BY %4 ASC, `id_lang` ASC")
        .arg(colonnes.join(QStringLiteral(", ")),
             HelperWorkerMysql::table(_prefixe, _definition.table + QStringLiteral("_lang")), filtre,
             col(_definition.colonneId));
}

TraductionMarqueFournisseurMysql MarquesFournisseursMysql::lireTraduction(const LigneResultat& ligne,
                                                                          bool sansMotsCles) const
{
    using marques_fournisseurs_mysql::texteColonne;
    // The ids are read from the map and the texts from the row. Under strict ids a bad id is what
    // makes a row unreadable for lireTraductions, which then skips it or gives up.
    const Ligne valeurs = ligne.versMap();
    TraductionMarqueFournisseurMysql t;
    t.idEntite = lireId(valeurs, _definition.colonneId);
    t.idLangue = lireId(valeurs, QStringLiteral("id_lang"));
    t.description = texteColonne(ligne, QStringLiteral("description"));
    // Read only where the definition lists it, since the SELECT of a supplier does not contain
    // this column. For suppliers the field stays unset.
    if (_definition.colonnesTraduction.contains(QStringLiteral("short_description")))
        t.descriptionCourte = texteColonne(ligne, QStringLiteral("short_description"));
    t.metaTitre = texteColonne(ligne, QStringLiteral("meta_title"));
    t.metaDescription = texteColonne(ligne, QStringLiteral("meta_description"));
    // A column the table lacks gives a set but empty text, which keeps it apart from a column that
    // is there without a usable value, where the field may stay unset.
    t.metaMotsCles = sansMotsCles ? std::optional<QString>(QString()) : texteColonne(ligne, marques_fournisseurs_mysql::motsCles);
    return t;
}

// Logs and returns: whether the failure goes further is up to the caller. The translation reads
// stop it there, whereas supprimer, which uses the same message, throws it again.
void MarquesFournisseursMysql::journaliserEchecLecture(const std::exception& erreur) const
{
    _debug->erreur(traduire(marques_fournisseurs_mysql::cleErreurLecture, {{QStringLiteral("details"), texteErreur(erreur)}}),
                   _definition.source, std::nullopt, texteErreur(erreur));
}

QList<TraductionMarqueFournisseurMysql> MarquesFournisseursMysql::lireTraductions(const ResultatMysql& resultat,
                                                                                bool ignorerIlisibles) const
{
    // Looked up here, once the query has run, and not before it: the flag then reflects what the
    // set of absent columns holds after the query, which is what the rows were selected with.
    const bool sansMotsCles = _colonnesAbsentes->contient(marques_fournisseurs_mysql::motsCles);
    QList<TraductionMarqueFournisseurMysql> traductions;
    traductions.reserve(resultat.taille());
    for (const LigneResultat ligne : resultat) {
        try {
            traductions.append(lireTraduction(ligne, sansMotsCles));
        } catch (const std::exception&) {
            // Rethrowing drops the rows already read, while ignoring loses only the bad one. With
            // ten rows and one unreadable, a brand read by id keeps nine translations, but the
            // read of all brands fails and ends as an empty hash.
            if (!ignorerIlisibles)
                throw;
        }
    }
    return traductions;
}

// Does not let a std::exception out: a failure is logged and gives an empty list, the same answer
// as for an entity without texts. A caller must not conclude from an empty list that there is
// nothing stored.
QCoro::Task<QList<TraductionMarqueFournisseurMysql>> MarquesFournisseursMysql::recupererTraductions(qint64 id)
{
    try {
        // The query is passed as a builder so that it can be made for a given set of absent
        // columns. It captures this, so the object must stay alive until the awaited call has
        // ended.
        const ConstructeurRequeteMysql construire = [this](const QSet<QString>& absentes) {
            return requeteTraductions(absentes, true);
        };
        const QVariantList parametres{id};
        // Named: a default argument's braced list inside co_await does not compile (GCC 12).
        const QStringList optionnelles{marques_fournisseurs_mysql::motsCles};
        // The single parameter matches the marker that requeteTraductions adds when its second
        // argument is true; the two must change together.
        const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(
            _colonnesAbsentes, _connexion, construire, _debug, _definition.source, parametres, optionnelles);
        co_return lireTraductions(resultat, _definition.parIdIgnoreLigneIlisible);
    } catch (const std::exception& erreur) {
        journaliserEchecLecture(erreur);
    }
    co_return QList<TraductionMarqueFournisseurMysql>();
}

// One query for the texts of all entities, grouped by id in memory, which spares recupererToutes a
// query per entity. As in the read by id, a failure is logged and looks like an empty result.
QCoro::Task<QHash<qint64, QList<TraductionMarqueFournisseurMysql>>> MarquesFournisseursMysql::recupererToutesTraductions()
{
    try {
        const ConstructeurRequeteMysql construire = [this](const QSet<QString>& absentes) {
            return requeteTraductions(absentes, false);
        };
        const QVariantList parametres;
        const QStringList optionnelles{marques_fournisseurs_mysql::motsCles};
        const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(
            _colonnesAbsentes, _connexion, construire, _debug, _definition.source, parametres, optionnelles);
        QHash<qint64, QList<TraductionMarqueFournisseurMysql>> parEntite;
        // Rows arrive sorted by entity then language, and appending keeps that order within each
        // list. For languages 1 and 3 of entity 5, parEntite[5] holds them as 1, 3.
        for (const TraductionMarqueFournisseurMysql& t : lireTraductions(resultat, _definition.toutesIgnorentLigneIlisible))
            parEntite[t.idEntite].append(t);
        co_return parEntite;
    } catch (const std::exception& erreur) {
        journaliserEchecLecture(erreur);
    }
    co_return QHash<qint64, QList<TraductionMarqueFournisseurMysql>>();
}

EntiteMarqueFournisseurMysql MarquesFournisseursMysql::mapper(const LigneResultat& ligne,
                                                              const QList<TraductionMarqueFournisseurMysql>& traductions) const
{
    // Turns a base row and its translations into an entity. The shop ids are not set here:
    // recupererToutes adds them afterwards, and recupererParId leaves them at their default.
    try {
        const Ligne valeurs = ligne.versMap();
        EntiteMarqueFournisseurMysql e;
        e.id = lireId(valeurs, _definition.colonneId);
        e.nom = marques_fournisseurs_mysql::texteColonne(ligne, QStringLiteral("name")).value_or(QString());
        // Only an exact 1 counts as active: a missing or unreadable value compares unequal to 1
        // and gives false, as does any other number.
        e.active = HelperWorkerMysql::convertirVersInt(ligne.valeur(QStringLiteral("active"))) == 1;
        // A date that cannot be parsed becomes the moment of the reading, so such an entity shows
        // a new date on each read. The same holds for the modification date.
        e.dateCreation = HelperWorkerMysql::parserDateSafe(ligne.valeur(QStringLiteral("date_add")))
                             .value_or(DateHeure::maintenant());
        e.dateModification = HelperWorkerMysql::parserDateSafe(ligne.valeur(QStringLiteral("date_upd")))
                                 .value_or(DateHeure::maintenant());
        // Only the first translation is looked at, the one with the lowest language id. If its
        // description is unset the entity's is empty, even when another language has one.
        e.description = traductions.isEmpty() ? QString() : traductions.first().description.value_or(QString());
        e.traductions = traductions;
        return e;
    } catch (const std::exception& erreur) {
        // Rewraps the failure in the translated message. Neither caller catches it, so one row
        // that cannot be mapped ends the whole list in recupererToutes.
        throw ErreurSimple(traduire(marques_fournisseurs_mysql::cleErreurLecture,
                                    {{QStringLiteral("details"), texteErreur(erreur)}}));
    }
}

// Combines two queries: the base rows with their shops, then the texts. Since a failed text read
// gives an empty hash, the entities still come back, with no translations and an empty
// description.
QCoro::Task<QList<EntiteMarqueFournisseurMysql>> MarquesFournisseursMysql::recupererToutes()
{
    using marques_fournisseurs_mysql::col;
    const QString& a = _definition.alias;
    const QString& s = _definition.aliasShop;
    // In the query below, the LEFT JOIN keeps entities linked to no shop, whose `shop_ids` is then
    // NULL. Grouping lists the selected base columns in full, as MySQL requires in its
    // ONLY_FULL_GROUP_BY mode. An entity linked to shops 3 and 1 gives one row with "1,3".
    const QString id = col(_definition.colonneId);
    // The shop ids in order, so that a list reads the same from one call to the next.
    const QString sql =
        QStringLiteral("SELECT %1.%3, %1.`name`, %1.`active`, %1.`date_add`, %1.`date_upd`, "
                       "GROUP_CONCAT(DISTINCT %2.`id_shop` ORDER BY %2.`id_shop`) AS shop_ids "
                       "FROM %4 %1 LEFT JOIN %5 %2 ON %1.%3 = %2.%3 "
                       "GROUP BY %1.%3, %1.`name`, %1.`active`, %1.`date_add`, %1.`date_upd` "
                       "ORDER BY %1.`name` ASC")
            .arg(a, s, id, HelperWorkerMysql::table(_prefixe, _definition.table),
                 HelperWorkerMysql::table(_prefixe, _definition.table + QStringLiteral("_shop")));
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, _definition.source);
    const QHash<qint64, QList<TraductionMarqueFournisseurMysql>> traductions = co_await recupererToutesTraductions();
    QList<EntiteMarqueFournisseurMysql> entites;
    entites.reserve(resultat.taille());
    for (const LigneResultat ligne : resultat) {
        // This lenient reading only serves to find the texts: an unreadable id looks under 0 and
        // normally finds an empty list. The id kept in the entity is read again by mapper, under
        // the definition's own strictness.
        const std::optional<qint64> idLigne = HelperWorkerMysql::convertirVersInt(ligne.valeur(_definition.colonneId));
        EntiteMarqueFournisseurMysql e = mapper(ligne, traductions.value(idLigne.value_or(0)));
        e.shopIds = HelperWorkerMysql::parserShopIdsDepuisGroupConcat(ligne.valeur(QStringLiteral("shop_ids")));
        entites.append(std::move(e));
    }
    co_return entites;
}

QCoro::Task<std::optional<EntiteMarqueFournisseurMysql>> MarquesFournisseursMysql::recupererParId(qint64 id)
{
    const QString& a = _definition.alias;
    const QString sql = QStringLiteral("SELECT %1.%2, %1.`name`, %1.`active`, %1.`date_add`, %1.`date_upd` "
                                       "FROM %3 %1 WHERE %1.%2 = ?")
                            .arg(a, marques_fournisseurs_mysql::col(_definition.colonneId),
                                 HelperWorkerMysql::table(_prefixe, _definition.table));
    const QVariantList parametres{id};
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, _definition.source, parametres);
    // Tested before the texts are read: an unknown id gives nullopt without a second query, and
    // mapper is never handed a row that does not exist.
    if (resultat.estVide())
        co_return std::nullopt;
    const QList<TraductionMarqueFournisseurMysql> traductions = co_await recupererTraductions(id);
    co_return mapper(LigneResultat(resultat.lignes(), 0), traductions);
}

// --- Writing ------------------------------------------------------------------------------------

namespace marques_fournisseurs_mysql {

// Prepares rows for insererTraductions. The values of a row follow colonnesTraduction in the same
// order as the column list given to the structure, so they match by position. The entity id comes
// from each translation, so one call can carry texts of several entities. The table name is left
// without its prefix, which insererTraductions receives separately.
TraductionsMysql traductionsMysql(const DefinitionMarqueFournisseurMysql& d,
                                  const QList<TraductionMarqueFournisseurMysql>& traductions)
{
    TraductionsMysql upsert{d.table + QStringLiteral("_lang"), d.colonneId, d.colonnesTraduction, false, {}};
    for (const TraductionMarqueFournisseurMysql& t : traductions) {
        QVariantList valeurs;
        for (const QString& colonne : d.colonnesTraduction)
            valeurs.append(valeurTraductionMysql(t, colonne));
        upsert.lignes.append({t.idEntite, t.idLangue, 0, valeurs});
    }
    return upsert;
}

// The language-1 row a creation writes from the description alone.
RequeteMysql requeteLangueCreation(const DefinitionMarqueFournisseurMysql& d, const QString& prefixe, qint64 id,
                                   const QString& nom, const QString& description, const QSet<QString>& absentes)
{
    // Derives all the texts from the name and the description: for 250 characters of description,
    // the short one takes the first 100. Texts outside colonnesCreation are filled in but not
    // written, such as the short description of a supplier.
    TraductionMarqueFournisseurMysql t;
    t.description = description;
    t.descriptionCourte = description.left(100);
    t.metaTitre = nom;
    t.metaMotsCles = d.motsClesCreationNom ? nom : QStringLiteral(""); // a null text binds as NULL
    t.metaDescription = description;
    QStringList colonnes{col(d.colonneId), col(QStringLiteral("id_lang"))};
    // The language is a literal 1 in the marker list, so there is one value fewer than there are
    // columns. For a supplier without a keywords column: five columns, the markers ?, 1, ?, ?, ?
    // and four values.
    QStringList marqueurs{QStringLiteral("?"), QStringLiteral("1")};
    QVariantList valeurs{id};
    for (const QString& colonne : d.colonnesCreation) {
        // Skipping happens before the three lists are extended, which keeps columns, markers and
        // values aligned.
        if (colonne == motsCles && absentes.contains(motsCles))
            continue;
        colonnes.append(col(colonne));
        marqueurs.append(QStringLiteral("?"));
        valeurs.append(valeurTraductionMysql(t, colonne));
    }
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(HelperWorkerMysql::table(prefixe, d.table + QStringLiteral("_lang")),
                     colonnes.join(QStringLiteral(", ")), marqueurs.join(QStringLiteral(", "))),
            valeurs};
}

// Inside a deletion's job: what points at the suppliers (their `id_supplier` values, one
// marker each) no longer does; their own addresses (of no customer, brand or warehouse) are
// marked deleted. Shops without a default supplier in `product_shop` skip that row.
void detacherProduitsEtAdresses(TransactionMysql& t, const QString& prefixe, const QString& marqueurs,
                                const QVariantList& ids)
{
    const auto table = [&prefixe](const char* nom) { return HelperWorkerMysql::table(prefixe, QString::fromLatin1(nom)); };
    // The link rows exist only to tie a product to a supplier, so they are removed; the products
    // themselves stay and only have their supplier set to 0 below.
    t.executerRequeteAvecLogs(QStringLiteral("DELETE FROM %1 WHERE `id_supplier` IN (%2)").arg(table("product_supplier"), marqueurs),
                              ids);
    t.executerRequeteAvecLogs(
        QStringLiteral("UPDATE %1 SET `id_supplier` = 0 WHERE `id_supplier` IN (%2)").arg(table("product"), marqueurs), ids);
    try {
        t.executerRequeteAvecLogs(
            QStringLiteral("UPDATE %1 SET `id_supplier` = 0 WHERE `id_supplier` IN (%2)").arg(table("product_shop"), marqueurs),
            ids);
    } catch (const MysqlException& erreur) {
        // Only an unknown `id_supplier` is passed over, since there is then nothing to detach in
        // that table. Other errors leave the job. In MySQL a statement refused for an unknown
        // column does not end the transaction, so the updates that follow still belong to it.
        if (HelperWorkerMysql::colonneInconnue(erreur) != QStringLiteral("id_supplier"))
            throw;
    }
    // The address rows stay in the table with their flag set. The three conditions on 0 spare an
    // address that also serves a customer, a brand or a warehouse.
    t.executerRequeteAvecLogs(
        QStringLiteral("UPDATE %1 SET `deleted` = 1 WHERE `id_supplier` IN (%2) AND `id_customer` = 0 "
                       "AND `id_manufacturer` = 0 AND `id_warehouse` = 0")
            .arg(table("address"), marqueurs),
        ids);
}

// A created entity's translation in that language: the texts given, '' for the others, as the
// shop writes them.
TraductionMarqueFournisseurMysql traductionCreee(qint64 id, qint64 idLangue, const TraductionMarqueFournisseurMysql& donnee)
{
    // The ids given as arguments replace those in the source, whose entity id cannot be known
    // before the insertion. Called with an empty source, it gives a row of five empty texts.
    TraductionMarqueFournisseurMysql t;
    t.idEntite = id;
    t.idLangue = idLangue;
    t.description = donnee.description.value_or(QStringLiteral(""));
    t.descriptionCourte = donnee.descriptionCourte.value_or(QStringLiteral(""));
    t.metaTitre = donnee.metaTitre.value_or(QStringLiteral(""));
    t.metaMotsCles = donnee.metaMotsCles.value_or(QStringLiteral(""));
    t.metaDescription = donnee.metaDescription.value_or(QStringLiteral(""));
    return t;
}

} // namespace marques_fournisseurs_mysql

// Inserts the base row, its texts and its shop link in one transaction, and returns the new id.
// The arguments are taken by value, so they live in the coroutine's frame while it is suspended.
QCoro::Task<qint64> MarquesFournisseursMysql::ajouter(QString nom, std::optional<QString> description, bool active,
                                                      qint64 idShop, QList<TraductionMarqueFournisseurMysql> traductions)
{
    using namespace marques_fournisseurs_mysql;
    try {
        const QString insertion = QStringLiteral("INSERT INTO %1 (`name`, `active`, `date_add`, `date_upd`) "
                                                 "VALUES (?, ?, ?, ?)")
                                      .arg(HelperWorkerMysql::table(_prefixe, _definition.table));
        // Read once from the shop's clock and used for both dates, so a new entity has identical
        // creation and modification times.
        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        // An empty text means no check: the job tests this string and not the definition. That is
        // the case for brands, whose message key is empty.
        const QString idCreeImpossible =
            _definition.cleIdCreeImpossible.isEmpty() ? QString() : traduire(_definition.cleIdCreeImpossible);
        // The job holds its own copies of the values, the prefix and the shared pointer, but only
        // a pointer to the definition. That pointer must stay valid until the job has run, which
        // the co_await below waits for.
        std::function<qint64(TransactionMysql&)> travail = [=, d = &_definition, prefixe = _prefixe,
                                                            colonnesAbsentes = _colonnesAbsentes](TransactionMysql& t) {
            const QVariantList valeurs{nom, active ? 1 : 0, maintenant, maintenant};
            const qint64 id = t.executerRequeteAvecLogs(insertion, valeurs).dernierIdInsere();
            // Thrown before any text or shop row is written, as those rows would otherwise be
            // attached to id 0.
            if (!idCreeImpossible.isEmpty() && id == 0)
                throw ErreurSimple(idCreeImpossible);
            // Languages that already have their row, so that the completion below does not add a
            // second, empty one for them.
            QSet<qint64> ecrites;
            QList<TraductionMarqueFournisseurMysql> lignes;
            // Three cases. Given translations win where the definition allows them, and the
            // description argument is then ignored. Otherwise a non-empty description makes a row
            // for language 1. With neither, no language is marked and the completion below writes
            // empty rows for all.
            if (d->creationAvecTraductions && !traductions.isEmpty()) {
                for (const TraductionMarqueFournisseurMysql& donnee : traductions) {
                    lignes.append(traductionCreee(id, donnee.idLangue, donnee));
                    ecrites.insert(donnee.idLangue);
                }
            } else if (description && !description->isEmpty()) {
                // Capturing by reference suits this builder because it is used only within the
                // call that follows, while the job's locals still exist.
                const ConstructeurRequeteValeursMysql construire =
                    [&](const QSet<QString>& absentes) -> std::optional<RequeteMysql> {
                    return requeteLangueCreation(*d, prefixe, id, nom, *description, absentes);
                };
                t.executerRequeteEtValeursAvecColonnesOptionnelles(*colonnesAbsentes, construire,
                                                                   {QStringLiteral("meta_keywords")});
                // This row was written at once and is not in lignes, so it has to be marked here.
                // In a shop with languages 1, 2 and 3, the completion then adds only 2 and 3.
                ecrites.insert(1);
            }
            // The shop's pages read a text row in each language: those not given are empty.
            const ResultatMysql langues = t.executerRequeteAvecLogs(
                QStringLiteral("SELECT `id_lang` FROM %1 ORDER BY `id_lang`").arg(HelperWorkerMysql::table(prefixe, QStringLiteral("lang"))));
            for (const LigneResultat langue : langues) {
                const qint64 idLangue = HelperWorkerMysql::convertirVersInt(langue.valeur(QStringLiteral("id_lang"))).value_or(0);
                // An unreadable language id was turned into 0 and is left out here.
                if (idLangue > 0 && !ecrites.contains(idLangue)) {
                    lignes.append(traductionCreee(id, idLangue, {}));
                    ecrites.insert(idLangue);
                }
            }
            if (!lignes.isEmpty())
                HelperWorkerMysql::insererTraductions(t, prefixe, traductionsMysql(*d, lignes), *colonnesAbsentes);
            // Comes after the base insertion, which supplies the id the link needs.
            HelperWorkerMysql::insererAssociationShop(t, prefixe, d->table, id, idShop);
            return id;
        };
        co_return co_await HelperWorkerMysql::transaction(_connexion, _debug, _definition.source, travail);
    } catch (const std::exception& erreur) {
        // For suppliers the name is put before the error in the logged message, as in "Acme: ...".
        // The exception itself is thrown on unchanged, so the caller still learns that nothing was
        // created.
        const QString details =
            _definition.detailsAjoutAvecNom ? nom + QStringLiteral(": ") + texteErreur(erreur) : texteErreur(erreur);
        _debug->erreur(traduire(_definition.cleErreurAjout, {{QStringLiteral("details"), details}}), _definition.source,
                       std::nullopt, texteErreur(erreur));
        throw;
    }
}

// Removes several entities in one transaction. Success is logged only after it has ended; a
// failure is logged, then thrown again.
QCoro::Task<> MarquesFournisseursMysql::supprimer(QList<qint64> ids)
{
    // An empty list would produce "IN ()", which MySQL rejects as a syntax error.
    if (ids.isEmpty())
        co_return;
    try {
        // Translations and shop links first, the base rows last.
        const QStringList suffixes{QStringLiteral("_lang"), QStringLiteral("_shop"), QString()};
        QStringList requetes;
        // The three queries have the same shape and the same number of markers, so one list of
        // values serves them all. The empty suffix, last in the list, is the base table.
        for (const QString& suffixe : suffixes)
            requetes.append(QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)")
                                .arg(HelperWorkerMysql::table(_prefixe, _definition.table + suffixe),
                                     marques_fournisseurs_mysql::col(_definition.colonneId),
                                     HelperWorkerSqlite::marqueurs(ids.size())));
        QVariantList valeurs;
        for (const qint64 id : ids)
            valeurs.append(id);
        const QString marqueurs = HelperWorkerSqlite::marqueurs(ids.size());
        std::function<void(TransactionMysql&)> travail = [requetes, valeurs, marqueurs, prefixe = _prefixe,
                                                          detacher = _definition.suppressionDetacheProduits](TransactionMysql& t) {
            // Done before the deletions and inside the same transaction, so products and addresses
            // are not detached by a job separate from the one that removes the suppliers.
            if (detacher)
                marques_fournisseurs_mysql::detacherProduitsEtAdresses(t, prefixe, marqueurs, valeurs);
            for (const QString& requete : requetes)
                t.executerRequeteAvecLogs(requete, valeurs);
        };
        co_await HelperWorkerMysql::transaction(_connexion, _debug, _definition.source, travail);
    } catch (const std::exception& erreur) {
        journaliserEchecLecture(erreur);
        throw;
    }
    // One message per id requested; the number of rows removed is not consulted.
    for (const qint64 id : ids)
        _debug->succes(traduire(QStringLiteral("messages_workers.entite_supprimee_succes"),
                                {{QStringLiteral("entite"), _definition.libelleSuppression.arg(id)}}),
                       _definition.source);
}

// Rewrites the name, the active flag and the given texts, plus the address if there is one.
// Nothing is caught here: the caller receives the failure.
QCoro::Task<> MarquesFournisseursMysql::modifierComplet(qint64 id, QString nom, bool active,
                                                        QList<TraductionMarqueFournisseurMysql> traductions,
                                                        std::optional<Adresse> adresse)
{
    const QString miseAJour = QStringLiteral("UPDATE %1 SET `name` = ?, `active` = ?, `date_upd` = ? WHERE %2 = ?")
                                  .arg(HelperWorkerMysql::table(_prefixe, _definition.table),
                                       marques_fournisseurs_mysql::col(_definition.colonneId));
    // The same time is written to the entity and to its address.
    const QString maintenant = _connexion->horlogeBoutique().maintenant();
    const QVariantList valeurs{nom, active ? 1 : 0, maintenant, id};
    const QString presence = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                                 .arg(HelperWorkerMysql::table(_prefixe, _definition.table),
                                      marques_fournisseurs_mysql::col(_definition.colonneId));
    // These rows keep the entity id carried by each translation, not the id parameter. The caller
    // must have set idEntite to the entity being modified.
    const TraductionsMysql upsert = marques_fournisseurs_mysql::traductionsMysql(_definition, traductions);
    // Built before the transaction and left unset without an address. It is an UPDATE on
    // `id_address`, so it changes an existing row and never creates one; a missing phone or
    // postcode is written as an empty text.
    std::optional<RequeteMysql> requeteAdresse;
    if (adresse)
        requeteAdresse = RequeteMysql{
            QStringLiteral("UPDATE %1 SET `phone` = ?, `address1` = ?, `city` = ?, `postcode` = ?, `id_country` = ?, "
                           "`date_upd` = ? WHERE `id_address` = ?")
                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("address"))),
            {adresse->phone.value_or(QStringLiteral("")), adresse->address1, adresse->city,
             adresse->postcode.value_or(QStringLiteral("")), adresse->idCountry, maintenant, adresse->idAdresse}};
    // Unlike in ajouter, the definition is copied into the job, which only needs its table name
    // for the error message.
    std::function<void(TransactionMysql&)> travail = [=, prefixe = _prefixe, definition = _definition,
                                                      colonnesAbsentes = _colonnesAbsentes](TransactionMysql& t) {
        // No changed row is an unchanged value, or an entity the shop deleted: its texts must
        // not come back as rows of nothing, nor the change pass for written.
        if (t.executerRequeteAvecLogs(miseAJour, valeurs).nombreLignesAffectees() == 0
            && t.executerRequete(presence, {id}).estVide())
            throw ErreurSimple(HelperWorkerMysql::messageIntrouvable(definition.table, id));
        // Placed after the presence check, so that the texts are reached only when the entity
        // exists. An empty list leaves the stored translations as they are.
        if (!upsert.lignes.isEmpty())
            HelperWorkerMysql::insererTraductions(t, prefixe, upsert, *colonnesAbsentes);
        if (requeteAdresse)
            t.executerRequeteAvecLogs(requeteAdresse->sql, requeteAdresse->parametres);
    };
    co_await HelperWorkerMysql::transaction(_connexion, _debug, _definition.source, travail);
}

// Writes chosen fields one by one, instead of the whole entity as modifierComplet does.
QCoro::Task<> MarquesFournisseursMysql::modifierChamps(qint64 id, QList<ValeurChampDistant> champs)
{
    // Maps the field names used by callers to columns: "nom" becomes `name`. The text columns are
    // added below under their own names, so `short_description` is known for brands and not for
    // suppliers.
    TablesChampsMysql tables{.tableBase = _definition.table,
                             .tableLangue = _definition.table + QStringLiteral("_lang"),
                             .colonneId = _definition.colonneId,
                             .champsBase = {{QStringLiteral("nom"), QStringLiteral("name")},
                                            {QStringLiteral("active"), QStringLiteral("active")}}};
    for (const QString& colonne : _definition.colonnesTraduction)
        tables.champsLangue.inserer(colonne, colonne);
    // The entity's date follows its fields, as the shop's own save sets it.
    const QString dateModification = QStringLiteral("UPDATE %1 SET `date_upd` = ? WHERE %2 = ?")
                                         .arg(HelperWorkerMysql::table(_prefixe, _definition.table),
                                              marques_fournisseurs_mysql::col(_definition.colonneId));
    // The time is taken when the job is created, not when each field is written, so one change
    // carries one date.
    std::function<void(TransactionMysql&)> travail = [tables, id, champs, prefixe = _prefixe, dateModification,
                                                      maintenant = _connexion->horlogeBoutique().maintenant()](
                                                         TransactionMysql& t) {
        for (const ValeurChampDistant& champ : champs)
            HelperWorkerMysql::modifierChampEntite(t, prefixe, tables, champ.colonne, id, champ.valeur, champ.idLangue);
        // Without fields the date must not move, as nothing was changed.
        if (!champs.isEmpty())
            t.executerRequeteAvecLogs(dateModification, {maintenant, id});
    };
    co_await HelperWorkerMysql::transaction(_connexion, _debug, _definition.source, travail);
}

// Writes texts only: the entity's `date_upd` is not touched, unlike in modifierChamps and
// modifierComplet. The translations may belong to different entities, as each carries its own id.
QCoro::Task<> MarquesFournisseursMysql::sauvegarderTraductions(QList<TraductionMarqueFournisseurMysql> traductions)
{
    // Returns before a transaction is opened for nothing.
    if (traductions.isEmpty())
        co_return;
    const TraductionsMysql upsert = marques_fournisseurs_mysql::traductionsMysql(_definition, traductions);
    std::function<void(TransactionMysql&)> travail = [upsert, prefixe = _prefixe,
                                                      colonnesAbsentes = _colonnesAbsentes](TransactionMysql& t) {
        HelperWorkerMysql::insererTraductions(t, prefixe, upsert, *colonnesAbsentes);
    };
    co_await HelperWorkerMysql::transaction(_connexion, _debug, _definition.source, travail);
}

// The shops are linked one after the other, each awaited before the next, with no transaction
// around the loop. If the third of five fails, the exception ends the loop and the last two are
// not tried.
QCoro::Task<> MarquesFournisseursMysql::associerABoutiques(qint64 id, QList<qint64> shopIds)
{
    for (const qint64 idShop : shopIds)
        co_await HelperWorkerMysql::insererAssociationShop(_connexion, _debug, _definition.source, _prefixe,
                                                           _definition.table, id, idShop);
}

// Counterpart of associerABoutiques, with the same sequence and the same stop at the first
// failure. Only the shop links are concerned: the entity and its texts remain, even when its last
// shop is taken away.
QCoro::Task<> MarquesFournisseursMysql::dissocierDeBoutiques(qint64 id, QList<qint64> shopIds)
{
    for (const qint64 idShop : shopIds)
        co_await HelperWorkerMysql::supprimerAssociationShop(_connexion, _debug, _definition.source, _prefixe,
                                                             _definition.table, id, idShop);
}
