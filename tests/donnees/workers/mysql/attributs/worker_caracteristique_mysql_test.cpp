// The feature worker on the shop's real schema: reads of features and values, shop links,
// one-field updates, creations and deletions.
#include "config/exceptions.h"
#include "donnees/workers/mysql/attributs/fixture_groupes_mysql.h"
#include "donnees/workers/mysql/worker_caracteristique_mysql.h"
#include "support/attente.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using tests::ligneGroupes;

// The worker receives the table prefix with each call, while the control queries in these tests
// spell `ps_` out in their SQL. Both must stay the same, or the checks would read other tables
// than the worker writes.
const QString prefixeCaracteristiques = QStringLiteral("ps_");

// The inherited fixture supplies the worker, its connection, direct access to the tables through
// `base()` and the log that `requetes()` and `messagesDeNiveau()` read. A test seeds rows through
// `base()`, waits for a worker call with `tests::attendre`, then compares the returned objects,
// the rows read back directly and the statements sent. Rows inserted through `base()` do not count
// in `requetes()`, so statement counts can be exact even after seeding.
class WorkerCaracteristiqueMysqlTest : public tests::TestWorkerGroupesMysql<WorkerCaracteristiqueMysql> {
protected:
    // Feature 7 "Matière" (position 0, named in languages 2 then 1) with values 1 "Coton"
    // (custom, two texts) and 2 (no text); feature 3 (position 1, no name) with value 3 "Rond";
    // feature 5 "Poids" (position 2); value 4 of feature 99, which does not exist. Feature 7
    // is linked to shop 2.
    void insererCaracteristiques()
    {
        // Positions 0, 1, 2 go to ids 7, 3, 5, so the order by position (7, 3, 5) differs from the
        // order by id (3, 5, 7) and a read sorted on the wrong column shows.
        base().inserer("feature", ligneGroupes({{"id_feature", 7}, {"position", 0}}));
        base().inserer("feature", ligneGroupes({{"id_feature", 3}, {"position", 1}}));
        base().inserer("feature", ligneGroupes({{"id_feature", 5}, {"position", 2}}));
        // Language 2 is inserted before language 1, while the read is expected to give language 1
        // first.
        base().inserer("feature_lang", ligneGroupes({{"id_feature", 7}, {"id_lang", 2}, {"name", "Material"}}));
        base().inserer("feature_lang", ligneGroupes({{"id_feature", 7}, {"id_lang", 1}, {"name", "Matière"}}));
        base().inserer("feature_lang", ligneGroupes({{"id_feature", 5}, {"id_lang", 1}, {"name", "Poids"}}));
        base().inserer("feature_value", ligneGroupes({{"id_feature_value", 1}, {"id_feature", 7}, {"custom", 1}}));
        base().inserer("feature_value", ligneGroupes({{"id_feature_value", 2}, {"id_feature", 7}, {"custom", 0}}));
        base().inserer("feature_value", ligneGroupes({{"id_feature_value", 3}, {"id_feature", 3}, {"custom", 0}}));
        // This orphan has a text as well (see language 1, "Orphelin"), so only its missing feature
        // can keep it out of a read. It also has to survive deletions of other features.
        base().inserer("feature_value", ligneGroupes({{"id_feature_value", 4}, {"id_feature", 99}, {"custom", 0}}));
        base().inserer("feature_value_lang", ligneGroupes({{"id_feature_value", 1}, {"id_lang", 2}, {"value", "Cotton"}}));
        base().inserer("feature_value_lang", ligneGroupes({{"id_feature_value", 1}, {"id_lang", 1}, {"value", "Coton"}}));
        base().inserer("feature_value_lang", ligneGroupes({{"id_feature_value", 3}, {"id_lang", 1}, {"value", "Rond"}}));
        base().inserer("feature_value_lang", ligneGroupes({{"id_feature_value", 4}, {"id_lang", 1}, {"value", "Orphelin"}}));
        base().inserer("feature_shop", ligneGroupes({{"id_feature", 7}, {"id_shop", 2}}));
    }

