// What connecting a server does to the rest of the application: another server's cached data
// wiped (a failing service wipe leaving the others done), the same server's only reset in
// memory, the shop's configuration read again, the change queue refreshed and run, the
// connection-failed changes retried, a cancelled connection that does not pass for a wipe, a
// profile edited to reach another shop wiped as a new server, and the reconnection the change
// queue reports.
#include "fixture_synchronisation.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_config_sqlite.h"

#include <QSignalSpy>

namespace tests {
namespace {

class TravailApresConnexionTest : public SynchronisationTest {
protected:
    // A: the shop through the double's web service only; B: both, its reads from the database.
    void SetUp() override
    {
        SynchronisationTest::SetUp();
        env.enregistrer(profil(QStringLiteral("a"), QStringLiteral("Alpha"), ModeConnexion::apiSeul));
        env.enregistrer(profil(QStringLiteral("b"), QStringLiteral("Bravo"), ModeConnexion::apiEtBdd));
    }

    // What A's work leaves in the caches: a product, a load marker, a selected shop.
    void donneesDeA()
    {
        produitLocalEtDouble(7);
        attendre(env.worker->marquerEntiteVerifiee(QStringLiteral("produits")));
        attendre(env.configuration->definirBoutiqueSelectionnee(Boutique{.idShop = 1, .nom = QStringLiteral("Principale")}));
        imagesSurDisque();
        env.debug->viderMessages();
    }

    std::optional<int> boutiqueStockee()
    {
        WorkerConfigSqlite config(env.worker->database());
        return attendre(config.lireIdBoutiqueSelectionnee());
    }

    // A local price change whose entry failed for want of a connection and used up its attempts.
    qint64 echecDeConnexion(qint64 idProduit, const QString& prix, const QString& serveur)
    {
        attendre(workerProduits->modifierChampProduit(idProduit, QStringLiteral("price"), prix.toDouble()));
        JournalModification e;
        e.typeEntite = TypeEntite::produit;
        e.idEntite = idProduit;
        e.nomEntite = QStringLiteral("Tasse");
        e.typeModification = TypeModification::modification;
        e.champModifie = QStringLiteral("price");
        e.ancienneValeur = QStringLiteral("10");
        e.nouvelleValeur = prix;
        e.dateModification = DateHeure::maintenant();
        e.serveur = serveur;
        e.statut = StatutSynchronisation::echec;
        e.messageErreur = traduire(QStringLiteral("erreurs.erreur_connexion_serveur"));
        e.dateDerniereTentative = DateHeure::maintenant();
        e.nombreTentatives = 3;
        return sauverEntree(e);
    }

