/*
 * Builds and runs the SQL pieces that the cache workers share. Table and column names are written
 * into the statement text once verifierIdentifiant has accepted them, while row values and ids
 * travel apart as bound values, matched by position to the "?" that marqueurs writes. inserer only
 * returns an Instruction for its caller to run, whereas compter and supprimerEntitesObsoletes
 * reach the database through the BaseSqlite they receive. The class keeps no data between calls.
 */
#include "donnees/workers/sqlite/helper_worker_sqlite.h"

#include "config/exceptions.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QRegularExpression>
#include <stdexcept>

namespace {

// Longer kept-id lists go through a temporary table inside the same transaction: SQLite
// refuses more than 32766 bound parameters, and Qt names each "?", which SQLite then looks up
// linearly, so thousands of parameters cost seconds.
constexpr qsizetype maxParametresParInstruction = 999;

// `listeConservee` is either a run of "?" with as many `valeurs`, or a subquery with none. An id
// column that is NULL is not matched by NOT IN, so such a row stays.
void supprimerAbsents(ConnexionSqlite& connexion, const QString& table, const QString& colonneId,
                      const QString& listeConservee, const QVariantList& valeurs)
{
    connexion.executer(QStringLiteral("DELETE FROM %1 WHERE %2 NOT IN (%3)").arg(table, colonneId, listeConservee),
                       valeurs);
}

} // namespace

int HelperWorkerSqlite::convertirBoolVersInt(const QVariant& valeur)
{
    return lecture::booleenShop(valeur, false) ? 1 : 0;
}

bool HelperWorkerSqlite::convertirVersBool(const QVariant& valeur, bool defaut)
{
    return lecture::booleenShop(valeur, defaut);
}

QCoro::Task<qint64> HelperWorkerSqlite::compter(std::shared_ptr<BaseSqlite> base, QString sql)
{
    const auto lignes = co_await base->requete(sql);
    co_return lignes.isEmpty() ? 0 : lecture::entier(lignes.first().valeurs().value(0));
}

// With no links stored, filtering on a shop would hide every entity, so an empty link table turns
// the filter off. The count is queried only once a usable shop id is known.
QCoro::Task<bool> HelperWorkerSqlite::doitAppliquerFiltreShop(std::shared_ptr<BaseSqlite> base, QString tableShop,
                                                              std::optional<qint64> idShop)
{
    if (!idShop || *idShop == 0)
        co_return false;
    co_return co_await compter(base, instructionCompte(tableShop)) > 0;
}

QString HelperWorkerSqlite::instructionCompte(const QString& table)
{
    verifierIdentifiant(table);
    return QStringLiteral("SELECT COUNT(*) as count FROM ") + table;
}

