// The shared steps of the entity services: cache-first reads without a server, the per-shop
// merge of the web service, the deletion protocol, the shop-removal guard, the completion of
// translations and the local field dispatcher, against the shop double and a real local store.
#include "services/data_management/fixture_services.h"

#include "donnees/workers/api/worker_marque_api.h"
#include "donnees/workers/sqlite/worker_marque_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/drapeau_observable.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/service_entite_base.h"
#include "support/langue_interface.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

using ::testing::ElementsAre;

// Supplies brands on both sides, shop double and local store, and ready-made steps for reading and
// deleting them. The tests hand these steps to `HelperService` and then look at the order, the
// counts and what remains on each side. A test that needs the shop must first call `connecter`.
class HelperServiceTest : public ServicesTest {
protected:
    void SetUp() override
    {
        // The parent's set-up comes first because the brand worker is built on the database held
        // by `env`.
        ServicesTest::SetUp();
        marquesLocales = std::make_shared<WorkerMarqueSqlite>(env.worker->database(), env.debug);
    }

    // Brands saved in the double (in those shops) and in the local store.
    void marques(const QList<qint64>& ids, const QList<qint64>& boutiques = {})
    {
        QList<Marque> locales;
        for (const qint64 id : ids) {
            // The list of shops applies to the double only: the local copy below is put in shop 1
            // whatever was asked. A shop list that differs from 1 in a merged result therefore
            // comes from the shop.
            boutique.ajouterElement(QStringLiteral("manufacturers"),
                                    Ligne{{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("M%1").arg(id)},
                                          {QStringLiteral("active"), QStringLiteral("1")}},
                                    boutiques);
            Marque m;
            m.idMarque = id;
            m.nom = QStringLiteral("M%1").arg(id);
            m.shopIds = {1};
            locales.append(m);
        }
        attendre(marquesLocales->sauvegarderMarques(locales));
    }

