// The server state holder on the real server manager (temporary local database), the shop
// double and the suite's MariaDB database: the states each event emits from a state with and
// without a list, imports that stop half way, and two connections in quick succession.
#include "config/exceptions.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/serveur_bloc.h"
#include "services/core/fixture_connexion.h"
#include "support/port_ferme.h"

#include <gtest/gtest.h>

namespace {

using tests::attendre;
using tests::ReponseProgrammee;

QString genreEtat(const EtatServeur& etat)
{
    static const char* const noms[] = {"Initial", "Chargement", "ListeChargee", "ConnexionReussie", "Erreur", "Operation"};
    return QString::fromLatin1(noms[etat.index()]);
}

QStringList identifiants(const QList<Serveur>& serveurs)
{
    QStringList ids;
    for (const Serveur& s : serveurs)
        ids.append(s.identifiant);
    return ids;
}

class ServeurBlocTest : public tests::ConnexionTest {
protected:
    void SetUp() override
    {
        ConnexionTest::SetUp();
        categoriesEnBase({1, 2, 3, 4});
        env.enregistrer(profil("a", "Alpha"));
        env.enregistrer(profil("b", "Bravo"));
    }

    // The holder lets go of the server manager before the database closes.
    void TearDown() override
    {
        bloc.reset();
        ConnexionTest::TearDown();
    }

    // A new holder whose states are recorded from now on; with a list first when asked.
    void nouveauBloc(bool avecListe)
    {
        _contexte = std::make_unique<QObject>();
        bloc = std::make_unique<ServeurBloc>();
        etats.clear();
        if (avecListe) {
            bloc->add(ChargerListeServeurs{true});
            for (int i = 0; i < 500 && !std::holds_alternative<EtatServeurListeChargee>(bloc->etat()); ++i)
                tests::patienter(std::chrono::milliseconds(10));
            ASSERT_EQ(genreEtat(bloc->etat()), "ListeChargee");
        }
        bloc->ecouter(_contexte.get(), [this](const EtatServeur& etat) { etats.append(etat); });
    }

    // The kinds of the states emitted until the expected count came, and a little after.
    QStringList genres(qsizetype attendus)
    {
        for (int i = 0; i < 1000 && etats.size() < attendus; ++i)
            tests::patienter(std::chrono::milliseconds(10));
        tests::patienter(std::chrono::milliseconds(150));
        QStringList noms;
        for (const auto& e : etats)
            noms.append(genreEtat(e));
        return noms;
    }

    // An API-only profile whose shop does not answer.
    Serveur injoignable(const QString& identifiant, const QString& nom) const
    {
        Serveur s = profil(identifiant, nom, ModeConnexion::apiSeul);
        s.urlApi = QStringLiteral("http://127.0.0.1:%1/api").arg(tests::portFerme());
        return s;
    }

