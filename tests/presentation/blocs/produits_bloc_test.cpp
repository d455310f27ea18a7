// The product state holder over the real product service, the local store and the shop
// double: what each load publishes and which list it carries, the re-filter, a refresh or a load
// that a field change or the editor's save overtakes, the progressive deletion (done,
// cancelled) and a creation whose read-back finds nothing.
#include "plateforme/drapeau_observable.h"
#include "presentation/blocs/enregistreur_etats.h"
#include "presentation/blocs/produits_bloc.h"
#include "services/produits/fixture_produits_service.h"
#include "support/double_boutique_catalogue.h"

#include "donnees/workers/sqlite/base_sqlite.h"
#include "plateforme/taches.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace tests {
namespace {

QStringList genres(const QList<ProduitsState>& etats)
{
    static const QStringList noms{"Initial", "Chargement", "Charges", "Erreur", "Avertissement", "Ajoute", "Progressive", "Supprime"};
    QStringList resultat;
    for (const ProduitsState& e : etats)
        resultat.append(noms.at(static_cast<int>(e.index())));
    return resultat;
}

class ProduitsBlocTest : public ProduitsServiceTest {
protected:
    void SetUp() override
    {
        ProduitsServiceTest::SetUp();
        for (const DescriptionRessource& ressource : {ressourceGroupesAttributs(), ressourceValeursAttributs(),
                                                      ressourceCaracteristiques(), ressourceValeursCaracteristiques()})
            boutique.ajouterRessource(ressource);
        connecter(MethodeOperation::api);
        boutiquesConnues({1});
        bloc = std::make_unique<ProduitsBloc>(service);
        etats = std::make_unique<EnregistreurEtats<ProduitsBloc>>(*bloc);
    }

    void TearDown() override
    {
        etats.reset();
        bloc.reset();
        ProduitsServiceTest::TearDown();
    }

    // Sends the event and waits for `nombre` more states (and a short while for any extra one).
    void envoyer(ProduitsEvent evenement, int nombre)
    {
        const int avant = static_cast<int>(etats->etats.size());
        bloc->add(std::move(evenement));
        EXPECT_TRUE(etats->attendreNombre(avant + nombre)) << genres(etats->etats).join(' ').toStdString();
    }

    static ChargerProduits charger(const QVariant& categories, bool forcer = true)
    {
        return ChargerProduits{.colonnesVisibles = ServiceProduits::optionsCompletes(),
                               .forcerSynchronisation = forcer,
                               .categories = categories};
    }

    // Products 1 to `nombre` in category 2, at the shop, loaded into the holder.
    void chargerProduits(int nombre)
    {
        for (qint64 id = 1; id <= nombre; ++id)
            produitBoutique(id, QStringLiteral("Produit %1").arg(id));
        envoyer(charger(QVariant::fromValue<qint64>(2)), 2);
        ASSERT_NE(std::get_if<ProduitsCharges>(&bloc->etat()), nullptr) << genres(etats->etats).join(' ').toStdString();
    }

    std::unique_ptr<ProduitsBloc> bloc;
    std::unique_ptr<EnregistreurEtats<ProduitsBloc>> etats;
};

TEST_F(ProduitsBlocTest, LesChargementsPortentLaListeDeTravailEtSonHorodatage)
{
    // Nothing loaded yet: a re-filter publishes nothing.
    bloc->add(FiltrerProduits{});
    etats->attendreNombre(1, std::chrono::milliseconds(200));
    EXPECT_TRUE(etats->etats.isEmpty());

    produitBoutique(1, QStringLiteral("Tasse"));
    produitBoutique(2, QStringLiteral("Bol"));
    // The category as an empty list names no category; a list names its first.
    envoyer(charger(QVariant::fromValue(QList<qint64>{})), 2);
    EXPECT_EQ(std::get<ProduitsCharges>(bloc->etat()).idCategorie, std::nullopt);
    envoyer(charger(QVariant::fromValue(QList<qint64>{2, 7})), 2);
    const ProduitsCharges premier = std::get<ProduitsCharges>(bloc->etat());
    EXPECT_EQ(premier.idCategorie, 2);
    ASSERT_EQ(ids(*premier.produits), (QList<qint64>{1, 2}));

    // The same load again: a new state, told apart by its time stamp.
    envoyer(charger(QVariant::fromValue(QList<qint64>{2, 7})), 2);
    const ProduitsCharges second = std::get<ProduitsCharges>(bloc->etat());
    EXPECT_EQ(genres(etats->etats), (QStringList{"Chargement", "Charges", "Chargement", "Charges", "Chargement", "Charges"}));
    EXPECT_GT(second.timestamp.value_or(0), premier.timestamp.value_or(0));

    // A field change publishes nothing, yet the loaded list shows the product read back.
    const qsizetype avant = etats->etats.size();
    bloc->add(ModifierProduitParChamp{.idProduit = 2, .champ = QStringLiteral("reference"), .nouvelleValeur = "BOL-9"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.produits->at(1).reference == QStringLiteral("BOL-9"); }, 5000));
    EXPECT_EQ(etats->etats.size(), avant);

