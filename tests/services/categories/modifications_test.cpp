// The whole-category change (shop-list rule, journalled fields and summary, pending image), its
// replay to the shop double and to MariaDB through the change queue, rollback, and the moves.
#include "fixture_categories.h"

#include "config/exceptions.h"

#include <QFile>
#include <QTemporaryDir>

namespace tests {
namespace {

// Changes categories through the service and compares four places afterwards: the local store, the
// journal, the web service double and the MariaDB shop. A test first picks the road with
// connecter, then loads the same tree locally and, where that road needs it, at the shop, since
// edits start from the local copy. The service writes locally and journals the change;
// attendreQueue then lets the queue replay it before the shop side is read. Rollbacks take the
// same path, as a new journal entry. Moves through the database act at once and leave the journal
// empty, while moves through the web service are journalled.
class CategoriesModificationsTest : public CategoriesServiceTest {
protected:
    // A pending entry written as an older process would have left it.
    void entreeEnAttente(qint64 idCategorie, const QString& champ, const QString& valeur)
    {
        // Neither the language nor the old value is set, so an entry made here suits replay tests
        // and not rollback tests.
        JournalModification e;
        e.typeEntite = TypeEntite::categorie;
        e.idEntite = idCategorie;
        e.nomEntite = QStringLiteral("Maison");
        e.champModifie = champ;
        e.nouvelleValeur = valeur;
        e.dateModification = DateHeure::maintenant();
        e.serveur = QStringLiteral("Boutique A");
        // Written through the journal worker, past the service, so the test that uses this helper
        // asks the queue for a run itself before waiting on it.
        attendre(workerJournal->sauvegarderModification(e));
    }

    // Compares the whole recorded string: an entry for two fields reads "parent, position" and is
    // not found under "parent".
    JournalModification entree(const QList<JournalModification>& entrees, const QString& champ) const
    {
        for (const JournalModification& e : entrees) {
            if (e.champModifie == champ)
                return e;
        }
        // A fatal assertion cannot be used in a function that returns a value. The test is marked
        // failed and goes on with a default entry, so later expectations may fail as a
        // consequence.
        ADD_FAILURE() << "no entry " << champ.toStdString();
        return {};
    }

    // A missing row gives a null string, which is how a test sees that a shop's texts were
    // removed.
    QString nomMysql(qint64 id, qint64 shop, qint64 langue = 1)
    {
        const QList<Ligne> lignes = base().lire(
            QStringLiteral("SELECT name FROM ps_category_lang WHERE id_category = ? AND id_shop = ? AND id_lang = ?"),
            {id, shop, langue});
        return lignes.isEmpty() ? QString() : lignes.first().valeur(QStringLiteral("name")).toString();
    }

    Ligne ligneMysql(qint64 id)
    {
        // value(0) yields a default row when the category is absent, so a missing category shows
        // up as failed expectations and not as an out-of-range access.
        return base().lire(QStringLiteral("SELECT id_parent, position, nleft, nright, level_depth FROM ps_category "
                                          "WHERE id_category = ?"),
                           {id}).value(0);
    }

    QList<qint64> boutiquesMysql(qint64 id)
    {
        // The query sorts by shop, so callers can compare with a list written in ascending order.
        QList<qint64> ids;
        for (const Ligne& l : base().lire(QStringLiteral("SELECT id_shop FROM ps_category_shop WHERE id_category = ? ORDER BY id_shop"), {id}))
            ids.append(l.valeur(QStringLiteral("id_shop")).toLongLong());
        return ids;
    }

