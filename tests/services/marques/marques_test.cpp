// The brand service against the shop double and MariaDB: a journalled text change sent by the
// queue and undone, shop lists through either backend, the names-only load and its forced
// reload, creations (shop links, an answer without an id) and refused deletes.
#include "fixture_marques.h"

#include "config/exceptions.h"
#include "donnees/workers/api/requetes/ressources_essai.h"
#include "services/utils/rechargement_images.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace tests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tests put a brand in the shop double, the database and the local cache, act on it through
// the service, then compare what each side holds. A field change only writes a journal entry that
// the queue sends later, so tests wait with attendreFinEntree before looking at the peer. The two
// scenario helpers take the method as a parameter, so the same steps run through the web service
// and through the database.
class ServiceMarquesTest : public MarquesFournisseursTest {
protected:
    // The brand's meta title in language 2 as the peer of the method holds it.
    QString titreLangue2(MethodeOperation methode, qint64 id)
    {
        // The web service peer is the double's own memory. The element is dereferenced directly,
        // so the brand must already exist there.
        if (methode == MethodeOperation::api)
            return boutique.element(QStringLiteral("manufacturers"), id)->textes.value(QStringLiteral("meta_title")).value(2);
        // value(0) gives a default row when nothing matches, so a missing language row reads as an
        // empty title and fails the comparison instead of crashing.
        return base()
            .lire(QStringLiteral("SELECT meta_title FROM ps_manufacturer_lang WHERE id_manufacturer = %1 AND id_lang = 2").arg(id))
            .value(0)
            .valeur(QStringLiteral("meta_title"))
            .toString();
    }

    // A title change in language 2 journalled, sent by the queue, then undone at the peer.
    void titreEnvoyePuisAnnule(MethodeOperation methode)
    {
        connecter(methode);
        marquePartout(3, QStringLiteral("Acme"));

        // The arguments are the field, language 2, brand 3, the new title and the former one. The
        // former value matters as much as the new: it is what the undo sends back, so "t2" has to
        // match the title the brand was seeded with.
        attendre(marques->modifierMarqueParChamp(QStringLiteral("metaTitre"), 2, 3, QStringLiteral("Neu"),
                                                 QStringLiteral("t2")));
        // The queue sends on its own time; reading the peer before the entry is finished could
        // still show the old title.
        const JournalModification envoyee = attendreFinEntree();
        EXPECT_EQ(envoyee.typeEntite, TypeEntite::marque);
        EXPECT_EQ(envoyee.idLangue, 2);
        // Stop here on a failed send: undoing a change that never reached the peer would make the
        // checks below meaningless.
        ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or("").toStdString();
        EXPECT_EQ(titreLangue2(methode, 3), QStringLiteral("Neu"));
        EXPECT_EQ(attendre(marques->lireMarqueParId(3))->lireMetaTitre(2), QStringLiteral("Neu"));

        EXPECT_TRUE(attendre(queue->rollbackModification(*envoyee.id)));
        // The undo goes through the queue as an entry of its own, in which the former value
        // becomes the new one: "t2" to "Neu" is followed by an entry whose new value is "t2".
        // Hence the second wait.
        const JournalModification restauree = attendreFinEntree();
        EXPECT_EQ(restauree.nouvelleValeur, QStringLiteral("t2"));
        EXPECT_EQ(restauree.statut, StatutSynchronisation::synchronise) << restauree.messageErreur.value_or("").toStdString();
        EXPECT_EQ(titreLangue2(methode, 3), QStringLiteral("t2"));
    }