    // The re-filter keeps the list itself and its category, with a new stamp.
    envoyer(FiltrerProduits{}, 1);
    const ProduitsCharges filtre = std::get<ProduitsCharges>(bloc->etat());
    EXPECT_EQ(filtre.produits, second.produits);
    EXPECT_EQ(filtre.idCategorie, 2);
    EXPECT_GT(filtre.timestamp.value_or(0), second.timestamp.value_or(0));
}

TEST_F(ProduitsBlocTest, UnRafraichissementDepasseParUnChangementNePubliePasLAncienneValeur)
{
    chargerProduits(2);
    // Each loaded state's product 2 as published (the states share the working list, which
    // later changes alter in place).
    QStringList publiees;
    QObject garde;
    bloc->ecouter(&garde, [&publiees](const ProduitsState& etat) {
        if (const auto* charge = std::get_if<ProduitsCharges>(&etat)) {
            for (const Produit& p : *charge->produits)
                if (p.idProduit == 2)
                    publiees.append(p.reference.value_or(QStringLiteral("(aucune)")));
        }
    });
    // Sent together: the refresh's read leaves first and comes back once the change is asked.
    bloc->add(RafraichirProduit{.idProduit = 2});
    bloc->add(ModifierProduitParChamp{.idProduit = 2, .champ = QStringLiteral("reference"), .nouvelleValeur = "BOL-9"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return publiees.contains(QStringLiteral("BOL-9")); }, 5000)) << publiees.join(' ').toStdString();
    etats->attendreNombre(static_cast<int>(etats->etats.size()) + 1, std::chrono::milliseconds(200));
    EXPECT_EQ(publiees, QStringList{QStringLiteral("BOL-9")});
}

QCoro::Task<> signalerBaseAtteinte(std::shared_ptr<BaseSqlite> base, std::shared_ptr<std::atomic<bool>> atteinte)
{
    const std::function<QVariant(ConnexionSqlite&)> signaler = [atteinte](ConnexionSqlite&) {
        atteinte->store(true);
        return QVariant();
    };
    static_cast<void>(co_await base->sansTransaction(signaler));
}

// Returns once the database thread has run every job posted so far, without handling this
// thread's events: the answers of those jobs wait in its queue, in order.
void attendreBaseSansEvenements(const std::shared_ptr<BaseSqlite>& base)
{
    auto atteinte = std::make_shared<std::atomic<bool>>(false);
    demarrerDetache(signalerBaseAtteinte(base, atteinte));
    QElapsedTimer chrono;
    chrono.start();
    while (!atteinte->load() && chrono.elapsed() < 5000)
        QThread::usleep(50);
    ASSERT_TRUE(atteinte->load());
}

// A change asked while a refresh's read is about to come back, before the change's turn: the
// refresh resumes first. Walked one database round trip at a time, the change asked after each
// of them in turn, until the refresh is back before it is asked: one case lands right after the
// read's last answer. No state published once the change is asked carries the value it replaces,
// and the changed value is published.
TEST_F(ProduitsBlocTest, UnChangementDemandeAvantSonTourRetientLeRafraichissementQuiRevient)
{
    chargerProduits(2);
    const std::shared_ptr<BaseSqlite> base = env.worker->database();
    int publieesAvant = 0;
    QStringList apresDemande;
    bool demande = false;
    QObject garde;
    bloc->ecouter(&garde, [&](const ProduitsState& etat) {
        if (const auto* charge = std::get_if<ProduitsCharges>(&etat)) {
            for (const Produit& p : *charge->produits) {
                if (p.idProduit != 2)
                    continue;
                if (demande)
                    apresDemande.append(p.reference.value_or(QStringLiteral("(aucune)")));
                else
                    ++publieesAvant;
            }
        }
    });
    bool rafraichissementRevenuAvant = false;
    for (int allersRetours = 0; allersRetours < 20 && !rafraichissementRevenuAvant; ++allersRetours) {
        SCOPED_TRACE(allersRetours);
        const QString nouvelle = QStringLiteral("BOL-%1").arg(allersRetours);
        demande = false;
        publieesAvant = 0;
        apresDemande.clear();
        bloc->add(RafraichirProduit{.idProduit = 2});
        // The refresh starts and posts its first read.
        QCoreApplication::processEvents();
        for (int i = 0; i < allersRetours; ++i) {
            ASSERT_NO_FATAL_FAILURE(attendreBaseSansEvenements(base));
            QCoreApplication::processEvents();
        }
        ASSERT_NO_FATAL_FAILURE(attendreBaseSansEvenements(base));
        rafraichissementRevenuAvant = publieesAvant > 0;
        if (rafraichissementRevenuAvant)
            break;
        demande = true;
        bloc->add(ModifierProduitParChamp{.idProduit = 2, .champ = QStringLiteral("reference"), .nouvelleValeur = nouvelle});
        ASSERT_TRUE(QTest::qWaitFor([&] { return apresDemande.contains(nouvelle); }, 5000))
            << apresDemande.join(' ').toStdString();
        patienter(std::chrono::milliseconds(100));
        EXPECT_EQ(apresDemande.count(nouvelle), apresDemande.size()) << apresDemande.join(' ').toStdString();
    }
    EXPECT_TRUE(rafraichissementRevenuAvant);
}

