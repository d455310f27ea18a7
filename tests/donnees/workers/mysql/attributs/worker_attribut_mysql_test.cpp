// The attribute worker on the shop's real schema: reads of groups and values, shop links,
// one-field updates, creations and deletions.
#include "config/exceptions.h"
#include "donnees/workers/mysql/attributs/fixture_groupes_mysql.h"
#include "donnees/workers/sqlite/lignes_indexees.h"
#include "donnees/workers/mysql/worker_attribut_mysql.h"
#include "support/attente.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using tests::ligneGroupes;

// Passed to the worker calls as the table prefix. The read-back queries in these tests spell "ps_"
// out in their SQL, while base().inserer() and base().compter() take table names without it, so
// changing this constant alone would make the checks look at other tables than the worker writes
// to.
const QString prefixeAttributs = QStringLiteral("ps_");

// --- Assembly, without a server --------------------------------------------------------------

TEST(WorkerAttributMysqlAssemblage, LesValeursNullesPrennentLeursDefauts)
{
    // The flat lists below are cut into rows by the number of columns: 21 values over 7 columns
    // make three groups, 12 values over 6 columns make two values. A column added here needs one
    // more value in each row, or the later cells shift.
    const QStringList colonnesGroupes{"id_attribute_group", "is_color_group", "group_type", "position",
                                      "id_lang",            "name",           "public_name"};
    const LignesIndexees groupes(colonnesGroupes,
                                 {4, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                  5, 2, QStringLiteral("radio"), 3, 1, QByteArray("Pointure"), QVariant(),
                                  QStringLiteral("x"), 1, QStringLiteral("color"), 0, QVariant(), QVariant(), QVariant()});
    const QStringList colonnesValeurs{"id_attribute", "id_attribute_group", "color", "position", "id_lang", "name"};
    // Value 9 has a language but a NULL name, value 8 has neither. The two rows separate
    // "translated with an empty name" from "no translation at all".
    const LignesIndexees valeurs(colonnesValeurs, {9, 4, QVariant(), QVariant(), 1, QVariant(),
                                                   8, 5, QStringLiteral("#fff"), 2, QVariant(), QVariant()});

    // The two result sets are joined in memory on id_attribute_group, so value 9 lands in group 4
    // and value 8 in group 5. No connection is involved, which is why this test does not use the
    // fixture.
    const QList<GroupeAttribut> lus = WorkerAttributMysql::_parserGroupesEtValeurs(groupes, valeurs);
    // Stops the test here on a wrong size, since the checks below index the list directly.
    ASSERT_EQ(lus.size(), 3);

    // No type, no colour flag, no position, no name.
    EXPECT_EQ(lus[0].idGroupeAttribut, 4);
    // A NULL group_type falls back to "select", while group 5 below supplies its own type.
    EXPECT_EQ(lus[0].typeGroupe, QStringLiteral("select"));
    EXPECT_FALSE(lus[0].estGroupeCouleur);
    EXPECT_EQ(lus[0].positionGroupe, 0);
    EXPECT_TRUE(lus[0].languesGroupe.isEmpty());
    // Qt compares a null QString equal to an empty one, so this check accepts either.
    EXPECT_EQ(lus[0].nomGroupe, QString());
    ASSERT_EQ(lus[0].valeurs.size(), 1);
    // A NULL colour stays "no colour". An empty text in the column is a different case and comes
    // back as an optional holding "", as the server test of the group reads checks.
    EXPECT_EQ(lus[0].valeurs[0].couleur, std::nullopt);
    // The language id decides whether an entry exists: id_lang 1 with a NULL name still gives the
    // entry {9, 1, ""}, whereas value 8, without id_lang, gives none.
    EXPECT_EQ(lus[0].valeurs[0].languesValeur, (QList<ValeurAttributLangue>{{9, 1, QString()}}));
    EXPECT_EQ(lus[0].valeurs[0].nom, QString());

    // A flag of 2 is no colour group; a name arriving as bytes is read as text, a NULL public
    // name as "".
    EXPECT_FALSE(lus[1].estGroupeCouleur);
    EXPECT_EQ(lus[1].languesGroupe, (QList<AttributGroupeLangue>{{5, 1, QStringLiteral("Pointure"), QString()}}));
    EXPECT_EQ(lus[1].valeurs[0].languesValeur, QList<ValeurAttributLangue>());
    EXPECT_EQ(lus[1].valeurs[0].couleur, std::optional<QString>(QStringLiteral("#fff")));

    // An unreadable id reads 0.
    EXPECT_EQ(lus[2].idGroupeAttribut, 0);
    // The flag is 1 here. Together with the NULL and the 2 above, this pins the rule that those
    // two do not make a colour group and 1 does.
    EXPECT_TRUE(lus[2].estGroupeCouleur);
}

