// Attribute groups and features through the shop double's web service: reads and their
// synchronisation marks, shop links after a fetch, values created without an id in the answer,
// replay of a feature name, new values' translations, a value's field undone through the
// journal, lazy completion and deletions.
#include "services/attributs/fixture_attributs.h"

#include "config/exceptions.h"
#include "plateforme/drapeau_observable.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

// Runs the attribute and feature services against a shop double and checks each outcome from
// several sides: the requests the double received, the elements it holds, the local store and the
// journal. Calls are coroutines that attendre runs to their end. connecter chooses the road before
// a test talks to the shop, and viderRequetes empties the recorded requests so that a later check
// sees just what followed it. For journalled changes, attendreFinEntree waits until the entry is
// handled, which must happen before its status or the shop's content is compared.
class AttributsServiceWebTest : public AttributsTest {};

TEST_F(AttributsServiceWebTest, LecturesGroupesSeulsPuisCompletesEtLiensDeBoutiques)
{
    connecter(MethodeOperation::api);

    const QList<GroupeAttribut> seuls = attendre(attributs->obtenirGroupes({.seulementGroupes = true}));
    ASSERT_EQ(seuls.size(), 3);
    EXPECT_TRUE(seuls.first().valeurs.isEmpty());
    // Empty value lists alone could also come from values read and then dropped. The missing
    // request shows that they were not asked for at all.
    EXPECT_TRUE(requetesVers(QStringLiteral("GET"), QStringLiteral("/api/product_option_values")).isEmpty());

    // A groups-only fetch marks nothing: the full read fetches again without being forced.
    boutique.viderRequetes();
    const QList<GroupeAttribut> complets = attendre(attributs->obtenirGroupes());
    // The request record was emptied just before the full read, so a value request found here
    // belongs to it and not to the groups-only read above.
    EXPECT_FALSE(requetesVers(QStringLiteral("GET"), QStringLiteral("/api/product_option_values")).isEmpty());
    ASSERT_EQ(complets.size(), 3);
    EXPECT_EQ(complets.first().valeurs.size(), 2);

    // Each value is linked to exactly the shops of its group.
    EXPECT_EQ(liensLocaux(QStringLiteral("ps_attribute_group_shop"), QStringLiteral("id_attribute_group")),
              (QStringList{"1:1", "1:2", "2:2", "4:1", "4:2"}));
    // Entries read value:shop. Group 1 is linked to shops 1 and 2, so its values 10 and 11 appear
    // twice. Group 2 is linked to shop 2 alone, so its value 20 gives the single entry 20:2. Group
    // 4 has no value here, hence no line in spite of its two shops.
    EXPECT_EQ(liensLocaux(QStringLiteral("ps_attribute_shop"), QStringLiteral("id_attribute")),
              (QStringList{"10:1", "10:2", "11:1", "11:2", "20:2"}));

    // Now marked and held in memory: reads are served without asking the shop, and a
    // groups-only read gets the memory list, values included, even when forced.
    boutique.viderRequetes();
    EXPECT_EQ(attendre(attributs->obtenirGroupes()).size(), 3);
    const QList<GroupeAttribut> memoire =
        attendre(attributs->obtenirGroupes({.forcerSynchronisation = true, .seulementGroupes = true}));
    EXPECT_EQ(memoire.first().valeurs.size(), 2);
    // One check covers the plain read and the forced groups-only read, because the record is not
    // emptied between them.
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api")).isEmpty());
}

// A full read that starts while another is running joins it, even when the second one is forced.
// Without this sharing, two screens opening together would load the groups twice and write the
// same rows twice.
TEST_F(AttributsServiceWebTest, LecturesCompletesSimultaneesPartagentUnChargement)
{
    connecter(MethodeOperation::api);
    // A QCoro task starts running when it is created, not when it is awaited. Both calls are
    // therefore under way before the first attendre; awaiting one before creating the other would
    // test two reads in a row instead.
    QCoro::Task<QList<GroupeAttribut>> premiere = attributs->obtenirGroupes();
    QCoro::Task<QList<GroupeAttribut>> forcee = attributs->obtenirGroupes({.forcerSynchronisation = true});
    // A QCoro task can be moved but not copied, so it is handed over to attendre.
    EXPECT_EQ(attendre(std::move(premiere)).size(), 3);
    EXPECT_EQ(attendre(std::move(forcee)).size(), 3);
    // One fetch: one read of the groups per shop.
    EXPECT_EQ(requetesVers(QStringLiteral("GET"), QStringLiteral("/api/product_options")).size(), 2);
}