// Sent together: the load's read leaves first and comes back once the change is asked; the
// change's read-back then lands in the list that the load brought. A cell's change and the
// editor's save alike: the list the page and its export take shows the value saved.
TEST_F(ProduitsBlocTest, UnChargementDepasseParUnChangementGardeLaValeurChangee)
{
    chargerProduits(2);
    struct Cas {
        const char* nom;
        ProduitsEvent changement;
        QString reference;
    };
    const QList<Cas> cas{
        {"cellule",
         ModifierProduitParChamp{.idProduit = 2, .champ = QStringLiteral("reference"), .nouvelleValeur = "BOL-9"},
         QStringLiteral("BOL-9")},
        {"editeur",
         ModifierProduitDepuisDialog{.idProduit = 2,
                                     .modifications = {QVariantMap{{QStringLiteral("champ"), QStringLiteral("reference")},
                                                                   {QStringLiteral("nouvelle"), QStringLiteral("BOL-10")},
                                                                   {QStringLiteral("ancienne"), QStringLiteral("BOL-9")}}}},
         QStringLiteral("BOL-10")},
    };
    const auto reference = [this]() -> QString {
        const auto* charge = std::get_if<ProduitsCharges>(&bloc->etat());
        if (charge) {
            for (const Produit& p : *charge->produits)
                if (p.idProduit == 2)
                    return p.reference.value_or(QString());
        }
        return {};
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        bloc->add(charger(QVariant::fromValue<qint64>(2), false));
        bloc->add(c.changement);
        EXPECT_TRUE(QTest::qWaitFor([&] { return reference() == c.reference; }, 5000)) << reference().toStdString();
        patienter(std::chrono::milliseconds(200));
        EXPECT_EQ(reference(), c.reference);
        ASSERT_TRUE(bloc->produitActuel(2));
        EXPECT_EQ(bloc->produitActuel(2)->reference.value_or(QString()), c.reference);
    }
}

TEST_F(ProduitsBlocTest, UnChargementEnEchecGardeLaListeEtNeSeRefiltrePas)
{
    chargerProduits(2);
    const ListeProduits avant = std::get<ProduitsCharges>(bloc->etat()).produits;
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.chemin == QLatin1String("/api/products"); },
        .statut = 500,
        .corps = "panne",
        .fois = ReponseProgrammee::toujours});
    envoyer(charger(QVariant::fromValue<qint64>(2)), 2);
    const auto* erreur = std::get_if<ProduitsErreur>(&bloc->etat());
    ASSERT_NE(erreur, nullptr) << genres(etats->etats).join(' ').toStdString();
    EXPECT_EQ(erreur->message, traduire(QStringLiteral("erreurs.erreur_chargement_produits")));
    EXPECT_FALSE(erreur->erreur.isEmpty());

    const qsizetype nombre = etats->etats.size();
    bloc->add(FiltrerProduits{});
    etats->attendreNombre(static_cast<int>(nombre) + 1, std::chrono::milliseconds(200));
    EXPECT_EQ(etats->etats.size(), nombre);
    // Refreshing a product of the kept list shows it again with that list.
    envoyer(RafraichirProduit{.idProduit = 1}, 1);
    ASSERT_NE(std::get_if<ProduitsCharges>(&bloc->etat()), nullptr);
    EXPECT_EQ(ids(*std::get<ProduitsCharges>(bloc->etat()).produits), ids(*avant));
}

