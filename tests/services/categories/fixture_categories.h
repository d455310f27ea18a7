/*
 * Builds a six-category tree from one definition and can lay it down at three peers: the local
 * SQLite store, the web-service double and MariaDB. arbreCategories holds the data; arbreLocal,
 * arbreDouble and arbreMysql each turn it into that peer's form, so a value read from one can be
 * compared with the others. SetUp wires the services and writes the shops and languages but no
 * category, so a test loads the tree wherever it needs it. Edits then pass through the journal to
 * the queue; attendreQueue waits for them to settle before the reading helpers are used.
 */
#pragma once
// The category service against real peers: its own local worker on the local database, the
// journal and the change queue, three shops and two languages in the local store, and one
// small tree that the tests put in the local store, at the shop double or in MariaDB:
//
//     1 Racine (depth 0) ─ 2 Accueil (depth 1, root category) ─┬─ 5 Maison ─ 6 Salon ─ 8 Canapés
//                                                              └─ 7 Cuisine
#include "services/data_management/fixture_services.h"

#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "entites/boutique.h"
#include "entites/langue.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_images_categories.h"
#include "services/utils/rechargement_images.h"
#include "services/utils/service_journal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace tests {

// One category of the tree: its texts in languages 1 and 2 ("<nom> EN"), its shops.
struct CategorieArbre {
    // The tree is written with designated initialisers, which must follow the declaration order: a
    // field moved here breaks those lists, while a new one with a default value does not.
    qint64 id = 0;
    qint64 parent = 0;
    qint64 profondeur = 0;
    QString nom;
    // Shop 1 alone unless stated, which is how Salon, Canapés and Cuisine come to be missing from
    // shops 2 and 3. Keep 1 in any other list, since the loaders write 1 as the default shop of
    // every category.
    QList<qint64> boutiques{1};
    qint64 position = 0;
    // Nested-set bounds: a descendant's pair lies strictly inside its ancestor's. Both stay 0 for
    // a category built outside the tree.
    qint64 nleft = 0;
    qint64 nright = 0;
    // Marks the root category of the shops, which is Accueil (2) and not the depth-0 row Racine
    // (1).
    bool racine = false;
};

// Parents come before their children, so a loader that walks the list never writes a child ahead
// of its parent.
inline QList<CategorieArbre> arbreCategories()
{
    // The bounds number a depth-first walk from 1 to 12, two per category. Maison has 3 and 8,
    // hence (8 - 3 - 1) / 2 = 2 descendants, Salon (4, 7) and Canapés (5, 6). Adding a category
    // means renumbering every bound after it, and Racine's nright must remain twice the number of
    // categories.
    return {{.id = 1, .parent = 0, .profondeur = 0, .nom = "Racine", .boutiques = {1, 2, 3}, .nleft = 1, .nright = 12},
            {.id = 2, .parent = 1, .profondeur = 1, .nom = "Accueil", .boutiques = {1, 2, 3}, .nleft = 2, .nright = 11,
             .racine = true},
            {.id = 5, .parent = 2, .profondeur = 2, .nom = "Maison", .boutiques = {1, 3}, .nleft = 3, .nright = 8},
            {.id = 6, .parent = 5, .profondeur = 3, .nom = "Salon", .nleft = 4, .nright = 7},
            {.id = 8, .parent = 6, .profondeur = 4, .nom = "Canapés", .nleft = 5, .nright = 6},
            {.id = 7, .parent = 2, .profondeur = 2, .nom = "Cuisine", .position = 1, .nleft = 9, .nright = 10}};
}

// Also used by tests for a category outside the tree. The result is always active, and its shops
// are carried in shopIds, which callers also pass to modifierShopIdsCategorie.
inline Categorie categorieArbre(const CategorieArbre& a)
{
    Categorie c;
    c.idCategorie = a.id;
    c.idParent = a.parent;
    c.niveauProfondeur = a.profondeur;
    c.nleft = a.nleft;
    c.nright = a.nright;
    c.position = a.position;
    c.active = true;
    c.estCategorieRacine = a.racine;
    c.idBoutiqueDefaut = 1;
    c.shopIds = a.boutiques;
    // The slug is just the lower-cased name, so a space would stay in it. arbreMysql replaces
    // spaces with hyphens; the two agree because the names are single words: "Maison" gives
    // "maison" and "maison-en" in both.
    c.traductions.inserer(1, CategorieLang{.idCategorie = a.id, .idLangue = 1, .nom = a.nom, .urlReecrite = a.nom.toLower()});
    c.traductions.inserer(2, CategorieLang{.idCategorie = a.id, .idLangue = 2, .nom = a.nom + " EN",
                                           .urlReecrite = a.nom.toLower() + "-en"});
    return c;
}