// Covers the two outcomes of a creation whose answer holds no id: the shop has the value and its
// id is found by reading again, or the value is nowhere to be found and the call throws.
TEST_F(AttributsServiceWebTest, ValeurCreeeSansIdentifiantDansLaReponse)
{
    connecter(MethodeOperation::api);
    attendre(attributs->obtenirGroupes());

    // The shop created it: the value of the re-read group carries the shop's own id.
    creationSansId(QStringLiteral("product_option_values"));
    // With no id in the answer, a positive id can come only from looking the value up again. The
    // lines below compare it with the element the double really holds, so an invented number would
    // not pass.
    const ServiceAttributs::ValeurAjoutee ajoutee = attendre(attributs->ajouterValeur(std::nullopt, 1, QStringLiteral("XL"), 2));
    ASSERT_GT(ajoutee.idValeur, 0);
    const ElementDoubleBoutique* chezBoutique = boutique.element(QStringLiteral("product_option_values"), ajoutee.idValeur);
    ASSERT_NE(chezBoutique, nullptr);
    EXPECT_EQ(chezBoutique->textes.value(QStringLiteral("name")).value(1), QStringLiteral("XL"));
    ASSERT_TRUE(ajoutee.groupeModifie.has_value());
    const std::optional<GroupeAttribut> local = attendre(attributs->lireGroupeAttributParId(1));
    ASSERT_TRUE(local.has_value());
    QList<qint64> idsLocaux;
    for (const ValeurAttribut& v : local->valeurs)
        idsLocaux.append(v.idValeurAttribut);
    // Values 10 and 11 were there before. The matcher wants exactly these three ids in any order,
    // so an extra row with a provisional id would fail, and so would a lost older value.
    EXPECT_THAT(idsLocaux, ::testing::UnorderedElementsAre(10, 11, ajoutee.idValeur));

    // An answer without id for a value the shop does not hold: a clear failure, no placeholder
    // stored.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) {
            // Restricts the programmed answer to the creation of feature values, so the feature
            // reads that follow still get the double's normal answers.
            return r.methode == QLatin1String("POST") && r.chemin == QLatin1String("/api/product_feature_values");
        },
        .statut = 201,
        .entetes = {{"Content-Type", "text/xml;charset=utf-8"}},
        .corps = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prestashop><product_feature_value></product_feature_value></prestashop>"});
    // Loads feature 3 with its existing values before the creation fails. The loop below then has
    // rows to look at instead of passing on an empty list.
    attendre(caracteristiques->obtenirCaracteristiques());
    EXPECT_THROW(attendre(caracteristiques->ajouterValeur(3, QStringLiteral("Soie"))), ErreurSimple);
    const std::optional<GroupeCaracteristique> matiere = attendre(caracteristiques->lireCaracteristiqueParId(3));
    ASSERT_TRUE(matiere.has_value());
    // A leftover would show in one of two ways: an id of 0 or less, or the text Soie under some
    // other id. Both are checked on each stored value.
    for (const ValeurCaracteristique& v : matiere->valeurs) {
        EXPECT_GT(v.idValeurCaracteristique, 0);
        EXPECT_NE(v.valeur, QStringLiteral("Soie"));
    }
}

// A value typed as free text in a product has no id yet. The service must create it in the shop,
// find its id although the answer leaves it out, and save the product's link with that id rather
// than with 0.
TEST_F(AttributsServiceWebTest, CaracteristiqueSaisieDansUnProduitGardeLIdentifiantReel)
{
    connecter(MethodeOperation::api);
    attendre(caracteristiques->obtenirCaracteristiques());
    Produit p;
    p.idProduit = 7;
    p.nom = QStringLiteral("Tasse");
    p.shopIds = {1};
    p.langues = {ProduitLangue{.idProduit = 7, .idLangue = 1, .nom = QStringLiteral("Tasse")}};
    // The worker writes the product straight into the local store, so product 7 exists there
    // before its features are changed.
    attendre(workerProduits->sauvegarderProduits({p}));

    creationSansId(QStringLiteral("product_feature_values"));
    // Feature 3 is known by its id, while the value has id 0 and just a text. That 0 must not
    // survive the save: the line read back below needs an id above 0.
    const QList<CaracteristiqueProduit> liens{
        {.idFeature = 3, .nomFeature = QStringLiteral("Matière"), .idValeurFeature = 0, .valeurFeature = QStringLiteral("Lin")}};
    attendre(produits->modifierCaracteristiquesProduit(liens, 7));

    // Exactly one creation: finding the id again must not send the value a second time, which
    // would leave two values named Lin in the shop.
    EXPECT_EQ(requetesVers(QStringLiteral("POST"), QStringLiteral("/api/product_feature_values")).size(), 1);
    const QList<CaracteristiqueProduit> enregistres = attendre(workerProduits->lireProduitComplet(7))->caracteristiques;
    ASSERT_EQ(enregistres.size(), 1);
    const CaracteristiqueProduit lin = enregistres.first();
    EXPECT_EQ(lin.valeurFeature, QStringLiteral("Lin"));
    // An assertion that stops the test, because the id is used to look up the element in the
    // double just below.
    ASSERT_GT(lin.idValeurFeature, 0);
    const ElementDoubleBoutique* chezBoutique = boutique.element(QStringLiteral("product_feature_values"), lin.idValeurFeature);
    ASSERT_NE(chezBoutique, nullptr);
    EXPECT_EQ(chezBoutique->textes.value(QStringLiteral("value")).value(1), QStringLiteral("Lin"));
    const QList<JournalModification> entrees = journal();
    ASSERT_FALSE(entrees.isEmpty());
    EXPECT_EQ(entrees.last().champModifie, QStringLiteral("caracteristiques"));
    // Looks for the text inside the journalled value without fixing the whole format in which the
    // list of features is written.
    EXPECT_THAT(entrees.last().nouvelleValeur.value_or(QString()).toStdString(), ::testing::HasSubstr("Lin"));
}

