// Attribute groups and features against the shop double: per-shop reads and reads by ids in
// slices, how answers become entities, the bodies of creations and updates, shop associations
// and deletions.
#include "config/exceptions.h"
#include "donnees/workers/api/worker_attribut_api.h"
#include "donnees/workers/api/worker_caracteristique_api.h"
#include "fixture_catalogue.h"
#include "plateforme/traductions.h"

#include <QRegularExpression>

namespace {

using tests::attendre;
using tests::echecDe;
using tests::languesDouble;
using tests::ReponseProgrammee;
using tests::RequeteRecue;

// Gives the tests one accessor for each of the two workers. Both are built on the same journal and
// server, so the request and message counts in a test include what either worker did.
class AttributsApiTest : public tests::CatalogueApiTest {
protected:
    WorkerAttributApi attributs() const { return WorkerAttributApi(debug, serveur); }
    WorkerCaracteristiqueApi caracteristiques() const { return WorkerCaracteristiqueApi(debug, serveur); }

    // The ids named by a "[1|2|…]" filter.
    static QStringList idsFiltre(const RequeteRecue& q, const QString& filtre)
    {
        QString valeur = q.parametre(filtre);
        // Drops the two brackets, then splits: "[2|3|1]" has 7 characters, mid(1, 5) leaves
        // "2|3|1" and the result is three ids. Skipping empty parts makes "[]" an empty list and
        // not a list with one empty id.
        return valeur.mid(1, valeur.size() - 2).split(u'|', Qt::SkipEmptyParts);
    }
};

TEST_F(AttributsApiTest, LaLectureDUneBoutiqueDonneSesGroupesAvecValeursEtTextes)
{
    // The two colour indications contradict each other here, flag "0" with type "color", to show
    // which one is used.
    boutique.ajouterElement("product_options",
                            Ligne{{"id", 1}, {"is_color_group", "0"}, {"group_type", "color"}, {"position", 2},
                                  {"name", languesDouble({{1, "Couleur"}, {2, "Color"}})},
                                  {"public_name", languesDouble({{1, "Teinte"}, {2, "Shade"}})}},
                            {1});
    // The opposite contradiction, flag "1" with type "select". This group is in shops 1 and 2, so
    // both reads below must return it.
    boutique.ajouterElement("product_options",
                            Ligne{{"id", 2}, {"is_color_group", "1"}, {"group_type", "select"}, {"position", 0},
                                  {"name", "Taille"}, {"public_name", "Taille"}},
                            {1, 2});
    // Belongs to shop 2 alone, so it must be missing from the first read and present in the
    // second.
    boutique.ajouterElement("product_options",
                            Ligne{{"id", 3}, {"group_type", "radio"}, {"name", "Autre"}, {"public_name", "Autre"}}, {2});
    boutique.ajouterElement("product_option_values",
                            Ligne{{"id", 10}, {"id_attribute_group", 1}, {"color", "#FF0000"}, {"position", 1},
                                  {"name", languesDouble({{1, "Rouge"}, {2, "Red"}})}},
                            {1});
    // Has no colour, and its name is a plain text instead of a list by language.
    boutique.ajouterElement("product_option_values",
                            Ligne{{"id", 11}, {"id_attribute_group", 2}, {"position", 0}, {"name", "XL"}}, {1});

    const QList<GroupeAttribut> groupes = attendre(attributs().recupererAttributsPourBoutiqueAPI(1, false));
    ASSERT_EQ(groupes.size(), 2);
    const GroupeAttribut& couleur = groupes[0];
    EXPECT_EQ(couleur.idGroupeAttribut, 1);
    EXPECT_TRUE(couleur.estGroupeCouleur); // the type decides, not is_color_group
    EXPECT_EQ(couleur.typeGroupe, "color");
    EXPECT_EQ(couleur.positionGroupe, 2);
    EXPECT_EQ(couleur.nomGroupe, "Couleur");
    EXPECT_EQ(couleur.nomPublicGroupe, "Teinte");
    // Names and public names arrive as two separate lists and are joined by language: group id,
    // language id, name, public name.
    EXPECT_EQ(couleur.languesGroupe,
              (QList<AttributGroupeLangue>{{1, 1, "Couleur", "Teinte"}, {1, 2, "Color", "Shade"}}));
    // The read leaves this list empty, although the shop it asked for is known.
    EXPECT_TRUE(couleur.shopIds.isEmpty());
    ASSERT_EQ(couleur.valeurs.size(), 1);
    EXPECT_EQ(couleur.valeurs[0].idValeurAttribut, 10);
    EXPECT_EQ(couleur.valeurs[0].nom, "Rouge");
    EXPECT_EQ(couleur.valeurs[0].couleur, std::optional<QString>("#FF0000"));
    EXPECT_EQ(couleur.valeurs[0].languesValeur, (QList<ValeurAttributLangue>{{10, 1, "Rouge"}, {10, 2, "Red"}}));
    EXPECT_FALSE(groupes[1].estGroupeCouleur);
    ASSERT_EQ(groupes[1].valeurs.size(), 1);
    EXPECT_EQ(groupes[1].valeurs[0].nom, "XL");

    // Exactly two requests, groups first and then values: the values of all the groups come from
    // one read, not one read per group.
    const QList<RequeteRecue> lectures = boutique.requetes("/api/");
    ASSERT_EQ(lectures.size(), 2);
    EXPECT_EQ(lectures[0].chemin, "/api/product_options");
    EXPECT_EQ(lectures[1].chemin, "/api/product_option_values");
    // The shop is selected by id_shop alone, with no shop group beside it.
    for (const RequeteRecue& q : lectures) {
        EXPECT_EQ(q.parametre("id_shop"), "1");
        EXPECT_FALSE(q.aParametre("id_shop_group"));
    }

    // Clears the record of the first read, so that the count of requests below covers the second
    // read alone.
    boutique.viderRequetes();
    // With true as second argument only the groups are wanted: their value lists stay empty and
    // the request for values is not sent.
    const QList<GroupeAttribut> seuls = attendre(attributs().recupererAttributsPourBoutiqueAPI(2, true));
    ASSERT_EQ(seuls.size(), 2);
    EXPECT_EQ(seuls[0].idGroupeAttribut, 2);
    EXPECT_TRUE(seuls[0].valeurs.isEmpty());
    EXPECT_EQ(boutique.requetes("/api/").size(), 1);
}

TEST_F(AttributsApiTest, LesReponsesDeviennentDesGroupesSelonLeurType)
{
    struct Cas {
        const char* nom;
        const char* groupes;
        const char* valeurs;
        QList<qint64> idsAttendus;
    };
    // Ids are accepted as numbers or as numeric texts, so "6" is kept while "x" is dropped. An
    // answer that is a bare empty array counts as no groups, and values alone do not create one.
    const QList<Cas> cas{
        {"type absent: select, pas couleur", R"({"product_options":[{"id":4,"name":"Taille"}]})",
         R"({"product_option_values":[]})", {4}},
        {"ids 0, absent ou non numérique écartés",
         R"({"product_options":[{"id":0,"name":"a"},{"name":"b"},{"id":"x","name":"c"},{"id":"6","name":"d"}]})",
         R"({"product_option_values":[{"id":0,"id_attribute_group":6},{"id":"8","id_attribute_group":"6"}]})", {6}},
        {"aucun groupe: liste vide malgré des valeurs", R"([])",
         R"({"product_option_values":[{"id":8,"id_attribute_group":6}]})", {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QList<GroupeAttribut> groupes =
            attributs()._parserAttributsDepuisJson(QString::fromUtf8(c.groupes), QString::fromUtf8(c.valeurs));
        QList<qint64> ids;
        for (const GroupeAttribut& g : groupes)
            ids.append(g.idGroupeAttribut);
        // Comparing whole lists also catches a group that is kept twice or out of order.
        EXPECT_EQ(ids, c.idsAttendus);
    }

    const QList<GroupeAttribut> taille = attributs()._parserAttributsDepuisJson(
        QStringLiteral(R"({"product_options":[{"id":4,"name":"Taille","public_name":[{"id":2,"value":"Size"}]}]})"),
        QStringLiteral(R"({"product_option_values":[{"id":9,"id_attribute_group":4,"name":"S"},)"
                       R"({"id":10,"id_attribute_group":5,"name":"M"}]})"));
    ASSERT_EQ(taille.size(), 1);
    // A missing type is read as "select", which also settles that the group is not a colour group.
    EXPECT_EQ(taille[0].typeGroupe, "select");
    EXPECT_FALSE(taille[0].estGroupeCouleur);
    EXPECT_EQ(taille[0].nomGroupe, "Taille"); // a plain text is language 1
    // Each language found in either text gets a row, with an empty string for the part it lacks:
    // language 1 has just a name, language 2 just a public name.
    EXPECT_EQ(taille[0].languesGroupe, (QList<AttributGroupeLangue>{{4, 1, "Taille", ""}, {4, 2, "", "Size"}}));
    ASSERT_EQ(taille[0].valeurs.size(), 1); // the value of group 5 belongs to no group read
    EXPECT_EQ(taille[0].valeurs[0].couleur, std::nullopt);

    // Only a public name in the first language: the name is empty.
    const QList<GroupeAttribut> publicSeul = attributs()._parserAttributsDepuisJson(
        QStringLiteral(R"({"product_options":[{"id":4,"public_name":[{"id":1,"value":"Pointure"}]}]})"),
        QStringLiteral("[]"));
    ASSERT_EQ(publicSeul.size(), 1);
    EXPECT_EQ(publicSeul[0].nomGroupe, "");
    EXPECT_EQ(publicSeul[0].nomPublicGroupe, "Pointure");

    // An unreadable answer for the groups is logged and also raised, unlike the feature parser
    // below, which logs and returns an empty list. The count of one shows that the earlier cases
    // logged no error.
    EXPECT_THROW(attributs()._parserAttributsDepuisJson(QStringLiteral("<html>"), QStringLiteral("[]")), ErreurFormat);
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
}

TEST_F(AttributsApiTest, LaLectureParValeursVaParTranchesDe200PuisDemandeChaqueGroupeUneFois)
{
    QList<qint64> ids;
    for (qint64 id = 1; id <= 450; ++id) {
        // id % 3 + 1 spreads the 450 values evenly, 150 to a group. Values 1, 2 and 3 go to groups
        // 2, 3 and 1, which fixes the order of first appearance checked below.
        boutique.ajouterElement("product_option_values",
                                Ligne{{"id", id}, {"id_attribute_group", id % 3 + 1}, {"name", "V"}});
        ids.append(id);
    }
    for (qint64 groupe = 1; groupe <= 3; ++groupe)
        boutique.ajouterElement("product_options", Ligne{{"id", groupe}, {"group_type", "select"}, {"name", "G"},
                                                         {"public_name", "G"}});

    const QList<GroupeAttribut> groupes = attendre(attributs().recupererGroupesDepuisValeursAPI(ids));
    const QList<RequeteRecue> valeurs = boutique.requetes("/api/product_option_values");
    ASSERT_EQ(valeurs.size(), 3);
    QList<qsizetype> tailles;
    for (const RequeteRecue& q : valeurs)
        tailles.append(idsFiltre(q, "filter[id]").size());
    // Sorted so that the test does not depend on the order in which the slices were sent; 450 ids
    // make 200, 200 and 50.
    std::sort(tailles.begin(), tailles.end());
    EXPECT_EQ(tailles, (QList<qsizetype>{50, 200, 200}));
    const QList<RequeteRecue> lectureGroupes = boutique.requetes("/api/product_options");
    // The 450 values name three distinct groups, so repeated ids must be merged before the groups
    // are requested.
    ASSERT_EQ(lectureGroupes.size(), 1);
    EXPECT_EQ(lectureGroupes[0].parametre("filter[id]"), "[2|3|1]"); // order of first appearance
    ASSERT_EQ(groupes.size(), 3);
    // The values of a group are spread over several slices and have to be gathered again: 450 / 3
    // = 150.
    for (const GroupeAttribut& g : groupes)
        EXPECT_EQ(g.valeurs.size(), 150);

    // Values without an owning group: no group request.
    boutique.ajouterElement("product_option_values", Ligne{{"id", 900}, {"id_attribute_group", 0}, {"name", "V"}});
    boutique.viderRequetes();
    // A value whose group id is 0 is read but leads to no group, so the result is empty and the
    // second step is skipped.
    EXPECT_TRUE(attendre(attributs().recupererGroupesDepuisValeursAPI({900})).isEmpty());
    EXPECT_TRUE(boutique.requetes("/api/product_options").isEmpty());
    // No id: no request at all.
    EXPECT_TRUE(attendre(attributs().recupererGroupesDepuisValeursAPI({})).isEmpty());
    // The single request counted is the read of value 900 just above; the call with an empty list
    // has added none.
    EXPECT_EQ(boutique.requetes("/api/").size(), 1);
}

TEST_F(AttributsApiTest, LaLectureParCaracteristiquesDemandeLesCaracteristiquesPuisLesValeursParTranches)
{
    QList<qint64> ids;
    // 201 is one more than a full slice of 200, the smallest number that needs a second request
    // for values.
    for (qint64 id = 1; id <= 201; ++id) {
        boutique.ajouterElement("product_features", Ligne{{"id", id}, {"position", id}, {"name", "F"}});
        boutique.ajouterElement("product_feature_values",
                                Ligne{{"id", 1000 + id}, {"id_feature", id}, {"custom", "0"}, {"value", "v"}});
        ids.append(id);
    }
    const QList<GroupeCaracteristique> lues = attendre(caracteristiques().recupererGroupesCaracteristiquesParIdsAPI(ids));
    const QList<RequeteRecue> requetes = boutique.requetes("/api/");
    ASSERT_EQ(requetes.size(), 3);
    EXPECT_EQ(requetes[0].chemin, "/api/product_features");
    // The features themselves are not sliced: all 201 ids go in one filter, and slicing applies to
    // their values.
    EXPECT_EQ(idsFiltre(requetes[0], "filter[id]").size(), 201);
    QList<qsizetype> tailles;
    // mid(1) skips the request for features, leaving the two requests for values.
    for (const RequeteRecue& q : requetes.mid(1)) {
        EXPECT_EQ(q.chemin, "/api/product_feature_values");
        tailles.append(idsFiltre(q, "filter[id_feature]").size());
    }
    std::sort(tailles.begin(), tailles.end());
    EXPECT_EQ(tailles, (QList<qsizetype>{1, 200}));
    ASSERT_EQ(lues.size(), 201);
    // Index 200 is feature 201, the first beyond a full slice; its value was stored as 1000 + 201.
    ASSERT_EQ(lues[200].valeurs.size(), 1);
    EXPECT_EQ(lues[200].valeurs[0].idValeurCaracteristique, 1201);
}

TEST_F(AttributsApiTest, LesValeursDeCaracteristiquesSontLuesSelonLeurDrapeauEtLeurCaracteristique)
{
    const QString jsonCaracteristiques = QStringLiteral(R"({"product_features":[{"id":3,"position":1,"name":"Matière"}]})");
    // Values 1 to 7 go through the ways custom can be written, and 8 to 10 the ways a value can
    // fail to belong to feature 3.
    const QString valeurs = QStringLiteral(
        R"({"product_feature_values":[{"id":1,"id_feature":3,"custom":1,"value":"a"},)"
        R"({"id":2,"id_feature":3,"custom":"1","value":"b"},{"id":3,"id_feature":3,"custom":0,"value":"c"},)"
        R"({"id":4,"id_feature":3,"custom":"0","value":"d"},{"id":5,"id_feature":3,"value":"e"},)"
        R"({"id":6,"id_feature":3,"custom":null,"value":"f"},{"id":7,"id_feature":3,"custom":true,"value":"g"},)"
        R"({"id":8,"id_feature":0,"value":"h"},{"id":9,"value":"i"},{"id":10,"id_feature":4,"value":"j"}]})");
    const QList<GroupeCaracteristique> lues = caracteristiques()._parserCaracteristiquesDepuisJson(jsonCaracteristiques, valeurs);
    ASSERT_EQ(lues.size(), 1);
    EXPECT_EQ(lues[0].nomCaracteristique, "Matière");
    QList<qint64> personnalisees;
    QList<qint64> toutes;
    for (const ValeurCaracteristique& v : lues[0].valeurs) {
        toutes.append(v.idValeurCaracteristique);
        if (v.estPersonnalisee)
            personnalisees.append(v.idValeurCaracteristique);
        EXPECT_EQ(v.idCaracteristique, 3);
    }
    // Values 8, 9 and 10 are dropped: feature 0, no feature, and a feature 4 that was not read. An
    // odd custom flag does not remove a value.
    EXPECT_EQ(toutes, (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
    // Only 1 and "1" mark a value as custom. The JSON true of value 7 does not, nor do null, zero
    // or a missing field.
    EXPECT_EQ(personnalisees, (QList<qint64>{1, 2}));
    EXPECT_EQ(lues[0].valeurs[0].languesValeur, (QList<ValeurCaracteristiqueLangue>{{1, 1, "a"}}));

    // A whole answer that cannot be read: logged, an empty list, nothing raised.
    EXPECT_TRUE(caracteristiques()._parserCaracteristiquesDepuisJson(jsonCaracteristiques, QStringLiteral("oops")).isEmpty());
    // The one error comes from the unreadable answer; dropping values 8 to 10 earlier logged
    // nothing at this level.
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
    // Without features there is nothing to attach the values to, so a valid list of values still
    // gives an empty result.
    EXPECT_TRUE(caracteristiques()._parserCaracteristiquesDepuisJson(QStringLiteral("[]"), valeurs).isEmpty());
}

TEST_F(AttributsApiTest, UnGroupeCreeRemplaceSesNomsVidesParLePremierNomNonVide)
{
    boutique.definirLangues({1, 2, 3});
    // Each kind of text has one usable entry, the name in language 3 and the public name in
    // language 1. The blanks in language 2 show that spaces alone count as empty.
    const QList<AttributGroupeLangue> traductions{{0, 1, "", "P"}, {0, 2, " ", " "}, {0, 3, "Rouge ", ""}};
    const qint64 id =
        attendre(attributs().ajouterGroupeAttribut(false, "Nom", "Public", 3, traductions, QStringLiteral("radio")));
    const QList<RequeteRecue> envois = requetesDe("POST", "/api/product_options");
    ASSERT_EQ(envois.size(), 1);
    // The replacement text is trimmed, so languages 1 and 2 receive "Rouge", but a text that was
    // filled in is sent as typed: language 3 keeps its trailing space.
    EXPECT_EQ(languesEnvoyees(envois[0].corps, "name"),
              (QList<QPair<QString, QString>>{{"1", "Rouge"}, {"2", "Rouge"}, {"3", "Rouge "}}));
    // The public name is completed from its own first non-blank text, not from the name.
    EXPECT_EQ(languesEnvoyees(envois[0].corps, "public_name"),
              (QList<QPair<QString, QString>>{{"1", "P"}, {"2", "P"}, {"3", "P"}}));
    // The creation names no shop in its request.
    EXPECT_FALSE(envois[0].aParametre("id_shop"));
    ASSERT_NE(boutique.element("product_options", id), nullptr);
    // Read back from the double, to check that the completed text was stored for language 2 and
    // not just sent.
    EXPECT_EQ(boutique.element("product_options", id)->textes.value("name").value(2), "Rouge");

    // Nothing but blanks: the arguments; no translation: language 1 only. JSON keeps texts as they are.
    const QString vides = WorkerAttributApi::_construireXmlGroupeAttributPourCreationOuModification(
        true, "Nom", "Public", 0, {{0, 1, " ", ""}}, "color");
    EXPECT_EQ(languesEnvoyees(vides.toUtf8(), "name"), (QList<QPair<QString, QString>>{{"1", "Nom"}}));
    EXPECT_EQ(languesEnvoyees(vides.toUtf8(), "public_name"), (QList<QPair<QString, QString>>{{"1", "Public"}}));
    const QString sans = WorkerAttributApi::_construireXmlValeurAttributPourCreationOuModification(
        std::nullopt, 4, "Bleu", 1, {});
    // An attribute value carries its text in name, where a feature value uses value.
    EXPECT_EQ(languesEnvoyees(sans.toUtf8(), "value"), (QList<QPair<QString, QString>>{}));
    EXPECT_EQ(languesEnvoyees(sans.toUtf8(), "name"), (QList<QPair<QString, QString>>{{"1", "Bleu"}}));
    // Without a colour a creation leaves the element out; the update tested further down sends it
    // empty instead.
    EXPECT_EQ(champEnvoye(sans.toUtf8(), "color"), std::nullopt);
    const Ligne json = WorkerAttributApi::_construireJsonGroupeAttribut(false, "Nom", "Public", 1, traductions, "select");
    // cles() is a list, so this fixes the order of the keys as well as their presence.
    EXPECT_EQ(json.cles(), (QList<QString>{"group_type", "is_color_group", "position", "name", "public_name"}));
    // Index 1 is the second translation. Its single space goes into the JSON unchanged, where the
    // XML builder would have replaced it.
    EXPECT_EQ(json.valeur("name").toList()[1].value<Ligne>().valeur("value").toString(), " ");
}

TEST_F(AttributsApiTest, UnTypeDeGroupeHorsDesTroisConnusEstRefuseSansRequete)
{
    // This type contains markup that, placed as is in the XML body, would close group_type early
    // and add a second position element.
    const auto echec = echecDe(attributs().ajouterGroupeAttribut(
        false, "Nom", "Public", 0, {}, QStringLiteral("select</group_type><position>9</position><group_type>")));
    // Asserted before the rethrow below, because rethrowing a null exception_ptr is undefined
    // behaviour.
    ASSERT_TRUE(echec);
    EXPECT_THROW(std::rethrow_exception(echec), ValidationException);
    // The refusal comes before any exchange with the shop, so even a preliminary read would fail
    // this line.
    EXPECT_TRUE(boutique.requetes("/api/").isEmpty());
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
}

TEST_F(AttributsApiTest, UneCouleurEstEchappeeEtUneCouleurEffaceeResteEffacee)
{
    const qint64 id = attendre(attributs().ajouterValeurAttribut(QStringLiteral("#a<b>&"), 4, "Bleu", 1, {}));
    const QList<RequeteRecue> envois = requetesDe("POST", "/api/product_option_values");
    ASSERT_EQ(envois.size(), 1);
    // The raw body is searched for the escaped form, while the check on the stored element shows
    // that the shop decodes it back to the original text.
    EXPECT_TRUE(envois[0].corps.contains("<color>#a&lt;b&gt;&amp;</color>"));
    EXPECT_EQ(boutique.element("product_option_values", id)->champs.valeur("color").toString(), "#a<b>&");

    // The first argument is the colour, and passing none for a value that has one means removing
    // it.
    attendre(attributs().modifierValeurAttribut(std::nullopt, 4, "Bleu", 1, {}, id));
    EXPECT_EQ(boutique.element("product_option_values", id)->champs.valeur("color").toString(), "");
    // The element is sent empty instead of being left out, which tells the shop to clear the
    // colour it holds.
    EXPECT_EQ(champEnvoye(requetesDe("PUT", "/api/product_option_values").value(0).corps, "color"), "");
}

TEST_F(AttributsApiTest, UneValeurDeCaracteristiqueModifieeGardeSonTexteVide)
{
    // The same texts serve for a creation and an update, which treat the empty language 1
    // differently.
    const QList<ValeurCaracteristiqueLangue> textes{{0, 1, ""}, {0, 2, " Coton "}};
    const QString creation =
        WorkerCaracteristiqueApi::_construireXmlValeurCaracteristiquePourCreationOuModification(false, 3, textes, "x");
    // On creation the empty text is filled with the first non-blank one, trimmed to "Coton";
    // language 2 keeps its surrounding spaces.
    EXPECT_EQ(languesEnvoyees(creation.toUtf8(), "value"),
              (QList<QPair<QString, QString>>{{"1", "Coton"}, {"2", " Coton "}}));

    boutique.ajouterElement("product_feature_values",
                            Ligne{{"id", 8}, {"id_feature", 3}, {"custom", "0"},
                                  {"value", languesDouble({{1, "Laine"}, {2, "Wool"}})}});
    attendre(caracteristiques().modifierValeurCaracteristique(true, 3, 8, textes, "x"));
    const QList<RequeteRecue> envois = requetesDe("PUT", "/api/product_feature_values");
    ASSERT_EQ(envois.size(), 1);
    // On update an empty text is a choice to respect: language 1 goes out empty, neither completed
    // with "Coton" nor left at the shop's "Laine".
    EXPECT_EQ(languesEnvoyees(envois[0].corps, "value"),
              (QList<QPair<QString, QString>>{{"1", ""}, {"2", " Coton "}}));
    // The flag was "0" in the shop, so the "1" comes from the call's first argument.
    EXPECT_EQ(champEnvoye(envois[0].corps, "custom"), "1");

    // The product writer's call: the feature and the text alone.
    const qint64 id = attendre(caracteristiques().ajouterValeurCaracteristique(3, "Lin"));
    // value(0) is this call's request: the creation body at the top of the test was only built,
    // not sent.
    const QByteArray corps = requetesDe("POST", "/api/product_feature_values").value(0).corps;
    EXPECT_EQ(champEnvoye(corps, "custom"), "0");
    EXPECT_EQ(languesEnvoyees(corps, "value"), (QList<QPair<QString, QString>>{{"1", "Lin"}}));
    EXPECT_GT(id, 0);
}

TEST_F(AttributsApiTest, UneSuppressionEnvoieChaqueIdEtRendLesRefuses)
{
    // Group 6 is left out, so the shop has to refuse the middle one of the three deletions below.
    for (const qint64 id : {5, 7})
        boutique.ajouterElement("product_options", Ligne{{"id", id}, {"group_type", "select"}, {"name", "G"},
                                                         {"public_name", "G"}});
    // The returned list holds the refused ids. A refusal does not stop the loop, since 7 is still
    // sent after 6 has failed.
    EXPECT_EQ(attendre(attributs().supprimerGroupesAttributs({5, 6, 7})), (QList<qint64>{6}));
    const QList<RequeteRecue> suppressions = requetesDe("DELETE", "/api/product_options");
    QStringList chemins;
    for (const RequeteRecue& q : suppressions) {
        chemins.append(q.chemin);
        EXPECT_EQ(q.parametre("id_shop_group"), "0");
    }
    // One request per id, in the order given, with the refused id sent just once.
    EXPECT_EQ(chemins, (QStringList{"/api/product_options/5", "/api/product_options/6", "/api/product_options/7"}));
    EXPECT_EQ(boutique.element("product_options", 5), nullptr);

    // An empty list: nothing sent, the profile not even checked.
    EXPECT_TRUE(attendre(WorkerCaracteristiqueApi(debug, Serveur{}).supprimerCaracteristiques({})).isEmpty());
    // The same empty profile with one id to delete: the configuration is now checked and the call
    // fails.
    const auto echec = echecDe(WorkerCaracteristiqueApi(debug, Serveur{}).supprimerCaracteristiques({1}));
    EXPECT_THROW(std::rethrow_exception(echec), ConfigurationException);
    // Translating with empty details gives the fixed wording of the message, which must be in the
    // journal even though the error is also passed on to the caller.
    EXPECT_TRUE(journalComplet().contains(traduire("erreurs.erreur_recuperation_donnees", {{"details", ""}})));
}

TEST_F(AttributsApiTest, UneAssociationAjouteLaBoutiqueOuRendFauxSansEchouer)
{
    // The feature starts in shop 1 only, so finding shop 4 afterwards can only come from the
    // association.
    boutique.ajouterElement("product_features", Ligne{{"id", 3}, {"position", 2}, {"name", languesDouble({{1, "Matière"}, {2, "Material"}})}},
                            {1});
    // The association writes the feature again, so the entity carries its texts in both languages
    // and its position, with the values the shop already has.
    const GroupeCaracteristique matiere{.idCaracteristique = 3,
                                        .nomCaracteristique = "Matière",
                                        .languesCaracteristique = {{3, 1, "Matière"}, {3, 2, "Material"}},
                                        .position = 2};
    EXPECT_TRUE(attendre(caracteristiques().associerCaracteristiqueABoutique(matiere, 4)));
    EXPECT_TRUE(boutique.element("product_features", 3)->boutiques.contains(4));
    const RequeteRecue put = requetesDe("PUT", "/api/product_features").value(0);
    // The target shop is named in the request's parameters, not only in the stored result.
    EXPECT_EQ(put.parametre("id_shop"), "4");

    // Group 99 is unknown to the shop, which makes the association fail.
    const GroupeAttribut absent{.idGroupeAttribut = 99, .nomGroupe = "X", .typeGroupe = "select"};
    EXPECT_FALSE(attendre(attributs().associerGroupeAttributABoutique(absent, 4)));
    // The caller gets false instead of an exception, so the journal is where the reason can be
    // found. The expected text stops at the colon, as the details after it depend on the shop's
    // answer.
    EXPECT_TRUE(journalComplet().contains("groupe attribut 99 → shop 4: "));
}

} // namespace
