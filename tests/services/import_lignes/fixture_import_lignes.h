#pragma once
// The row importers against real peers: every entity service an import reaches, registered as
// the application registers them, over the shop double (catalogue, brands, suppliers and their
// addresses, specific prices, features, attributes, multipart image uploads) and the suite's
// MariaDB database; a temporary TMPDIR, and files beside an import file in a folder of its own.
#include "services/produits/fixture_produits_service.h"
#include "services/categories/fixture_categories.h"

#include "donnees/workers/api/requetes/ressources_essai.h"
#include "donnees/workers/sqlite/worker_adresse_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "entites/langue.h"
#include "donnees/workers/sqlite/worker_pays_sqlite.h"
#include "donnees/workers/sqlite/worker_prix_speciaux_sqlite.h"
#include "services/data_management/service_adresses.h"
#include "services/data_management/service_pays.h"
#include "services/data_management/service_prix_speciaux.h"
#include "services/utils/helper_import_entites.h"
#include "services/utils/images_import.h"
#include "support/double_boutique_prix_speciaux.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tests {

class ImportLignesTest : public ProduitsServiceTest {
protected:
    void SetUp() override
    {
        ProduitsServiceTest::SetUp();
        _tmpdirInitial = qgetenv("TMPDIR");
        qputenv("TMPDIR", _tmp.path().toUtf8());
        for (const DescriptionRessource& r :
             {ressourceFournisseurs(), ressourceAdresses(), ressourcePrixSpeciaux(), ressourceGroupesAttributs(),
              ressourceValeursAttributs(), ressourceCaracteristiques(), ressourceValeursCaracteristiques()})
            boutique.ajouterRessource(r);
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<ServicePays>(
            std::make_shared<ServicePays>(env.debug, std::make_shared<WorkerPaysSqlite>(base)));
        localisateur.enregistrerSingleton<ServiceAdresses>(
            std::make_shared<ServiceAdresses>(env.debug, std::make_shared<WorkerAdresseSqlite>(base)));
        localisateur.enregistrerSingleton<ServicePrixSpeciaux>(
            std::make_shared<ServicePrixSpeciaux>(env.debug, std::make_shared<WorkerPrixSpeciauxSqlite>(base, env.debug)));
        // The shop's two languages, as a connected application knows them.
        QList<Langue> langues;
        for (const qint64 id : {1, 2})
            langues.append(Langue{.idLangue = id, .nom = QStringLiteral("Langue %1").arg(id),
                                  .isoCode = id == 1 ? QStringLiteral("fr") : QStringLiteral("en"), .active = true});
        attendre(WorkerLangueSqlite(base).sauvegarderLangues(langues));
        attendre(env.configuration->forcerRechargementLangues());
        importeur = std::make_unique<HelperImportEntites>(env.debug);
    }

    void TearDown() override
    {
        importeur.reset();
        ProduitsServiceTest::TearDown();
        if (_tmpdirInitial.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", _tmpdirInitial);
    }

    // A row of `valeurs`, with the same texts in languages 1 and 2 (none: two empty languages).
    static DonneesImportLigne ligne(const Ligne& valeurs, const Ligne& textes = {}, std::optional<QString> dossier = {})
    {
        DonneesImportLigne d;
        d.valeurs = valeurs;
        d.traductions.insert(1, textes);
        d.traductions.insert(2, textes);
        d.dossier = std::move(dossier);
        return d;
    }

    // A file of the import's folder (the folder of the import file).
    QString fichierImport(const QString& nom, const QByteArray& octets)
    {
        const QString chemin = dossierImport.filePath(nom);
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(octets);
        return chemin;
    }

    // The files left in our temporary import folder.
    QStringList fichiersTemporaires() const
    {
        return QDir(QDir(_tmp.path()).filePath(QStringLiteral("quorbelin_import"))).entryList(QDir::Files);
    }

    QList<RequeteRecue> requetesDe(const QString& methode, const QString& prefixe) const
    {
        QList<RequeteRecue> resultat;
        for (const RequeteRecue& r : boutique.requetes(prefixe)) {
            if (r.methode == methode)
                resultat.append(r);
        }
        return resultat;
    }

    // The category tree of the category tests at the double (home: 2).
    void arbreDouble()
    {
        for (const CategorieArbre& a : arbreCategories())
            boutique.ajouterElement(
                QStringLiteral("categories"),
                Ligne{{"id", a.id}, {"id_parent", a.parent}, {"level_depth", a.profondeur}, {"active", "1"},
                      {"position", a.position}, {"is_root_category", a.racine ? "1" : "0"}, {"id_shop_default", 1},
                      {"name", languesDouble({{1, a.nom}, {2, a.nom + " EN"}})},
                      {"link_rewrite", languesDouble({{1, a.nom.toLower()}, {2, a.nom.toLower() + "-en"}})}},
                a.boutiques);
    }

    // The texts of the log at a level.
    QStringList messages(NiveauDebug niveau) const { return env.journal(niveau); }

    QTemporaryDir dossierImport;
    std::unique_ptr<HelperImportEntites> importeur;

private:
    QTemporaryDir _tmp;
    QByteArray _tmpdirInitial;
};

} // namespace tests