    // Renames category 5 in language 1 through the whole-category change.
    void renommerMaison(const QString& nom)
    {
        // Starting from the stored category keeps every other field equal, so the change detection
        // finds the name alone. The local tree must be loaded before this is called.
        Categorie maison = local(5);
        CategorieLang texte = maison.traductions.valeur(1);
        texte.nom = nom;
        // texte is a separate copy; without putting it back the category would keep its old name.
        maison.traductions.inserer(1, texte);
        attendre(service->modifierCategorie(maison));
    }
};

TEST_F(CategoriesModificationsTest, ChampsEtResumeDUneModification)
{
    // Taken by its place in the fixture's table: the third row must stay category 5, "Maison",
    // under parent 2 at position 0, as the expected summaries spell out these values.
    const Categorie maison = categorieArbre(arbreCategories()[2]);
    // Each call alters a fresh copy of the baseline, so one case cannot leak into the next.
    const auto avec = [&maison](std::function<void(Categorie&)> changer) {
        Categorie c = maison;
        changer(c);
        return c;
    };
    struct Cas {
        const char* nom;
        std::optional<Categorie> ancienne;
        Categorie nouvelle;
        QStringList champs;
        QString resume;
    };
    // Without an old category the result is one pseudo-field and the summary is the bare name. A
    // different shop list alone counts as no field at all, and the summary falls back to the name
    // again.
    const QList<Cas> cas{
        {"sans ancienne", std::nullopt, maison, {"nouvelle catégorie"}, "Maison"},
        {"rien de changé", maison, avec([](Categorie& c) { c.shopIds = {1}; }), {}, "Maison"},
        {"désactivée et renommée", maison,
         avec([](Categorie& c) {
             // Short values are summarised as old → new, with booleans spelled true and false.
             c.active = false;
             CategorieLang t = c.traductions.valeur(1);
             t.nom = "Déco";
             c.traductions.inserer(1, t);
         }),
         {"active", "nom"}, "Active: true → false, Nom: Maison → Déco"},
        {"déplacée, décrite, nouvelle langue", maison,
         avec([](Categorie& c) {
             // Numbers show both values, but long texts are only said to be modified. Language 3
             // does not exist in the old category, so it gives the single field traduction_3 and
             // not a change of name.
             c.idParent = 7;
             c.position = 3;
             CategorieLang t = c.traductions.valeur(2);
             t.description = "<p>Home</p>";
             t.metaMotsCles = "home";
             c.traductions.inserer(2, t);
             c.traductions.inserer(3, CategorieLang{.idCategorie = 5, .idLangue = 3, .nom = "Casa"});
         }),
         {"parent", "position", "description", "metaMotsCles", "traduction_3"},
         "Parent: 2 → 7, Position: 0 → 3, Description modifiée, Meta mots-clés modifiés, traduction_3"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The detected fields feed the summary, so an error in detection usually shows up in both
        // expectations of a case.
        const QStringList champs = ServiceCategories::_detecterChampsModifies(c.ancienne, c.nouvelle);
        EXPECT_EQ(champs, c.champs);
        EXPECT_EQ(ServiceCategories::_construireResumeModifications(c.ancienne, c.nouvelle, champs), c.resume);
    }
}

TEST_F(CategoriesModificationsTest, RetraitDeBoutiqueParLeServiceWebRefuseApresLeJournalEtLImage)
{
    connecter(MethodeOperation::api);
    arbreLocal();
    arbreDouble();
    // The directory is deleted with this object, so it has to outlive the upload and its retry.
    QTemporaryDir dossier;
    const QString image = dossier.filePath(QStringLiteral("maison.jpg"));
    QFile fichier(image);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(64, 'x'));
    // Closing flushes the buffered bytes; the service opens the file by its path and could
    // otherwise read it incomplete.
    fichier.close();
    // Only the image address is hit by this failure. The number of uses is left at its default,
    // and the checks below expect a later attempt to succeed.
    ReponseProgrammee echecImage;
    echecImage.condition = [](const RequeteRecue& q) { return q.chemin == QLatin1String("/api/images/categories/5"); };
    echecImage.statut = 500;
    boutique.programmer(echecImage);
    const QString fichierLocal = imageSurDisque(5);
    // The counter is read before the change because the test checks the increase, not an absolute
    // value.
    const int rechargements = rechargementImagesCategoriesNotifier().valeur();

    // Shop 3 removed and the name changed in the editor.
    Categorie editee = local(5);
    // One removal the web service road refuses and one renaming it accepts, in the same call: the
    // exception must not cost the user the accepted part.
    editee.shopIds = {1};
    CategorieLang texte = editee.traductions.valeur(1);
    texte.nom = QStringLiteral("Habitat");
    editee.traductions.inserer(1, texte);
    try {
        attendre(service->modifierCategorie(editee, image, true));
        // Reached only when the call returns normally. An exception of another type is not caught
        // here and fails the test as well.
        ADD_FAILURE() << "no LimitationApiException";
    } catch (const LimitationApiException& e) {
        EXPECT_EQ(e.message(), traduire("erreurs.limitation_api_retrait_boutique"));
    }

    // Journalled with its old shops, the name written locally, the image sent after a failure.
    // The renaming is recorded with its language and that language's names.
    const QList<JournalModification> entrees = journal();
    // Fatal on purpose, since the lines below index the first entry. One entry also means that the
    // refused shop removal was not journalled.
    ASSERT_EQ(entrees.size(), 1);
    EXPECT_EQ(entrees[0].champModifie, "nom");
    EXPECT_EQ(entrees[0].idLangue, 1);
    EXPECT_EQ(entrees[0].ancienneValeur, QStringLiteral("Maison"));
    EXPECT_EQ(entrees[0].nouvelleValeur, QStringLiteral("Habitat"));
    // The shop list is back to 1 and 3 although the edited object held only 1, while the new name
    // stays.
    EXPECT_EQ(local(5).shopIds, (QList<qint64>{1, 3}));
    EXPECT_EQ(local(5).lireNom(1), "Habitat");
    // Either verb may carry the upload, so both are counted: one refused attempt and at least one
    // more.
    EXPECT_GE(requetesDe("POST", "/api/images/categories/5").size() + requetesDe("PUT", "/api/images/categories/5").size(), 2);
    EXPECT_EQ(boutique.images(QStringLiteral("categories"), 5).size(), 1);
    EXPECT_TRUE(lignes(NiveauDebug::succes).contains(traduire("categories.messages.image_uploadee_succes", {{"nom", "Habitat"}})));
    // The old file is dropped, and every category image view reloads.
    EXPECT_FALSE(QFile::exists(fichierLocal));
    EXPECT_EQ(rechargementImagesCategoriesNotifier().valeur(), rechargements + 1);

    // The queue sends the name to each of the category's shops.
    EXPECT_EQ(attendreQueue().value(0).statut, StatutSynchronisation::synchronise);
    QStringList boutiquesEnvoyees;
    for (const RequeteRecue& q : requetesDe("PUT", "/api/categories/5"))
        boutiquesEnvoyees.append(q.parametre("id_shop"));
    // Shop 3 is still served because the local shop list was kept; had the removal been stored,
    // only shop 1 would receive the name.
    EXPECT_EQ(boutiquesEnvoyees, (QStringList{"1", "3"}));
    EXPECT_EQ(nomDouble(5), "Habitat");
}

TEST_F(CategoriesModificationsTest, BoutiquesChangeesParLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    arbreLocal();
    arbreMysql();
    // Shops 1 and 3 become 1 and 2.
    Categorie editee = local(5);
    editee.shopIds = {1, 2};
    // The same kind of shop removal that throws on the web service road is accepted here, as the
    // link rows can be deleted directly.
    EXPECT_NO_THROW(attendre(service->modifierCategorie(editee)));

    EXPECT_EQ(boutiquesMysql(5), (QList<qint64>{1, 2}));
    EXPECT_EQ(nomMysql(5, 3), QString());
    // Shop 2 had no text rows for this category before, so linking it must also create them, in
    // both languages.
    EXPECT_EQ(nomMysql(5, 2), "Maison");
    EXPECT_EQ(nomMysql(5, 2, 2), "Maison EN");
    EXPECT_EQ(local(5).shopIds, (QList<qint64>{1, 2}));
    const QList<JournalModification> entrees = attendreQueue();
    ASSERT_EQ(entrees.size(), 1);
    // Changing only the shops yields an empty field list, so the entry is recorded under this
    // general name, with the category's name as its value.
    EXPECT_EQ(entrees[0].champModifie, "categorie_complete");
    EXPECT_EQ(entrees[0].nouvelleValeur, QStringLiteral("Maison"));
    EXPECT_EQ(entrees[0].statut, StatutSynchronisation::synchronise) << entrees[0].messageErreur.value_or("").toStdString();
}

TEST_F(CategoriesModificationsTest, RenommageRejoueEtAnnuleParLeServiceWeb)
{
    connecter(MethodeOperation::api);
    arbreLocal();
    arbreDouble();
    renommerMaison(QStringLiteral("Habitat"));
    const JournalModification envoyee = attendreQueue().value(0);
    EXPECT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or("").toStdString();
    EXPECT_EQ(nomDouble(5), "Habitat");
    // The other language must survive the update of language 1.
    EXPECT_EQ(nomDouble(5, 2), "Maison EN");

    const QList<JournalModification> annulables = attendre(queue->lireModificationsPourRollback());
    ASSERT_EQ(annulables.size(), 1);
    // Forgets the requests of the renaming, so that a PUT found further down can only come from
    // the rollback.
    boutique.viderRequetes();
    EXPECT_TRUE(attendre(queue->rollbackModification(*annulables[0].id)));
    const QList<JournalModification> entrees = attendreQueue();
    // The newest entry comes first. Undoing adds an entry that carries the old name back to the
    // shop, and marks the original as cancelled instead of deleting it.
    ASSERT_EQ(entrees.size(), 2);
    EXPECT_EQ(entrees[0].nouvelleValeur, QStringLiteral("Maison"));
    EXPECT_EQ(entrees[0].idLangue, 1);
    EXPECT_EQ(entrees[0].statut, StatutSynchronisation::synchronise) << entrees[0].messageErreur.value_or("").toStdString();
    EXPECT_EQ(entrees[1].statut, StatutSynchronisation::annule);
    EXPECT_FALSE(requetesDe("PUT", "/api/categories/5").isEmpty());
    EXPECT_EQ(nomDouble(5), "Maison");
    EXPECT_EQ(local(5).lireNom(1), "Maison");
}

// Renamed in language 2 only, then undone: language 2 gets its old name back at the shop and
// locally, language 1 is left as it was.
TEST_F(CategoriesModificationsTest, UnRenommageDansUneAutreLangueEstAnnuleDansCetteLangue)
{
    connecter(MethodeOperation::api);
    arbreLocal();
    arbreDouble();
    Categorie maison = local(5);
    CategorieLang anglais = maison.traductions.valeur(2);
    anglais.nom = QStringLiteral("Home EN");
    maison.traductions.inserer(2, anglais);
    attendre(service->modifierCategorie(maison));
    const JournalModification envoyee = attendreQueue().value(0);
    EXPECT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or("").toStdString();
    // The recorded language is what lets the rollback below aim at language 2; the field name
    // "nom" alone would not tell the two languages apart.
    EXPECT_EQ(envoyee.idLangue, 2);
    EXPECT_EQ(nomDouble(5, 2), "Home EN");

    const QList<JournalModification> annulables = attendre(queue->lireModificationsPourRollback());
    ASSERT_EQ(annulables.size(), 1);
    EXPECT_TRUE(attendre(queue->rollbackModification(*annulables[0].id)));
    const QList<JournalModification> entrees = attendreQueue();
    ASSERT_EQ(entrees.size(), 2);
    // The undo entry must inherit the language, or "Maison EN" could end up as the name in
    // language 1.
    EXPECT_EQ(entrees[0].idLangue, 2);
    EXPECT_EQ(entrees[0].nouvelleValeur, QStringLiteral("Maison EN"));
    EXPECT_EQ(entrees[0].statut, StatutSynchronisation::synchronise) << entrees[0].messageErreur.value_or("").toStdString();
    EXPECT_EQ(nomDouble(5, 2), "Maison EN");
    EXPECT_EQ(nomDouble(5, 1), "Maison");
    EXPECT_EQ(local(5).lireNom(2), "Maison EN");
    EXPECT_EQ(local(5).lireNom(1), "Maison");
}

TEST_F(CategoriesModificationsTest, RenommageRejoueEtAnnuleParLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    arbreLocal();
    arbreMysql();
    renommerMaison(QStringLiteral("Habitat"));
    EXPECT_EQ(attendreQueue().value(0).statut, StatutSynchronisation::synchronise);
    // Both shops of the category, 1 and 3, receive the name, read here in the default language 1.
    EXPECT_EQ(nomMysql(5, 1), "Habitat");
    EXPECT_EQ(nomMysql(5, 3), "Habitat");

    const QList<JournalModification> annulables = attendre(queue->lireModificationsPourRollback());
    ASSERT_EQ(annulables.size(), 1);
    EXPECT_TRUE(attendre(queue->rollbackModification(*annulables[0].id)));
    // Position 0 is now the undo entry, the newest one, and not the original renaming.
    EXPECT_EQ(attendreQueue().value(0).statut, StatutSynchronisation::synchronise);
    EXPECT_EQ(nomMysql(5, 1), "Maison");
    EXPECT_EQ(nomMysql(5, 1, 2), "Maison EN");

    // A whole-category change records the category's name as old value: it is no value of
    // "active", which is not undone with it.
    Categorie inactive = local(5);
    // The category was read again after the rollback, so active is the only difference and the
    // only field journalled.
    inactive.active = false;
    attendre(service->modifierCategorie(inactive));
    const JournalModification desactivee = attendreQueue().value(0);
    ASSERT_EQ(desactivee.champModifie, "active");
    EXPECT_FALSE(attendre(queue->rollbackModification(*desactivee.id)));
    EXPECT_FALSE(local(5).active);
    // A refused rollback leaves the entry as it was: still synchronised, not cancelled.
    EXPECT_EQ(attendre(workerJournal->lireModificationParId(*desactivee.id))->statut, StatutSynchronisation::synchronise);
}

TEST_F(CategoriesModificationsTest, LaBaseDeDonneesEcritParentEtPositionEtRefuseLesAutresChamps)
{
    connecter(MethodeOperation::baseDonnees);
    arbreLocal();
    arbreMysql();
    // Cuisine moved under Maison through the whole-category change.
    Categorie cuisine = local(7);
    // Maison already has category 6 as its first child, so placing Cuisine at position 0 forces a
    // shift.
    cuisine.idParent = 5;
    cuisine.position = 0;
    attendre(service->modifierCategorie(cuisine));
    const JournalModification deplacee = attendreQueue().value(0);
    // Two fields changed in one call share a single entry, their names joined by a comma and a
    // space.
    EXPECT_EQ(deplacee.champModifie, "parent, position");
    EXPECT_EQ(deplacee.statut, StatutSynchronisation::synchronise) << deplacee.messageErreur.value_or("").toStdString();
    const Ligne sept = ligneMysql(7);
    const Ligne cinq = ligneMysql(5);
    EXPECT_EQ(sept.valeur("id_parent").toLongLong(), 5);
    EXPECT_EQ(sept.valeur("position").toLongLong(), 0);
    // Category 6 made room, going from position 0 to 1.
    EXPECT_EQ(ligneMysql(6).valeur("position").toLongLong(), 1);
    EXPECT_EQ(sept.valeur("level_depth").toLongLong(), 3);
    // In a nested set a descendant's bounds lie strictly inside its ancestor's, so both ends are
    // checked: left above 5's left, right below 5's right.
    EXPECT_GT(sept.valeur("nleft").toLongLong(), cinq.valeur("nleft").toLongLong());
    EXPECT_LT(sept.valeur("nright").toLongLong(), cinq.valeur("nright").toLongLong());

    // Two pending entries of one category: the one the database write does not carry fails,
    // and the other one's success does not close it.
    entreeEnAttente(5, QStringLiteral("active"), QStringLiteral("0"));
    entreeEnAttente(5, QStringLiteral("niveauProfondeur"), QStringLiteral("9"));
    // These entries did not pass through the service, so the run is requested explicitly.
    queue->traiterModificationsEnAttenteMaintenant();
    const QList<JournalModification> entrees = attendreQueue();
    EXPECT_EQ(entree(entrees, "active").statut, StatutSynchronisation::synchronise);
    const JournalModification refusee = entree(entrees, "niveauProfondeur");
    EXPECT_EQ(refusee.statut, StatutSynchronisation::echec);
    EXPECT_EQ(refusee.messageErreur, traduire("erreurs.champ_categorie_non_envoye_bdd",
                                              {{"champ", QStringLiteral("niveauProfondeur")}, {"id", 5}}));
}

TEST_F(CategoriesModificationsTest, UneBoutiqueRefuseeParLeServiceWebFaitEchouerLEntree)
{
    connecter(MethodeOperation::api);
    arbreLocal();
    arbreDouble();
    ReponseProgrammee refus;
    // Matches only the PUT for shop 2 and answers without limit, so a retry cannot turn the
    // refusal into a success.
    refus.condition = [](const RequeteRecue& q) { return q.methode == "PUT" && q.parametre("id_shop") == "2"; };
    refus.statut = 400;
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);