    static QList<qint64> idsCaracteristiques(const QList<GroupeCaracteristique>& caracteristiques)
    {
        // Projects the features to their ids in list order, so one comparison checks the count,
        // the members and the order together.
        return ids(caracteristiques, &GroupeCaracteristique::idCaracteristique);
    }
};

TEST_F(WorkerCaracteristiqueMysqlTest, LesCaracteristiquesViennentParPositionAvecLeursValeurs)
{
    insererCaracteristiques();
    const QList<GroupeCaracteristique> lues =
        tests::attendre(worker.recupererCaracteristiquesBDD(connexion(), prefixeCaracteristiques, false));
    // One statement covers the features and one the values, whatever the number of features.
    // Reading values feature by feature would already take four statements for these three.
    EXPECT_EQ(requetes().size(), 2);
    // The assertion stops the test before the indexed reads below if the size is wrong. The extra
    // parentheses are needed because the preprocessor splits macro arguments at commas inside
    // braces.
    ASSERT_EQ(idsCaracteristiques(lues), (QList<qint64>{7, 3, 5}));

    const GroupeCaracteristique& matiere = lues[0];
    // The single name shown for the feature is its language 1 text, although the language 2 row
    // was inserted first.
    EXPECT_EQ(matiere.nomCaracteristique, QStringLiteral("Matière"));
    // A translation entry is built as owner id, language id, text, and the entries are expected by
    // ascending language.
    EXPECT_EQ(matiere.languesCaracteristique,
              (QList<CaracteristiqueLangue>{{7, 1, QStringLiteral("Matière")}, {7, 2, QStringLiteral("Material")}}));
    ASSERT_EQ(matiere.valeurs.size(), 2);
    EXPECT_EQ(matiere.valeurs[0].valeur, QStringLiteral("Coton"));
    EXPECT_EQ(matiere.valeurs[0].languesValeur,
              (QList<ValeurCaracteristiqueLangue>{{1, 1, QStringLiteral("Coton")}, {1, 2, QStringLiteral("Cotton")}}));
    EXPECT_EQ(matiere.valeurs[0].idCaracteristique, 7);
    // Value 2 has no text row, yet it must still be listed. Qt treats a null and an empty QString
    // as equal, so this accepts either.
    EXPECT_EQ(matiere.valeurs[1].valeur, QString());
    EXPECT_TRUE(matiere.valeurs[1].languesValeur.isEmpty());

    const GroupeCaracteristique& sansNom = lues[1];
    // Feature 3 has no name row at all. An inner join on the names would drop it from the list,
    // along with its value 3.
    EXPECT_EQ(sansNom.nomCaracteristique, QString());
    EXPECT_TRUE(sansNom.languesCaracteristique.isEmpty());
    EXPECT_EQ(sansNom.position, 1);
    ASSERT_EQ(sansNom.valeurs.size(), 1);
    // Feature 5 has no value and is still returned, with an empty list.
    EXPECT_TRUE(lues[2].valeurs.isEmpty());

    // Value 1 is custom in the table, and value 4's feature does not exist.
    for (const GroupeCaracteristique& c : lues) {
        // Feature 7 is linked to shop 2 in the seed, but this read does not fill the shop ids.
        // They come from `recupererFeatureShopBDD`. A caller must not take the empty list for "no
        // shop".
        EXPECT_TRUE(c.shopIds.isEmpty()) << c.idCaracteristique;
        for (const ValeurCaracteristique& v : c.valeurs) {
            EXPECT_FALSE(v.estPersonnalisee) << v.idValeurCaracteristique;
            EXPECT_NE(v.idValeurCaracteristique, 4);
        }
    }

    // Clearing the log here makes the next count cover the second read alone.
    viderJournal();
    const QList<GroupeCaracteristique> seules =
        tests::attendre(worker.recupererCaracteristiquesBDD(connexion(), prefixeCaracteristiques, true));
    // With the last argument at true the values statement is not sent, so one statement remains
    // and the order of the features does not change.
    EXPECT_EQ(requetes().size(), 1);
    EXPECT_EQ(idsCaracteristiques(seules), (QList<qint64>{7, 3, 5}));
    for (const GroupeCaracteristique& c : seules)
        EXPECT_TRUE(c.valeurs.isEmpty()) << c.idCaracteristique;
}