    QList<qint64> idsLocaux()
    {
        QList<qint64> ids;
        for (const Marque& m : attendre(marquesLocales->lireMarques()))
            ids.append(m.idMarque);
        // Sorted so that the expectations do not depend on the order in which the store returns
        // its rows.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The brands of the shops through the web service, merged.
    QCoro::Task<QList<Marque>> fusionner(QList<qint64> boutiques, RappelProgression progression = {})
    {
        // Called to give a brand the complete list of the shops where it was found; its other
        // fields are kept.
        const std::function<Marque(const Marque&, QList<qint64>)> combiner = [](const Marque& m, QList<qint64> ids) {
            return m.copyWith({.shopIds = ids});
        };
        const std::function<qint64(const Marque&)> lireId = [](const Marque& m) { return m.idMarque; };
        // A coroutine started from a lambda reads its captures from the lambda object, which must
        // outlive it. As a local of `fusionner`, this one lives until the awaited merge has
        // finished.
        const std::function<QCoro::Task<QList<qint64>>()> source = [boutiques]() -> QCoro::Task<QList<qint64>> {
            co_return boutiques;
        };
        // `creerWorkerApi` supplies the log and the server profile; the factory only says which
        // type to build from them.
        const HelperService::SourceWorker<WorkerMarqueApi> sourceWorker = [] {
            const HelperService::FabriqueApi<WorkerMarqueApi> fabrique = [](std::shared_ptr<ServiceDebug> d, Serveur s) {
                return std::make_shared<WorkerMarqueApi>(d, s);
            };
            return HelperService::creerWorkerApi<WorkerMarqueApi>(fabrique);
        };
        const std::function<QCoro::Task<QList<Marque>>(std::shared_ptr<WorkerMarqueApi>, qint64)> parBoutique =
            [](std::shared_ptr<WorkerMarqueApi> w, qint64 id) { return w->recupererMarquesPourBoutiqueAPI(id); };
        // Counts instead of writing. The tests can thus tell whether the merge decided to save,
        // and the local store keeps its rows.
        const HelperService::SauvegardeLecture<Marque> sauvegarder = [this](QList<Marque>, RappelProgression,
                                                                            bool) -> QCoro::Task<> {
            ++sauvegardes;
            co_return;
        };
        const QStringList collections{QStringLiteral("manufacturers")};
        const QList<Marque> resultat = co_await HelperService::recupererDepuisAPIToutesBoutiques<Marque, WorkerMarqueApi>(
            QStringLiteral("commun.entites.marque"), collections, combiner, lireId, source, sourceWorker, progression,
            parBoutique, sauvegarder);
        co_return resultat;
    }

    // The shop's delete of the brands: a refused id fails the step.
    HelperService::SuppressionIds suppressionApi()
    {
        return [](QList<qint64> ids) -> QCoro::Task<> {
            const HelperService::FabriqueApi<WorkerMarqueApi> fabrique = [](std::shared_ptr<ServiceDebug> d, Serveur s) {
                return std::make_shared<WorkerMarqueApi>(d, s);
            };
            const std::shared_ptr<WorkerMarqueApi> worker = co_await HelperService::creerWorkerApi<WorkerMarqueApi>(fabrique);
            // The worker returns the refused ids rather than throwing for them. Turning them into
            // an exception is what stops the deletion protocol before its next step.
            const QList<qint64> refusees = co_await worker->supprimerMarques(ids);
            if (!refusees.isEmpty())
                throw ApiException(QStringLiteral("refused"), 403);
        };
    }

    HelperService::SuppressionIds suppressionLocale()
    {
        // The returned function holds its own share of the worker, so it does not depend on the
        // fixture's member.
        const std::shared_ptr<WorkerMarqueSqlite> local = marquesLocales;
        return [local](QList<qint64> ids) { return local->supprimerMarques(ids); };
    }

    std::shared_ptr<WorkerMarqueSqlite> marquesLocales;
    // Number of times a merge reached its save step during the current test.
    int sauvegardes = 0;
};

TEST_F(HelperServiceTest, SansServeurLaLectureSimpleRendVideEtLesAutresEchouent)
{
    // Shared by the steps that would reach a shop. Since no profile has been connected, it has to
    // stay at 0 to the end.
    int recuperations = 0;
    // An empty cache: there is nothing local to return, so each read would have to go to the shop.
    const HelperService::Compteur vide = []() -> QCoro::Task<qint64> { co_return 0; };
    const HelperService::LectureLocale<int> lireLocal = [](std::optional<qint64>, std::optional<qint64>) -> QCoro::Task<QList<int>> {
        co_return QList<int>{};
    };
    // Returns one element, so a call made by mistake would show in the result as well as in the
    // counter.
    const HelperService::Recuperation<int> recuperer = [&recuperations](std::optional<qint64>) -> QCoro::Task<QList<int>> {
        ++recuperations;
        co_return QList<int>{1};
    };
    const HelperService::LectureLocaleLangue<int> lireLocalLazy = [](std::optional<qint64>) -> QCoro::Task<QList<int>> {
        co_return QList<int>{};
    };
    const HelperService::RecuperationGroupes<int> recupererGroupes = [&recuperations](std::optional<qint64>, bool) -> QCoro::Task<QList<int>> {
        ++recuperations;
        co_return QList<int>{1};
    };
    const QString aucunServeur = traduire(QStringLiteral("erreurs.aucun_serveur_connecte"));

    // Not forced: without a server, this read gives an empty list and logs no error. The same step
    // is passed for both roads, so neither of them can run unnoticed.
    const QList<int> simple = attendre(HelperService::recupererAvecConfiguration<int>(
        QStringLiteral("commun.entites.marque"), vide, false, lireLocal, recuperer, recuperer, TypeOperation::recupererMarques));
    EXPECT_TRUE(simple.isEmpty());
    EXPECT_TRUE(env.journal(NiveauDebug::erreur).isEmpty());

    // The same read with the forcing flag raised: the user asked for fresh data, and the lack of a
    // server becomes a failure.
    const auto forcee = [&] {
        attendre(HelperService::recupererAvecConfiguration<int>(QStringLiteral("commun.entites.marque"), vide, true,
                                                                lireLocal, recuperer, recuperer,
                                                                TypeOperation::recupererMarques));
    };
    // The read of groups fails without a server even when it is not forced.
    const auto groupes = [&] {
        attendre(HelperService::recupererAvecConfigurationLazy<int>(
            QStringLiteral("commun.entites.attribut"), vide, false, 1, lireLocalLazy, QStringLiteral("ServiceAttributs"),
            recupererGroupes, recupererGroupes, TypeOperation::modifierAttribut));
    };
    // The two lambdas have different types; wrapping them in `std::function` lets one list hold
    // both.
    for (const auto& lecture : {std::function<void()>(forcee), std::function<void()>(groupes)}) {
        env.debug->viderMessages();
        try {
            lecture();
            // Records the failure without leaving the test, so the second read is still tried.
            ADD_FAILURE() << "no failure";
        } catch (const ReseauException& e) {
            EXPECT_EQ(e.message(), aucunServeur);
            // Zero attempts: the refusal comes before any exchange with a shop.
            EXPECT_EQ(e.tentatives(), 0);
        }
        // The journal carries the full text of the exception, not its message alone; the expected
        // line is therefore built from an exception made with the same message.
        EXPECT_TRUE(env.journal(NiveauDebug::erreur)
                        .contains(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                           {{QStringLiteral("details"), ReseauException(aucunServeur).texte()}})));
    }
    EXPECT_EQ(recuperations, 0);
}