class CategoriesServiceTest : public ServicesTest {
protected:
    // The order matters: the base class must have prepared env before its database is taken, and
    // each service is registered before anything looks it up.
    void SetUp() override
    {
        ServicesTest::SetUp();
        auto& localisateur = LocalisateurServices::instance();
        // The local SQLite store, shared by all the workers below. Inside SetUp this name hides
        // base(), the MariaDB access used by arbreMysql.
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        workerJournal = std::make_shared<WorkerJournalSqlite>(base);
        localisateur.enregistrerSingleton<WorkerJournalSqlite>(workerJournal);
        localisateur.enregistrerSingleton<ServiceJournal>(
            std::make_shared<ServiceJournal>(workerJournal, env.configuration, env.debug));
        images = std::make_shared<ServiceImagesCategories>(env.debug);
        localisateur.enregistrerSingleton<ServiceImagesCategories>(images);
        workerLocal = std::make_shared<WorkerCategorieSqlite>(base, env.debug);
        service = std::make_shared<ServiceCategories>(env.debug, workerLocal);
        localisateur.enregistrerSingleton<ServiceCategories>(service);
        // obtenirInstance needs the ServiceJournal registered above. The one-hour period is far
        // longer than the 8 seconds attendreQueue allows, while the grouping delay of 100 ms fits
        // well within them.
        queue = std::make_shared<GestionnaireQueueModifications>(
            env.debug, workerJournal, obtenirInstance<ServiceJournal>(),
            DelaisQueueModifications{.periode = std::chrono::hours(1), .regroupement = std::chrono::milliseconds(100)});
        localisateur.enregistrerSingleton<GestionnaireQueueModifications>(queue);

        QList<Boutique> boutiques;
        for (qint64 id = 1; id <= 3; ++id)
            boutiques.append(Boutique{.idShop = id, .nom = QStringLiteral("Boutique %1").arg(id), .idShopGroup = 1, .active = true});
        // The temporary worker lives until the end of the full expression, so it outlasts the
        // attendre call that uses it.
        attendre(WorkerBoutiqueSqlite(base).synchroniserBoutiques(boutiques));
        QList<Langue> langues;
        for (qint64 id = 1; id <= 2; ++id) {
            Langue l;
            l.idLangue = id;
            l.nom = QStringLiteral("Langue %1").arg(id);
            l.isoCode = id == 1 ? QStringLiteral("fr") : QStringLiteral("en");
            l.languageCode = l.isoCode;
            l.active = true;
            l.direction = QStringLiteral("ltr");
            l.dateFormatLite = QStringLiteral("d/m/Y");
            l.dateFormatFull = QStringLiteral("d/m/Y H:i:s");
            langues.append(l);
        }
        attendre(WorkerLangueSqlite(base).synchroniserLangues(langues));
        // The rows above were written through the workers, past the configuration, so it has to
        // read shops and languages again to know them.
        attendre(env.configuration->forcerRechargementBoutiques());
        attendre(env.configuration->forcerRechargementLangues());
    }

    void TearDown() override
    {
        // The queue is stopped first, while the journal, the services and env still exist, and the
        // short wait leaves work already under way time to end before they are released.
        queue->dispose();
        patienter(std::chrono::milliseconds(50));
        queue.reset();
        service.reset();
        images.reset();
        ServicesTest::TearDown();
    }

    // --- The tree at each peer ---

    void arbreLocal()
    {
        QList<Categorie> categories;
        for (const CategorieArbre& a : arbreCategories())
            categories.append(categorieArbre(a));
        attendre(workerLocal->synchroniserCategories(categories));
        // Shop links are set once the categories are stored, one call for each, from the same
        // shopIds.
        for (const Categorie& c : categories)
            attendre(workerLocal->modifierShopIdsCategorie(c.idCategorie, c.shopIds));
    }

    void arbreDouble()
    {
        // Flags are given as the strings "1" and "0", and nleft and nright are left out, so a test
        // that needs the bounds must take them from another peer.
        for (const CategorieArbre& a : arbreCategories())
            boutique.ajouterElement(
                QStringLiteral("categories"),
                Ligne{{"id", a.id}, {"id_parent", a.parent}, {"level_depth", a.profondeur}, {"active", "1"},
                      {"position", a.position},
                      {"is_root_category", a.racine ? "1" : "0"}, {"id_shop_default", 1},
                      {"name", languesDouble({{1, a.nom}, {2, a.nom + " EN"}})},
                      {"link_rewrite", languesDouble({{1, a.nom.toLower()}, {2, a.nom.toLower() + "-en"}})}},
                a.boutiques);
    }

