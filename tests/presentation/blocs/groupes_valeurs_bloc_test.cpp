// The attribute and feature state holders over the real services, the local store, the shop
// double and the suite's MariaDB database: each event's states in a table run through the web
// service and through the database, then the cases of failure, order and cancellation.
#include "plateforme/drapeau_observable.h"
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "presentation/blocs/enregistreur_etats.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "services/attributs/fixture_attributs.h"

#include <gtest/gtest.h>

namespace tests {
namespace {

// The two holders' states share their order: one name per kind.
template <typename Etat>
QStringList genres(const QList<Etat>& etats)
{
    // The position of a name is the index of the state in the variant, so this list must follow
    // the order of the alternatives in both holders. It is static so as to be built once.
    static const QStringList noms{"Initial", "Chargement", "Chargees", "Erreur", "Avertissement", "Reussie",
                                  "ProgressiveGroupe", "ProgressiveValeur"};
    QStringList resultat;
    for (const Etat& e : etats)
        resultat.append(noms.at(static_cast<int>(e.index())));
    return resultat;
}

// One event of a table, built when its turn comes (it may need an id an earlier row found),
// the kinds of the states it brings, and what to check after them.
template <typename Evenement>
struct Etape {
    QString nom;
    std::function<Evenement()> evenement;
    // The exact kinds in order, not a subset. An empty list states that the event emits nothing.
    QStringList attendus;
    // Empty by default, so a row can leave it out; `derouler` tests it before the call.
    std::function<void()> verifier{};
};

// Plays the rows in order on one holder, so each starts from the state left by the one before. A
// failed comparison does not stop the table, and the trace gives the name of the row concerned.
template <typename B, typename Evenement>
void derouler(B& bloc, EnregistreurEtats<B>& etats, const QList<Etape<Evenement>>& etapes)
{
    for (const Etape<Evenement>& etape : etapes) {
        SCOPED_TRACE(etape.nom.toStdString());
        // Marks where this row's states begin. With 4 states already recorded and 2 expected, the
        // wait is for 6 in all and the comparison covers those from position 4 on.
        const int avant = static_cast<int>(etats.etats.size());
        bloc.add(etape.evenement());
        // The result is not used, as the comparison below says more than a plain failure would. A
        // row that expects nothing has its count at once and waits just the short tail of
        // `attendreNombre`.
        etats.attendreNombre(avant + static_cast<int>(etape.attendus.size()));
        EXPECT_EQ(genres(etats.etats.mid(avant)), etape.attendus);
        if (etape.verifier)
            etape.verifier();
    }
}

using AideAttributs = HelperOperationsBloc<GroupeAttribut, AttributsBloc::Emetteur>;

// Waits for a condition that no state announces, such as a change in the list the holder keeps. It
// returns as soon as the condition holds, or fails after about five seconds, adjusted by
// `delaiAjuste`.
bool attendreQue(const std::function<bool()>& condition)
{
    // One turn per 10 ms: 5000 ms gives 500 turns when the delay is left as it is.
    const int tours = static_cast<int>(delaiAjuste(std::chrono::milliseconds(5000)).count() / 10);
    for (int i = 0; i < tours && !condition(); ++i)
        patienter(std::chrono::milliseconds(10));
    // Tested once more after the loop, so a condition that came true during the last wait still
    // counts.
    return condition();
}

// Sets both holders on the services of the base fixture, each with its own recorder. The scenarios
// are methods, so that the same table can be played through the web service and through the
// database.
class GroupesValeursBlocTest : public AttributsTest {
protected:
    void SetUp() override
    {
        AttributsTest::SetUp();
        blocAttributs = std::make_unique<AttributsBloc>(attributs);
        // Attached before any event is sent, so no state goes unrecorded.
        etatsAttributs = std::make_unique<EnregistreurEtats<AttributsBloc>>(*blocAttributs);
        blocCaracteristiques = std::make_unique<CaracteristiquesBloc>(caracteristiques);
        etatsCaracteristiques = std::make_unique<EnregistreurEtats<CaracteristiquesBloc>>(*blocCaracteristiques);
    }

    void TearDown() override
    {
        // The recorder refers to its holder's states through a listener, so it goes before the
        // holder, and the holders go before the services that the base fixture takes down.
        etatsCaracteristiques.reset();
        blocCaracteristiques.reset();
        etatsAttributs.reset();
        blocAttributs.reset();
        AttributsTest::TearDown();
    }