TEST_F(HelperServiceTest, SourceDeLaLigneDeSucces)
{
    // The service name cannot be derived from the key by a simple rule: taxes and tax groups both
    // lead to `ServiceTaxes`.
    const QList<std::pair<QString, QString>> cas{{"commun.entites.marque", "ServiceMarques"},
                                                 {"commun.entites.fournisseur", "ServiceFournisseurs"},
                                                 {"commun.entites.pays", "ServicePays"},
                                                 {"commun.entites.taxe", "ServiceTaxes"},
                                                 {"commun.entites.groupetaxes", "ServiceTaxes"}};
    for (const auto& [cle, source] : cas)
        EXPECT_EQ(HelperService::sourceSucces(cle), source) << cle.toStdString();
}

TEST_F(HelperServiceTest, FusionParBoutique)
{
    // Connecting comes first, because the API worker is built from the current server's profile.
    connecter(MethodeOperation::api);
    marques({10}, {1, 2});
    marques({11}, {3});
    marques({12}, {2});

    // Every shop answers: brand 10 once, with both of its shops, where it first appeared.
    QList<Marque> toutes = attendre(fusionner({1, 2, 3}));
    // Shop 1 gives brand 10, shop 2 gives 10 and 12, shop 3 gives 11. The order of first
    // appearance is therefore 10, 12, 11, and not the order of the ids or of the insertions.
    ASSERT_EQ(toutes.size(), 3);
    EXPECT_EQ(toutes[0].idMarque, 10);
    EXPECT_THAT(toutes[0].shopIds, ElementsAre(1, 2));
    EXPECT_EQ(toutes[1].idMarque, 12);
    EXPECT_EQ(toutes[2].idMarque, 11);
    EXPECT_THAT(toutes[2].shopIds, ElementsAre(3));

    // One save for the whole merge, not one for each shop.
    EXPECT_EQ(sauvegardes, 1);

    // Shop 2 answers a body that is no JSON: a failure named with its shop and kind; the
    // merged list of the others comes back unsaved, so nothing cached is pruned.
    ReponseProgrammee illisible;
    // Only the requests about shop 2 match; the other shops still get the double's normal answer.
    illisible.condition = [](const RequeteRecue& q) {
        return q.chemin.startsWith(QStringLiteral("/api/manufacturers")) && q.parametre(QStringLiteral("id_shop")) == "2";
    };
    // The status says success, so the body alone makes this read fail.
    illisible.statut = 200;
    illisible.corps = "<html>maintenance</html>";
    // Repeated without limit, so that a further attempt would meet the same body.
    illisible.fois = ReponseProgrammee::toujours;
    boutique.programmer(illisible);
    env.debug->viderMessages();
    const QList<Marque> sansDeux = attendre(fusionner({1, 2, 3}));
    // Brand 12 existed in shop 2 alone and disappears from the result, while brand 10 stays with
    // shop 1 only. Saving such a list would lose true data from the cache.
    ASSERT_EQ(sansDeux.size(), 2);
    EXPECT_EQ(sansDeux[0].idMarque, 10);
    EXPECT_THAT(sansDeux[0].shopIds, ElementsAre(1));
    EXPECT_EQ(sansDeux[1].idMarque, 11);
    // Still the single save of the complete read above.
    EXPECT_EQ(sauvegardes, 1);
    const QStringList avertissements = env.journal(NiveauDebug::avertissement);
    // The error is left empty to obtain the fixed start of the warning. The filter then finds the
    // line of shop 2 whatever cause follows.
    const QString prefixe = traduire(QStringLiteral("multiboutique.erreur_recuperation_boutique"),
                                     {{QStringLiteral("id"), 2},
                                      {QStringLiteral("type"), HelperService::libelleType("commun.entites.marque", 2)},
                                      {QStringLiteral("erreur"), QString()}});
    EXPECT_EQ(avertissements.filter(prefixe).size(), 1) << avertissements.join('\n').toStdString();
    // The second warning sums up the read: 1 failure out of 3 shops, and the cache kept as it was.
    EXPECT_EQ(avertissements.filter(traduire(QStringLiteral("multiboutique.lecture_incomplete_cache_conserve"),
                                             {{QStringLiteral("type"), HelperService::libelleType("commun.entites.marque", 2)},
                                              {QStringLiteral("echecs"), 1},
                                              {QStringLiteral("total"), 3}}))
                  .size(),
              1)
        << avertissements.join('\n').toStdString();
}