    QString prixDouble(qint64 id) const
    {
        return boutique.element(QStringLiteral("products"), id)->champs.valeur(QStringLiteral("price")).toString();
    }
};

TEST_F(TravailApresConnexionTest, UnAutreServeurEffaceLesCachesLeMemeNeRemetAZeroQueLaMemoire)
{
    attendre(env.serveurs->connecterServeur(QStringLiteral("a")));
    EXPECT_EQ(env.methodes->lireMethode(TypeOperation::modifierProduit), MethodeOperation::api);
    donneesDeA();
    ASSERT_EQ(boutiqueStockee(), 1);
    QSignalSpy listes(queue.get(), &GestionnaireQueueModifications::streamModificationsEnAttente);

    attendre(env.serveurs->connecterServeur(QStringLiteral("b")));

    // Every wired service emptied, each success logged once.
    EXPECT_EQ(cachesVides(), cachesTousVides());
    EXPECT_EQ(compterLocal(QStringLiteral("ps_product")), 0);
    EXPECT_FALSE(attendre(env.worker->estEntiteVerifiee(QStringLiteral("produits"))));
    EXPECT_EQ(boutiqueStockee(), std::nullopt);
    EXPECT_EQ(imagesRestantes(), 0);
    // B's preset: reads from the database.
    EXPECT_EQ(env.methodes->lireMethode(TypeOperation::modifierProduit), MethodeOperation::baseDonnees);
    // The shop's configuration read again (from MariaDB) and the best image types chosen.
    EXPECT_EQ(compterLocal(QStringLiteral("ps_lang")), 1);
    EXPECT_EQ(compterLocal(QStringLiteral("ps_shop")), 1);
    EXPECT_EQ(compterLocal(QStringLiteral("ps_country")), 1);
    EXPECT_EQ(attendre(env.configuration->lireMeilleurTypeImageCategories()), QStringLiteral("category_default"));
    EXPECT_EQ(attendre(env.configuration->lireMeilleurTypeImageProduits()), QStringLiteral("home_default"));
    EXPECT_EQ(attendre(env.configuration->lireMeilleurTypeImageMarques()), QStringLiteral("brand_default"));
    EXPECT_TRUE(env.journal(NiveauDebug::succes)
                    .contains(traduire(QStringLiteral("messages_synchronisation.synchronisation_automatique_config_terminee"))));
    // The categories read again in the background.
    const QString categoriesSynchronisees =
        traduire(QStringLiteral("messages_synchronisation.synchronisation_automatique_categories_terminee"));
    EXPECT_TRUE(attendreQue([&] { return env.journal(NiveauDebug::succes).contains(categoriesSynchronisees); }))
        << env.journal().join(u'\n').toStdString();
    // The queue's list published.
    EXPECT_GE(listes.size(), 1);
    EXPECT_EQ(GestionnaireServeurs::serveurDonneesLocales(attendre(env.serveurs->lireServeurs()))->identifiant,
              QStringLiteral("b"));

    // B again: its own data stays, only the memory is reset; the queue still runs a pass.
    produitLocalEtDouble(7);
    attendre(env.methodes->definirMethode(TypeOperation::modifierProduit, MethodeOperation::api));
    const qint64 enAttente = sauverEntree(JournalModification{
        .typeEntite = TypeEntite::produit, .idEntite = 7, .nomEntite = QStringLiteral("Tasse"),
        .champModifie = QStringLiteral("price"), .nouvelleValeur = QStringLiteral("11"),
        .dateModification = DateHeure::maintenant(), .serveur = QStringLiteral("Bravo")});
    env.debug->viderMessages();
    const int compteur = env.configuration->compteurCache();
    listes.clear();

    imagesSurDisque();
    attendre(env.serveurs->connecterServeur(QStringLiteral("b")));
    EXPECT_TRUE(cachesVides().isEmpty());
    EXPECT_EQ(compterLocal(QStringLiteral("ps_product")), 1);
    EXPECT_EQ(imagesRestantes(), 3);
    EXPECT_EQ(env.configuration->compteurCache(), compteur + 1);
    EXPECT_EQ(env.methodes->lireMethode(TypeOperation::modifierProduit), MethodeOperation::api);
    EXPECT_FALSE(env.journal(NiveauDebug::info)
                     .contains(traduire(QStringLiteral("messages_synchronisation.synchronisation_automatique_debut"))));
    EXPECT_FALSE(env.journal(NiveauDebug::info)
                     .contains(traduire(QStringLiteral("messages_synchronisation.synchronisation_automatique_categories"))));
    EXPECT_GE(listes.size(), 1);
    EXPECT_TRUE(attendreQue([&] { return entree(enAttente)->nombreTentatives >= 1; }));
}

TEST_F(TravailApresConnexionTest, UnVidageQuiEchoueLaisseLesAutresSeFaire)
{
    attendre(env.serveurs->connecterServeur(QStringLiteral("a")));
    donneesDeA();
    attendre(env.worker->database()->executer(
        QStringLiteral("CREATE TRIGGER essai_vidage_refuse BEFORE DELETE ON ps_product BEGIN SELECT RAISE(ABORT, 'vidage refusé'); END")));
    // The category images cannot be reached: the image step warns, the steps after it run.
    LocalisateurServices::instance().desenregistrer<ServiceImagesCategories>();

    attendre(env.serveurs->connecterServeur(QStringLiteral("b")));
    EXPECT_EQ(env.journal(NiveauDebug::avertissement)
                  .filter(traduire(QStringLiteral("messages_debug.erreur_vidage_cache_images"), {{QStringLiteral("erreur"), QString()}}))
                  .size(),
              1);
    QStringList sansProduits = cachesTousVides();
    sansProduits.removeAll(QStringLiteral("Produits"));
    EXPECT_EQ(cachesVides(), sansProduits);
    EXPECT_EQ(compterLocal(QStringLiteral("ps_product")), 1);
    EXPECT_EQ(boutiqueStockee(), std::nullopt);
    EXPECT_FALSE(attendre(env.worker->estEntiteVerifiee(QStringLiteral("produits"))));
    EXPECT_EQ(env.lu(QStringLiteral("b")).etatConnexion, EtatConnexion::connecte);
}

// Cancelled once B was made current but before A's data was wiped: B must not pass for the
// server whose data the cache holds, so its next connection wipes.
TEST_F(TravailApresConnexionTest, UneConnexionAnnuleeAvantLEffacementLaisseLeProchainEffacer)
{
    attendre(env.serveurs->connecterServeur(QStringLiteral("a")));
    donneesDeA();
    const QString presetApplique =
        traduire(QStringLiteral("messages_debug.mode_recuperation_applique"), {{QStringLiteral("mode"), QStringLiteral("lazy")}});
    GestionnaireServeurs* serveurs = env.serveurs.get();
    const QMetaObject::Connection annulation =
        QObject::connect(env.debug.get(), &ServiceDebug::nouveauMessage, [&](const MessageDebug& m) {
            if (m.message == presetApplique)
                serveurs->annulerConnexionEnCours();
        });

    EXPECT_THROW(attendre(env.serveurs->connecterServeur(QStringLiteral("b"))), ConnexionAnnuleeException);
    QObject::disconnect(annulation);
    EXPECT_TRUE(cachesVides().isEmpty());
    EXPECT_EQ(env.lu(QStringLiteral("b")).etatConnexion, EtatConnexion::deconnecte);
    EXPECT_FALSE(env.lu(QStringLiteral("b")).dateDerniereConnexion.has_value());
    EXPECT_EQ(GestionnaireServeurs::serveurDonneesLocales(attendre(env.serveurs->lireServeurs()))->identifiant,
              QStringLiteral("a"));

    attendre(env.serveurs->connecterServeur(QStringLiteral("b")));
    EXPECT_EQ(cachesVides(), cachesTousVides());
    EXPECT_EQ(compterLocal(QStringLiteral("ps_product")), 0);
}

// A profile edited to reach another shop: its next use connects to that shop as to a new server,
// the former shop's categories gone, and a rename sends the new shop's own category.
TEST_F(TravailApresConnexionTest, UnProfilQuiChangeDAdresseRepartDeLaNouvelleBoutique)
{
    const auto categorie = [](DoubleBoutique& cible, qint64 id, const QString& nom) {
        cible.ajouterElement(QStringLiteral("categories"),
                             Ligne{{"id", id}, {"id_parent", 2}, {"level_depth", 2}, {"active", "1"}, {"position", 0},
                                   {"is_root_category", "0"}, {"id_shop_default", 1},
                                   {"name", languesDouble({{1, nom}, {2, nom + " EN"}})},
                                   {"link_rewrite", languesDouble({{1, nom.toLower()}, {2, nom.toLower() + "-en"}})}});
    };
    categorie(boutique, 5, QStringLiteral("Maison"));
    categorie(boutique, 6, QStringLiteral("Cuisine"));
    DoubleBoutique autre;
    for (const DescriptionRessource& ressource : ressourcesReference())
        autre.ajouterRessource(ressource);
    autre.ajouterRessource(ressourceMarques());
    autre.chargerFixture(QStringLiteral("reference.json"));
    autre.ajouterRessource(ressourceCategories());
    for (qint64 id = 1; id <= 4; ++id)
        autre.ajouterElement(QStringLiteral("categories"), Ligne{{QStringLiteral("id"), id}});
    categorie(autre, 5, QStringLiteral("Jardin"));
    categorie(autre, 7, QStringLiteral("Serre"));

    const auto service = obtenirInstance<ServiceCategories>();
    const auto idsEtNoms = [&] {
        QMap<qint64, QString> lus;
        for (const Categorie& c : attendre(service->obtenirCategories()))
            lus.insert(c.idCategorie, c.lireNom(2));
        return lus;
    };
    const QString categoriesLues = traduire(QStringLiteral("messages_synchronisation.synchronisation_automatique_categories_terminee"));
    attendre(env.serveurs->connecterServeur(QStringLiteral("a")));
    ASSERT_TRUE(attendreQue([&] { return env.journal(NiveauDebug::succes).contains(categoriesLues); }));
    ASSERT_EQ(idsEtNoms().value(6), QStringLiteral("Cuisine EN"));

    Serveur profilA = env.lu(QStringLiteral("a"));
    profilA.urlApi = autre.urlApi();
    attendre(env.serveurs->modifierServeur(profilA));
    EXPECT_EQ(env.lu(QStringLiteral("a")).etatConnexion, EtatConnexion::deconnecte);
    env.debug->viderMessages();

    // The next use connects again, to the other shop, and reads its categories afresh.
    ASSERT_TRUE(attendre(env.serveurs->assurerConnexion()));
    EXPECT_EQ(env.lu(QStringLiteral("a")).etatConnexion, EtatConnexion::connecte);
    EXPECT_EQ(cachesVides(), cachesTousVides());
    attendreQue([&] { return env.journal(NiveauDebug::succes).contains(categoriesLues); });
    const QMap<qint64, QString> lus = idsEtNoms();
    EXPECT_EQ(lus.keys(), (QList<qint64>{5, 7}));
    EXPECT_EQ(lus.value(5), QStringLiteral("Jardin EN"));

    Categorie jardin = attendre(service->lireCategorieParId(5)).value();
    CategorieLang texte = jardin.traductions.valeur(1);
    texte.nom = QStringLiteral("Potager");
    jardin.traductions.inserer(1, texte);
    boutique.viderRequetes();
    attendre(service->modifierCategorie(jardin));
    const auto envois = [&autre] {
        QList<RequeteRecue> puts;
        for (const RequeteRecue& q : autre.requetes(QStringLiteral("/api/categories/5")))
            if (q.methode == QLatin1String("PUT"))
                puts.append(q);
        return puts;
    };
    ASSERT_TRUE(attendreQue([&] { return !envois().isEmpty(); }));
    for (const RequeteRecue& q : envois()) {
        EXPECT_FALSE(q.corps.contains("Maison")) << q.corps.toStdString();
        EXPECT_FALSE(q.corps.contains("maison")) << q.corps.toStdString();
    }
    const ElementDoubleBoutique* envoye = autre.element(QStringLiteral("categories"), 5);
    EXPECT_EQ(envoye->textes.value(QStringLiteral("name")).value(1), QStringLiteral("Potager"));
    EXPECT_EQ(envoye->textes.value(QStringLiteral("name")).value(2), QStringLiteral("Jardin EN"));
    EXPECT_EQ(envoye->textes.value(QStringLiteral("link_rewrite")).value(1), QStringLiteral("jardin"));
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api")).isEmpty());
    EXPECT_EQ(boutique.element(QStringLiteral("categories"), 5)->textes.value(QStringLiteral("name")).value(1),
              QStringLiteral("Maison"));
    EXPECT_EQ(idsEtNoms().keys(), (QList<qint64>{5, 7}));
}

// A price typed for A's product 7 while A cannot be reached, then the profile pointed at B,
// whose product 7 is another one: nothing reaches B, the change stays listed as A's (said once
// at that connection), and it goes out when the profile points at A again.
TEST_F(TravailApresConnexionTest, UnChangementEnAttenteNeVaQuALaBoutiquePourLaquelleIlAEteTape)
{
    DoubleBoutique autre;
    for (const DescriptionRessource& ressource : ressourcesReference())
        autre.ajouterRessource(ressource);
    autre.ajouterRessource(ressourceMarques());
    autre.chargerFixture(QStringLiteral("reference.json"));
    autre.ajouterRessource(ressourceCategories());
    for (qint64 id = 1; id <= 4; ++id)
        autre.ajouterElement(QStringLiteral("categories"), Ligne{{QStringLiteral("id"), id}});
    autre.ajouterRessource(ressourceProduits());
    autre.ajouterRessource(ressourceDeclinaisons());
    autre.ajouterRessource(ressourceStocks());
    const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 2}})}}};
    autre.ajouterElement(QStringLiteral("products"),
                         Ligne{{"id", 7}, {"id_category_default", 2}, {"price", "10.000000"}, {"active", "1"},
                               {"state", 1}, {"id_shop_default", 1}, {"visibility", "both"}, {"condition", "new"},
                               {"minimal_quantity", 1}, {"name", languesDouble({{1, "Bol"}})},
                               {"link_rewrite", languesDouble({{1, "bol"}})},
                               {"associations", QVariant::fromValue(associations)}});
    const auto putsProduit = [](const DoubleBoutique& cible) {
        QList<RequeteRecue> puts;
        for (const RequeteRecue& q : cible.requetes(QStringLiteral("/api/products/7")))
            if (q.methode == QLatin1String("PUT"))
                puts.append(q);
        return puts;
    };

    // Each connection reads the categories in the background: awaited before a shop goes away.
    const QString categoriesLues =
        traduire(QStringLiteral("messages_synchronisation.synchronisation_automatique_categories_terminee"));
    const auto categoriesAttendues = [&] {
        return attendreQue([&] { return env.journal(NiveauDebug::succes).contains(categoriesLues); });
    };
    attendre(env.serveurs->connecterServeur(QStringLiteral("a")));
    ASSERT_TRUE(categoriesAttendues());
    const Serveur versA = env.lu(QStringLiteral("a"));
    produitLocalEtDouble(7);
    boutique.arreter();
    attendre(produits->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("13"), QStringLiteral("10")));
    ASSERT_TRUE(attendreQue([&] { return entrees().value(0).statut == StatutSynchronisation::echec; }));
    const qint64 idEntree = entrees().value(0).id.value_or(0);

    Serveur versB = versA;
    versB.urlApi = autre.urlApi();
    attendre(env.serveurs->modifierServeur(versB));
    env.debug->viderMessages();
    ASSERT_TRUE(attendre(env.serveurs->assurerConnexion()));
    ASSERT_TRUE(categoriesAttendues());
    // The connection's pass and its retry of the changes that failed for want of a connection.
    patienter(std::chrono::milliseconds(1500));
    EXPECT_TRUE(putsProduit(autre).isEmpty());
    EXPECT_EQ(autre.element(QStringLiteral("products"), 7)->champs.valeur(QStringLiteral("price")).toString(),
              QStringLiteral("10.000000"));
    const QList<JournalModification> enAttente = attendre(queue->lireModificationsEnAttente());
    ASSERT_EQ(enAttente.size(), 1);
    EXPECT_EQ(enAttente.first().id, idEntree);
    EXPECT_EQ(enAttente.first().statut, StatutSynchronisation::echec);
    EXPECT_TRUE(enAttente.first().boutiqueQuittee);
    EXPECT_EQ(enAttente.first().libelleBoutique, GestionnaireServeurs::libelleBoutique(versA));
    const QList<JournalModification> historique = attendre(obtenirInstance<ServiceJournal>()->lireModifications());
    ASSERT_EQ(historique.size(), 1);
    EXPECT_TRUE(historique.first().boutiqueQuittee);
    const QString annonce = traduire(QStringLiteral("serveurs.modifications_autre_boutique_retenues"),
                                     {{QStringLiteral("count"), 1}, {QStringLiteral("nom"), versA.nom}});
    EXPECT_EQ(env.journal(NiveauDebug::avertissement).count(annonce), 1) << env.journal().join(u'\n').toStdString();
    // Forced retries leave it alone too; a change typed on B's data is B's.
    EXPECT_EQ(attendre(queue->retryToutesModifications()), 0);
    EXPECT_FALSE(attendre(queue->retryModification(idEntree)));
    EXPECT_TRUE(putsProduit(autre).isEmpty());

    // The profile reaches A again: the held change goes there, B keeps its price.
    boutique.redemarrer();
    attendre(env.serveurs->modifierServeur(versA));
    env.debug->viderMessages();
    ASSERT_TRUE(attendre(env.serveurs->assurerConnexion()));
    EXPECT_TRUE(attendreQue([&] {
        return boutique.element(QStringLiteral("products"), 7)->champs.valeur(QStringLiteral("price")).toString().toDouble()
               == 13.0;
    }));
    EXPECT_TRUE(attendreQue([&] { return entree(idEntree)->statut == StatutSynchronisation::synchronise; }));
    EXPECT_TRUE(putsProduit(autre).isEmpty());
    EXPECT_EQ(env.journal(NiveauDebug::avertissement).count(annonce), 0);
    categoriesAttendues();
}