    // The most recent loaded state, even if others such as a success came after it; null if there
    // was none. It points into the recorder's list, so it should be fetched again after each
    // event.
    const AttributsChargees* attributsCharges() const { return etatsAttributs->dernier<AttributsChargees>(); }
    const CaracteristiquesChargees* caracteristiquesChargees() const
    {
        return etatsCaracteristiques->dernier<CaracteristiquesChargees>();
    }

    // Every event of the holder in one table, through one method.
    void scenarioAttributs(MethodeOperation methode);
    void scenarioCaracteristiques(MethodeOperation methode);

    std::unique_ptr<AttributsBloc> blocAttributs;
    std::unique_ptr<EnregistreurEtats<AttributsBloc>> etatsAttributs;
    std::unique_ptr<CaracteristiquesBloc> blocCaracteristiques;
    std::unique_ptr<EnregistreurEtats<CaracteristiquesBloc>> etatsCaracteristiques;
};

// Gives null when the id is not in the list, which the tests use both ways: to require a group and
// to show that it was deleted. The pointer leads into the list given and is good only while that
// list stays unchanged.
const GroupeAttribut* groupe(const QList<GroupeAttribut>& groupes, qint64 id)
{
    for (const GroupeAttribut& g : groupes) {
        if (g.idGroupeAttribut == id)
            return &g;
    }
    return nullptr;
}

// The same lookup for features, with the same limit on how long the pointer can be used.
const GroupeCaracteristique* caracteristique(const QList<GroupeCaracteristique>& liste, qint64 id)
{
    for (const GroupeCaracteristique& c : liste) {
        if (c.idCaracteristique == id)
            return &c;
    }
    return nullptr;
}

// The rows form a chain: a group is created, given a value, renamed, then emptied and deleted.
// They cannot be reordered or run alone, since later rows use the ids found by earlier ones.
void GroupesValeursBlocTest::scenarioAttributs(MethodeOperation methode)
{
    connecter(methode);
    // Filled in by the checks of the two creation rows. The event lambdas capture these ids by
    // reference and run when their turn comes, so they see the found ids and not the 0 set here.
    qint64 idGroupe = 0;
    qint64 idValeur = 0;
    // Reads the last success without a null check, so it is for rows whose expected kinds include
    // "Reussie".
    const auto reussite = [this] { return etatsAttributs->dernier<AttributsOperationReussie>()->message; };
    const QList<Etape<AttributsEvent>> etapes{
        {"chargement", [] { return ChargerAttributs{}; }, {"Chargement", "Chargees"},
         [&] { EXPECT_FALSE(attributsCharges()->idGroupeSelectionne); }},
        {"ajout_groupe",
         [] {
             return AjouterGroupeAttribut{.nom = "Pointure", .nomPublic = "Pointure", .typeGroupe = "select",
                                          .boutiquesIds = QList<qint64>{1}};
         },
         {"Reussie", "Chargees"},
         [&] {
             EXPECT_EQ(reussite(), traduire("blocs.groupe_attributs_ajoute_succes"));
             // A holder selects the group it has just created, which is how the test learns its
             // id. Without a selection the id falls to 0, and the lookup below fails if no group
             // has it.
             idGroupe = attributsCharges()->idGroupeSelectionne.value_or(0);
             ASSERT_NE(groupe(attributsCharges()->groupes, idGroupe), nullptr);
         }},
        {"ajout_valeur", [&] { return AjouterAttribut{.idGroupeAttribut = idGroupe, .nom = "42"}; },
         {"Reussie", "Chargees"},
         [&] {
             EXPECT_EQ(reussite(), QStringLiteral("Valeur d'attribut ajoutée avec succès"));
             EXPECT_EQ(attributsCharges()->idGroupeSelectionne, idGroupe);
             const GroupeAttribut* g = groupe(attributsCharges()->groupes, idGroupe);
             // The group was created by the row before, so exactly one value is expected, and its
             // id can be taken from the first place.
             ASSERT_TRUE(g && g->valeurs.size() == 1);
             idValeur = g->valeurs.first().idValeurAttribut;
         }},
        {"selection", [&] { return SelectionnerGroupeAttribut{idGroupe}; }, {"Chargees"},
         [&] { EXPECT_EQ(attributsCharges()->idGroupeSelectionne, idGroupe); }},
        {"champ_groupe",
         [&] { return ModifierGroupeAttributParChamp{idGroupe, "name", QVariant("Pointure EU"), 1}; },
         {},
         [&] {
             // Renaming a group emits no state, hence the empty list of kinds in this row. The
             // result is looked for in the list the holder keeps, which may change a little later.
             EXPECT_TRUE(attendreQue([&] {
                 const GroupeAttribut* g = groupe(blocAttributs->listeConservee(), idGroupe);
                 return g && g->lireNomGroupe(1) == QLatin1String("Pointure EU");
             }));
         }},
        {"champ_valeur", [&] { return ModifierValeurAttributParChamp{idValeur, "name", QVariant("43"), 1}; },
         {"Chargees"},
         [&] {
             // A changed value does publish the list again, and the selected group must survive
             // that.
             EXPECT_EQ(attributsCharges()->idGroupeSelectionne, idGroupe);
             // `value(0)` gives a default value if the list is empty, so a lost value shows as a
             // wrong name rather than a bad access.
             EXPECT_EQ(groupe(attributsCharges()->groupes, idGroupe)->valeurs.value(0).lireNomValeur(1), "43");
         }},
        {"suppression_valeurs", [&] { return SupprimerAttributs{.ids = {idValeur}}; },
         {"ProgressiveValeur", "Reussie", "Chargees"},
         [&] {
             // The value is gone but its group is still there, ready for the next row to delete
             // it.
             EXPECT_TRUE(groupe(attributsCharges()->groupes, idGroupe)->valeurs.isEmpty());
             EXPECT_EQ(reussite(), AideAttributs::messageSuppressionReussie(
                                       "commun.entites.valeur_attribut", 1));
         }},
        {"suppression_groupes", [&] { return SupprimerGroupesAttributs{.ids = {idGroupe}}; },
         {"ProgressiveGroupe", "Reussie", "Chargees"},
         [&] { EXPECT_EQ(groupe(attributsCharges()->groupes, idGroupe), nullptr); }},
        {"selection_absente", [] { return SelectionnerGroupeAttribut{424242}; }, {"Chargees"},
         [&] { EXPECT_EQ(attributsCharges()->idGroupeSelectionne, 424242); }},
    };
    derouler(*blocAttributs, *etatsAttributs, etapes);
}

// Follows the same chain as the attributes: create, add a value, select, rename, then delete the
// value before the feature that holds it.
void GroupesValeursBlocTest::scenarioCaracteristiques(MethodeOperation methode)
{
    connecter(methode);
    // As with the attributes, these ids are captured by reference and set by the creation rows
    // before later events read them.
    qint64 idCaracteristique = 0;
    qint64 idValeur = 0;
    const auto reussite = [this] { return etatsCaracteristiques->dernier<CaracteristiquesOperationReussie>()->message; };
    const QList<Etape<CaracteristiquesEvent>> etapes{
        {"chargement", [] { return ChargerCaracteristiques{}; }, {"Chargement", "Chargees"}},
        {"ajout", [] { return AjouterCaracteristique{.nom = "Saison", .boutiquesIds = QList<qint64>{1}}; },
         {"Reussie", "Chargees"},
         [&] {
             EXPECT_EQ(reussite(), traduire("blocs.caracteristique_ajoutee_succes"));
             // The new feature is identified by the selection the holder makes after adding it; 0
             // stands in when nothing is selected.
             idCaracteristique = caracteristiquesChargees()->idCaracteristiqueSelectionnee.value_or(0);
             ASSERT_NE(caracteristique(caracteristiquesChargees()->caracteristiques, idCaracteristique), nullptr);
         }},
        {"ajout_valeur", [&] { return AjouterValeurCaracteristique{.idCaracteristique = idCaracteristique, .valeur = "Été"}; },
         {"Reussie", "Chargees"},
         [&] {
             EXPECT_EQ(reussite(), QStringLiteral("Valeur de caractéristique ajoutée avec succès"));
             EXPECT_EQ(caracteristiquesChargees()->idCaracteristiqueSelectionnee, idCaracteristique);
             const GroupeCaracteristique* c = caracteristique(caracteristiquesChargees()->caracteristiques, idCaracteristique);
             ASSERT_TRUE(c && c->valeurs.size() == 1);
             idValeur = c->valeurs.first().idValeurCaracteristique;
         }},
        {"selection", [&] { return SelectionnerCaracteristique{idCaracteristique}; }, {"Chargees"}},
        {"champ", [&] { return ModifierCaracteristiqueParChamp{idCaracteristique, "name", QVariant("Saison EU"), 1}; },
         {},
         [&] {
             // No state tells of a renamed feature either, so the kept list is polled until the
             // new name shows in language 1.
             EXPECT_TRUE(attendreQue([&] {
                 const GroupeCaracteristique* c = caracteristique(blocCaracteristiques->listeConservee(), idCaracteristique);
                 return c && c->lireNomCaracteristique(1) == QLatin1String("Saison EU");
             }));
         }},
        {"champ_valeur",
         [&] { return ModifierValeurCaracteristiqueParChamp{idValeur, "value", QVariant("Hiver"), 1}; },
         {"Chargees"},
         [&] {
             EXPECT_EQ(caracteristiquesChargees()->idCaracteristiqueSelectionnee, idCaracteristique);
             const GroupeCaracteristique* c = caracteristique(caracteristiquesChargees()->caracteristiques, idCaracteristique);
             // Stops this row's check if the feature is missing, before the pointer is used. An
             // ASSERT inside a lambda leaves the lambda only, and the table goes on.
             ASSERT_TRUE(c);
             EXPECT_EQ(c->valeurs.value(0).lireValeur(1), "Hiver");
         }},
        {"suppression_valeurs", [&] { return SupprimerValeursCaracteristiques{.ids = {idValeur}}; },
         {"ProgressiveValeur", "Reussie", "Chargees"}},
        {"suppression", [&] { return SupprimerCaracteristiques{.ids = {idCaracteristique}}; },
         {"ProgressiveGroupe", "Reussie", "Chargees"},
         [&] { EXPECT_EQ(caracteristique(caracteristiquesChargees()->caracteristiques, idCaracteristique), nullptr); }},
    };
    derouler(*blocCaracteristiques, *etatsCaracteristiques, etapes);
}

TEST_F(GroupesValeursBlocTest, AttributsParLeServiceWeb)
{
    scenarioAttributs(MethodeOperation::api);
}

// The same table as for the web service, with the same kinds and messages expected: the method
// chosen must not show in what the holder emits.
TEST_F(GroupesValeursBlocTest, AttributsParLaBaseDeDonnees)
{
    scenarioAttributs(MethodeOperation::baseDonnees);
}

TEST_F(GroupesValeursBlocTest, CaracteristiquesParLeServiceWeb)
{
    scenarioCaracteristiques(MethodeOperation::api);
}

TEST_F(GroupesValeursBlocTest, CaracteristiquesParLaBaseDeDonnees)
{
    scenarioCaracteristiques(MethodeOperation::baseDonnees);
}

// One test in several steps that build on each other: the list loaded first serves the error and
// cancellation rows, then the quick changes, and last the refused load.
TEST_F(GroupesValeursBlocTest, EchecsOrdreEtAnnulation)
{
    connecter(MethodeOperation::api);
    const QList<Etape<AttributsEvent>> chargement{{"chargement", [] { return ChargerAttributs{}; }, {"Chargement", "Chargees"}}};
    derouler(*blocAttributs, *etatsAttributs, chargement);
    // Group 1 is used by the steps below, which read it without a null check.
    ASSERT_NE(groupe(blocAttributs->listeConservee(), 1), nullptr);
    // The size before the rows is the reference, so the check that a refused change adds no entry
    // does not depend on what the journal already holds.
    const int entrees = static_cast<int>(journal().size());
    boutique.viderRequetes();

    const QList<Etape<AttributsEvent>> etapes{
        // A selection outside the list reads nothing.
        {"selection_absente", [] { return SelectionnerGroupeAttribut{77}; }, {"Chargees"},
         [&] { EXPECT_TRUE(boutique.requetes().isEmpty()); }},
        // A value no group holds: no service call, the reason names the id.
        {"valeur_absente", [] { return ModifierValeurAttributParChamp{999, "name", QVariant("x"), 1}; }, {"Erreur"},
         [&] {
             const AttributsErreur* e = etatsAttributs->dernier<AttributsErreur>();
             EXPECT_EQ(e->message, traduire("blocs.erreur_modification_valeur_attribut"));
             EXPECT_EQ(e->details, traduire("erreurs.valeur_attribut_introuvable", {{"id", 999}}));
             EXPECT_EQ(journal().size(), entrees);
         }},
        // A cancel before the first item: nothing deleted, 0 of 3.
        {"annulation_immediate",
         [] { return SupprimerGroupesAttributs{.ids = {1, 2, 3}, .annulation = std::make_shared<DrapeauObservable>(true)}; },
         {"Reussie", "Chargees"},
         [&] {
             // The flag is raised before the event is sent, so the count is 0 of 3. A cancelled
             // deletion still ends as a success with its own message, and not as an error.
             EXPECT_EQ(etatsAttributs->dernier<AttributsOperationReussie>()->message,
                       AideAttributs::messageSuppressionAnnulee("commun.entites.groupe_attribut", 0, 3));
             EXPECT_NE(groupe(attributsCharges()->groupes, 1), nullptr);
             // The list alone could hide a deletion not yet shown, so the requests received by the
             // shop are checked too.
             EXPECT_TRUE(requetesVers("DELETE", "/api/product_options").isEmpty());
         }},
    };
    derouler(*blocAttributs, *etatsAttributs, etapes);

    // Two quick changes of a group are journalled in the order sent: the later one stands (a
    // change not yet sent takes the place of the one before on the same field).
    blocAttributs->add(ModifierGroupeAttributParChamp{1, "name", QVariant("Taille A"), 1});
    blocAttributs->add(ModifierGroupeAttributParChamp{1, "name", QVariant("Taille B"), 1});
    // `prepend` turns the journal round, so the last text here is that of the journal's first
    // entry. An entry with no new value gives an empty text and keeps its place.
    const auto valeursJournal = [this] {
        QStringList valeurs;
        for (const JournalModification& m : journal())
            valeurs.prepend(m.nouvelleValeur.value_or(QString()));
        return valeurs;
    };
    EXPECT_TRUE(attendreQue([&] { return valeursJournal().contains("Taille B"); }));
    EXPECT_EQ(valeursJournal().last(), QStringLiteral("Taille B"));
    // From the first "Taille B" on, no "Taille A" may follow. A then B passes, and so does B alone
    // when the changes were merged; B, A, B fails although its last entry is right.
    EXPECT_FALSE(valeursJournal().mid(valeursJournal().indexOf("Taille B")).contains("Taille A"));
    // The journal and the kept list are separate results, so the list gets its own wait for the
    // later name.
    EXPECT_TRUE(attendreQue([&] { return groupe(blocAttributs->listeConservee(), 1)->lireNomGroupe(1) == "Taille B"; }));

    // A feature value deleted behind the holder's back: the service's reason, as an error.
    const QList<Etape<CaracteristiquesEvent>> caracteristiquesEtapes{
        {"chargement", [] { return ChargerCaracteristiques{}; }, {"Chargement", "Chargees"}},
        {"valeur_supprimee",
         [&] {
             // Runs when the row's turn comes, after the load, so the holder still lists value 31.
             // `attendre` sees the deletion through before the change is sent; otherwise the
             // change might find the value still there.
             attendre(caracteristiques->supprimerValeurs({31}));
             return ModifierValeurCaracteristiqueParChamp{31, "value", QVariant("Lin"), 1};
         },
         {"Erreur"},
         [&] {
             const CaracteristiquesErreur* e = etatsCaracteristiques->dernier<CaracteristiquesErreur>();
             EXPECT_EQ(e->message, traduire("blocs.erreur_modification_valeur_caracteristique"));
             // The service's reason needs only to appear within the details, unlike the unknown
             // attribute value above, whose details must match exactly. The text is printed if it
             // does not.
             EXPECT_TRUE(e->details.contains(traduire("erreurs.valeur_caracteristique_introuvable", {{"id", 31}})))
                 << e->details.toStdString();
         }},
    };
    derouler(*blocCaracteristiques, *etatsCaracteristiques, caracteristiquesEtapes);

    // A refused load keeps the working list.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.chemin.startsWith(QLatin1String("/api/product_options")); },
        .statut = 500,
        .fois = ReponseProgrammee::toujours});
    // Taken before the refused load, to be compared with the list kept after it.
    const QList<GroupeAttribut> avant = blocAttributs->listeConservee();
    // The load is forced so that it goes to the shop and meets the programmed 500; an unforced one
    // could be served without it.
    const QList<Etape<AttributsEvent>> refus{
        {"chargement_refuse", [] { return ChargerAttributs{.forcerSynchronisation = true}; }, {"Chargement", "Erreur"},
         [&] {
             EXPECT_EQ(etatsAttributs->dernier<AttributsErreur>()->message, traduire("erreurs.erreur_chargement_attributs"));
             EXPECT_EQ(blocAttributs->listeConservee(), avant);
         }}};
    derouler(*blocAttributs, *etatsAttributs, refus);
}

} // namespace
} // namespace tests