TEST_F(HelperServiceTest, FusionQuandToutesLesBoutiquesRefusent)
{
    connecter(MethodeOperation::api);
    ReponseProgrammee refus;
    // Matches the brand requests of every shop, so no partial list is left to return.
    refus.condition = [](const RequeteRecue& q) { return q.chemin.startsWith(QStringLiteral("/api/manufacturers")); };
    refus.statut = 401;
    refus.corps = "Unauthorized";
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);
    try {
        attendre(fusionner({1, 2, 3}));
        FAIL() << "no failure";
    } catch (const ReseauException& e) {
        // Three shops asked, three attempts reported. The message must also keep the status, so
        // the user can see why they refused.
        EXPECT_EQ(e.tentatives(), 3);
        EXPECT_TRUE(e.message().contains(QStringLiteral("401"))) << e.message().toStdString();
    }
    // The final exception does not replace the separate warnings: each shop keeps its own line.
    for (const qint64 id : {1, 2, 3}) {
        const QString prefixe = traduire(QStringLiteral("multiboutique.erreur_recuperation_boutique"),
                                         {{QStringLiteral("id"), id},
                                          {QStringLiteral("type"), HelperService::libelleType("commun.entites.marque", 2)},
                                          {QStringLiteral("erreur"), QString()}});
        EXPECT_EQ(env.journal(NiveauDebug::avertissement).filter(prefixe).size(), 1) << id;
    }
}

TEST_F(HelperServiceTest, ProgressionParBoutique)
{
    connecter(MethodeOperation::api);
    QList<int> pourcentages;
    const RappelProgression progression = [&pourcentages](int p, const QString& texte) {
        // The callback also receives the progress of other steps; only the lines about one shop
        // are kept, recognised by their French text.
        if (texte.startsWith(QStringLiteral("🏪 Boutique")))
            pourcentages.append(p);
    };
    attendre(fusionner({1, 2, 3, 4}, progression));
    // The four values fit a range from 50 to 75 shared between the shops: 50 + 25 × 1 / 4 is
    // 56.25, shown as 56, then 62.5 as 63, 68.75 as 69 and finally 75.
    EXPECT_THAT(pourcentages, ElementsAre(56, 63, 69, 75));
}