    std::unique_ptr<ServeurBloc> bloc;
    QList<EtatServeur> etats;

private:
    std::unique_ptr<QObject> _contexte;
};

// The holder released while the list is read (its page closed, the program ending): the read
// ends on the holder's own copies of what it uses, and nothing is emitted.
TEST_F(ServeurBlocTest, UneLectureEnCoursQuandLeDetenteurPartSeTermineSansLui)
{
    nouveauBloc(false);
    bloc->add(ChargerListeServeurs{true});
    QCoreApplication::sendPostedEvents();
    bloc.reset();
    tests::patienter(std::chrono::milliseconds(300));
    EXPECT_TRUE(etats.isEmpty());
}

// The holder released while each operation waits for the store or the shop: the operation
// still ends on the holder's own copies (the store holds its result), nothing is emitted and
// nothing of the holder is read after it went.
TEST_F(ServeurBlocTest, UneOperationEnCoursQuandLeDetenteurPartSeTermineSansLui)
{
    Serveur alphaRenomme = env.lu("a");
    alphaRenomme.nom = QStringLiteral("Alpha renommé");
    const auto stocke = [this](const QString& id) {
        return identifiants(attendre(env.serveurs->lireServeurs())).contains(id);
    };
    struct Cas {
        const char* nom;
        EvenementServeur evenement;
        std::function<bool()> termine;
    };
    const std::vector<Cas> cas = {
        {"ajout", AjouterServeur{profil("c", "Charlie")}, [&] { return stocke("c"); }},
        {"ajouts", AjouterServeurs{{profil("d1", "Delta 1"), profil("d2", "Delta 2")}}, [&] { return stocke("d2"); }},
        {"modification", ModifierServeur{alphaRenomme}, [&] { return env.lu("a").nom == alphaRenomme.nom; }},
        {"suppression", SupprimerServeur{"c"}, [&] { return !stocke("c"); }},
        {"connexion", ConnecterServeur{profil("b", "Bravo")},
         [&] { return env.lu("b").etatConnexion == EtatConnexion::connecte; }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        nouveauBloc(false);
        bloc->add(c.evenement);
        QCoreApplication::sendPostedEvents();
        bloc.reset();
        bool fini = false;
        for (int i = 0; i < 500 && !(fini = c.termine()); ++i)
            tests::patienter(std::chrono::milliseconds(20));
        EXPECT_TRUE(fini);
        tests::patienter(std::chrono::milliseconds(200));
        EXPECT_TRUE(etats.isEmpty());
    }
}

TEST_F(ServeurBlocTest, TableDesEtatsParEvenement)
{
    env.enregistrer(injoignable("z1", "Zoulou 1"));
    env.enregistrer(injoignable("z2", "Zoulou 2"));
    Serveur alphaRenomme = env.lu("a");
    alphaRenomme.nom = QStringLiteral("Alpha renommé");
    struct Cas {
        const char* nom;
        bool avecListe;
        EvenementServeur evenement;
        QStringList attendus;
    };
    const QStringList operation{"Operation", "ListeChargee"};
    const std::vector<Cas> cas = {
        {"chargement", false, ChargerListeServeurs{false}, {"Chargement", "ListeChargee"}},
        {"chargement", true, ChargerListeServeurs{false}, {"Chargement", "ListeChargee"}},
        {"chargement discret", false, ChargerListeServeurs{true}, {"ListeChargee"}},
        {"chargement discret, même liste: rien", true, ChargerListeServeurs{true}, {}},
        {"ajout", false, AjouterServeur{profil("c1", "Charlie 1")}, operation},
        {"ajout", true, AjouterServeur{profil("c2", "Charlie 2")}, operation},
        {"ajout d'un identifiant pris", false, AjouterServeur{profil("a", "Autre")}, {"Erreur"}},
        {"ajout d'un identifiant pris", true, AjouterServeur{profil("b", "Autre")}, {"Erreur"}},
        {"ajouts", false, AjouterServeurs{{profil("d1", "Delta 1"), profil("d2", "Delta 2")}}, operation},
        {"ajouts", true, AjouterServeurs{{profil("d3", "Delta 3")}}, operation},
        {"modification", false, ModifierServeur{alphaRenomme}, operation},
        {"modification d'un inconnu", true, ModifierServeur{profil("x", "Inconnu")}, {"Erreur"}},
        {"suppression", false, SupprimerServeur{"c1"}, operation},
        {"suppression", true, SupprimerServeur{"c2"}, operation},
        {"suppression d'un inconnu", true, SupprimerServeur{"x"}, {"Erreur"}},
        {"connexion", false, ConnecterServeur{profil("a", "Alpha")}, {"ConnexionReussie"}},
        {"connexion", true, ConnecterServeur{profil("b", "Bravo")}, {"ListeChargee", "ConnexionReussie"}},
        {"connexion échouée", false, ConnecterServeur{env.lu("z1")}, {"ListeChargee", "Erreur"}},
        {"connexion échouée", true, ConnecterServeur{env.lu("z2")}, {"ListeChargee", "ListeChargee", "Erreur"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.nom) + (c.avecListe ? " (avec liste)" : " (sans liste)"));
        nouveauBloc(c.avecListe);
        bloc->add(c.evenement);
        EXPECT_EQ(genres(c.attendus.size()), c.attendus);
    }

    // What the states carried along the way is what is stored now.
    const QStringList stockes = identifiants(attendre(env.serveurs->lireServeurs()));
    EXPECT_EQ(stockes, (QStringList{"a", "b", "d1", "d2", "d3", "z1", "z2"}));
    EXPECT_EQ(env.lu("a").nom, "Alpha renommé");
}

TEST_F(ServeurBlocTest, LesTextesDesEtats)
{
    nouveauBloc(true);
    bloc->add(AjouterServeurs{{profil("d1", "Delta 1"), profil("d2", "Delta 2")}});
    ASSERT_EQ(genres(2), (QStringList{"Operation", "ListeChargee"}));
    EXPECT_EQ(std::get<EtatServeurOperation>(etats.at(0)),
              (EtatServeurOperation{traduire("serveurs.import_succes", {{"count", 2}, {"nombre", 2}}), true}));
    EXPECT_EQ(identifiants(std::get<EtatServeurListeChargee>(etats.at(1)).serveurs), (QStringList{"a", "b", "d1", "d2"}));

    // An import whose third server fails keeps the first two and ends in the error alone.
    nouveauBloc(true);
    bloc->add(AjouterServeurs{{profil("e1", "Echo 1"), profil("e2", "Echo 2"), profil("a", "Doublon"), profil("e4", "Echo 4")}});
    ASSERT_EQ(genres(1), QStringList{"Erreur"});
    const QString doublon = traduire("serveurs.erreur_serveur_existe_deja", {{"identifiant", "a"}});
    EXPECT_EQ(std::get<EtatServeurErreur>(etats.at(0)).message,
              traduire("erreurs.erreur_ajout_donnees", {{"details", doublon}}));
    EXPECT_EQ(identifiants(attendre(env.serveurs->lireServeurs())), (QStringList{"a", "b", "d1", "d2", "e1", "e2"}));

    // A failed connection: the stored error state, then the translated error with the details.
    const Serveur z = injoignable("z", "Zoulou");
    env.enregistrer(z);
    nouveauBloc(false);
    bloc->add(ConnecterServeur{z});
    ASSERT_EQ(genres(2), (QStringList{"ListeChargee", "Erreur"}));
    const auto& liste = std::get<EtatServeurListeChargee>(etats.at(0)).serveurs;
    EXPECT_EQ(liste.last().etatConnexion, EtatConnexion::erreurConnexion);
    const QString message = std::get<EtatServeurErreur>(etats.at(1)).message;
    EXPECT_TRUE(message.startsWith(traduire("erreurs.erreur_connexion_details", {{"details", ""}}))) << message.toStdString();
    EXPECT_GT(message.size(), traduire("erreurs.erreur_connexion_details", {{"details", ""}}).size());
}

// Connecting A while its answer is held, then B as the servers page does it: A's display
// list, then B's (A shown disconnected again), then B's success; nothing final for A.
TEST_F(ServeurBlocTest, DeuxConnexionsCoupSurCoup)
{
    env.enregistrer(profil("c", "Charlie"), true);
    ReponseProgrammee retenue;
    retenue.condition = [](const tests::RequeteRecue& r) { return r.chemin == QLatin1String("/api/categories"); };
    retenue.delai = std::chrono::milliseconds(1500);
    retenue.fois = 1;
    boutique.programmer(retenue);
    nouveauBloc(true);

    env.serveurs->annulerConnexionEnCours();
    bloc->add(ConnecterServeur{env.lu("a")});
    for (int i = 0; i < 200 && boutique.requetes("/api/categories").isEmpty(); ++i)
        tests::patienter(std::chrono::milliseconds(20));
    ASSERT_EQ(boutique.requetes("/api/categories").size(), 1);
    env.serveurs->annulerConnexionEnCours();
    bloc->add(ConnecterServeur{env.lu("b")});

    ASSERT_EQ(genres(3), (QStringList{"ListeChargee", "ListeChargee", "ConnexionReussie"}));
    const auto etatDe = [](const QList<Serveur>& liste, const QString& id) {
        for (const Serveur& s : liste)
            if (s.identifiant == id)
                return std::make_pair(s.estActuel, s.etatConnexion);
        return std::make_pair(false, EtatConnexion::erreurConnexion);
    };
    const auto& pourA = std::get<EtatServeurListeChargee>(etats.at(0)).serveurs;
    EXPECT_EQ(etatDe(pourA, "a"), std::make_pair(true, EtatConnexion::connexionEnCours));
    EXPECT_EQ(etatDe(pourA, "c"), std::make_pair(false, EtatConnexion::deconnecte));
    const auto& pourB = std::get<EtatServeurListeChargee>(etats.at(1)).serveurs;
    EXPECT_EQ(etatDe(pourB, "b"), std::make_pair(true, EtatConnexion::connexionEnCours));
    EXPECT_EQ(etatDe(pourB, "a"), std::make_pair(false, EtatConnexion::deconnecte));
    const auto& reussie = std::get<EtatServeurConnexionReussie>(etats.at(2));
    EXPECT_EQ(reussie.serveur.identifiant, "b");
    EXPECT_EQ(reussie.serveur.etatConnexion, EtatConnexion::connecte);
    EXPECT_EQ(etatDe(reussie.serveurs, "a"), std::make_pair(false, EtatConnexion::deconnecte));
    // The held answer ends meanwhile: still nothing for A.
    tests::patienter(std::chrono::milliseconds(1600));
    EXPECT_EQ(etats.size(), 3);
}

} // namespace