TEST_F(TravailApresConnexionTest, LaConnexionReprendLesEchecsDeConnexionSelonLEtatPrecedent)
{
    attendre(env.serveurs->connecterServeur(QStringLiteral("a")));
    struct Cas {
        EtatConnexion avant;
        bool reprise;
    };
    const std::vector<Cas> cas = {{EtatConnexion::deconnecte, true}, {EtatConnexion::erreurConnexion, true},
                                  {EtatConnexion::connexionPerdue, false}, {EtatConnexion::connecte, false}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(nomValeur(c.avant).toStdString());
        produitLocalEtDouble(7);
        const QString prix = QString::number(20 + static_cast<int>(c.avant));
        const qint64 id = echecDeConnexion(7, prix, QStringLiteral("Alpha"));
        attendre(env.worker->mettreAJourEtatConnexionServeur(QStringLiteral("a"), c.avant));
        env.debug->viderMessages();

        attendre(env.serveurs->connecterServeur(QStringLiteral("a")));
        const QString annonce = traduire(QStringLiteral("debug.serveur_connexion_etablie_retry"),
                                         {{QStringLiteral("etat"), nomValeur(c.avant)}});
        EXPECT_EQ(env.journal(NiveauDebug::info).contains(annonce), c.reprise);
        if (c.reprise) {
            EXPECT_TRUE(attendreQue([&] { return entree(id)->statut == StatutSynchronisation::synchronise; }));
            EXPECT_EQ(prixDouble(7).toDouble(), prix.toDouble());
        } else {
            patienter(std::chrono::milliseconds(600));
            EXPECT_EQ(entree(id)->statut, StatutSynchronisation::echec);
            attendre(queue->annulerModification(id));
        }
    }
}