// An English session reads every shop in English: the progress of each shop, and the failure
// once every shop refused.
TEST_F(HelperServiceTest, UneSessionAnglaiseSuitLaLectureDesBoutiquesEnAnglais)
{
    // Declared before the connection and the reads, so that the texts they build are already in
    // English.
    const LangueInterface langue(QStringLiteral("en"));
    connecter(MethodeOperation::api);
    QStringList textes;
    const RappelProgression progression = [&textes](int, const QString& texte) { textes.append(texte); };
    attendre(fusionner({1, 2}, progression));
    // Other progress lines are allowed between these, and their order is not checked.
    EXPECT_THAT(textes, ::testing::IsSupersetOf({QStringLiteral("🏪 2 shop(s) to synchronise"),
                                                  QStringLiteral("🏪 Shop 1 (1/2)"), QStringLiteral("🏪 Shop 2 (2/2)")}))
        << textes.join('\n').toStdString();

    // Queued only now, because the first read of this test needs shops that answer.
    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& q) { return q.chemin.startsWith(QStringLiteral("/api/manufacturers")); };
    refus.statut = 401;
    refus.corps = "Unauthorized";
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);
    try {
        attendre(fusionner({1, 2, 3}));
        FAIL() << "no failure";
    } catch (const ReseauException& e) {
        // The count in the text is that of the three shops asked. Only the start is compared,
        // which leaves the cause after it free.
        EXPECT_TRUE(e.texte().startsWith(QStringLiteral("ReseauException (after 3 attempts): "))) << e.texte().toStdString();
    }
}

TEST_F(HelperServiceTest, SuppressionProgressiveAnnuleeApresDeux)
{
    connecter(MethodeOperation::api);
    marques({1, 2, 3, 4, 5});
    // Shared by the callback and the deletion: the first raises it, the second reads it between
    // two ids.
    const auto annulation = std::make_shared<DrapeauObservable>();
    int rappels = 0;
    const HelperService::RappelSuppression parId = [&rappels, annulation](qint64) -> QCoro::Task<> {
        // Raised while the second id is being reported, when its deletion is already done. Ids 1
        // and 2 are gone, and the stop takes effect before id 3.
        if (++rappels == 2)
            annulation->definir(true);
        co_return;
    };
    // On the API method the database step must not run, so calling it fails the test.
    const HelperService::SuppressionIds bdd = [](QList<qint64>) -> QCoro::Task<> {
        ADD_FAILURE() << "database delete on the API method";
        co_return;
    };
    try {
        // Passing a callback for each id selects the progressive mode, in which brands are deleted
        // one at a time.
        attendre(HelperService::supprimerEntites({1, 2, 3, 4, 5}, parId, suppressionLocale(), suppressionApi(), bdd,
                                                 TypeOperation::supprimerMarque, annulation));
        FAIL() << "not cancelled";
    } catch (const SuppressionAnnuleeException& e) {
        // The exception tells how far the work went, 2 out of 5, so the caller can report a
        // partial deletion.
        EXPECT_EQ(e.supprimes(), 2);
        EXPECT_EQ(e.total(), 5);
    }
    // Both sides stopped at the same place: brands 1 and 2 have left the local store and the shop,
    // and brand 3 is still in each. A gap between them would leave a brand known to one side only.
    EXPECT_THAT(idsLocaux(), ElementsAre(3, 4, 5));
    EXPECT_EQ(boutique.element(QStringLiteral("manufacturers"), 2), nullptr);
    EXPECT_NE(boutique.element(QStringLiteral("manufacturers"), 3), nullptr);
    EXPECT_TRUE(env.journal(NiveauDebug::debug)
                    .contains(traduire(QStringLiteral("logs_debug.suppression_progressive"),
                                       {{QStringLiteral("index"), "2"}, {QStringLiteral("total"), "5"}, {QStringLiteral("id"), "2"}})));
}