// Shop links of a group are sent through the web service even when the database road is chosen.
// The shop list is split into one PUT per shop, with the shop given in the id_shop parameter.
TEST_F(AttributsServiceWebTest, ListeDeBoutiquesParLeServiceWebMemeAvecLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    // The group is built by hand with both languages, so the test needs no earlier read and the
    // requests it looks at come from the change itself.
    GroupeAttribut groupe;
    groupe.idGroupeAttribut = 1;
    groupe.nomGroupe = QStringLiteral("Taille");
    groupe.nomPublicGroupe = QStringLiteral("Taille");
    groupe.typeGroupe = QStringLiteral("select");
    groupe.languesGroupe = {AttributGroupeLangue{.idGroupe = 1, .idLangue = 1, .nom = QStringLiteral("Taille"),
                                                 .nomPublic = QStringLiteral("Taille")},
                            AttributGroupeLangue{.idGroupe = 1, .idLangue = 2, .nom = QStringLiteral("Size"),
                                                 .nomPublic = QStringLiteral("Size")}};
    // The text "3,,4" has an empty piece between the commas. It is skipped, so the list becomes 3
    // and 4 and no request is sent for a shop 0 or without a number.
    attendre(attributs->modifierEntiteDistante(groupe, QStringLiteral("shopIds"), std::nullopt, std::nullopt,
                                               QStringLiteral("3,,4")));
    QStringList boutiques;
    for (const RequeteRecue& r : requetesVers(QStringLiteral("PUT"), QStringLiteral("/api/product_options/1")))
        boutiques.append(r.parametre(QStringLiteral("id_shop")));
    // Comparing lists fixes the order as well as the content: shop 3 is asked before shop 4.
    EXPECT_EQ(boutiques, (QStringList{"3", "4"}));

    // A link the shop refuses fails the change, after the other shops were tried.
    boutique.viderRequetes();
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) {
            // Refuses shop 3, the first in the list. That choice matters: had the last shop been
            // refused, the count below could not tell whether the loop carries on after a failure.
            return r.methode == QLatin1String("PUT") && r.parametre(QStringLiteral("id_shop")) == QLatin1String("3");
        },
        .statut = 500});
    EXPECT_THROW(attendre(attributs->modifierEntiteDistante(groupe, QStringLiteral("shopIds"), std::nullopt, std::nullopt,
                                                            QStringLiteral("3,4"))),
                 ErreurSimple);
    // Two requests, one refused for shop 3 and one for shop 4, even though the call ended with an
    // exception.
    EXPECT_EQ(requetesVers(QStringLiteral("PUT"), QStringLiteral("/api/product_options/1")).size(), 2);
}

TEST_F(AttributsServiceWebTest, AnnulationEcriteDansLaBoutiqueDeLaModification)
{
    connecter(MethodeOperation::api);
    attendre(attributs->obtenirGroupes());
    // The name is passed as a function and not as a value, so each call reads language 2 of group
    // 1 as the double holds it at that moment, before or after a change.
    nomAnnuleDansLaBoutiqueDeLaModification(1, [&] {
        return boutique.element(QStringLiteral("product_options"), 1)->textes.value(QStringLiteral("name")).value(2);
    });
}