QCoro::Task<> HelperWorkerSqlite::supprimerEntitesObsoletes(std::shared_ptr<BaseSqlite> base, QString table,
                                                            QString colonneId, QList<qint64> idsAConserver,
                                                            QStringList tablesAssociees)
{
    // Checked before the transaction opens, so a refused name throws with nothing deleted.
    verifierIdentifiant(table);
    verifierIdentifiant(colonneId);
    for (const auto& associee : tablesAssociees)
        verifierIdentifiant(associee);

    // The main table goes last, after the tables tied to it. Each of them must have the column
    // `colonneId`, since the same condition runs on all.
    QStringList tables = tablesAssociees;
    tables.append(table);
    std::function<QVariant(ConnexionSqlite&)> travail = [tables, colonneId, idsAConserver](ConnexionSqlite& connexion) -> QVariant {
        if (idsAConserver.isEmpty()) {
            for (const auto& t : tables)
                connexion.executer(QStringLiteral("DELETE FROM ") + t);
            return {};
        }
        // 999 ids still fit in one statement; from 1000 on, the temporary table takes over. Ids 4,
        // 7 and 9 give "NOT IN (?,?,?)", and the same list and values serve for each table.
        if (idsAConserver.size() <= maxParametresParInstruction) {
            const QVariantList valeurs = valeursIds(idsAConserver);
            const QString liste = marqueurs(idsAConserver.size());
            for (const auto& t : tables)
                supprimerAbsents(connexion, t, colonneId, liste, valeurs);
            return {};
        }
        // A temporary table lives as long as its connection, so a later call may find it already
        // there. It is emptied before use, because a leftover id would keep a row that should go.
        connexion.executer(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ids_conserves (id INTEGER PRIMARY KEY)"));
        connexion.executer(QStringLiteral("DELETE FROM ids_conserves"));
        // OR IGNORE lets the list hold the same id twice without breaking the primary key.
        for (qint64 id : idsAConserver)
            connexion.executer(QStringLiteral("INSERT OR IGNORE INTO ids_conserves (id) VALUES (?)"), {id});
        for (const auto& t : tables)
            supprimerAbsents(connexion, t, colonneId, QStringLiteral("SELECT id FROM ids_conserves"), {});
        connexion.executer(QStringLiteral("DELETE FROM ids_conserves"));
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await base->transaction(std::move(travail));
}

// Columns and values are filled in the same loop, so the nth "?" receives the nth column's value.
// The row needs at least one column: "() VALUES ()" is not valid SQLite.
Instruction HelperWorkerSqlite::inserer(const QString& verbe, const QString& table, const Ligne& ligne)
{
    verifierIdentifiant(table);
    QStringList colonnes;
    QVariantList valeurs;
    colonnes.reserve(ligne.taille());
    valeurs.reserve(ligne.taille());
    for (const auto& [colonne, valeur] : ligne) {
        verifierIdentifiant(colonne);
        colonnes.append(QLatin1Char('"') + colonne + QLatin1Char('"'));
        valeurs.append(texteNonNul(valeur));
    }
    return {QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
                .arg(verbe, table, colonnes.join(QStringLiteral(", ")), marqueurs(colonnes.size())),
            valeurs};
}

// On a key conflict SQLite deletes the old row and inserts the new one, so a column missing from
// `ligne` falls back to its default instead of keeping its stored value.
Instruction HelperWorkerSqlite::insererOuRemplacer(const QString& table, const Ligne& ligne)
{
    return inserer(QStringLiteral("INSERT OR REPLACE"), table, ligne);
}

QVariant HelperWorkerSqlite::texteNonNul(const QVariant& valeur)
{
    // The type is tested first because an invalid QVariant also converts to a null QString, and it
    // has to stay NULL.
    if (valeur.typeId() == QMetaType::QString && valeur.toString().isNull())
        return QStringLiteral("");
    return valeur;
}

void HelperWorkerSqlite::textesNonNuls(QVariantList& valeurs)
{
    // Only a null text is replaced: the other values stay as they are, uncopied.
    for (QVariant& v : valeurs) {
        // The cast is valid only after the type test on its left; constData reads the text in
        // place.
        if (v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull())
            v = texteNonNul(v);
    }
}

QVariantList HelperWorkerSqlite::valeursIds(const QList<qint64>& ids)
{
    QVariantList valeurs;
    valeurs.reserve(ids.size());
    for (qint64 id : ids)
        valeurs.append(id);
    return valeurs;
}

void HelperWorkerSqlite::signalerEchecIgnore(const QString& source, const QString& operation,
                                             const std::exception& erreur, const std::shared_ptr<ServiceDebug>& debug)
{
    // The given log wins over the registered one. With neither, the failure is dropped silently,
    // so this can be called before a log exists.
    std::shared_ptr<ServiceDebug> journal = debug;
    if (!journal && LocalisateurServices::instance().estEnregistre<ServiceDebug>())
        journal = obtenirInstance<ServiceDebug>();
    if (!journal)
        return;
    journal->avertissement(traduire(QStringLiteral("workers.echec_ignore"),
                                    {{QStringLiteral("operation"), operation},
                                     {QStringLiteral("erreur"), texteErreur(erreur)}}),
                           source);
}

QString HelperWorkerSqlite::marqueurs(qsizetype n)
{
    QString resultat;
    resultat.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            resultat.append(QLatin1Char(','));
        resultat.append(QLatin1Char('?'));
    }
    return resultat;
}

// Names cannot be bound as parameters, hence this check before they join the SQL text. "ps_shop"
// passes; "", "2nom" and "a.b" throw.
void HelperWorkerSqlite::verifierIdentifiant(const QString& nom)
{
    // One per thread: statements are also built on pool threads.
    static thread_local const QRegularExpression identifiant(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    if (!identifiant.match(nom).hasMatch())
        throw std::invalid_argument("invalid SQL identifier");
}

QString HelperWorkerSqlite::motifContenant(const QString& terme)
{
    QString motif = terme;
    // The backslash must be doubled first, or those added for "%" and "_" would be doubled too.
    // "5%_a" becomes "%5\%\_a%"; an empty term gives "%%", which matches any text.
    motif.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    motif.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    motif.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + motif + QLatin1Char('%');
}