TEST_F(HelperServiceTest, SuppressionRefuseeParLaBoutiqueGardeLaLigneLocale)
{
    connecter(MethodeOperation::api);
    marques({1, 2});
    ReponseProgrammee refus;
    // Limited to deletions, so other brand requests would still be answered normally.
    refus.condition = [](const RequeteRecue& q) {
        return q.methode == "DELETE" && q.chemin.startsWith(QStringLiteral("/api/manufacturers"));
    };
    refus.statut = 403;
    refus.corps = "Forbidden";
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);
    const HelperService::SuppressionIds bdd = [](QList<qint64>) -> QCoro::Task<> { co_return; };
    // Bulk mode: the cancel flag, even raised, is not read.
    const auto annulation = std::make_shared<DrapeauObservable>(true);
    // An empty callback selects the bulk mode. The exception has to reach the caller, not be
    // swallowed as a warning.
    EXPECT_THROW(attendre(HelperService::supprimerEntites({2}, {}, suppressionLocale(), suppressionApi(), bdd,
                                                          TypeOperation::supprimerMarque, annulation)),
                 ApiException);
    // The shop is asked before the local row is removed. In the opposite order, brand 2 would be
    // missing here although the shop still holds it.
    EXPECT_THAT(idsLocaux(), ElementsAre(1, 2));
}

TEST_F(HelperServiceTest, SuppressionEnBlocParLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    marques({1, 2, 3});
    // Keeps the ids of each call as a separate list, which distinguishes one call with two ids
    // from two calls with one id.
    QList<QList<qint64>> appelsBdd;
    const HelperService::SuppressionIds bdd = [&appelsBdd](QList<qint64> ids) -> QCoro::Task<> {
        appelsBdd.append(ids);
        co_return;
    };
    // Raised from the start: if the bulk mode read it, nothing would be deleted and the next two
    // checks would fail.
    const auto annulation = std::make_shared<DrapeauObservable>(true);
    attendre(HelperService::supprimerEntites({1, 3}, {}, suppressionLocale(), suppressionApi(), bdd,
                                             TypeOperation::supprimerMarque, annulation));
    // A single call with both ids, in the order given.
    EXPECT_THAT(appelsBdd, ElementsAre(QList<qint64>{1, 3}));
    EXPECT_THAT(idsLocaux(), ElementsAre(2));

    // Progressive with nothing to delete: nothing is called.
    const HelperService::RappelSuppression parId = [](qint64) -> QCoro::Task<> {
        // With no id, the callback has nothing to report and must not be called.
        ADD_FAILURE() << "callback without id";
        co_return;
    };
    attendre(HelperService::supprimerEntites({}, parId, suppressionLocale(), suppressionApi(), bdd,
                                             TypeOperation::supprimerMarque));
    // Still the one call made by the bulk deletion above.
    EXPECT_EQ(appelsBdd.size(), 1);
}

TEST_F(HelperServiceTest, GardeDuRetraitDeBoutiques)
{
    struct Cas {
        QString champ;
        QString valeur;
        QList<qint64> actuelles;
        MethodeOperation methode;
        // The returned text is the list of shops before the change.
        std::optional<QString> attendu; // none with `refus`: LimitationApiException
        bool refus = false;
    };
    // The comparison is made on ids, not on text: " 2 , 3" equals the shops 2 and 3. Adding shop 4
    // is accepted through the API, but going from 1,2,3 to 1,2 is refused there and accepted
    // through the database. An empty value removes the last shop and is refused too. A field other
    // than `shopIds` gives no list, whatever its value.
    const QList<Cas> cas{
        {"shopIds", "1,2", {1, 2, 3}, MethodeOperation::api, std::nullopt, true},
        {"shopIds", "1,2", {1, 2, 3}, MethodeOperation::baseDonnees, QStringLiteral("1,2,3")},
        {"shopIds", "1,2,3,4", {1, 2, 3}, MethodeOperation::api, QStringLiteral("1,2,3")},
        {"shopIds", " 2 , 3", {2, 3}, MethodeOperation::api, QStringLiteral("2,3")},
        {"shopIds", "", {1}, MethodeOperation::api, std::nullopt, true},
        {"name", "", {1, 2}, MethodeOperation::api, std::nullopt},
    };
    for (const Cas& c : cas) {
        // The guard reads the method chosen for this operation, so it must be set before each
        // call.
        attendre(env.methodes->definirMethode(TypeOperation::modifierMarque, c.methode));
        const std::string libelle = (c.champ + u'=' + c.valeur + u' ' + nomValeur(c.methode)).toStdString();
        if (c.refus) {
            try {
                HelperService::verifierRetraitBoutiquesAutorise(c.champ, c.valeur, c.actuelles, TypeOperation::modifierMarque);
                // Reached only if the guard let the removal through; the remaining rows are still
                // checked.
                ADD_FAILURE() << libelle << ": no refusal";
            } catch (const LimitationApiException& e) {
                EXPECT_EQ(e.message(), traduire(QStringLiteral("erreurs.limitation_api_retrait_boutique"))) << libelle;
            }
            // A refused row has no return value to compare.
            continue;
        }
        EXPECT_EQ(HelperService::verifierRetraitBoutiquesAutorise(c.champ, c.valeur, c.actuelles,
                                                                  TypeOperation::modifierMarque),
                  c.attendu)
            << libelle;
    }
    // A part made of a blank is not a number and is rejected, whereas blanks around a number are
    // accepted, as in the fourth row of the table.
    EXPECT_THROW(HelperService::verifierRetraitBoutiquesAutorise(QStringLiteral("shopIds"), QStringLiteral("1, ,3"),
                                                                 {1, 3}, TypeOperation::modifierMarque),
                 ErreurTypeValeur);
}