TEST_F(WorkerCaracteristiqueMysqlTest, LesLecturesParIdsSuiventLaPositionPasLaListe)
{
    insererCaracteristiques();
    // An empty id list has to return before any SQL is built, because `IN ()` is a syntax error in
    // MySQL.
    EXPECT_TRUE(tests::attendre(worker.recupererCaracteristiquesParIdsBDD(connexion(), prefixeCaracteristiques, {}))
                    .isEmpty());
    EXPECT_EQ(requetes(), QStringList());

    // Ids 3 and 7 are asked for in that order but come back as 7 then 3, since position 0 precedes
    // position 1. Id 40 has no row and is left out without an error.
    const QList<GroupeCaracteristique> lues =
        tests::attendre(worker.recupererCaracteristiquesParIdsBDD(connexion(), prefixeCaracteristiques, {3, 7, 40}));
    EXPECT_EQ(idsCaracteristiques(lues), (QList<qint64>{7, 3}));
    EXPECT_EQ(lues[0].valeurs.size(), 2);
    EXPECT_EQ(lues[1].valeurs.size(), 1);
    const QStringList sql = requetes();
    ASSERT_EQ(sql.size(), 2);
    // Three requested ids give three placeholders, the unknown 40 included. The ids are bound, not
    // written into the text, and both statements filter on the same list.
    EXPECT_TRUE(sql[0].contains(QStringLiteral("WHERE f.`id_feature` IN (?, ?, ?) ORDER BY")));
    EXPECT_TRUE(sql[1].contains(QStringLiteral("WHERE fv.`id_feature` IN (?, ?, ?) ORDER BY")));

    const std::optional<GroupeCaracteristique> poids =
        tests::attendre(worker.recupererCaracteristiqueParIdBDD(connexion(), prefixeCaracteristiques, 5));
    // The assertion protects the dereference on the next line.
    ASSERT_TRUE(poids);
    EXPECT_EQ(poids->nomCaracteristique, QStringLiteral("Poids"));
    // An unknown id gives an empty optional here, not an exception, unlike the one-field updates,
    // which throw for a missing row.
    EXPECT_FALSE(tests::attendre(worker.recupererCaracteristiqueParIdBDD(connexion(), prefixeCaracteristiques, 42)));
}

TEST_F(WorkerCaracteristiqueMysqlTest, LesLiensAuxBoutiquesSeLisentEtSEcrivent)
{
    insererCaracteristiques();
    // Feature 3 starts without any link and gains two. Feature 7 then loses its only seeded one,
    // so the table must end with exactly the two new rows, read by feature then shop.
    tests::attendre(worker.associerCaracteristiqueABoutiques(connexion(), prefixeCaracteristiques, 3, {1, 2}));
    tests::attendre(worker.dissocierCaracteristiqueDeBoutiques(connexion(), prefixeCaracteristiques, 7, {2}));
    EXPECT_EQ(tests::attendre(worker.recupererFeatureShopBDD(connexion(), prefixeCaracteristiques)),
              (QList<Ligne>{ligneGroupes({{"id_feature", qint64(3)}, {"id_shop", qint64(1)}}),
                            ligneGroupes({{"id_feature", qint64(3)}, {"id_shop", qint64(2)}})}));
}