// --- On the server ----------------------------------------------------------------------------

class WorkerAttributMysqlTest : public tests::TestWorkerGroupesMysql<WorkerAttributMysql> {
protected:
    // Group 1 "Couleur" (colour, position 1, named in languages 2 then 1), group 2 (radio,
    // position 0, no names), group 3 "Taille" (position 1). Values: 1 "Rouge" (red, position 1)
    // and 2 (no name, position 0) of group 1; 3 "S" of group 3; 4 of group 99, which does not
    // exist.
    void insererAttributs()
    {
        // Groups 1 and 3 share position 1, so their relative order depends on the second sort key.
        // The reads are expected to give 2, 1, 3: position 0 first, then the tie by ascending id.
        base().inserer("attribute_group", ligneGroupes({{"id_attribute_group", 1}, {"is_color_group", 1},
                                                        {"group_type", "color"}, {"position", 1}}));
        base().inserer("attribute_group", ligneGroupes({{"id_attribute_group", 2}, {"is_color_group", 0},
                                                        {"group_type", "radio"}, {"position", 0}}));
        base().inserer("attribute_group", ligneGroupes({{"id_attribute_group", 3}, {"is_color_group", 0},
                                                        {"group_type", "select"}, {"position", 1}}));
        // Language 2 goes in before language 1, here and for value 1 below, so a read that merely
        // followed insertion order would give the wrong default name.
        base().inserer("attribute_group_lang", ligneGroupes({{"id_attribute_group", 1}, {"id_lang", 2},
                                                             {"name", "Colour"}, {"public_name", "Colour pub"}}));
        base().inserer("attribute_group_lang", ligneGroupes({{"id_attribute_group", 1}, {"id_lang", 1},
                                                             {"name", "Couleur"}, {"public_name", "Couleur pub"}}));
        base().inserer("attribute_group_lang", ligneGroupes({{"id_attribute_group", 3}, {"id_lang", 1},
                                                             {"name", "Taille"}, {"public_name", "Taille"}}));
        base().inserer("attribute", ligneGroupes({{"id_attribute", 1}, {"id_attribute_group", 1},
                                                  {"color", "#ff0000"}, {"position", 1}}));
        base().inserer("attribute", ligneGroupes({{"id_attribute", 2}, {"id_attribute_group", 1}, {"color", ""},
                                                  {"position", 0}}));
        base().inserer("attribute", ligneGroupes({{"id_attribute", 3}, {"id_attribute_group", 3}, {"color", ""},
                                                  {"position", 0}}));
        // The orphan counts in the totals: the tests that expect nothing to be deleted look for 4
        // rows in attribute and 4 in attribute_lang, and the deletion of groups 1 to 3 must leave
        // this one behind.
        base().inserer("attribute", ligneGroupes({{"id_attribute", 4}, {"id_attribute_group", 99}, {"color", ""},
                                                  {"position", 0}}));
        base().inserer("attribute_lang", ligneGroupes({{"id_attribute", 1}, {"id_lang", 2}, {"name", "Red"}}));
        base().inserer("attribute_lang", ligneGroupes({{"id_attribute", 1}, {"id_lang", 1}, {"name", "Rouge"}}));
        base().inserer("attribute_lang", ligneGroupes({{"id_attribute", 3}, {"id_lang", 1}, {"name", "S"}}));
        base().inserer("attribute_lang", ligneGroupes({{"id_attribute", 4}, {"id_lang", 1}, {"name", "Orphelin"}}));
        // One link on each side, with different shops. The link test compares the complete lists,
        // so another row here would have to be added there too.
        base().inserer("attribute_group_shop", ligneGroupes({{"id_attribute_group", 1}, {"id_shop", 1}}));
        base().inserer("attribute_shop", ligneGroupes({{"id_attribute", 1}, {"id_shop", 2}}));
    }

    static QList<qint64> idsGroupes(const QList<GroupeAttribut>& groupes)
    {
        // The ids keep the order of the list, so comparing them checks the sorting as well as the
        // content.
        return ids(groupes, &GroupeAttribut::idGroupeAttribut);
    }
};