TEST_F(HelperServiceTest, CompletionDesTraductions)
{
    // Marks each built text with its target language, so the result shows both the source used and
    // which entries were made.
    const std::function<QString(const QString&, qint64)> construire = [](const QString& source, qint64 id) {
        return source + QStringLiteral("@%1").arg(id);
    };
    const std::function<QString(const QString&)> texte = [](const QString& t) { return t; };
    // Language 2 is present but empty, language 3 is absent: the two forms of a missing
    // translation.
    const QMap<qint64, QString> remplies{{1, QStringLiteral("Nom")}, {2, QString()}};

    const QMap<qint64, QString> depuisReference =
        HelperService::completerTraductionsManquantes<QString>(construire, texte, 1, {1, 2, 3}, remplies);
    // Language 1 is filled and stays untouched. Languages 2 and 3 are built from it, giving
    // "Nom@2" and "Nom@3".
    EXPECT_EQ(depuisReference, (QMap<qint64, QString>{{1, "Nom"}, {2, "Nom@2"}, {3, "Nom@3"}}));
    // The reference language's record is empty: the first filled record serves.
    EXPECT_EQ(HelperService::completerTraductionsManquantes<QString>(construire, texte, 2, {1, 2, 3}, remplies),
              depuisReference);
    // Without any record there is no source, so nothing is invented for languages 1 and 2.
    EXPECT_TRUE(HelperService::completerTraductionsManquantes<QString>(construire, texte, 1, {1, 2}, {}).isEmpty());
    // A record without text is no source either: the map comes back as it was, with no entry added
    // for language 2.
    const QMap<qint64, QString> sansTexte{{1, QString()}};
    EXPECT_EQ(HelperService::completerTraductionsManquantes<QString>(construire, texte, 1, {1, 2}, sansTexte), sansTexte);
}

// A service of brands whose local writes go to the brands' cache.
class ServiceMarquesEssai : public ServiceEntiteBase {
public:
    ServiceMarquesEssai(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerMarqueSqlite> worker)
        : ServiceEntiteBase(std::move(debug)), workerLocal(std::move(worker))
    {
    }
    QString nomService() const override { return QStringLiteral("ServiceMarques"); }