// Follows a translated name along its whole path: the local copy, the journal entry, the request
// and the shop's element. The change concerns language 2, so the entry must keep the former text
// of that language and language 1 must come out unchanged.
TEST_F(AttributsServiceWebTest, NomDeCaracteristiqueRejoueDansSaLangue)
{
    connecter(MethodeOperation::api);
    attendre(caracteristiques->obtenirCaracteristiques());
    boutique.viderRequetes();

    attendre(caracteristiques->modifierCaracteristiqueParChamp(QStringLiteral("name"), 3, 2, QStringLiteral("Fabric")));
    // Checked before waiting for the entry: the local copy already has the new name when the call
    // returns, whatever becomes of the request.
    EXPECT_EQ(attendre(caracteristiques->lireCaracteristiqueParId(3))->lireNomCaracteristique(2), QStringLiteral("Fabric"));
    const JournalModification envoyee = attendreFinEntree();
    EXPECT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
    // Material is the former text in language 2. Matière here would mean that the old value was
    // taken from the wrong language, and an undo would then write French into the other language.
    EXPECT_EQ(envoyee.ancienneValeur, QStringLiteral("Material"));
    const QList<RequeteRecue> puts = requetesVers(QStringLiteral("PUT"), QStringLiteral("/api/product_features/3"));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_TRUE(puts.first().corps.contains("Fabric"));
    const QMap<qint64, QString> noms = boutique.element(QStringLiteral("product_features"), 3)->textes.value(QStringLiteral("name"));
    EXPECT_EQ(noms.value(2), QStringLiteral("Fabric"));
    // The change named language 2 alone, so this guards against an update that empties or
    // overwrites the other translations.
    EXPECT_EQ(noms.value(1), QStringLiteral("Matière"));
}