TEST_F(WorkerCaracteristiqueMysqlTest, UnChampSeModifieDansSaTable)
{
    // The new value is passed as text whatever the column type. `lecture` is the query run after
    // the update and `attendu` the single value it must give, so a case can check the untouched
    // languages too.
    struct Cas {
        const char* nom;
        bool caracteristique;
        qint64 id;
        QString champ;
        QString valeur;
        std::optional<qint64> idLangue;
        std::optional<qint64> idShop;
        QString lecture;
        QVariant attendu;
    };
    // The cases are chosen so that the stored data has to change: value 1 starts with custom 1 and
    // gets "false", value 2 starts with 0 and gets "true". For texts, only the given language may
    // change: "Coton,Cotton" becomes "Lin,Cotton" with language 1. Some cases also pass a shop id,
    // which must not prevent the write.
    const std::vector<Cas> cas = {
        {"value d'une valeur avec une boutique", false, 1, "value", "Lin", 1, 2,
         "SELECT GROUP_CONCAT(value ORDER BY id_lang) FROM ps_feature_value_lang WHERE id_feature_value = 1",
         "Lin,Cotton"},
        {"position d'une valeur", false, 1, "position", "4", std::nullopt, std::nullopt,
         "SELECT position FROM ps_feature_value WHERE id_feature_value = 1", qint64(4)},
        {"custom d'une valeur en texte", false, 1, "custom", "false", std::nullopt, 1,
         "SELECT custom FROM ps_feature_value WHERE id_feature_value = 1", qint64(0)},
        {"custom d'une valeur à 1", false, 2, "custom", "true", std::nullopt, std::nullopt,
         "SELECT custom FROM ps_feature_value WHERE id_feature_value = 2", qint64(1)},
        {"name d'une caractéristique", true, 7, "name", "Tissu", 2, 1,
         "SELECT GROUP_CONCAT(name ORDER BY id_lang) FROM ps_feature_lang WHERE id_feature = 7", "Matière,Tissu"},
        {"position d'une caractéristique", true, 7, "position", "9", std::nullopt, std::nullopt,
         "SELECT position FROM ps_feature WHERE id_feature = 7", qint64(9)},
    };
    // The seed uses fixed ids, so the tables are emptied at the end of a turn. Without that the
    // next insertion would meet the same keys, and a case could also see the previous one's
    // change.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        insererCaracteristiques();
        if (c.caracteristique)
            tests::attendre(worker.modifierCaracteristiqueParChamp(connexion(), prefixeCaracteristiques, c.id, c.champ,
                                                                   c.valeur, c.idLangue, c.idShop));
        else
            tests::attendre(worker.modifierValeurParChamp(connexion(), prefixeCaracteristiques, c.id, c.champ, c.valeur,
                                                          c.idLangue, c.idShop));
        EXPECT_EQ(valeur(c.lecture), c.attendu);
        base().vider();
    }
}

// A feature or value the shop deleted meanwhile fails as "not found".
TEST_F(WorkerCaracteristiqueMysqlTest, UnChampDUneLigneQueLaBoutiqueNAPlusEchoue)
{
    // The seed holds neither feature 40 nor value 40, so the calls below name a row that is absent
    // while the tables themselves are filled.
    insererCaracteristiques();
    struct Cas {
        const char* nom;
        bool caracteristique;
        QString champ;
        std::optional<qint64> idLangue;
        const char* cle;
    };
    // Both kinds of field are tried for both entities, because a position sits in the main table
    // and a text in the language table, where a missing parent has to be noticed as well.
    const std::vector<Cas> cas = {
        {"position d'une caractéristique", true, "position", std::nullopt, "workers.erreur_caracteristique_introuvable"},
        {"nom d'une caractéristique", true, "name", 1, "workers.erreur_caracteristique_introuvable"},
        {"position d'une valeur", false, "position", std::nullopt, "workers.erreur_valeur_caracteristique_introuvable"},
        {"texte d'une valeur", false, "value", 1, "workers.erreur_valeur_caracteristique_introuvable"},
    };
    // MySQL does not report an error when an UPDATE matches no row, so the exception has to come
    // from the worker's own check. The text "2" is acceptable both as a position and as a name,
    // which leaves the missing id as the only cause of failure.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            if (c.caracteristique)
                tests::attendre(worker.modifierCaracteristiqueParChamp(connexion(), prefixeCaracteristiques, 40, c.champ,
                                                                       QStringLiteral("2"), c.idLangue, std::nullopt));
            else
                tests::attendre(worker.modifierValeurParChamp(connexion(), prefixeCaracteristiques, 40, c.champ,
                                                              QStringLiteral("2"), c.idLangue, std::nullopt));
            // Reached only when the call returned normally. Without it, a silent success would
            // pass the test.
            ADD_FAILURE() << "no error";
        } catch (const ErreurSimple& erreur) {
            // The expected text is built from the same translation key with id 40, so the check
            // also proves that the right id and the right entity are named.
            EXPECT_EQ(erreur.message(), traduire(QLatin1String(c.cle), {{QStringLiteral("id"), 40}}));
        }
    }
}