    // A title change made with one shop selected (2, 1, or 0 for every shop), undone with
    // another selected: the undo is recorded for the shop of the change and brings the former
    // title back at the peer.
    void titreAnnuleDansLaBoutiqueDeLaModification(MethodeOperation methode)
    {
        connecter(methode);
        marquePartout(3, QStringLiteral("Acme"), {1, 2});
        struct Cas {
            int faite;
            int annulee;
        };
        int numero = 0;
        // The pairs cover a change in shop 2 undone from shop 1, the reverse, and a change for
        // every shop (0) undone from shop 1. In each pair the two selections differ, otherwise
        // using the wrong one would go unnoticed.
        for (const Cas& c : {Cas{2, 1}, Cas{1, 2}, Cas{0, 1}}) {
            SCOPED_TRACE(c.faite);
            selectionner(c.faite);
            // Read from the peer instead of being written as a constant, because each pass must
            // end on the title it started from, ready for the next one.
            const QString avant = titreLangue2(methode, 3);
            // The titles are "Neu 1", "Neu 2" and "Neu 3", so a title left by an earlier pass
            // cannot satisfy the check on the current one.
            const QString nouveau = QStringLiteral("Neu %1").arg(++numero);
            attendre(marques->modifierMarqueParChamp(QStringLiteral("metaTitre"), 2, 3, nouveau, avant));
            const JournalModification envoyee = attendreFinEntree();
            ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or("").toStdString();
            ASSERT_EQ(titreLangue2(methode, 3), nouveau);

            // The selection changes between the change and its undo. For the first pair, an undo
            // that followed the current selection would be recorded for shop 1 instead of shop 2.
            selectionner(c.annulee);
            EXPECT_TRUE(attendre(queue->rollbackModification(*envoyee.id)));
            const JournalModification restauree = attendreFinEntree();
            // The undo must be a new entry. This also shows that the wait did not simply return
            // the finished entry of the change again.
            EXPECT_NE(restauree.id, envoyee.id);
            EXPECT_EQ(restauree.idShop, c.faite);
            EXPECT_EQ(restauree.statut, StatutSynchronisation::synchronise) << restauree.messageErreur.value_or("").toStdString();
            EXPECT_EQ(titreLangue2(methode, 3), avant);
        }
    }
};

TEST_F(ServiceMarquesTest, AnnulationDansLaBoutiqueDeLaModificationParLeServiceWeb)
{
    titreAnnuleDansLaBoutiqueDeLaModification(MethodeOperation::api);
}

TEST_F(ServiceMarquesTest, AnnulationDansLaBoutiqueDeLaModificationParLaBaseDeDonnees)
{
    titreAnnuleDansLaBoutiqueDeLaModification(MethodeOperation::baseDonnees);
}

TEST_F(ServiceMarquesTest, TitreLangue2ParLeServiceWeb)
{
    titreEnvoyePuisAnnule(MethodeOperation::api);
    // The other language's texts went along unchanged.
    EXPECT_EQ(boutique.element(QStringLiteral("manufacturers"), 3)->textes.value(QStringLiteral("meta_title")).value(1),
              QStringLiteral("t1"));
}

TEST_F(ServiceMarquesTest, TitreLangue2ParLaBaseDeDonnees)
{
    titreEnvoyePuisAnnule(MethodeOperation::baseDonnees);
}

TEST_F(ServiceMarquesTest, ListeDeBoutiquesParLeServiceWeb)
{
    connecter(MethodeOperation::api);
    marquePartout(3, QStringLiteral("Acme"), {});
    // Cleared after the seeding, so the PUT requests collected below come from the shop list
    // change alone.
    boutique.viderRequetes();

    // A shop list has no language, hence nullopt. The list travels as comma-separated text, "2,3",
    // and comes back in the cache as the ids 2 and 3.
    attendre(marques->modifierMarqueParChamp(QStringLiteral("shopIds"), std::nullopt, 3, QStringLiteral("2,3")));
    const JournalModification envoyee = attendreFinEntree();
    ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or("").toStdString();
    QStringList boutiquesAssociees;
    for (const RequeteRecue& r : requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/manufacturers/3")))
        boutiquesAssociees.append(r.parametre(QStringLiteral("id_shop")));
    // Each added shop takes one PUT on the brand, with the shop in the id_shop parameter, in the
    // order of the list.
    EXPECT_THAT(boutiquesAssociees, ElementsAre("2", "3"));
    EXPECT_EQ(attendre(marques->lireMarqueParId(3))->shopIds, (QList<qint64>{2, 3}));

    // Removing a shop cannot go through the web service: refused before anything is written.
    const qsizetype entrees = toutLeJournal().size();
    // Going from "2,3" to "2" would drop shop 3. The exception comes from the call itself and not
    // from the queue, so the journal must keep its size and the cache both shops.
    EXPECT_THROW(attendre(marques->modifierMarqueParChamp(QStringLiteral("shopIds"), std::nullopt, 3, QStringLiteral("2"))),
                 LimitationApiException);
    EXPECT_EQ(toutLeJournal().size(), entrees);
    EXPECT_EQ(attendre(marques->lireMarqueParId(3))->shopIds, (QList<qint64>{2, 3}));
}

TEST_F(ServiceMarquesTest, UneAssociationRefuseeFaitEchouerLEnvoi)
{
    connecter(MethodeOperation::api);
    marquePartout(3, QStringLiteral("Acme"), {});
    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT"); };
    refus.statut = 500;
    refus.corps = "boom";
    // The refusal is permanent, so a further attempt by the queue could not turn the entry into a
    // success.
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);

    // The call itself succeeds, since it only records the change; the refusal appears later, in
    // the status of the entry.
    attendre(marques->modifierMarqueParChamp(QStringLiteral("shopIds"), std::nullopt, 3, QStringLiteral("2")));
    const JournalModification entree = attendreFinEntree();
    EXPECT_EQ(entree.statut, StatutSynchronisation::echec);
}