// A new feature value must have a text in each shop language. The table pins down how missing or
// blank ones are filled, then a real creation shows that the completed texts reach the shop.
TEST_F(AttributsServiceWebTest, TraductionsDUneNouvelleValeurDeCaracteristique)
{
    using L = ValeurCaracteristiqueLangue;
    // donnees is what the caller supplies, and it may be absent altogether. attendues is the full
    // result, in order.
    struct Cas {
        const char* nom;
        std::optional<QList<L>> donnees;
        QList<L> attendues;
    };
    const QString lin = QStringLiteral("Lin");
    // The second number of a record is its language; the shop has 1 and 2. Given records keep
    // their place and completed ones follow, so a lone record for language 2 yields 2, then 1. The
    // source is a text among the records: the plain text lin serves when no list is given, and a
    // list with nothing but blanks stays blank. Of two records for language 1, A then B, B remains
    // and is copied to language 2. Language 5 is kept and serves as the source for 1 and 2.
    const QList<Cas> cas{
        {"none: one per language with the text", std::nullopt, {{0, 1, lin}, {0, 2, lin}}},
        {"only language 2: copied to language 1", QList<L>{{0, 2, "Linen"}}, {{0, 2, "Linen"}, {0, 1, "Linen"}}},
        {"selected language first as source", QList<L>{{0, 2, "Linen"}, {0, 1, "Lin"}}, {{0, 2, "Linen"}, {0, 1, "Lin"}}},
        {"blank language filled", QList<L>{{0, 1, "Lin"}, {0, 2, ""}}, {{0, 1, "Lin"}, {0, 2, "Lin"}}},
        {"all blank: left as given", QList<L>{{0, 1, ""}, {0, 2, ""}}, {{0, 1, ""}, {0, 2, ""}}},
        {"a later record of a language replaces the earlier", QList<L>{{0, 1, "A"}, {0, 1, "B"}}, {{0, 1, "B"}, {0, 2, "B"}}},
        {"a language the shop lacks stays", QList<L>{{0, 5, "X"}}, {{0, 5, "X"}, {0, 1, "X"}, {0, 2, "X"}}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(attendre(caracteristiques->_completerTraductionsValeurCaracteristique(c.donnees, lin)), c.attendues)
            << c.nom;

    // Created with language 2 only: the shop gets the text of language 2 in every language.
    connecter(MethodeOperation::api);
    const QList<L> anglais{{0, 2, "Linen"}};
    // The plain text is Lin while the record says Linen. Linen in both languages afterwards shows
    // that a supplied translation wins over the plain text, even for the language that had no
    // record.
    const ServiceCaracteristiques::ValeurAjoutee ajoutee = attendre(caracteristiques->ajouterValeur(3, lin, false, anglais));
    const QMap<qint64, QString> textes =
        boutique.element(QStringLiteral("product_feature_values"), ajoutee.idValeur)->textes.value(QStringLiteral("value"));
    EXPECT_EQ(textes.value(1), QStringLiteral("Linen"));
    EXPECT_EQ(textes.value(2), QStringLiteral("Linen"));
}

// Completion loads what the local store lacks and asks nothing once it is there. Attributes are
// asked for by value id, features by feature id, so the number in the braces does not mean the
// same thing in the two calls.
TEST_F(AttributsServiceWebTest, ValeurManquanteChargeeUneSeuleFois)
{
    connecter(MethodeOperation::api);
    attendre(attributs->verifierEtChargerValeursManquantes({11}));
    // No resource is named product_option: this is the common start of product_options and
    // product_option_values, so a read of either one counts.
    EXPECT_FALSE(requetesVers(QStringLiteral("GET"), QStringLiteral("/api/product_option")).isEmpty());
    const std::optional<GroupeAttribut> groupe = attendre(attributs->lireGroupeAttributParId(1));
    ASSERT_TRUE(groupe.has_value());
    // The caller gave value 11 without its group. Finding it under group 1 shows that the value
    // was stored within the group it belongs to.
    EXPECT_TRUE(TraitsAttributs::nomValeur(*groupe, 11).has_value());

    boutique.viderRequetes();
    attendre(attributs->verifierEtChargerValeursManquantes({11}));
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api")).isEmpty());

    // Features are completed by feature id: a feature without stored values is fetched once,
    // with its values, and marked.
    attendre(caracteristiques->verifierEtChargerValeursManquantes({3}));
    EXPECT_FALSE(requetesVers(QStringLiteral("GET"), QStringLiteral("/api/product_feature")).isEmpty());
    const std::optional<GroupeCaracteristique> matiere = attendre(caracteristiques->lireCaracteristiqueParId(3));
    ASSERT_TRUE(matiere.has_value());
    EXPECT_EQ(matiere->valeurs.size(), 2);
    // Having the values is not enough: the synchronisation mark is checked too, as it records that
    // the feature was loaded with its values.
    EXPECT_TRUE(attendre(workerCaracteristiques->sontCaracteristiquesSynchronisees({3})));
    boutique.viderRequetes();
    attendre(caracteristiques->verifierEtChargerValeursManquantes({3}));
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api")).isEmpty());
}

// Two ways for a deletion to end early. A refusal by the shop is reported after the other ids were
// handled, whereas a cancellation stops before the next id. In both cases the local store must
// agree with what the shop still holds.
TEST_F(AttributsServiceWebTest, SuppressionsRefuseeEtAnnulee)
{
    connecter(MethodeOperation::api);
    attendre(attributs->obtenirGroupes());

    // A delete the shop refuses is a failure and keeps the local row; the others go.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) {
            // Refuses value 10, the first of the two ids, so that the removal of 11 proves the
            // loop went on after the refusal.
            return r.methode == QLatin1String("DELETE") && r.chemin == QLatin1String("/api/product_option_values/10");
        },
        .statut = 500});
    EXPECT_THROW(attendre(attributs->supprimerValeurs({10, 11})), ErreurSimple);
    const std::optional<GroupeAttribut> taille = attendre(attributs->lireGroupeAttributParId(1));
    ASSERT_TRUE(taille.has_value());
    EXPECT_TRUE(TraitsAttributs::nomValeur(*taille, 10).has_value());
    EXPECT_FALSE(TraitsAttributs::nomValeur(*taille, 11).has_value());

    // Cancelled after two groups: the third stays in the shop and in the local store.
    const auto annulation = std::make_shared<DrapeauObservable>();
    QList<qint64> supprimes;
    // The callback is a coroutine, and its captures live in the lambda object, not in the
    // coroutine itself. parId is a named variable for that reason: it must exist until the
    // deletion has ended. The list is captured by reference, the flag through a copy of its shared
    // pointer.
    const HelperService::RappelSuppression parId = [&supprimes, annulation](qint64 id) -> QCoro::Task<> {
        supprimes.append(id);
        // The flag goes up while the second deletion is being reported, so the service meets it
        // before it starts on group 4.
        if (supprimes.size() == 2)
            annulation->definir(true);
        // Without co_return the body would hold no coroutine keyword and would be a plain function
        // that returns no task.
        co_return;
    };
    // A catch block instead of EXPECT_THROW, because the exception carries the counts to check: 2
    // groups deleted out of 3 asked.
    try {
        attendre(attributs->supprimerGroupes({1, 2, 4}, annulation, parId));
        ADD_FAILURE() << "the deletion was not cancelled";
    } catch (const SuppressionAnnuleeException& e) {
        EXPECT_EQ(e.supprimes(), 2);
        EXPECT_EQ(e.total(), 3);
    }
    EXPECT_EQ(supprimes, (QList<qint64>{1, 2}));
    EXPECT_EQ(boutique.element(QStringLiteral("product_options"), 1), nullptr);
    EXPECT_NE(boutique.element(QStringLiteral("product_options"), 4), nullptr);
    EXPECT_FALSE(attendre(attributs->lireGroupeAttributParId(2)).has_value());
    EXPECT_TRUE(attendre(attributs->lireGroupeAttributParId(4)).has_value());
}