TEST_F(WorkerAttributMysqlTest, LesGroupesViennentParPositionAvecLeursNomsEtLeursValeurs)
{
    insererAttributs();
    const QList<GroupeAttribut> groupes = tests::attendre(worker.recupererGroupesBDD(connexion(), prefixeAttributs, false));
    // One statement for the groups and one for the values, whatever the number of groups. The rows
    // inserted by insererAttributs() do not appear in this count.
    EXPECT_EQ(requetes().size(), 2);
    ASSERT_EQ(idsGroupes(groupes), (QList<qint64>{2, 1, 3}));

    const GroupeAttribut& sansNom = groupes[0];
    EXPECT_EQ(sansNom.nomGroupe, QString());
    EXPECT_EQ(sansNom.nomPublicGroupe, QString());
    EXPECT_TRUE(sansNom.languesGroupe.isEmpty());
    EXPECT_EQ(sansNom.typeGroupe, QStringLiteral("radio"));
    EXPECT_FALSE(sansNom.estGroupeCouleur);
    EXPECT_TRUE(sansNom.valeurs.isEmpty());

    // Names from the lowest language, not from the first row inserted.
    const GroupeAttribut& couleur = groupes[1];
    EXPECT_EQ(couleur.languesGroupe,
              (QList<AttributGroupeLangue>{{1, 1, QStringLiteral("Couleur"), QStringLiteral("Couleur pub")},
                                           {1, 2, QStringLiteral("Colour"), QStringLiteral("Colour pub")}}));
    EXPECT_EQ(couleur.nomGroupe, QStringLiteral("Couleur"));
    EXPECT_EQ(couleur.nomPublicGroupe, QStringLiteral("Couleur pub"));
    EXPECT_TRUE(couleur.estGroupeCouleur);
    EXPECT_EQ(couleur.typeGroupe, QStringLiteral("color"));
    EXPECT_EQ(couleur.positionGroupe, 1);
    ASSERT_EQ(couleur.valeurs.size(), 2);
    EXPECT_EQ(couleur.valeurs[0].idValeurAttribut, 2); // position 0 first
    EXPECT_EQ(couleur.valeurs[0].nom, QString());
    EXPECT_TRUE(couleur.valeurs[0].languesValeur.isEmpty());
    // The stored colour is '' and not NULL, so the optional holds an empty text instead of being
    // empty.
    EXPECT_EQ(couleur.valeurs[0].couleur, std::optional<QString>(QString()));
    const ValeurAttribut& rouge = couleur.valeurs[1];
    EXPECT_EQ(rouge.idGroupe, 1);
    EXPECT_EQ(rouge.nom, QStringLiteral("Rouge"));
    EXPECT_EQ(rouge.languesValeur, (QList<ValeurAttributLangue>{{1, 1, QStringLiteral("Rouge")},
                                                                {1, 2, QStringLiteral("Red")}}));
    EXPECT_EQ(rouge.couleur, std::optional<QString>(QStringLiteral("#ff0000")));
    EXPECT_EQ(rouge.position, 1);

    // Value 4's group does not exist: it is not anywhere.
    ASSERT_EQ(groupes[2].valeurs.size(), 1);
    EXPECT_EQ(groupes[2].valeurs[0].nom, QStringLiteral("S"));
    // Group 1 does have a row in attribute_group_shop, yet its shopIds stays empty: this read does
    // not load the shop links, which come from recupererAttributeGroupShopBDD.
    for (const GroupeAttribut& g : groupes)
        EXPECT_TRUE(g.shopIds.isEmpty()) << g.idGroupeAttribut;
}

TEST_F(WorkerAttributMysqlTest, LesGroupesSeulsFontUneRequete)
{
    insererAttributs();
    // With the last argument true the statement for the values is skipped. An empty `valeurs` then
    // says nothing about the group: groups 1 and 3 do have values in the database.
    const QList<GroupeAttribut> groupes = tests::attendre(worker.recupererGroupesBDD(connexion(), prefixeAttributs, true));
    EXPECT_EQ(requetes().size(), 1);
    EXPECT_EQ(idsGroupes(groupes), (QList<qint64>{2, 1, 3}));
    for (const GroupeAttribut& g : groupes)
        EXPECT_TRUE(g.valeurs.isEmpty()) << g.idGroupeAttribut;
}