TEST_F(ProduitsBlocTest, SuppressionsProgressivesTermineesOuAnnulees)
{
    struct Cas {
        const char* nom;
        QList<qint64> ids;
        // Raised after this many deletions; none: never.
        std::optional<int> annulerApres;
        QList<qint64> restants;
        QString message;
    };
    const QString produits = traduire(QStringLiteral("commun.entites.produit_pluriel"));
    const QString produit = traduire(QStringLiteral("commun.entites.produit_singulier"));
    const QList<Cas> cas{
        {"trois", {1, 2, 3}, std::nullopt, {4},
         traduire(QStringLiteral("messages.suppression_reussie"),
                  {{QStringLiteral("count"), 3}, {QStringLiteral("nombre"), 3}, {QStringLiteral("entite"), produits}})},
        {"un", {2}, std::nullopt, {1, 3, 4},
         traduire(QStringLiteral("messages.suppression_reussie"),
                  {{QStringLiteral("count"), 1}, {QStringLiteral("nombre"), 1}, {QStringLiteral("entite"), produit}})},
        {"annulee_apres_un_sur_trois", {1, 2, 3}, 1, {2, 3, 4},
         traduire(QStringLiteral("messages.suppression_annulee"),
                  {{QStringLiteral("count"), 1}, {QStringLiteral("supprimes"), 1}, {QStringLiteral("total"), "3"},
                   {QStringLiteral("entite"), produit}})},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        chargerProduits(4);
        etats->etats.clear();
        const auto annulation = std::make_shared<DrapeauObservable>(false);
        QList<QPair<int, int>> progression;
        const int annulerApres = c.annulerApres.value_or(-1);
        const int faites = c.annulerApres.value_or(static_cast<int>(c.ids.size()));
        envoyer(SupprimerProduits{.idsProduits = c.ids,
                                  .annulation = annulation,
                                  .onProgression =
                                      [&progression, annulation, annulerApres](int n, int total) {
                                          progression.append({n, total});
                                          if (n == annulerApres)
                                              annulation->definir(true);
                                      }},
                faites + 2);
        QStringList attendus(faites, QStringLiteral("Progressive"));
        attendus << QStringLiteral("Supprime") << QStringLiteral("Charges");
        EXPECT_EQ(genres(etats->etats), attendus);
        for (int i = 0; i < faites; ++i) {
            const auto& p = std::get<SuppressionProduitProgressive>(etats->etats.at(i));
            EXPECT_EQ(p.idSupprime, c.ids.at(i));
            EXPECT_FALSE(ids(*p.produits).contains(c.ids.at(i)));
            EXPECT_EQ(progression.value(i), (QPair<int, int>{i + 1, static_cast<int>(c.ids.size())}));
        }
        EXPECT_EQ(std::get<ProduitSupprime>(etats->etats.at(faites)).message, c.message);
        EXPECT_EQ(ids(*std::get<ProduitsCharges>(etats->etats.last()).produits), c.restants);
    }
}

TEST_F(ProduitsBlocTest, UneCreationSansRelectureAnnonceLeProduitCree)
{
    // The local store loses the new row as soon as it is written: the read-back finds nothing.
    attendre(env.worker->database()->executer(QStringLiteral(
        "CREATE TRIGGER perte_produit AFTER INSERT ON ps_product WHEN NEW.id_product = 5 "
        "BEGIN DELETE FROM ps_product WHERE id_product = NEW.id_product; END")));
    // Nothing loaded: the working list is empty.
    boutique.ajouterElement(QStringLiteral("stock_availables"),
                            Ligne{{"id", 1}, {"id_product", 5}, {"id_product_attribute", 0}, {"id_shop", 1},
                                  {"id_shop_group", 0}, {"quantity", 0}, {"depends_on_stock", "0"}, {"out_of_stock", 2}});
    produitBoutique(4, QStringLiteral("Existant"));
    NouveauProduit n;
    n.nom = QStringLiteral("Théière");
    n.prix = 12.5;
    n.idCategorieDefaut = 2;
    n.langues = QList<ProduitLangue>{ProduitLangue{.idLangue = 1, .nom = n.nom}};
    envoyer(AjouterProduit{.valeurs = n, .cheminImage = QStringLiteral("/tmp/theiere.png")}, 2);

    ASSERT_EQ(genres(etats->etats), (QStringList{"Ajoute", "Charges"}));
    const auto& ajoute = std::get<ProduitAjouteAvecSucces>(etats->etats.first());
    EXPECT_EQ(ajoute.produit.idProduit, 5);
    EXPECT_EQ(ajoute.cheminImage, QStringLiteral("/tmp/theiere.png"));
    EXPECT_EQ(ajoute.message, traduire(QStringLiteral("blocs.produit_ajoute_succes"), {{QStringLiteral("nom"), n.nom}}));
    EXPECT_EQ(ids(*std::get<ProduitsCharges>(etats->etats.last()).produits), QList<qint64>{5});
}

} // namespace
} // namespace tests