    // Gives the tests access to the base class's dispatcher. The parameters are taken by value
    // because the coroutine may still need them after its caller has moved on.
    QCoro::Task<> modifier(qint64 id, QString champ, std::optional<qint64> idLangue, QString valeur)
    {
        // Captured by the three writers below, which therefore hold the worker themselves and do
        // not go through `this`.
        const std::shared_ptr<WorkerMarqueSqlite> w = workerLocal;
        const EcritureColonne colonne = [w, id](QString nom, QVariant v) { return w->modifierChampMarque(id, nom, v); };
        // The worker expects the language before the brand id. Both are integers, so swapping them
        // would compile and write to the wrong record.
        const EcritureLangue langue = [w, id](qint64 l, QString nom, QVariant v) {
            return w->modifierChampTraductionMarque(l, id, nom, v.toString());
        };
        const EcritureBoutiques boutiques = [w, id](QList<qint64> ids) { return w->modifierShopIdsMarque(id, ids); };
        // Translates the application's field name into the column's: `nom` is stored as `name`. A
        // field found in neither map, such as `active`, goes to the column writer under its own
        // name.
        const QHash<QString, QString> entite{{QStringLiteral("nom"), QStringLiteral("name")}};
        // Fields listed here belong to a language and cannot be written without one.
        const QHash<QString, QString> traduites{{QStringLiteral("description"), QStringLiteral("description")}};
        co_await modifierChampLocalement(champ, idLangue, entite, traduites, colonne, langue, boutiques, valeur);
    }

    std::shared_ptr<WorkerMarqueSqlite> workerLocal;
};

TEST_F(HelperServiceTest, EcritureLocaleDUnChamp)
{
    marques({7});
    ServiceMarquesEssai service(env.debug, marquesLocales);
    // Reads the row again at each call, so each check sees what was really stored.
    const auto lue = [&] { return attendre(marquesLocales->lireMarqueParId(7)).value(); };

    attendre(service.modifier(7, QStringLiteral("shopIds"), std::nullopt, QStringLiteral("1,,3")));
    // The empty part between the two commas is skipped, leaving shops 1 and 3.
    EXPECT_THAT(lue().shopIds, ElementsAre(1, 3));

    // "TRUE" and "1" switch the brand on, so case does not matter. "0" switches it off, and so
    // does an unknown word such as "oui", without an error.
    for (const auto& [texte, actif] : QList<std::pair<QString, bool>>{{"TRUE", true}, {"0", false}, {"1", true}, {"oui", false}}) {
        attendre(service.modifier(7, QStringLiteral("active"), std::nullopt, texte));
        EXPECT_EQ(lue().active, actif) << texte.toStdString();
    }

    attendre(service.modifier(7, QStringLiteral("nom"), std::nullopt, QStringLiteral("Nouveau")));
    EXPECT_EQ(lue().nom, QStringLiteral("Nouveau"));

    // Emptied so that the list compared below holds only the lines of the next write.
    env.debug->viderMessages();
    // A translated field without a language does not throw: the write is abandoned and one error
    // line names the field.
    attendre(service.modifier(7, QStringLiteral("description"), std::nullopt, QStringLiteral("texte")));
    EXPECT_THAT(env.journal(NiveauDebug::erreur),
                ElementsAre(traduire(QStringLiteral("commun.modification_necessite_langue"),
                                     {{QStringLiteral("champ"), QStringLiteral("description")}})));

    // A name that is no column of the table is refused by the store, nothing written.
    EXPECT_THROW(attendre(service.modifier(7, QStringLiteral("name\" = 'x', \"active"), std::nullopt, QStringLiteral("1"))),
                 ErreurSimple);
    // The name is still the one written earlier. If the odd field name had reached the statement
    // as it stands, its quote would have closed the column name and set `name` to "x".
    EXPECT_EQ(lue().nom, QStringLiteral("Nouveau"));
}

TEST_F(HelperServiceTest, FiltreDeBoutique)
{
    ServiceMarquesEssai service(env.debug, marquesLocales);
    // A selection of 0 gives no filter, just like no selection at all; a real shop id such as 2 is
    // passed on unchanged.
    const QList<std::pair<std::optional<int>, std::optional<int>>> cas{{std::nullopt, std::nullopt}, {0, std::nullopt}, {2, 2}};
    for (const auto& [selection, filtre] : cas) {
        // Changed on the shared configuration after the service was built: the filter has to be
        // read at each call, not kept from the start.
        env.configuration->idBoutiqueSelectionnee = selection;
        EXPECT_EQ(service.idShopPourFiltre(), filtre);
    }
}

} // namespace
} // namespace tests