    // Shops 2 and 4 are new. The call does not pass the old list, yet the entry must record it as
    // "1,3".
    attendre(service->modifierCategorieParChamp(QStringLiteral("shopIds"), 5, std::nullopt, QStringLiteral("1,3,2,4")));
    const JournalModification e = attendreQueue().value(0);
    EXPECT_EQ(e.ancienneValeur, QStringLiteral("1,3"));
    EXPECT_EQ(e.statut, StatutSynchronisation::echec);
    EXPECT_EQ(e.messageErreur, traduire("erreurs.association_categorie_refusee", {{"id", 5}, {"boutiques", "{2}"}}));
    // The other shop was linked all the same.
    QStringList boutiquesEnvoyees;
    for (const RequeteRecue& q : requetesDe("PUT", "/api/categories/5"))
        boutiquesEnvoyees.append(q.parametre("id_shop"));
    // Shop 4 comes after the refused shop 2 in the list, so its PUT shows that the loop goes on
    // after a refusal. Order and number of requests are left open.
    EXPECT_TRUE(boutiquesEnvoyees.contains("4"));
}

TEST_F(CategoriesModificationsTest, DeplacementsRefusesAvantToutEcriture)
{
    connecter(MethodeOperation::baseDonnees);
    arbreLocal();
    arbreMysql();
    // Folds each category's id, parent and left bound into one ordered string, so a single
    // comparison reveals a changed parent or a renumbered tree.
    const QString arbreAvant = base().lire(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id_category, ':', id_parent, '/', nleft) "
                                                          "ORDER BY id_category) AS a FROM ps_category"))
                                   .first().valeur("a").toString();
    struct Cas {
        const char* nom;
        qint64 idCategorie;
        qint64 ancienParent;
        qint64 nouveauParent;
        QString message;
        QString champ;
    };
    // Category 2 counts as the root here although it has parent 1. For the descendant case the
    // walk up from 8 passes 6 and reaches 5, the category being moved; for the third case it meets
    // 5 at once.
    for (const Cas& c : {Cas{"racine", 2, 1, 5, traduire("categories.messages.impossible_deplacer_racine"), "idCategorie"},
                         Cas{"sous un descendant", 5, 2, 8, traduire("erreurs.deplacement_circulaire"), "idParent"},
                         Cas{"sous elle-même", 5, 2, 5, traduire("erreurs.deplacement_circulaire"), "idParent"},
                         Cas{"parent absent", 5, 2, 404,
                             traduire("erreurs.categorie_parent_introuvable", {{"id", 404}, {"idParent", 404}}), "idParent"}}) {
        SCOPED_TRACE(c.nom);
        try {
            // The old parent comes before the moved category in the argument order; swapping the
            // two ids would still compile.
            attendre(service->deplacerCategorie(c.ancienParent, c.idCategorie, c.nouveauParent, 0));
            ADD_FAILURE() << "no ValidationException";
        } catch (const ValidationException& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.champ(), c.champ);
        }
    }
    EXPECT_EQ(base().lire(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id_category, ':', id_parent, '/', nleft) "
                                         "ORDER BY id_category) AS a FROM ps_category"))
                  .first().valeur("a").toString(),
              arbreAvant);
    EXPECT_EQ(local(5).idParent, 2);
    // The refusals must come before the journal too, or the queue would later replay a forbidden
    // move.
    EXPECT_TRUE(journal().isEmpty());

    // A stored loop that avoids the moved category (20 ↔ 21) ends the upward walk.
    Categorie vingt = categorieArbre({.id = 20, .parent = 21, .profondeur = 3, .nom = "Vingt"});
    Categorie vingtEtUn = categorieArbre({.id = 21, .parent = 20, .profondeur = 3, .nom = "Vingt et un"});
    const QList<Categorie> boucle{vingt, vingtEtUn};
    attendre(workerLocal->sauvegarderCategories(boucle));
    // With the database road switched off, false means that the checks passed but no database move
    // was made. From 20 the walk goes to 21 and back to 20 without meeting 7, so it has to
    // recognise a visited parent to finish.
    attendre(env.methodes->configurerApiPourTout());
    EXPECT_FALSE(attendre(service->deplacerCategorie(2, 7, 20, 0)));
}