TEST_F(WorkerAttributMysqlTest, LesLecturesParIdsNeLisentQueCesGroupes)
{
    insererAttributs();

    // An empty id list must return before any SQL is built, because MySQL rejects `IN ()` as a
    // syntax error.
    EXPECT_TRUE(tests::attendre(worker.recupererGroupesParIdsBDD(connexion(), prefixeAttributs, {})).isEmpty());
    EXPECT_TRUE(tests::attendre(worker.recupererGroupesDepuisValeursBDD(connexion(), prefixeAttributs, {})).isEmpty());
    EXPECT_EQ(requetes(), QStringList());

    // Neither value exists, so the statement that looks up their groups finds nothing and the read
    // ends there, without asking for groups or values. The list gets one placeholder per id.
    EXPECT_TRUE(tests::attendre(worker.recupererGroupesDepuisValeursBDD(connexion(), prefixeAttributs, {77, 78})).isEmpty());
    EXPECT_EQ(requetes().size(), 1);
    EXPECT_TRUE(requetes().first().contains(QStringLiteral("`id_attribute` IN (?, ?)")));

    // The group of value 1 comes with all its values.
    viderJournal();
    const QList<GroupeAttribut> depuisValeur =
        tests::attendre(worker.recupererGroupesDepuisValeursBDD(connexion(), prefixeAttributs, {1, 2}));
    // Values 1 and 2 both belong to group 1, which must come back once and not once per value
    // asked for.
    ASSERT_EQ(idsGroupes(depuisValeur), QList<qint64>{1});
    EXPECT_EQ(depuisValeur[0].valeurs.size(), 2);
    // The lookup of the groups owning the values, then the groups, then their values.
    EXPECT_EQ(requetes().size(), 3);

    const QList<GroupeAttribut> parIds =
        tests::attendre(worker.recupererGroupesParIdsBDD(connexion(), prefixeAttributs, {3, 1, 50}));
    // The result follows position and id, not the order asked for: {3, 1, 50} gives 1 then 3. The
    // unknown id 50 is left out without an error.
    EXPECT_EQ(idsGroupes(parIds), (QList<qint64>{1, 3}));
    EXPECT_EQ(parIds[1].valeurs.size(), 1);

    const std::optional<GroupeAttribut> groupe = tests::attendre(worker.recupererGroupeParIdBDD(connexion(), prefixeAttributs, 3));
    ASSERT_TRUE(groupe);
    EXPECT_EQ(groupe->nomGroupe, QStringLiteral("Taille"));
    // An unknown id gives an empty optional, not an exception, unlike the updates by field, which
    // fail on a missing row.
    EXPECT_FALSE(tests::attendre(worker.recupererGroupeParIdBDD(connexion(), prefixeAttributs, 42)));
}

TEST_F(WorkerAttributMysqlTest, LesLiensAuxBoutiquesSeLisentEnEntiers)
{
    insererAttributs();
    EXPECT_EQ(tests::attendre(worker.recupererAttributeGroupShopBDD(connexion(), prefixeAttributs)),
              QList<Ligne>{ligneGroupes({{"id_attribute_group", qint64(1)}, {"id_shop", qint64(1)}})});
    EXPECT_EQ(tests::attendre(worker.recupererAttributeShopBDD(connexion(), prefixeAttributs)),
              QList<Ligne>{ligneGroupes({{"id_attribute", qint64(1)}, {"id_shop", qint64(2)}})});
}

TEST_F(WorkerAttributMysqlTest, LierUnGroupeAuxBoutiquesEcritUneLigneParBoutique)
{
    insererAttributs();
    // Group 2 has no link in the inserted data, so the rows read back can only come from this
    // call.
    tests::attendre(worker.associerGroupeABoutiques(connexion(), prefixeAttributs, 2, {1, 3}));
    EXPECT_EQ(entiers("SELECT id_shop FROM ps_attribute_group_shop WHERE id_attribute_group = 2 ORDER BY id_shop"),
              (QList<qint64>{1, 3}));

    viderJournal();
    // An empty list means "no shop" for both calls, not "all shops": nothing is sent, and the
    // links to shops 1 and 3 just written remain.
    tests::attendre(worker.associerGroupeABoutiques(connexion(), prefixeAttributs, 2, {}));
    tests::attendre(worker.dissocierGroupeDeBoutiques(connexion(), prefixeAttributs, 2, {}));
    EXPECT_EQ(requetes(), QStringList());

    // Only the listed shop is unlinked: from {1, 3}, removing 3 leaves 1.
    tests::attendre(worker.dissocierGroupeDeBoutiques(connexion(), prefixeAttributs, 2, {3}));
    EXPECT_EQ(entiers("SELECT id_shop FROM ps_attribute_group_shop WHERE id_attribute_group = 2"), QList<qint64>{1});
    // The values' own links stay.
    EXPECT_EQ(base().compter("attribute_shop"), 1);
}