// First a normal change of a value's name, then an entry whose value cannot be found, which must
// end as a failure with a message and not stay waiting.
TEST_F(AttributsServiceWebTest, ValeurDAttributRejoueeOuIntrouvable)
{
    connecter(MethodeOperation::api);
    attendre(attributs->obtenirGroupes());
    boutique.viderRequetes();

    // A value's name in language 2 reaches the shop with the other language kept.
    attendre(attributs->modifierValeurParChamp(QStringLiteral("name"), 2, 10, QStringLiteral("Small")));
    const JournalModification envoyee = attendreFinEntree();
    EXPECT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
    EXPECT_EQ(envoyee.typeEntite, TypeEntite::attributValeur);
    const QMap<qint64, QString> noms =
        boutique.element(QStringLiteral("product_option_values"), 10)->textes.value(QStringLiteral("name"));
    EXPECT_EQ(noms.value(2), QStringLiteral("Small"));
    EXPECT_EQ(noms.value(1), QStringLiteral("S"));

    // A value that no group holds any longer: the entry fails with the not-found text.
    JournalModification orpheline;
    // The entry is written by hand through the journal's worker. The service itself would not do:
    // it refuses an unknown value before anything is journalled, as the test of incomplete changes
    // shows.
    orpheline.typeEntite = TypeEntite::attributValeur;
    orpheline.idEntite = 99;
    orpheline.champModifie = QStringLiteral("name");
    orpheline.idLangue = 1;
    orpheline.nouvelleValeur = QStringLiteral("XXL");
    orpheline.dateModification = DateHeure::maintenant();
    orpheline.serveur = QStringLiteral("Boutique A");
    attendre(workerJournal->sauvegarderModification(orpheline));
    // No service call announced this entry, so the test asks the queue to handle the waiting
    // changes now.
    queue->traiterModificationsEnAttenteMaintenant();
    const JournalModification echouee = attendreFinEntree();
    EXPECT_EQ(echouee.statut, StatutSynchronisation::echec);
    EXPECT_EQ(echouee.messageErreur,
              traduire(QStringLiteral("erreurs.valeur_attribut_introuvable"), {{QStringLiteral("id"), 99}}));
}