TEST_F(CategoriesModificationsTest, DeplacementParLaBaseDeDonneesRecharge)
{
    connecter(MethodeOperation::baseDonnees);
    arbreLocal();
    arbreMysql();
    // Fills the list in memory first; otherwise finding it empty after the move would prove
    // nothing.
    attendre(service->obtenirCategories());
    ASSERT_TRUE(env.configuration->categories.has_value());

    EXPECT_TRUE(attendre(service->deplacerCategorie(2, 7, 5, 0)));
    const Ligne sept = ligneMysql(7);
    const Ligne cinq = ligneMysql(5);
    EXPECT_EQ(sept.valeur("id_parent").toLongLong(), 5);
    EXPECT_EQ(sept.valeur("level_depth").toLongLong(), 3);
    // A node with n descendants spans 2n + 1 between its bounds: with 6, 8 and now 7 below it, 2 ×
    // 3 + 1 = 7.
    EXPECT_EQ(cinq.valeur("nright").toLongLong() - cinq.valeur("nleft").toLongLong(), 7); // 3 descendants now
    EXPECT_GT(sept.valeur("nleft").toLongLong(), cinq.valeur("nleft").toLongLong());
    EXPECT_LT(sept.valeur("nright").toLongLong(), cinq.valeur("nright").toLongLong());
    // The local store holds the shop's tree again; the memory list is to be loaded again.
    EXPECT_EQ(local(7).idParent, 5);
    // The left bound is compared with the shop's own value, which the local rows match only if the
    // renumbered tree was stored again.
    EXPECT_EQ(local(7).nleft, sept.valeur("nleft").toLongLong());
    EXPECT_EQ(local(7).niveauProfondeur, 3);
    EXPECT_FALSE(env.configuration->categories.has_value());
    // The move was written to the shop directly; a journal entry would make the queue apply it a
    // second time.
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(CategoriesModificationsTest, DeplacementParLeServiceWebUnNiveauPlusBas)
{
    connecter(MethodeOperation::api);
    arbreLocal();
    // Gives the target parent 7 an existing child, so that the move has a sibling to shift.
    Categorie ustensiles = categorieArbre({.id = 9, .parent = 7, .profondeur = 3, .nom = "Ustensiles"});
    const QList<Categorie> enfants{ustensiles};
    attendre(workerLocal->sauvegarderCategories(enfants));
    // The database road is not configured: the move goes through the web service.
    EXPECT_FALSE(attendre(service->deplacerCategorie(2, 5, 7, 0)));

    const QList<Categorie> freres{local(9)};
    // The caller passes the children already under the new parent; inserting at position 0 pushes
    // category 9 from 0 to 1.
    attendre(service->deplacerCategorieViaApi(local(5), freres, 7, 0));
    // One journalled change per shifted sibling, one for the moved category.
    QStringList changes;
    for (const JournalModification& e : journal())
        changes.append(QStringLiteral("%1:%2=%3").arg(e.idEntite).arg(e.champModifie, e.nouvelleValeur.value_or("")));
    // Sorted so that the comparison does not depend on the order in which the changes were
    // journalled.
    changes.sort();
    // The new value recorded here is the readable summary, not the bare number.
    EXPECT_EQ(changes, (QStringList{"5:parent=Parent: 2 → 7", "9:position=Position: 0 → 1"}));
    EXPECT_EQ(local(9).position, 1);
    EXPECT_EQ(local(5).idParent, 7);
    // One level deeper, with its descendants.
    EXPECT_EQ(local(5).niveauProfondeur, 3);
    // The whole branch shifts by the same difference: 5 goes from depth 2 to 3, 6 from 3 to 4 and
    // 8 from 4 to 5, while the new parent 7 stays at 2.
    EXPECT_EQ(local(6).niveauProfondeur, 4);
    EXPECT_EQ(local(8).niveauProfondeur, 5);
    EXPECT_EQ(local(7).niveauProfondeur, 2);

    // Moving again at the same depth leaves the descendants alone.
    attendre(service->deplacerCategorieViaApi(local(6), {}, 9, 0));
    EXPECT_EQ(local(6).niveauProfondeur, 4);
    EXPECT_EQ(local(8).niveauProfondeur, 5);
}

} // namespace
} // namespace tests