TEST_F(WorkerAttributMysqlTest, UnChampSeModifieDansSaTable)
{
    // `groupe` chooses between the group and the value update, both applied to id 1. `lecture` is
    // the query run afterwards and `attendu` what its first column must hold. `idShop` is used for
    // groups only, as the value update takes no shop.
    struct Cas {
        const char* nom;
        bool groupe;
        QString champ;
        QString valeur;
        std::optional<qint64> idLangue;
        std::optional<qint64> idShop;
        QString lecture;
        QVariant attendu;
    };
    // The GROUP_CONCAT reads put both languages in one text, ordered by language:
    // "Rouge,Vermillon" shows that language 2 changed and that language 1 did not. The new values
    // always arrive as text, so "false" must be stored as 0 and "7" as 7. "nom" and "name" both
    // reach the name column.
    const std::vector<Cas> cas = {
        {"nom d'une valeur en langue 2", false, "nom", "Vermillon", 2, std::nullopt,
         "SELECT GROUP_CONCAT(name ORDER BY id_lang) FROM ps_attribute_lang WHERE id_attribute = 1", "Rouge,Vermillon"},
        {"name d'un groupe, langue 1 et boutique 2", true, "name", "Coloris", 1, 2,
         "SELECT GROUP_CONCAT(name ORDER BY id_lang) FROM ps_attribute_group_lang WHERE id_attribute_group = 1",
         "Coloris,Colour"},
        {"public_name d'un groupe", true, "public_name", "Teinte", 2, std::nullopt,
         "SELECT public_name FROM ps_attribute_group_lang WHERE id_attribute_group = 1 AND id_lang = 2", "Teinte"},
        {"drapeau couleur en texte", true, "is_color_group", "false", std::nullopt, std::nullopt,
         "SELECT is_color_group FROM ps_attribute_group WHERE id_attribute_group = 1", qint64(0)},
        {"type de groupe", true, "group_type", "radio", std::nullopt, std::nullopt,
         "SELECT group_type FROM ps_attribute_group WHERE id_attribute_group = 1", "radio"},
        {"couleur d'une valeur", false, "color", "#00ff00", std::nullopt, std::nullopt,
         "SELECT color FROM ps_attribute WHERE id_attribute = 1", "#00ff00"},
        {"position d'une valeur", false, "position", "7", std::nullopt, std::nullopt,
         "SELECT position FROM ps_attribute WHERE id_attribute = 1", qint64(7)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Inserted again for each case because the loop ends by emptying the database. Without
        // that pair, the same ids would be inserted twice and one case's change could show in the
        // next.
        insererAttributs();
        if (c.groupe)
            tests::attendre(worker.modifierGroupeParChamp(connexion(), prefixeAttributs, 1, c.champ, c.valeur,
                                                          c.idLangue, c.idShop));
        else
            tests::attendre(worker.modifierValeurParChamp(connexion(), prefixeAttributs, 1, c.champ, c.valeur,
                                                          c.idLangue));
        EXPECT_EQ(valeur(c.lecture), c.attendu);
        base().vider();
    }
}

// A group or value the shop deleted meanwhile fails as "not found"; an unchanged value of one
// that is there still succeeds.
TEST_F(WorkerAttributMysqlTest, UnChampDUneLigneQueLaBoutiqueNAPlusEchoue)
{
    // Inserted once, outside the loop: the cases either target an id that does not exist or write
    // the value already stored, so none of them changes the data for the next.
    insererAttributs();
    struct Cas {
        const char* nom;
        bool groupe;
        qint64 id;
        QString champ;
        QString valeur;
        std::optional<qint64> idLangue;
        QString cle; // empty: succeeds
    };
    // Id 40 exists in neither table. The last two cases write what is already there, position 1
    // and "#ff0000": MySQL then reports no changed row, just as for a missing one, so the worker
    // cannot tell the two apart from that count alone.
    const std::vector<Cas> cas = {
        {"position d'un groupe absent", true, 40, "position", "3", std::nullopt, "workers.erreur_groupe_attributs_introuvable"},
        {"nom d'un groupe absent", true, 40, "name", "Teinte", 1, "workers.erreur_groupe_attributs_introuvable"},
        {"couleur d'une valeur absente", false, 40, "color", "#000000", std::nullopt, "workers.erreur_attribut_introuvable"},
        {"nom d'une valeur absente", false, 40, "nom", "Noir", 1, "workers.erreur_attribut_introuvable"},
        {"même position d'un groupe présent", true, 1, "position", "1", std::nullopt, ""},
        {"même couleur d'une valeur présente", false, 1, "color", "#ff0000", std::nullopt, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Emptied for each case, so that the exact number of warnings or errors checked below
        // belongs to this case only.
        viderJournal();
        // Stays empty when the update succeeds. Only ErreurSimple is caught: an exception of
        // another type leaves the test body and fails it, instead of passing for "not found".
        std::optional<QString> echec;
        try {
            if (c.groupe)
                tests::attendre(worker.modifierGroupeParChamp(connexion(), prefixeAttributs, c.id, c.champ, c.valeur,
                                                              c.idLangue, std::nullopt));
            else
                tests::attendre(worker.modifierValeurParChamp(connexion(), prefixeAttributs, c.id, c.champ, c.valeur,
                                                              c.idLangue));
        } catch (const ErreurSimple& erreur) {
            echec = erreur.message();
        }
        if (c.cle.isEmpty()) {
            EXPECT_EQ(echec, std::nullopt);
            // Success is not silent: the unchanged row leaves exactly one warning, which names the
            // id.
            EXPECT_EQ(messagesDeNiveau(NiveauDebug::avertissement),
                      QStringList{traduire(QStringLiteral("helper_worker_mysql.aucune_ligne_affectee"), {{QStringLiteral("id"), c.id}})});
        } else {
            EXPECT_EQ(echec, traduire(c.cle, {{QStringLiteral("id"), c.id}}));
            EXPECT_EQ(messagesDeNiveau(NiveauDebug::erreur).size(), 1);
        }
    }
    // A failed update must not create the missing row: the totals are still those of
    // insererAttributs().
    EXPECT_EQ(base().compter(QStringLiteral("attribute_group")), 3);
    EXPECT_EQ(base().compter(QStringLiteral("attribute")), 4);
}

TEST_F(WorkerAttributMysqlTest, UnChampQuOnNePeutEcrireEchoueSansRequete)
{
    insererAttributs();
    // The public name is stored per language, so without a language there is no row to choose. The
    // call is refused as a wrong argument, not as a database error.
    EXPECT_THROW(tests::attendre(worker.modifierGroupeParChamp(connexion(), prefixeAttributs, 1,
                                                               QStringLiteral("public_name"), QStringLiteral("x"),
                                                               std::nullopt, std::nullopt)),
                 std::invalid_argument);
    // A language is given this time, but public_name is a field of groups and is refused for a
    // value.
    EXPECT_THROW(tests::attendre(worker.modifierValeurParChamp(connexion(), prefixeAttributs, 1,
                                                               QStringLiteral("public_name"), QStringLiteral("x"), 1)),
                 std::invalid_argument);
    // Both refusals come before any statement is sent, yet each one still leaves an error in the
    // log.
    EXPECT_EQ(requetes(), QStringList());
    EXPECT_EQ(messagesDeNiveau(NiveauDebug::erreur).size(), 2);
    EXPECT_EQ(valeur("SELECT public_name FROM ps_attribute_group_lang WHERE id_attribute_group = 1 AND id_lang = 1"),
              QVariant(QStringLiteral("Couleur pub")));
}

TEST_F(WorkerAttributMysqlTest, UnGroupeCreeALaBoutique1SaufListeDonnee)
{
    // The leading 0 stands where the group id goes, which is unknown before the insert. The rows
    // read back below carry the generated id instead, as in "1:1:Taille:Choisir".
    const QList<AttributGroupeLangue> noms{{0, 1, QStringLiteral("Taille"), QStringLiteral("Choisir")},
                                           {0, 2, QStringLiteral("Size"), QStringLiteral("Pick")}};
    const qint64 id = tests::attendre(
        worker.ajouterGroupe(connexion(), prefixeAttributs, std::nullopt, true, 4, noms, QStringLiteral("color")));
    // The table is empty at this point, so the first generated id is 1. The checks that follow
    // write this 1 out, so inserting a group earlier in the test would break them.
    EXPECT_EQ(id, 1);
    const QList<Ligne> groupe = base().lire("SELECT is_color_group, group_type, position FROM ps_attribute_group");
    EXPECT_EQ(groupe, QList<Ligne>{ligneGroupes({{"is_color_group", qint64(1)},
                                                 {"group_type", QStringLiteral("color")},
                                                 {"position", qint64(4)}})});
    EXPECT_EQ(valeur("SELECT GROUP_CONCAT(CONCAT(id_attribute_group, ':', id_lang, ':', name, ':', public_name) "
                     "ORDER BY id_lang) FROM ps_attribute_group_lang"),
              QVariant(QStringLiteral("1:1:Taille:Choisir,1:2:Size:Pick")));
    // std::nullopt as the shop list means the default, shop 1.
    EXPECT_EQ(entiers("SELECT id_shop FROM ps_attribute_group_shop WHERE id_attribute_group = 1"), QList<qint64>{1});

    // A list that is given but empty is not the default: the group is created without any shop
    // link. In the same way, an empty list of names writes no language row.
    const qint64 sansBoutique = tests::attendre(worker.ajouterGroupe(connexion(), prefixeAttributs, QList<qint64>{},
                                                                     false, 0, {}, QStringLiteral("select")));
    EXPECT_EQ(valeur("SELECT COUNT(*) FROM ps_attribute_group_shop WHERE id_attribute_group = ?", {sansBoutique}),
              QVariant(qint64(0)));
    EXPECT_EQ(valeur("SELECT COUNT(*) FROM ps_attribute_group_lang WHERE id_attribute_group = ?", {sansBoutique}),
              QVariant(qint64(0)));

    const qint64 deuxBoutiques = tests::attendre(worker.ajouterGroupe(
        connexion(), prefixeAttributs, QList<qint64>{2, 3}, false, 0, {}, QStringLiteral("select")));
    // The id goes into the text because entiers() takes no bound values. A given list replaces the
    // default, so shop 1 is not added to {2, 3}.
    EXPECT_EQ(entiers(QStringLiteral("SELECT id_shop FROM ps_attribute_group_shop WHERE id_attribute_group = %1 "
                                     "ORDER BY id_shop").arg(deuxBoutiques)),
              (QList<qint64>{2, 3}));
}

TEST_F(WorkerAttributMysqlTest, UneValeurSansCouleurEnregistreUnTexteVideEtLaBoutique1)
{
    const QList<ValeurAttributLangue> noms{{0, 1, QStringLiteral("Bleu")}, {0, 2, QStringLiteral("Blue")}};
    // No group 5 is inserted by this test, and the creation goes through without it: the worker
    // does not check that the parent group exists.
    const qint64 id = tests::attendre(worker.ajouterValeur(connexion(), prefixeAttributs, std::nullopt, 5, 2, noms));
    // A missing colour is stored as empty text. A later read of the groups would therefore give an
    // optional holding "" for such a value, not an empty optional.
    EXPECT_EQ(base().lire("SELECT id_attribute, id_attribute_group, color, position FROM ps_attribute"),
              QList<Ligne>{ligneGroupes({{"id_attribute", id}, {"id_attribute_group", qint64(5)},
                                         {"color", QString()}, {"position", qint64(2)}})});
    EXPECT_EQ(valeur("SELECT GROUP_CONCAT(CONCAT(id_attribute, ':', id_lang, ':', name) ORDER BY id_lang) "
                     "FROM ps_attribute_lang"),
              QVariant(QStringLiteral("%1:1:Bleu,%1:2:Blue").arg(id)));
    EXPECT_EQ(base().lire("SELECT id_attribute, id_shop FROM ps_attribute_shop"),
              QList<Ligne>{ligneGroupes({{"id_attribute", id}, {"id_shop", qint64(1)}})});
}

TEST_F(WorkerAttributMysqlTest, UneCreationQuiEchoueNeLaisseRien)
{
    // `tableEchec` is the table made to refuse inserts, `tableBase` the one that holds the group
    // or value itself and must end up empty as well.
    struct Cas {
        const char* nom;
        const char* tableEchec;
        bool groupe;
        const char* tableBase;
    };
    const std::vector<Cas> cas = {
        {"noms du groupe", "attribute_group_lang", true, "attribute_group"},
        {"lien du groupe", "attribute_group_shop", true, "attribute_group"},
        {"noms de la valeur", "attribute_lang", false, "attribute"},
        {"lien de la valeur", "attribute_shop", false, "attribute"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The creation has to be awaited inside this lambda: the helper calls it within its try
        // block, and an exception raised later would escape the check.
        verifierCreationAnnulee(c.tableEchec, c.tableBase, [&] {
            // Both creations pass one name and leave the shops to their default, so each writes to
            // its language table and its shop table. With no names or an empty shop list, the
            // refusing table might receive no insert and the creation would succeed.
            if (c.groupe)
                tests::attendre(worker.ajouterGroupe(connexion(), prefixeAttributs, std::nullopt, false, 0,
                                                     {{0, 1, QStringLiteral("Taille"), QStringLiteral("Taille")}},
                                                     QStringLiteral("select")));
            else
                tests::attendre(worker.ajouterValeur(connexion(), prefixeAttributs, QStringLiteral("#000"), 1, 0,
                                                     {{0, 1, QStringLiteral("Noir")}}));
        });
    }
}

TEST_F(WorkerAttributMysqlTest, SupprimerDesGroupesSupprimeLeursValeursDAbord)
{
    insererAttributs();
    // Empty lists send nothing at all, not even the statement that selects the values to delete.
    tests::attendre(worker.supprimerGroupes(connexion(), prefixeAttributs, {}));
    tests::attendre(worker.supprimerValeurs(connexion(), prefixeAttributs, {}));
    EXPECT_EQ(requetes(), QStringList());

    // Group 2 has no value: the selection, then the group's three tables only.
    tests::attendre(worker.supprimerGroupes(connexion(), prefixeAttributs, {2}));
    const QStringList sansValeurs = requetes();
    // The selection finds no value, so the three deletes on the value tables are skipped. The
    // group's names and links go before the group row itself.
    ASSERT_EQ(sansValeurs.size(), 4);
    EXPECT_TRUE(sansValeurs[0].startsWith(QStringLiteral("SELECT `id_attribute` FROM `ps_attribute` WHERE")));
    EXPECT_TRUE(sansValeurs[1].startsWith(QStringLiteral("DELETE FROM `ps_attribute_group_lang`")));
    EXPECT_TRUE(sansValeurs[2].startsWith(QStringLiteral("DELETE FROM `ps_attribute_group_shop`")));
    EXPECT_TRUE(sansValeurs[3].startsWith(QStringLiteral("DELETE FROM `ps_attribute_group` ")));

    viderJournal();
    tests::attendre(worker.supprimerGroupes(connexion(), prefixeAttributs, {1, 3}));
    const QStringList avecValeurs = requetes();
    // One selection, three deletes for the values and three for the groups. The three placeholders
    // below are values 1 and 2 of group 1 and value 3 of group 3: the ids come from one selection
    // covering both groups.
    ASSERT_EQ(avecValeurs.size(), 7);
    EXPECT_TRUE(avecValeurs[1].startsWith(QStringLiteral("DELETE FROM `ps_attribute_lang` WHERE `id_attribute` IN (?, ?, ?)")));
    EXPECT_TRUE(avecValeurs[3].startsWith(QStringLiteral("DELETE FROM `ps_attribute` ")));
    // Group 2 went with the earlier call, so the three group tables are now empty.
    EXPECT_EQ(base().compter("attribute_group"), 0);
    EXPECT_EQ(base().compter("attribute_group_lang"), 0);
    EXPECT_EQ(base().compter("attribute_group_shop"), 0);
    // Only the orphan value 4 is left.
    EXPECT_EQ(entiers("SELECT id_attribute FROM ps_attribute"), QList<qint64>{4});
    EXPECT_EQ(entiers("SELECT id_attribute FROM ps_attribute_lang"), QList<qint64>{4});
    EXPECT_EQ(base().compter("attribute_shop"), 0);
}

TEST_F(WorkerAttributMysqlTest, UneSuppressionQuiEchoueNeSupprimeRien)
{
    insererAttributs();
    // The delete on attribute_group comes last, after those on the value tables and the group's
    // names and links. Refusing it therefore tests the rollback of everything already deleted: the
    // totals below are the full 3, 4 and 4 rows.
    base().declencherEchec(QStringLiteral("attribute_group"), QStringLiteral("BEFORE DELETE"));
    EXPECT_THROW(tests::attendre(worker.supprimerGroupes(connexion(), prefixeAttributs, {1})), MysqlException);
    EXPECT_EQ(base().compter("attribute_group_lang"), 3);
    EXPECT_EQ(base().compter("attribute_lang"), 4);
    EXPECT_EQ(base().compter("attribute"), 4);
}

TEST_F(WorkerAttributMysqlTest, UnPrefixeRefuseEchoueAvantToutSql)
{
    insererAttributs();
    // The backtick would close the quoted table name and the rest would be read as SQL of its own.
    // A prefix goes into the statement as text, since a table name cannot be a bound parameter, so
    // it has to be checked beforehand.
    const QString prefixe = QStringLiteral("ps_` ; DROP TABLE ps_attribute; -- ");
    // Reads, a creation, a deletion and a shop link are each tried, because every entry point
    // receives the prefix and must refuse it itself.
    EXPECT_THROW(tests::attendre(worker.recupererGroupesBDD(connexion(), prefixe, false)), ErreurSimple);
    EXPECT_THROW(tests::attendre(worker.recupererAttributeShopBDD(connexion(), prefixe)), ErreurSimple);
    EXPECT_THROW(tests::attendre(worker.ajouterValeur(connexion(), prefixe, std::nullopt, 1, 0, {})), ErreurSimple);
    EXPECT_THROW(tests::attendre(worker.supprimerValeurs(connexion(), prefixe, {1})), ErreurSimple);
    EXPECT_THROW(tests::attendre(worker.associerGroupeABoutiques(connexion(), prefixe, 1, {1})), ErreurSimple);
    // The empty log shows that the refusal came before the first statement, and not as an error
    // returned by the server.
    EXPECT_EQ(requetes(), QStringList());
    EXPECT_EQ(base().compter("attribute"), 4);
}

} // namespace