TEST_F(ServiceMarquesTest, RetraitDeBoutiqueParLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    marquePartout(3, QStringLiteral("Acme"), {1, 2});

    // The same kind of removal that the web service refuses is accepted here, because the link row
    // can be deleted directly in the database.
    attendre(marques->modifierMarqueParChamp(QStringLiteral("shopIds"), std::nullopt, 3, QStringLiteral("1")));
    ASSERT_EQ(toutLeJournal().size(), 1);
    // The test passes no former value, so "1,2" was worked out from the links the brand had before
    // the change. An undo needs it to put shop 2 back.
    EXPECT_EQ(toutLeJournal().first().ancienneValeur, QStringLiteral("1,2"));
    const JournalModification envoyee = attendreFinEntree();
    ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or("").toStdString();
    const QList<Ligne> liens = base().lire(QStringLiteral("SELECT id_shop FROM ps_manufacturer_shop WHERE id_manufacturer = 3"));
    ASSERT_EQ(liens.size(), 1);
    EXPECT_EQ(liens.first().valeur(QStringLiteral("id_shop")).toLongLong(), 1);
}

TEST_F(ServiceMarquesTest, ChangementDUneMarqueInconnue)
{
    connecter(MethodeOperation::api);
    try {
        // Here 404 is just the id of a brand that does not exist, not an HTTP status; the same
        // number must appear in the translated message.
        attendre(marques->modifierMarqueParChamp(QStringLiteral("nom"), std::nullopt, 404, QStringLiteral("X")));
        FAIL() << "no failure";
    } catch (const ErreurSimple& e) {
        EXPECT_EQ(e.message(), traduire(QStringLiteral("erreurs.marque_introuvable"), {{QStringLiteral("id"), 404}}));
    }
    // The brand is looked up before anything is recorded; an entry left here would give the queue
    // a change it has no brand for.
    EXPECT_TRUE(toutLeJournal().isEmpty());
}

TEST_F(ServiceMarquesTest, NomsSeulsPuisRechargementComplet)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1, 2});
    // One active brand in shop 1 and one inactive in shop 2: the names-only load must bring both,
    // so it neither stops at one shop nor skips inactive brands.
    boutique.ajouterElement(QStringLiteral("manufacturers"), Ligne{{"id", 4}, {"name", "Zeta"}, {"active", "1"}}, {1});
    boutique.ajouterElement(QStringLiteral("manufacturers"), Ligne{{"id", 5}, {"name", "Alpha"}, {"active", "0"}}, {2});

    attendre(marques->chargerNomsSiManquants());
    EXPECT_EQ(attendre(marquesLocales->compterMarques()), 2);
    EXPECT_FALSE(attendre(marques->ontDonneesCompletes()));
    // Loaded once: a second call asks the shop nothing.
    boutique.viderRequetes();
    // The rows are removed while the marker stays. If the second call still asks nothing, the
    // decision rests on the marker and not on the number of cached brands.
    attendre(marquesLocales->supprimerMarques({4, 5}));
    attendre(marques->chargerNomsSiManquants());
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/manufacturers")).isEmpty());

    // Only brand 4 is put back, and with its name alone. The unforced read below has to notice
    // that the cache is limited to names and reload it, which brings brand 5 back along with its
    // shop.
    attendre(marquesLocales->sauvegarderMarquesMinimales({Ligne{{"id_manufacturer", 4}, {"name", "Zeta"}}}));
    env.debug->viderMessages();
    const QList<Marque> lues = attendre(marques->obtenirMarques());
    EXPECT_THAT(env.journal(NiveauDebug::info),
                ::testing::Contains(traduire(QStringLiteral("logs_debug.mode_limite_detecte_rechargement"),
                                             {{QStringLiteral("entite"), QStringLiteral("marques")}})));
    ASSERT_EQ(lues.size(), 2);
    EXPECT_TRUE(attendre(marques->ontDonneesCompletes()));
    EXPECT_EQ(attendre(marques->lireMarqueParId(5))->shopIds, QList<qint64>{2});
}

