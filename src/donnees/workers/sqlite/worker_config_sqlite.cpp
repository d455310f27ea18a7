/*
 * Stores each setting as one text row of the table `config`, found by its key. The getters and
 * setters pair a fixed key with one of two paths: whole numbers pass through lireEntier and
 * sauvegarderEntier, image type names go straight to lireConfig and sauvegarderConfig. Both paths
 * end in the same select, replace and delete statements, run on the shared BaseSqlite. An absent
 * row reads as nullopt, so a caller can tell a setting that was not made from one that holds an
 * empty text.
 */
#include "donnees/workers/sqlite/worker_config_sqlite.h"

#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "plateforme/date_heure.h"

namespace {

// These texts are the stored keys themselves: changing one leaves the value saved under the old
// text unread.
const QString cleBoutiqueSelectionnee = QStringLiteral("id_boutique_selectionnee");
const QString clePaysParDefaut = QStringLiteral("id_pays_par_defaut");
const QString cleGroupeTaxeProduits = QStringLiteral("meilleur_groupe_taxe_produits");
const QString cleTypeImageProduits = QStringLiteral("meilleur_type_image_produits");
const QString cleTypeImageMarques = QStringLiteral("meilleur_type_image_marques");
const QString cleTypeImageCategories = QStringLiteral("meilleur_type_image_categories");
// The kind is written beside the value but no read here looks at it; lireEntier parses the text
// whatever kind the row carries.
const QString typeEntier = QStringLiteral("int");
const QString typeTexte = QStringLiteral("string");

} // namespace

// Public because no getter or setter wraps them: callers pass them to lireConfig and
// sauvegarderConfig.
const QString WorkerConfigSqlite::cleEmpreinteBoutiqueDonnees = QStringLiteral("empreinte_boutique_donnees_locales");
const QString WorkerConfigSqlite::cleLibelleBoutiqueDonnees = QStringLiteral("libelle_boutique_donnees_locales");

WorkerConfigSqlite::WorkerConfigSqlite(std::shared_ptr<BaseSqlite> base) : _base(std::move(base)) {}

// The key is taken by value so that the coroutine owns it while the query is suspended.
QCoro::Task<std::optional<QString>> WorkerConfigSqlite::lireConfig(QString cle)
{
    const QVariantList valeurs{cle};
    const auto lignes = co_await _base->requete(QStringLiteral("SELECT valeur FROM config WHERE cle = ?"), valeurs);
    if (lignes.isEmpty())
        co_return std::nullopt;
    co_return lignes.first().valeur(QStringLiteral("valeur")).toString();
}

QCoro::Task<> WorkerConfigSqlite::sauvegarderConfig(QString cle, QString valeur, QString type)
{
    // One reading of the clock serves both dates, so they are equal in every row written here.
    const QString maintenant = DateHeure::maintenant().versIso8601();
    // A null text goes in as '': the value column is NOT NULL.
    QVariantList valeurs{cle, valeur, type, maintenant, maintenant};
    HelperWorkerSqlite::textesNonNuls(valeurs);
    // The replacement works through a uniqueness conflict on the row: without one on `cle`, a
    // second save would add a row beside the first.
    co_await _base->executer(QStringLiteral("INSERT OR REPLACE INTO config (cle, valeur, type, date_creation, "
                                            "date_modification) VALUES (?, ?, ?, ?, ?)"),
                             valeurs);
}

QCoro::Task<> WorkerConfigSqlite::supprimerConfig(QString cle)
{
    const QVariantList valeurs{cle};
    // A key with no row is no error: the statement then deletes nothing.
    co_await _base->executer(QStringLiteral("DELETE FROM config WHERE cle = ?"), valeurs);
}

QCoro::Task<std::optional<int>> WorkerConfigSqlite::lireEntier(QString cle)
{
    const std::optional<QString> texte = co_await lireConfig(cle);
    if (!texte)
        co_return std::nullopt;
    bool ok = false;
    // The whole trimmed text has to be a decimal int: " 12 " gives 12, while "", "12.5" and
    // "3000000000" (beyond 32 bits) fail and read as if the setting were absent.
    const int valeur = texte->trimmed().toInt(&ok, 10);
    if (!ok)
        co_return std::nullopt;
    co_return valeur;
}

QCoro::Task<> WorkerConfigSqlite::sauvegarderEntier(QString cle, int valeur)
{
    co_await sauvegarderConfig(cle, QString::number(valeur), typeEntier);
}

QCoro::Task<std::optional<int>> WorkerConfigSqlite::lireIdBoutiqueSelectionnee()
{
    co_return co_await lireEntier(cleBoutiqueSelectionnee);
}

QCoro::Task<> WorkerConfigSqlite::sauvegarderIdBoutiqueSelectionnee(std::optional<int> idBoutique)
{
    // No shop is stored as no row, not as 0, so the next read gives nullopt again.
    if (!idBoutique)
        co_await supprimerConfig(cleBoutiqueSelectionnee);
    else
        co_await sauvegarderEntier(cleBoutiqueSelectionnee, *idBoutique);
}

QCoro::Task<> WorkerConfigSqlite::supprimerBoutiqueSelectionnee()
{
    co_await supprimerConfig(cleBoutiqueSelectionnee);
}

QCoro::Task<std::optional<int>> WorkerConfigSqlite::lireIdPaysParDefaut()
{
    co_return co_await lireEntier(clePaysParDefaut);
}

QCoro::Task<> WorkerConfigSqlite::sauvegarderIdPaysParDefaut(int idPays)
{
    co_await sauvegarderEntier(clePaysParDefaut, idPays);
}

QCoro::Task<std::optional<int>> WorkerConfigSqlite::lireMeilleurGroupeTaxeProduits()
{
    co_return co_await lireEntier(cleGroupeTaxeProduits);
}

QCoro::Task<> WorkerConfigSqlite::sauvegarderMeilleurGroupeTaxeProduits(int idGroupe)
{
    co_await sauvegarderEntier(cleGroupeTaxeProduits, idGroupe);
}

QCoro::Task<std::optional<QString>> WorkerConfigSqlite::lireMeilleurTypeImageProduits()
{
    co_return co_await lireConfig(cleTypeImageProduits);
}

QCoro::Task<> WorkerConfigSqlite::sauvegarderMeilleurTypeImageProduits(QString nom)
{
    co_await sauvegarderConfig(cleTypeImageProduits, nom, typeTexte);
}

QCoro::Task<std::optional<QString>> WorkerConfigSqlite::lireMeilleurTypeImageMarques()
{
    co_return co_await lireConfig(cleTypeImageMarques);
}

QCoro::Task<> WorkerConfigSqlite::sauvegarderMeilleurTypeImageMarques(QString nom)
{
    co_await sauvegarderConfig(cleTypeImageMarques, nom, typeTexte);
}

QCoro::Task<std::optional<QString>> WorkerConfigSqlite::lireMeilleurTypeImageCategories()
{
    co_return co_await lireConfig(cleTypeImageCategories);
}

QCoro::Task<> WorkerConfigSqlite::sauvegarderMeilleurTypeImageCategories(QString nom)
{
    co_await sauvegarderConfig(cleTypeImageCategories, nom, typeTexte);
}