// A value's field changed, sent, then undone through the journal: the entry keeps the field's
// former value (only that field's), and the undo writes it back to the shop and the local copy,
// as for a brand's fields.
TEST_F(AttributsServiceWebTest, UnChampDeValeurModifiePuisAnnuleRevientDansLaBoutiqueEtLaCopieLocale)
{
    connecter(MethodeOperation::api);
    attendre(attributs->obtenirGroupes());
    attendre(caracteristiques->obtenirCaracteristiques());
    // Reads the local store again on each call, so the result is never an older copy. A missing
    // group or value gives a blank one, and the comparison then fails with a readable message
    // instead of reading through an empty optional.
    const auto valeurAttribut = [this](qint64 idGroupe, qint64 id) {
        for (const ValeurAttribut& v : attendre(attributs->lireGroupeAttributParId(idGroupe)).value_or(GroupeAttribut{}).valeurs)
            if (v.idValeurAttribut == id)
                return v;
        return ValeurAttribut{};
    };
    const auto valeurCaracteristique = [this](qint64 id) {
        for (const ValeurCaracteristique& v :
             attendre(caracteristiques->lireCaracteristiqueParId(3)).value_or(GroupeCaracteristique{}).valeurs)
            if (v.idValeurCaracteristique == id)
                return v;
        return ValeurCaracteristique{};
    };
    const auto pair = [this](const char* ressource, qint64 id) { return boutique.element(QString::fromLatin1(ressource), id); };
    // One row of the table: attribut picks the service, and langue stays empty for a field that
    // has no translations. The last two members are functions because they are called at different
    // moments and must read the current state each time.
    struct Cas {
        const char* nom;
        bool attribut;
        qint64 id;
        QString champ;
        std::optional<qint64> langue;
        QString nouvelle;
        QString ancienne;
        std::function<QString()> chezBoutique;
        std::function<QString()> local;
    };
    // Values are compared as text whatever the field's type. For the position, "1" becomes "4" and
    // then "1" again, and the local number is turned into text for the comparison.
    const QList<Cas> cas{
        {"attribute value name", true, 20, "name", 2, "Crimson", "Red",
         [&] { return pair("product_option_values", 20)->textes.value("name").value(2); },
         [&] { return valeurAttribut(2, 20).lireNomValeur(2); }},
        {"attribute value colour", true, 20, "color", std::nullopt, "#00FF00", "#ff0000",
         [&] { return pair("product_option_values", 20)->champs.valeur("color").toString(); },
         [&] { return valeurAttribut(2, 20).couleur.value_or(""); }},
        {"attribute value position", true, 11, "position", std::nullopt, "4", "1",
         [&] { return pair("product_option_values", 11)->champs.valeur("position").toString(); },
         [&] { return QString::number(valeurAttribut(1, 11).position); }},
        {"feature value text", false, 30, "value", 2, "Linen", "Cotton",
         [&] { return pair("product_feature_values", 30)->textes.value("value").value(2); },
         [&] { return valeurCaracteristique(30).lireValeur(2); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        if (c.attribut)
            attendre(attributs->modifierValeurParChamp(c.champ, c.langue, c.id, c.nouvelle));
        else
            attendre(caracteristiques->modifierValeurParChamp(c.champ, c.langue, c.id, c.nouvelle));
        const JournalModification envoyee = attendreFinEntree();
        // Stops the whole test, not just this row: undoing an entry that was never sent would make
        // the checks below meaningless.
        ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or("").toStdString();
        EXPECT_EQ(envoyee.ancienneValeur, c.ancienne);
        EXPECT_EQ(c.chezBoutique(), c.nouvelle);

        // The undo does not rewrite the first entry. It adds a second one with its own id, whose
        // new value is the first one's former value: after Red became Crimson, the second entry
        // carries Red. It is sent like any other change, so a second wait is needed before the
        // shop is read.
        EXPECT_TRUE(attendre(queue->rollbackModification(*envoyee.id)));
        const JournalModification restauree = attendreFinEntree();
        EXPECT_NE(restauree.id, envoyee.id);
        EXPECT_EQ(restauree.champModifie, c.champ);
        EXPECT_EQ(restauree.nouvelleValeur, c.ancienne);
        EXPECT_EQ(restauree.statut, StatutSynchronisation::synchronise) << restauree.messageErreur.value_or("").toStdString();
        EXPECT_EQ(c.chezBoutique(), c.ancienne);
        // The local copy is checked here, after the undo, to show that it went back together with
        // the shop.
        EXPECT_EQ(c.local(), c.ancienne);
    }
}

TEST_F(AttributsServiceWebTest, ChangementsIncompletsOuIntrouvables)
{
    connecter(MethodeOperation::api);
    // The first group has id 1 and holds the values 10 and 11. The cases below rely on value 20
    // not being among them.
    const GroupeAttribut taille = attendre(attributs->obtenirGroupes()).first();
    boutique.viderRequetes();

    // No new value: a warning, nothing sent.
    attendre(attributs->modifierEntiteDistante(taille, QStringLiteral("name"), 1, std::nullopt, std::nullopt));
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api")).isEmpty());
    EXPECT_TRUE(env.journal(NiveauDebug::avertissement)
                    .contains(traduire(QStringLiteral("debug.service_modification_distante_incomplete"))));

    // A value's field without a value id, or with an id the group lacks, fails.
    struct Cas {
        const char* champ;
        std::optional<qint64> idValeur;
        QString message;
    };
    // Value 20 does exist, but in group 2. The not-found error for it shows that the search is
    // limited to the group passed in and does not go through the others.
    const QList<Cas> cas{
        {"color", std::nullopt, traduire(QStringLiteral("erreurs.modification_valeur_necessite_id"))},
        {"name", 20, traduire(QStringLiteral("erreurs.valeur_attribut_introuvable"), {{QStringLiteral("id"), 20}})}};
    for (const Cas& c : cas) {
        try {
            attendre(attributs->modifierEntiteDistante(taille, QString::fromLatin1(c.champ), 1, std::nullopt,
                                                       QStringLiteral("x"), c.idValeur));
            ADD_FAILURE() << c.champ;
        } catch (const ErreurSimple& e) {
            EXPECT_EQ(e.message(), c.message) << c.champ;
        }
    }
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api")).isEmpty());

    // Changes of a group, feature or value the local store lacks: the translated not-found
    // error, nothing journalled; the feature cache is dropped all the same.
    attendre(caracteristiques->obtenirCaracteristiques());
    // The changes are wrapped in functions because a task starts as soon as it is created. This
    // way each one runs inside the try block of the loop, where its error is caught.
    const std::function<QCoro::Task<>()> groupe = [this] {
        return attributs->modifierGroupeParChamp(QStringLiteral("name"), 999, 1, QStringLiteral("x"));
    };
    const std::function<QCoro::Task<>()> valeur = [this] {
        // Mind the order of the arguments: a value's change takes the language before the id, here
        // 1 then 999, while changes of a group or feature take the id first. Both are whole
        // numbers, so the compiler would not notice a swap.
        return attributs->modifierValeurParChamp(QStringLiteral("name"), 1, 999, QStringLiteral("x"));
    };
    const std::function<QCoro::Task<>()> caracteristique = [this] {
        return caracteristiques->modifierCaracteristiqueParChamp(QStringLiteral("name"), 999, 1, QStringLiteral("x"));
    };
    const QList<std::pair<std::function<QCoro::Task<>()>, QString>> introuvables{
        {groupe, QStringLiteral("erreurs.groupe_attribut_introuvable")},
        {valeur, QStringLiteral("erreurs.valeur_attribut_introuvable")},
        {caracteristique, QStringLiteral("erreurs.caracteristique_introuvable")}};
    for (const auto& [changement, cle] : introuvables) {
        try {
            attendre(changement());
            ADD_FAILURE() << cle.toStdString();
        } catch (const ErreurSimple& e) {
            EXPECT_EQ(e.message(), traduire(cle, {{QStringLiteral("id"), 999}}));
        }
    }
    EXPECT_TRUE(journal().isEmpty());
    // This proves something only because the features were loaded just before the three failing
    // changes, which filled the cache.
    EXPECT_FALSE(env.configuration->caracteristiques.has_value());

    // A feature value's custom flag goes with its update.
    const GroupeCaracteristique matiere = attendre(caracteristiques->obtenirCaracteristiques()).first();
    // The flag arrives as the text TRUE in capitals and must reach the shop as 1. It has no
    // language, and 30 is the id of the value within the feature.
    attendre(caracteristiques->modifierEntiteDistante(matiere, QStringLiteral("custom"), std::nullopt, std::nullopt,
                                                      QStringLiteral("TRUE"), 30));
    EXPECT_EQ(boutique.element(QStringLiteral("product_feature_values"), 30)->champs.valeur("custom").toString(),
              QStringLiteral("1"));
}

TEST_F(AttributsServiceWebTest, CreationsParLeServiceWeb)
{
    connecter(MethodeOperation::api);

    // Created (the chosen shops are not sent), read back and stored.
    const QList<qint64> boutiques{1, 3};
    const qint64 idGroupe = attendre(attributs->ajouterGroupe(false, QStringLiteral("Longueur"), QStringLiteral("Longueur"), 3,
                                                              QStringLiteral("select"), std::nullopt, boutiques));
    ASSERT_NE(boutique.element(QStringLiteral("product_options"), idGroupe), nullptr);
    // Shops 1 and 3 were passed to the creation, yet its request must not carry the parameter. The
    // element found just above shows that a creation did take place, so the loop is not passing
    // for want of requests.
    for (const RequeteRecue& r : requetesVers(QStringLiteral("POST"), QStringLiteral("/api/product_options")))
        EXPECT_FALSE(r.aParametre(QStringLiteral("id_shop")));
    const std::optional<GroupeAttribut> stocke = attendre(attributs->lireGroupeAttributParId(idGroupe));
    ASSERT_TRUE(stocke.has_value());
    // A single name was given. It is found in language 2 as well, so the creation fills in the
    // other languages.
    EXPECT_EQ(stocke->lireNomGroupe(2), QStringLiteral("Longueur"));

    // An answer without the new id: the id of the feature of that name read back.
    creationSansId(QStringLiteral("product_features"));
    const qint64 idCaracteristique = attendre(caracteristiques->ajouterCaracteristique(QStringLiteral("Poids"), 1));
    ASSERT_GT(idCaracteristique, 0);
    // Checks the id against the double: it must belong to the feature named Poids, not merely be a
    // positive number.
    EXPECT_EQ(boutique.element(QStringLiteral("product_features"), idCaracteristique)->textes.value(QStringLiteral("name")).value(1),
              QStringLiteral("Poids"));
    EXPECT_TRUE(attendre(caracteristiques->lireCaracteristiqueParId(idCaracteristique)).has_value());
}

} // namespace
} // namespace tests