TEST_F(ServiceMarquesTest, NomsSeulsParLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    // Inserted in the database only; the cached name checked below therefore comes from the load.
    base().inserer(QStringLiteral("manufacturer"), {{"id_manufacturer", 6}, {"name", "Zeta"}, {"active", 1},
                                                    {"date_add", "2025-01-01 00:00:00"}, {"date_upd", "2025-01-01 00:00:00"}});

    attendre(marques->chargerNomsSiManquants());
    const std::optional<Marque> lue = attendre(marques->lireMarqueParId(6));
    ASSERT_TRUE(lue);
    EXPECT_EQ(lue->nom, QStringLiteral("Zeta"));
    EXPECT_FALSE(attendre(marques->ontDonneesCompletes()));
    // The marker row also records which way the names came: "bdd" for the database. The absence of
    // requests checked below confirms that the web service was not used as well.
    const QList<Ligne> marqueur = attendre(
        base_->requete(QStringLiteral("SELECT sync_mode FROM ps_sync_check WHERE entity_type = 'marques_minimales'")));
    ASSERT_EQ(marqueur.size(), 1);
    EXPECT_EQ(marqueur[0].valeur(QStringLiteral("sync_mode")).toString(), QStringLiteral("bdd"));
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/manufacturers")).isEmpty());
}

TEST_F(ServiceMarquesTest, CreationEnBaseDansLesBoutiquesDemandees)
{
    connecter(MethodeOperation::baseDonnees);
    boutiquesEnCache({1, 2, 3, 5});
    // Shop 2 is selected but is not in the list given to the creation. An explicit list wins over
    // the selection, so only 3 and 5 may be linked.
    selectionner(2);

    const Marque creee = attendre(marques->ajouterMarque(true, QStringLiteral("Nova"), QStringLiteral("Belle"),
                                                         std::nullopt, QList<qint64>{3, 5}));
    // Sorted in the query, because the rows are then checked by position.
    const QList<Ligne> liens = base().lire(
        QStringLiteral("SELECT id_shop FROM ps_manufacturer_shop WHERE id_manufacturer = %1 ORDER BY id_shop").arg(creee.idMarque));
    ASSERT_EQ(liens.size(), 2);
    EXPECT_EQ(liens[0].valeur(QStringLiteral("id_shop")).toLongLong(), 3);
    EXPECT_EQ(liens[1].valeur(QStringLiteral("id_shop")).toLongLong(), 5);
    EXPECT_EQ(creee.shopIds, (QList<qint64>{3, 5}));
    EXPECT_EQ(attendre(marques->lireMarqueParId(creee.idMarque))->shopIds, (QList<qint64>{3, 5}));
    EXPECT_THAT(env.journal(NiveauDebug::succes), ::testing::Contains(QStringLiteral("🏪 Marque associée à 2 boutique(s) via MySQL")));
}