// The shop stops: edits fail as connection errors and put the server in error; once it is back,
// the next successful replay brings the server back, announces it once, and sends again the
// connection-failed change whose attempts were used up.
TEST_F(TravailApresConnexionTest, ApresUneCoupureLaBoutiqueRevientEtLesEchecsDeConnexionRepartent)
{
    attendre(env.serveurs->connecterServeur(QStringLiteral("a")));
    produitLocalEtDouble(7);
    produitLocalEtDouble(8);
    boutique.arreter();

    attendre(produits->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("12")));
    ASSERT_TRUE(attendreQue([&] {
        return entrees().value(0).statut == StatutSynchronisation::echec
               && env.lu(QStringLiteral("a")).etatConnexion == EtatConnexion::erreurConnexion;
    }));
    const JournalModification coupee = entrees().value(0);
    EXPECT_EQ(coupee.messageErreur, traduire(QStringLiteral("erreurs.erreur_connexion_serveur")));
    // Its attempts used up: no ordinary pass sends it again.
    attendre(workerJournal->mettreAJourStatut(*coupee.id, StatutSynchronisation::echec, DateHeure::maintenant(),
                                              coupee.messageErreur, 3));

    boutique.redemarrer();
    QSignalSpy publies(env.serveurs.get(), &GestionnaireServeurs::changementConnexionStream);
    attendre(produits->modifierProduitParChamp(QStringLiteral("price"), 8, QStringLiteral("15")));
    EXPECT_TRUE(attendreQue([&] {
        return entree(*coupee.id)->statut == StatutSynchronisation::synchronise
               && entrees().value(0).statut == StatutSynchronisation::synchronise;
    }));
    EXPECT_EQ(env.lu(QStringLiteral("a")).etatConnexion, EtatConnexion::connecte);
    EXPECT_EQ(prixDouble(7).toDouble(), 12.0);
    EXPECT_EQ(prixDouble(8).toDouble(), 15.0);

    // Later successful replays announce nothing more.
    attendre(produits->modifierProduitParChamp(QStringLiteral("price"), 8, QStringLiteral("16")));
    EXPECT_TRUE(attendreQue([&] { return prixDouble(8).toDouble() == 16.0; }));
    EXPECT_EQ(publies.size(), 1);
}