    void arbreMysql()
    {
        // Same ids and iso codes as the languages SetUp puts in the local store, so that language
        // 2 means the same on both sides.
        for (qint64 id = 1; id <= 2; ++id)
            base().inserer(QStringLiteral("lang"),
                           {{QStringLiteral("id_lang"), id}, {QStringLiteral("name"), QStringLiteral("Langue %1").arg(id)},
                            {QStringLiteral("active"), 1}, {QStringLiteral("iso_code"), id == 1 ? "fr" : "en"},
                            {QStringLiteral("language_code"), id == 1 ? "fr" : "en"}, {QStringLiteral("locale"), "fr-FR"},
                            {QStringLiteral("date_format_lite"), QStringLiteral("d/m/Y")},
                            {QStringLiteral("date_format_full"), QStringLiteral("d/m/Y H:i:s")},
                            {QStringLiteral("is_rtl"), 0}});
        for (const CategorieArbre& a : arbreCategories()) {
            base().inserer(QStringLiteral("category"),
                           {{QStringLiteral("id_category"), a.id}, {QStringLiteral("id_parent"), a.parent},
                            {QStringLiteral("id_shop_default"), 1}, {QStringLiteral("level_depth"), a.profondeur},
                            {QStringLiteral("nleft"), a.nleft}, {QStringLiteral("nright"), a.nright},
                            {QStringLiteral("active"), 1}, {QStringLiteral("date_add"), QStringLiteral("2024-01-02 03:04:05")},
                            {QStringLiteral("date_upd"), QStringLiteral("2024-01-02 03:04:05")},
                            {QStringLiteral("position"), a.position}, {QStringLiteral("is_root_category"), a.racine ? 1 : 0}});
            // Position is stored per shop and texts per shop and language. Maison, in shops 1 and
            // 3, gets one category row, two category_shop rows and four category_lang rows.
            for (const qint64 shop : a.boutiques) {
                base().inserer(QStringLiteral("category_shop"), {{QStringLiteral("id_category"), a.id},
                                                                 {QStringLiteral("id_shop"), shop},
                                                                 {QStringLiteral("position"), a.position}});
                for (qint64 langue = 1; langue <= 2; ++langue) {
                    const QString nom = langue == 1 ? a.nom : a.nom + " EN";
                    base().inserer(QStringLiteral("category_lang"),
                                   {{QStringLiteral("id_category"), a.id}, {QStringLiteral("id_shop"), shop},
                                    {QStringLiteral("id_lang"), langue}, {QStringLiteral("name"), nom},
                                    {QStringLiteral("link_rewrite"), nom.toLower().replace(' ', '-')}});
                }
            }
        }
    }

    // --- Reading back ---

    Categorie local(qint64 id) { return attendre(service->lireCategorieParId(id)).value(); }
    QList<JournalModification> journal() { return attendre(workerJournal->lireModifications()); }

    // Waits until no entry is waiting or being sent (a few seconds at most); the journal.
    QList<JournalModification> attendreQueue()
    {
        // The journal is read before the first pause, so an empty or settled one returns at once:
        // record the change before calling, or there is nothing to wait for.
        QElapsedTimer chrono;
        chrono.start();
        while (chrono.elapsed() < 8000) {
            const QList<JournalModification> entrees = journal();
            // Failed entries count as settled, so a return does not mean that the shop accepted
            // anything; check each statut.
            const bool enCours = std::any_of(entrees.cbegin(), entrees.cend(), [](const JournalModification& e) {
                return e.statut == StatutSynchronisation::enAttente || e.statut == StatutSynchronisation::enCours;
            });
            if (!enCours)
                return entrees;
            patienter(std::chrono::milliseconds(50));
        }
        // Time ran out: the journal is returned as it stands, with no failure raised, and may
        // still hold waiting entries.
        return journal();
    }

    // The double filters by path prefix and this by method, compared exactly, so "put" would not
    // match "PUT". The order given by the double is kept.
    QList<RequeteRecue> requetesDe(const QString& methode, const QString& prefixe) const
    {
        QList<RequeteRecue> resultat;
        for (const RequeteRecue& q : boutique.requetes(prefixe)) {
            if (q.methode == methode)
                resultat.append(q);
        }
        return resultat;
    }

    // The name of a category in the double, in a language.
    QString nomDouble(qint64 id, qint64 langue = 1) const
    {
        // A category the double lacks and a language without a name both give an empty string; use
        // boutique.element to tell them apart.
        const ElementDoubleBoutique* e = boutique.element(QStringLiteral("categories"), id);
        return e ? e->textes.value(QStringLiteral("name")).value(langue) : QString();
    }

    QStringList lignes(NiveauDebug niveau) const { return env.journal(niveau); }

    // A category's image file on disk, as a download would have left it; its path.
    QString imageSurDisque(qint64 id) const
    {
        // The path comes from the service itself, so the file sits where the service expects it,
        // whatever its folder layout.
        const QString chemin = images->obtenirCheminImage(id);
        QDir().mkpath(QFileInfo(chemin).path());
        QFile fichier(chemin);
        fichier.open(QIODevice::WriteOnly);
        // Four bytes of text, enough for a test of presence or removal but not a decodable
        // picture. The file is closed, and its content flushed, when fichier goes out of scope.
        fichier.write("jpeg");
        return chemin;
    }

    // Tests also write entries straight into the journal through this worker, to stand for edits
    // of a category with no local row. TearDown leaves it and workerLocal alone; they go with the
    // fixture object.
    std::shared_ptr<WorkerJournalSqlite> workerJournal;
    std::shared_ptr<ServiceImagesCategories> images;
    std::shared_ptr<WorkerCategorieSqlite> workerLocal;
    std::shared_ptr<ServiceCategories> service;
    // Null once TearDown has run, like service and images.
    std::shared_ptr<GestionnaireQueueModifications> queue;
};

} // namespace tests