TEST_F(ServiceMarquesTest, CreationParLeServiceWebSansIdentifiant)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    selectionner(1);
    // The ids are added in the order 4, 9, 6 and 6 has another name. Neither the first namesake
    // (4) nor the last element added (6) is right: only the highest id among the "Acme" brands
    // gives 9.
    for (const qint64 id : {4, 9, 6})
        boutique.ajouterElement(QStringLiteral("manufacturers"),
                                Ligne{{"id", id}, {"name", id == 6 ? "Autre" : "Acme"}, {"active", "1"}}, {1});
    ReponseProgrammee sansId;
    // Only the POST is intercepted, so the search by name that follows still gets the double's
    // real list.
    sansId.condition = [](const RequeteRecue& r) {
        return r.methode == QLatin1String("POST") && r.chemin == QLatin1String("/api/manufacturers");
    };
    sansId.statut = 201;
    sansId.corps = "<?xml version=\"1.0\"?><prestashop><manufacturer></manufacturer></prestashop>";
    // One answer without an id for each of the two creations below.
    sansId.fois = 2;
    boutique.programmer(sansId);

    // Names are not unique: the newest namesake is the one just created.
    const Marque retrouvee = attendre(marques->ajouterMarque(true, QStringLiteral("Acme")));
    EXPECT_EQ(retrouvee.idMarque, 9);

    // Nobody bears the name: a stand-in of id 0, neither cached nor linked.
    const Marque provisoire = attendre(marques->ajouterMarque(false, QStringLiteral("Inconnue")));
    EXPECT_EQ(provisoire.idMarque, 0);
    EXPECT_EQ(provisoire.nom, QStringLiteral("Inconnue"));
    EXPECT_TRUE(provisoire.shopIds.isEmpty());
    EXPECT_FALSE(attendre(marques->lireMarqueParId(0)));
    EXPECT_TRUE(attendre(base_->requete(QStringLiteral("SELECT id_shop FROM ps_manufacturer_shop WHERE id_manufacturer = 0")))
                    .isEmpty());
}

TEST_F(ServiceMarquesTest, CreationParLeServiceWebSansBoutiqueSelectionnee)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1, 2, 3});
    // With 0 no single shop is selected, so the brand is meant for all the cached shops: 1, 2 and
    // 3.
    selectionner(0);
    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& r) {
        // Only the link to shop 3 is refused. The PUT for shop 2 goes through, which is how the
        // cached brand ends with shops 1 and 2 although the call throws.
        return r.methode == QLatin1String("PUT") && r.parametre(QStringLiteral("id_shop")) == QLatin1String("3");
    };
    refus.statut = 500;
    refus.corps = "boom";
    boutique.programmer(refus);

    // Linked to every cached shop but shop 1; the shop that refused fails the creation, the
    // brand being cached with the shops that hold it.
    EXPECT_THROW(attendre(marques->ajouterMarque(true, QStringLiteral("Nova"))), ApiException);
    QStringList boutiquesAssociees;
    for (const RequeteRecue& r : requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/manufacturers/")))
        boutiquesAssociees.append(r.parametre(QStringLiteral("id_shop")));
    EXPECT_THAT(boutiquesAssociees, ElementsAre("2", "3"));
    EXPECT_THAT(env.journal(NiveauDebug::succes), ::testing::Contains(QStringLiteral("🏪 Marque associée à 3 boutique(s) via API")));
    // The brand already exists in the shop when the link fails, so it has to be in the cache
    // despite the exception.
    const QList<Marque> locales = attendre(marquesLocales->lireMarques());
    ASSERT_EQ(locales.size(), 1);
    EXPECT_EQ(locales[0].nom, QStringLiteral("Nova"));
    EXPECT_EQ(locales[0].shopIds, (QList<qint64>{1, 2}));
}

TEST_F(ServiceMarquesTest, ImportEnBaseSansJournal)
{
    connecter(MethodeOperation::baseDonnees);
    const Marque marque = marquePartout(3, QStringLiteral("Acme"));

    // An import writes to the database and the cache at once, without the journal or the queue, so
    // nothing has to be waited for before the checks.
    attendre(marques->modifierMarqueImport(marque, QStringLiteral("Acme SA"), false, std::nullopt));
    const QList<Ligne> enBase = base().lire(QStringLiteral("SELECT name, active FROM ps_manufacturer WHERE id_manufacturer = 3"));
    ASSERT_EQ(enBase.size(), 1);
    EXPECT_EQ(enBase[0].valeur(QStringLiteral("name")).toString(), QStringLiteral("Acme SA"));
    EXPECT_EQ(enBase[0].valeur(QStringLiteral("active")).toLongLong(), 0);
    const std::optional<Marque> locale = attendre(marques->lireMarqueParId(3));
    ASSERT_TRUE(locale);
    EXPECT_EQ(locale->nom, QStringLiteral("Acme SA"));
    EXPECT_FALSE(locale->active);
    // The title in language 2 is not part of the import and must survive it: the cached brand is
    // updated, not rebuilt from the imported fields alone.
    EXPECT_EQ(locale->lireMetaTitre(2), QStringLiteral("t2"));
    EXPECT_TRUE(toutLeJournal().isEmpty());
}

