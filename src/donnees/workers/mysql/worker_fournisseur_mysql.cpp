/*
 * Reads and writes suppliers by handing the work on their own tables to the shared brand and
 * supplier code, and adds what only suppliers have here, their addresses. Reads come back as
 * neutral entities that are turned into suppliers and then given addresses from a separate
 * statement; writes go the other way, with translations made neutral first. The worker must
 * outlive the tasks it returns, since they use its fields after an await.
 */
#include "donnees/workers/mysql/worker_fournisseur_mysql.h"

#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/worker_adresse_mysql.h"
#include "services/utils/service_debug.h"

#include <QHash>

namespace fournisseur_mysql {

// The two member pointers tell the shared template which field of the supplier, and which field of
// its translation, takes the neutral id.
Fournisseur versFournisseur(const EntiteMarqueFournisseurMysql& e)
{
    return versEntiteMarqueFournisseur(e, &Fournisseur::idFournisseur, &FournisseurLangue::idFournisseur);
}

} // namespace fournisseur_mysql

// Members are initialised in declaration order, with `_tables` last. The connection and the log
// are therefore copied into the worker's own fields first and moved only afterwards; moving them
// earlier would leave those fields empty for the address reads.
WorkerFournisseurMysql::WorkerFournisseurMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                               std::shared_ptr<ServiceDebug> debug)
    : _connexion(connexion),
      _prefixe(HelperWorkerMysql::verifierPrefixe(prefixe)),
      _debug(debug),
      _tables(std::move(connexion), prefixe, std::move(debug), DefinitionMarqueFournisseurMysql::fournisseur())
{
}

QCoro::Task<QList<Ligne>> WorkerFournisseurMysql::recupererFournisseursMinimalesBDD()
{
    co_return co_await _tables.recupererMinimales();
}

// Two reads serve the whole list, the suppliers and then all the addresses, instead of one address
// statement per supplier. They are separate statements, so an address changed between them appears
// in its later state.
QCoro::Task<QList<Fournisseur>> WorkerFournisseurMysql::recupererFournisseursBDD()
{
    const QList<EntiteMarqueFournisseurMysql> entites = co_await _tables.recupererToutes();
    WorkerAdresseMysql workerAdresses(_connexion, _prefixe, _debug);
    const QList<Adresse> adresses = co_await workerAdresses.recupererAdressesBDD();
    QHash<qint64, QList<Adresse>> parFournisseur;
    // Groups the addresses by supplier: owners 3, 5, 3 give two addresses under 3 and one under 5,
    // each group in the order read.
    for (const Adresse& adresse : adresses)
        parFournisseur[adresse.idSupplier].append(adresse);
    QList<Fournisseur> fournisseurs;
    fournisseurs.reserve(entites.size());
    for (const EntiteMarqueFournisseurMysql& e : entites) {
        Fournisseur f = fournisseur_mysql::versFournisseur(e);
        // A supplier without a group gets an empty list, because `value` returns a default and,
        // unlike `[]`, adds no entry.
        f.adresses = parFournisseur.value(f.idFournisseur);
        fournisseurs.append(std::move(f));
    }
    co_return fournisseurs;
}

QCoro::Task<std::optional<Fournisseur>> WorkerFournisseurMysql::recupererFournisseurParIdBDD(qint64 idFournisseur)
{
    const std::optional<EntiteMarqueFournisseurMysql> e = co_await _tables.recupererParId(idFournisseur);
    if (!e)
        co_return std::nullopt;
    Fournisseur f = fournisseur_mysql::versFournisseur(*e);
    // Awaited after the existence check, so an unknown id costs no address statement.
    f.adresses = co_await _obtenirAdressesFournisseur(idFournisseur);
    co_return f;
}

// Addresses marked as deleted are filtered out by the statement, and the order by id keeps the
// list stable from one read to the next. A failure is not caught here, so it also fails the read
// of the supplier.
QCoro::Task<QList<Adresse>> WorkerFournisseurMysql::_obtenirAdressesFournisseur(qint64 idFournisseur)
{
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE `id_supplier` = ? AND `deleted` = 0 ORDER BY `id_address` ASC")
                            .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("address")));
    const QVariantList parametres{idFournisseur};
    const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(
        _connexion, sql, _debug, DefinitionMarqueFournisseurMysql::fournisseur().source, parametres);
    QList<Adresse> adresses;
    adresses.reserve(resultat.taille());
    for (const LigneResultat ligne : resultat)
        adresses.append(WorkerAdresseMysql::adresseDepuisLigne(ligne));
    co_return adresses;
}

QCoro::Task<QList<Ligne>> WorkerFournisseurMysql::recupererSupplierShopBDD()
{
    co_return co_await _tables.recupererLiensShop();
}

QCoro::Task<Fournisseur> WorkerFournisseurMysql::ajouterFournisseur(QString nom, std::optional<QString> description,
                                                                    bool active, qint64 idShop)
{
    // With no translations given, the description is the only source of a language row.
    const QList<TraductionMarqueFournisseurMysql> aucune;
    const qint64 id = co_await _tables.ajouter(nom, description, active, idShop, aucune);
    // Built from the arguments and the new id without reading the row back. Both dates are one
    // reading of this program's clock, taken after the insert, so they are equal to each other but
    // need not match the stored ones exactly.
    Fournisseur f;
    f.idFournisseur = id;
    f.nom = nom;
    f.description = description;
    f.active = active;
    f.dateCreation = DateHeure::maintenant();
    f.dateModification = f.dateCreation;
    co_return f;
}

QCoro::Task<> WorkerFournisseurMysql::supprimerFournisseurs(QList<qint64> ids)
{
    co_await _tables.supprimer(ids);
}

QCoro::Task<> WorkerFournisseurMysql::modifierChampsFournisseur(qint64 id, QList<ValeurChampDistant> champs)
{
    co_await _tables.modifierChamps(id, std::move(champs));
}

QCoro::Task<> WorkerFournisseurMysql::modifierFournisseurComplet(Fournisseur fournisseur, std::optional<Adresse> adresse,
                                                                 std::optional<QList<FournisseurLangue>> traductions)
{
    // An absent list and an empty one become the same empty list, so neither asks for a change of
    // translations.
    const QList<TraductionMarqueFournisseurMysql> neutres = depuisLanguesMarqueFournisseur(
        traductions.value_or(QList<FournisseurLangue>()), &FournisseurLangue::idFournisseur);
    // Of the supplier only the id, name and active flag are passed on; a change to its other
    // fields, its own address list included, is not written by this call.
    co_await _tables.modifierComplet(fournisseur.idFournisseur, fournisseur.nom, fournisseur.active, neutres, adresse);
}

QCoro::Task<> WorkerFournisseurMysql::sauvegarderTraductionsFournisseurs(QList<FournisseurLangue> traductions)
{
    const QList<TraductionMarqueFournisseurMysql> neutres =
        depuisLanguesMarqueFournisseur(traductions, &FournisseurLangue::idFournisseur);
    co_await _tables.sauvegarderTraductions(neutres);
}

QCoro::Task<> WorkerFournisseurMysql::associerFournisseurABoutiques(qint64 idFournisseur, QList<qint64> shopIds)
{
    co_await _tables.associerABoutiques(idFournisseur, shopIds);
}

QCoro::Task<> WorkerFournisseurMysql::dissocierFournisseurDeBoutiques(qint64 idFournisseur, QList<qint64> shopIds)
{
    co_await _tables.dissocierDeBoutiques(idFournisseur, shopIds);
}