TEST_F(WorkerCaracteristiqueMysqlTest, LaValeurDUneValeurEstUnChampInconnu)
{
    insererCaracteristiques();
    try {
        // The field argument is the column name `value`, not the C++ member name `valeur`, and the
        // error lists the accepted names.
        tests::attendre(worker.modifierValeurParChamp(connexion(), prefixeCaracteristiques, 1, QStringLiteral("valeur"),
                                                      QStringLiteral("Lin"), 1, std::nullopt));
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& erreur) {
        EXPECT_EQ(texteErreur(erreur), QStringLiteral("Champ non supporté: valeur. Champs disponibles: position, "
                                                      "custom, value"));
    }
    // The same rule holds for features: the column is `name`, so "nom" is refused.
    EXPECT_THROW(tests::attendre(worker.modifierCaracteristiqueParChamp(connexion(), prefixeCaracteristiques, 7,
                                                                        QStringLiteral("nom"), QStringLiteral("x"),
                                                                        std::nullopt, std::nullopt)),
                 std::invalid_argument);
    // Both refusals happen before any statement is sent. The field name is therefore checked
    // first, not left for MySQL to reject.
    EXPECT_EQ(requetes(), QStringList());
}

TEST_F(WorkerCaracteristiqueMysqlTest, UneValeurCreeeEcritSesTextesEnUneRequete)
{
    // The texts carry owner id 0 because the value does not exist yet. The worker has to replace
    // it with the generated id.
    const QList<ValeurCaracteristiqueLangue> textes{{0, 1, QStringLiteral("Laine")}, {0, 2, QStringLiteral("Wool")}};
    // The boolean becomes the `custom` column. No feature 7 is seeded in this test, and the
    // creation does not look for it.
    const qint64 id = tests::attendre(worker.ajouterValeur(connexion(), prefixeCaracteristiques, true, 7, textes));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(base().lire("SELECT id_feature_value, id_feature, custom FROM ps_feature_value"),
              QList<Ligne>{ligneGroupes({{"id_feature_value", qint64(1)}, {"id_feature", qint64(7)},
                                         {"custom", qint64(1)}})});
    // Reads as value id, language, text: "1:1:Laine" shows that the 0 given by the caller was
    // replaced by the new id 1.
    EXPECT_EQ(valeur("SELECT GROUP_CONCAT(CONCAT(id_feature_value, ':', id_lang, ':', value) ORDER BY id_lang) "
                     "FROM ps_feature_value_lang"),
              QVariant(QStringLiteral("1:1:Laine,1:2:Wool")));
    const QStringList sql = requetes();
    // One insertion for the value and one for both texts together. A statement per language would
    // make three.
    ASSERT_EQ(sql.size(), 2);
    EXPECT_TRUE(sql[1].startsWith(QStringLiteral("INSERT INTO `ps_feature_value_lang`")));

    // With no text the value row is still created, and the language table keeps the two rows of
    // the first value.
    const qint64 sansTexte = tests::attendre(worker.ajouterValeur(connexion(), prefixeCaracteristiques, false, 7, {}));
    EXPECT_EQ(valeur("SELECT custom FROM ps_feature_value WHERE id_feature_value = ?", {sansTexte}), QVariant(qint64(0)));
    EXPECT_EQ(base().compter("feature_value_lang"), 2);
}