TEST_F(ServiceMarquesTest, SuppressionRefuseeGardeLaMarqueEnCache)
{
    connecter(MethodeOperation::api);
    marquePartout(3, QStringLiteral("Acme"));
    marquePartout(4, QStringLiteral("Beta"));
    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& r) {
        // Only the deletion of brand 4 is refused, so the list {3, 4} succeeds in part.
        return r.methode == QLatin1String("DELETE") && r.chemin.endsWith(QLatin1String("/4"));
    };
    refus.statut = 500;
    refus.corps = "refus";
    boutique.programmer(refus);

    // The call throws, yet brand 3 must be gone from the cache because the shop did delete it,
    // while brand 4 stays. The cache follows what happened for each brand, not the outcome of the
    // whole call.
    EXPECT_THROW(attendre(marques->supprimerMarques({3, 4})), ApiException);
    EXPECT_FALSE(attendre(marques->lireMarqueParId(3)));
    EXPECT_TRUE(attendre(marques->lireMarqueParId(4)));

    // Clears what the refused deletion logged, since ElementsAre below accepts exactly one
    // warning. An empty list is not an error: it logs that line and returns.
    env.debug->viderMessages();
    attendre(marques->supprimerMarques({}));
    EXPECT_THAT(env.journal(NiveauDebug::avertissement),
                ElementsAre(traduire(QStringLiteral("debug.service_liste_ids_vide"))));
}

TEST_F(ServiceMarquesTest, LogoEnvoyePuisSupprime)
{
    connecter(MethodeOperation::api);
    const Marque marque = marquePartout(3, QStringLiteral("Acme"));
    QTemporaryDir dossier;
    const QString png = dossier.filePath(QStringLiteral("logo.png"));
    QFile fichier(png);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(essai::imagePng());
    // Closed before the upload, so that the buffered bytes are on disk when the service reads the
    // file.
    fichier.close();
    const QString enCache = images->obtenirCheminImage(3);
    // The content does not matter, only that a file exists at the path. ASSERT inside the lambda
    // leaves the lambda alone, not the test.
    const auto cacher = [&enCache] {
        QFile f(enCache);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ancien logo");
    };
    // Taken as a starting point: the checks below compare differences, so the value already
    // reached does not matter.
    const int compteur = rechargementImagesMarquesNotifier().valeur();

    // No best type configured: only the untyped file counts.
    cacher();
    EXPECT_TRUE(attendre(marques->imageMarqueExisteLocalement(marque)));
    EXPECT_TRUE(attendre(marques->uploaderImageMarque(marque, png)));
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/images/manufacturers/3")).size(), 1);
    EXPECT_EQ(boutique.images(QStringLiteral("manufacturers"), 3).size(), 1);
    // The cached file shows the former logo, so a successful upload removes it and raises the
    // counter by one to have the images reloaded.
    EXPECT_FALSE(QFile::exists(enCache));
    EXPECT_FALSE(attendre(marques->imageMarqueExisteLocalement(marque)));
    EXPECT_EQ(rechargementImagesMarquesNotifier().valeur(), compteur + 1);

    // The upload removed the cached file, so it is written again; otherwise its absence after the
    // deletion would prove nothing.
    cacher();
    EXPECT_TRUE(attendre(marques->supprimerImageMarque(marque)));
    EXPECT_TRUE(boutique.images(QStringLiteral("manufacturers"), 3).isEmpty());
    EXPECT_FALSE(QFile::exists(enCache));
    EXPECT_EQ(rechargementImagesMarquesNotifier().valeur(), compteur + 2);

    // A file the shop cannot take: false, its error line, nothing reloaded.
    env.debug->viderMessages();
    // The file was never created in the temporary folder. The failure is returned as false rather
    // than thrown, and the counter stays at the two reloads of the upload and the deletion.
    EXPECT_FALSE(attendre(marques->uploaderImageMarque(marque, dossier.filePath(QStringLiteral("absent.png")))));
    EXPECT_THAT(env.journal(NiveauDebug::erreur),
                ::testing::Contains(traduire(QStringLiteral("messages_debug.echec_upload_image_marque"),
                                             {{QStringLiteral("nom"), QStringLiteral("Acme")}})));
    EXPECT_EQ(rechargementImagesMarquesNotifier().valeur(), compteur + 2);
}

} // namespace
} // namespace tests
