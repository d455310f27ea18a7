// A test-only driver that is ended (SIGKILL) in the middle of a journalled product edit: once
// the local write is done, before the journal entry is stored.
//
//     pilote_coupure <folder> <product id> <new price>
//
// It opens the local database of <folder>, saves a current profile and the product at price
// 10, prints "pret", then changes the price through the journalled change with a local write
// that kills the process as soon as it has written. It prints "fini" and ends with code 1 if
// it ever gets past that point; any failure ends it with code 2 and the error on standard error.
#include "config/exceptions.h"
#include "config/injection_dependances.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "entites/produit.h"
#include "entites/serveur.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "plateforme/localisateur_services.h"
#include "services/data_management/helper_service.h"
#include "services/utils/service_debug.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace pilote_coupure {

void ecrireLigneCoupure(const char* ligne)
{
    std::printf("%s\n", ligne);
    std::fflush(stdout);
}

QCoro::Task<> executerCoupure(QString dossier, qint64 idProduit, double prix)
{
    co_await configurerInjectionDependances();
    auto& localisateur = LocalisateurServices::instance();
    auto worker = std::make_shared<WorkerSqlite>(obtenirInstance<ServiceDebug>(), std::make_shared<CoffreIdentifiantsMemoire>());
    worker->definirCheminBaseDonnees(QDir(dossier).filePath(QStringLiteral("Quorbelin-DATA.db")));
    localisateur.desenregistrer<WorkerSqlite>();
    localisateur.enregistrerSingleton<WorkerSqlite>(worker);
    co_await worker->initialiserBaseSQLite();

    Serveur s;
    s.identifiant = QStringLiteral("coupure");
    s.nom = QStringLiteral("Boutique coupure");
    s.urlApi = QStringLiteral("http://127.0.0.1:9/api/");
    s.cleApi = QStringLiteral("CLE");
    s.modeConnexion = ModeConnexion::apiSeul;
    co_await worker->insererServeur(s);
    co_await worker->definirServeurActuel(s.identifiant);
    co_await initialiserServices();

    const auto produits = obtenirInstance<WorkerProduitSqlite>();
    Produit p;
    p.idProduit = idProduit;
    p.nom = QStringLiteral("Tasse");
    p.prix = 10;
    p.shopIds = {1};
    p.langues = {ProduitLangue{.idProduit = idProduit, .idLangue = 1, .nom = p.nom}};
    const QList<Produit> liste{p};
    co_await produits->sauvegarderProduits(liste);
    ecrireLigneCoupure("pret");

    const HelperService::EcritureLocale ecriture = [produits, idProduit, prix]() -> QCoro::Task<> {
        co_await produits->modifierChampProduit(idProduit, QStringLiteral("price"), QVariant(prix));
        ::kill(::getpid(), SIGKILL);
    };
    co_await HelperService::modifierAvecSynchronisation(QStringLiteral("price"), idProduit, ecriture, p.nom,
                                                        QString::number(prix), TypeEntite::produit,
                                                        TypeOperation::modifierProduit, QStringLiteral("10"));
    ecrireLigneCoupure("fini");
}

QCoro::Task<> lancerCoupure(QString dossier, qint64 idProduit, double prix)
{
    int code = 1;
    try {
        co_await executerCoupure(std::move(dossier), idProduit, prix);
    } catch (const std::exception& erreur) {
        std::fprintf(stderr, "pilote_coupure: %s\n", texteErreur(erreur).toUtf8().constData());
        code = 2;
    }
    QCoreApplication::exit(code);
}

} // namespace pilote_coupure

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList valeurs = QCoreApplication::arguments();
    if (valeurs.size() != 4) {
        std::fprintf(stderr, "pilote_coupure <dossier> <id produit> <nouveau prix>\n");
        return 2;
    }
    const QString dossier = valeurs.at(1);
    const qint64 idProduit = valeurs.at(2).toLongLong();
    const double prix = valeurs.at(3).toDouble();
    QTimer::singleShot(0, &application, [dossier, idProduit, prix] { pilote_coupure::lancerCoupure(dossier, idProduit, prix); });
    const int code = QCoreApplication::exec();
    LocalisateurServices::instance().reinitialiser();
    return code;
}