TEST_F(WorkerCaracteristiqueMysqlTest, UneCaracteristiqueCreeeALaBoutique1SaufListeDonnee)
{
    const QList<CaracteristiqueLangue> noms{{0, 1, QStringLiteral("Couleur")}, {0, 2, QStringLiteral("Colour")}};
    // An absent shop list (`nullopt`) means shop 1, as the link read below shows.
    const qint64 id =
        tests::attendre(worker.ajouterCaracteristique(connexion(), prefixeCaracteristiques, std::nullopt, 3, noms));
    EXPECT_EQ(valeur("SELECT position FROM ps_feature WHERE id_feature = ?", {id}), QVariant(qint64(3)));
    EXPECT_EQ(valeur("SELECT GROUP_CONCAT(name ORDER BY id_lang) FROM ps_feature_lang WHERE id_feature = ?", {id}),
              QVariant(QStringLiteral("Couleur,Colour")));
    EXPECT_EQ(entiers(QStringLiteral("SELECT id_shop FROM ps_feature_shop WHERE id_feature = %1").arg(id)),
              QList<qint64>{1});

    viderJournal();
    // A list that is given but empty is not the same as no list: it creates the feature without
    // any shop link, and the empty names add no statement either.
    const qint64 nue =
        tests::attendre(worker.ajouterCaracteristique(connexion(), prefixeCaracteristiques, QList<qint64>{}, 0, {}));
    EXPECT_EQ(requetes().size(), 1); // the feature row only
    EXPECT_EQ(valeur("SELECT COUNT(*) FROM ps_feature_shop WHERE id_feature = ?", {nue}), QVariant(qint64(0)));

    // A given list replaces the default and is not added to it. Shop 1 is linked here because it
    // is in the list.
    const qint64 deux = tests::attendre(
        worker.ajouterCaracteristique(connexion(), prefixeCaracteristiques, QList<qint64>{1, 2}, 0, {}));
    EXPECT_EQ(entiers(QStringLiteral("SELECT id_shop FROM ps_feature_shop WHERE id_feature = %1 ORDER BY id_shop")
                          .arg(deux)),
              (QList<qint64>{1, 2}));
}