TEST_F(TravailApresConnexionTest, LeSignalementDeReconnexionNeVautQuePourUnServeurEnErreur)
{
    attendre(env.serveurs->connecterServeur(QStringLiteral("a")));
    produitLocalEtDouble(7);
    const qint64 id = echecDeConnexion(7, QStringLiteral("31"), QStringLiteral("Alpha"));
    QSignalSpy publies(env.serveurs.get(), &GestionnaireServeurs::changementConnexionStream);

    // Connected: nothing happens.
    attendre(env.serveurs->signalerReconnexionReussie());
    EXPECT_EQ(publies.size(), 0);

    // In error (as a failed replay leaves it): connected again, published once, retry started.
    attendre(env.serveurs->signalerErreurConnexion(QStringLiteral("Connection refused")));
    publies.clear();
    attendre(env.serveurs->signalerReconnexionReussie());
    attendre(env.serveurs->signalerReconnexionReussie());
    EXPECT_EQ(env.lu(QStringLiteral("a")).etatConnexion, EtatConnexion::connecte);
    ASSERT_EQ(publies.size(), 1);
    EXPECT_EQ(publies.at(0).at(0).value<Serveur>().etatConnexion, EtatConnexion::connecte);
    EXPECT_TRUE(env.journal(NiveauDebug::succes)
                    .contains(traduire(QStringLiteral("debug.serveur_reconnexion_detectee"), {{QStringLiteral("nom"), QStringLiteral("Alpha")}})));
    EXPECT_TRUE(attendreQue([&] { return entree(id)->statut == StatutSynchronisation::synchronise; }));
    // Automatic connections now find it connected: nothing is tested again.
    boutique.viderRequetes();
    EXPECT_TRUE(attendre(env.serveurs->assurerConnexion()));
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/categories")).isEmpty());
}

} // namespace
} // namespace tests