TEST_F(WorkerCaracteristiqueMysqlTest, UneCreationQuiEchoueNeLaisseRien)
{
    // `tableEchec` is the table whose write fails and `tableBase` the main table, whose row must
    // not remain after that failure.
    struct Cas {
        const char* nom;
        const char* tableEchec;
        bool caracteristique;
        const char* tableBase;
    };
    // The link case relies on `nullopt` being passed for the shops: it makes the worker write a
    // link to shop 1, so there is a `feature_shop` write to fail. An empty list would send none.
    const std::vector<Cas> cas = {
        {"textes de la valeur", "feature_value_lang", false, "feature_value"},
        {"noms de la caractéristique", "feature_lang", true, "feature"},
        {"lien de la caractéristique", "feature_shop", true, "feature"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The creation is handed over as a callable so that the inherited helper can run it
        // between its own preparation and its checks.
        verifierCreationAnnulee(c.tableEchec, c.tableBase, [&] {
            if (c.caracteristique)
                tests::attendre(worker.ajouterCaracteristique(connexion(), prefixeCaracteristiques, std::nullopt, 0,
                                                              {{0, 1, QStringLiteral("Couleur")}}));
            else
                tests::attendre(worker.ajouterValeur(connexion(), prefixeCaracteristiques, false, 7,
                                                     {{0, 1, QStringLiteral("Laine")}, {0, 2, QStringLiteral("Wool")}}));
        });
    }
}

TEST_F(WorkerCaracteristiqueMysqlTest, SupprimerDesCaracteristiquesSupprimeLeursValeursDAbord)
{
    insererCaracteristiques();
    // Empty lists are accepted by both deletions and send nothing, which avoids an invalid `IN
    // ()`.
    tests::attendre(worker.supprimerCaracteristiques(connexion(), prefixeCaracteristiques, {}));
    tests::attendre(worker.supprimerValeurs(connexion(), prefixeCaracteristiques, {}));
    EXPECT_EQ(requetes(), QStringList());

    // Feature 5 has no value: the selection, then its three tables only.
    tests::attendre(worker.supprimerCaracteristiques(connexion(), prefixeCaracteristiques, {5}));
    // The value ids are selected first even when there are none, since the value texts are keyed
    // by value id and could not be found once the value rows were gone. An empty selection then
    // skips both value deletions.
    const QStringList sansValeurs = requetes();
    ASSERT_EQ(sansValeurs.size(), 4);
    EXPECT_TRUE(sansValeurs[0].startsWith(QStringLiteral("SELECT `id_feature_value` FROM `ps_feature_value` WHERE")));
    EXPECT_TRUE(sansValeurs[1].startsWith(QStringLiteral("DELETE FROM `ps_feature_lang`")));
    EXPECT_TRUE(sansValeurs[2].startsWith(QStringLiteral("DELETE FROM `ps_feature_shop`")));
    EXPECT_TRUE(sansValeurs[3].startsWith(QStringLiteral("DELETE FROM `ps_feature` ")));

    viderJournal();
    tests::attendre(worker.supprimerCaracteristiques(connexion(), prefixeCaracteristiques, {7}));
    const QStringList avecValeurs = requetes();
    // Feature 7 has values 1 and 2, so two deletions are added to the four statements seen above:
    // the texts, then the values, both before the feature's own tables.
    ASSERT_EQ(avecValeurs.size(), 6);
    EXPECT_TRUE(avecValeurs[1].startsWith(QStringLiteral("DELETE FROM `ps_feature_value_lang` WHERE `id_feature_value` IN (?, ?)")));
    EXPECT_TRUE(avecValeurs[2].startsWith(QStringLiteral("DELETE FROM `ps_feature_value` ")));
    // Features 5 and 7 are gone. Value 4 stays below because its feature 99 was not among the
    // deleted ones.
    EXPECT_EQ(entiers("SELECT id_feature FROM ps_feature"), QList<qint64>{3});
    EXPECT_EQ(entiers("SELECT id_feature_value FROM ps_feature_value ORDER BY id_feature_value"),
              (QList<qint64>{3, 4}));
    EXPECT_EQ(base().compter("feature_shop"), 0);

    // Deleting a value on its own removes its texts but keeps its feature: feature 3 remains
    // although it has no value left.
    tests::attendre(worker.supprimerValeurs(connexion(), prefixeCaracteristiques, {3}));
    EXPECT_EQ(entiers("SELECT id_feature_value FROM ps_feature_value_lang"), QList<qint64>{4});
    EXPECT_EQ(entiers("SELECT id_feature FROM ps_feature"), QList<qint64>{3});
}

TEST_F(WorkerCaracteristiqueMysqlTest, UneSuppressionDeValeursQuiEchoueEstJournaliseeParLesDeux)
{
    insererCaracteristiques();
    // The failure is set on `feature_value`, after the texts of values 1 and 2 have been deleted,
    // so the counts below can only hold if that first deletion is rolled back.
    base().declencherEchec(QStringLiteral("feature_value"), QStringLiteral("BEFORE DELETE"));
    EXPECT_THROW(tests::attendre(worker.supprimerCaracteristiques(connexion(), prefixeCaracteristiques, {7})),
                 MysqlException);
    const QStringList erreurs = messagesDeNiveau(NiveauDebug::erreur);
    // The inner deletion of values logs first, then the deletion of features that called it, so a
    // single failure leaves two lines in that order.
    ASSERT_EQ(erreurs.size(), 2);
    // Translating the key with an empty error text gives the fixed beginning of the message, which
    // allows a comparison without knowing the database's own wording.
    EXPECT_TRUE(erreurs[0].startsWith(traduire(QStringLiteral("workers.erreur_suppression_valeurs_caracteristiques"),
                                               {{QStringLiteral("erreur"), QString()}})));
    EXPECT_TRUE(erreurs[1].startsWith(traduire(QStringLiteral("workers.erreur_suppression_caracteristiques"),
                                               {{QStringLiteral("erreur"), QString()}})));
    // Nothing went: the value texts deleted before the failure are back.
    EXPECT_EQ(base().compter("feature_value_lang"), 4);
    EXPECT_EQ(base().compter("feature"), 3);

    viderJournal();
    // The trigger is still in place. Called directly, the value deletion has no outer operation
    // around it, so the failure is logged once, and the text of value 3 is restored.
    EXPECT_THROW(tests::attendre(worker.supprimerValeurs(connexion(), prefixeCaracteristiques, {3})), MysqlException);
    EXPECT_EQ(messagesDeNiveau(NiveauDebug::erreur).size(), 1);
    EXPECT_EQ(base().compter("feature_value_lang"), 4);
}

// An older shop's feature values have no position: the first change of one is left out with a
// warning, the connection remembers it, and the other fields are written as before.
class WorkerCaracteristiqueMysqlAncienTest : public tests::TestWorkerGroupesMysql<WorkerCaracteristiqueMysql> {
public:
    // Only the schema changes. The worker, the prefix and the helpers are the same as in the other
    // suite.
    WorkerCaracteristiqueMysqlAncienTest() : TestWorkerGroupesMysql(tests::SchemaMysql::ancien) {}
};

TEST_F(WorkerCaracteristiqueMysqlAncienTest, LaPositionDUneValeurEstIgnoreeSansSaColonne)
{
    base().inserer("feature", ligneGroupes({{"id_feature", 7}, {"position", 0}}));
    base().inserer("feature_value", ligneGroupes({{"id_feature_value", 1}, {"id_feature", 7}, {"custom", 0}}));
    base().inserer("feature_value_lang", ligneGroupes({{"id_feature_value", 1}, {"id_lang", 1}, {"value", "Coton"}}));
    // The warning names the column together with its table. That matters because
    // `feature.position` does exist in this schema and is written further down.
    const QString avertissement = traduire(QStringLiteral("workers.colonne_absente_version_ancienne"),
                                           {{QStringLiteral("colonne"), QStringLiteral("feature_value.position")}});

    tests::attendre(worker.modifierValeurParChamp(connexion(), prefixeCaracteristiques, 1, QStringLiteral("position"),
                                                  QStringLiteral("4"), std::nullopt, std::nullopt));
    // The call returns normally: a missing column is reported as one warning and not as an error.
    EXPECT_EQ(messagesDeNiveau(NiveauDebug::avertissement), QStringList{avertissement});

    // A new worker on the same connection sends no position at all.
    viderJournal();
    // A second worker separates the two possible places for the memory. If the worker held it,
    // this one would try the column again and send a statement.
    WorkerCaracteristiqueMysql suivant{debug()};
    tests::attendre(suivant.modifierValeurParChamp(connexion(), prefixeCaracteristiques, 1, QStringLiteral("position"),
                                                   QStringLiteral("5"), std::nullopt, std::nullopt));
    EXPECT_EQ(requetes(), QStringList());
    EXPECT_EQ(messagesDeNiveau(NiveauDebug::erreur), QStringList());

    // The memory concerns one column only, so the text, the custom flag and the feature's own
    // position must still be written. The flag is given here as "1", another accepted form besides
    // "true" and "false".
    tests::attendre(suivant.modifierValeurParChamp(connexion(), prefixeCaracteristiques, 1, QStringLiteral("value"),
                                                   QStringLiteral("Lin"), 1, std::nullopt));
    tests::attendre(suivant.modifierValeurParChamp(connexion(), prefixeCaracteristiques, 1, QStringLiteral("custom"),
                                                   QStringLiteral("1"), std::nullopt, std::nullopt));
    tests::attendre(suivant.modifierCaracteristiqueParChamp(connexion(), prefixeCaracteristiques, 7,
                                                            QStringLiteral("position"), QStringLiteral("3"), std::nullopt,
                                                            std::nullopt));
    // Gathers the three writes in one string: custom 1, text "Lin", feature position 3.
    EXPECT_EQ(valeur("SELECT CONCAT_WS('/', fv.custom, fvl.value, f.position) FROM ps_feature_value fv "
                     "JOIN ps_feature_value_lang fvl ON fvl.id_feature_value = fv.id_feature_value "
                     "JOIN ps_feature f ON f.id_feature = fv.id_feature"),
              QVariant(QStringLiteral("1/Lin/3")));
}

} // namespace
