// The brand and supplier state holders over the real services, the local store and the shop
// double: a field change read back in place and shown, a refused shop removal, a cancelled progressive
// deletion, and adds whose success names the created entity.
#include "plateforme/drapeau_observable.h"
#include "presentation/blocs/enregistreur_etats.h"
#include "presentation/blocs/fournisseurs_bloc.h"
#include "presentation/blocs/marques_bloc.h"
#include "services/marques/fixture_marques.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tests {
namespace {

// Runs the brand and supplier state holders through posted events and checks the states they emit.
// The fixture connects first, then builds a MarquesBloc and a recorder on it. Its envoyer helper
// posts one event and waits for a given number of further states. The tests then read the recorded
// list by absolute position, so every expected index depends on how many states the earlier steps
// produced. The kinds are compared by name before std::get is used, so an unexpected sequence
// fails with readable names.
QList<qint64> ids(const QList<Marque>& marques)
{
    QList<qint64> resultat;
    for (const Marque& m : marques)
        resultat.append(m.idMarque);
    return resultat;
}

QStringList genres(const QList<MarquesState>& etats)
{
    // The names are looked up by variant index, so their order must match the alternatives of
    // MarquesState. An alternative inserted in the middle would shift every name after it.
    static const QStringList noms{"Initial", "Chargement", "Chargees", "Erreur", "Avertissement", "Ajoutee",
                                  "Progressive", "Supprimees"};
    QStringList resultat;
    for (const MarquesState& e : etats)
        resultat.append(noms.at(static_cast<int>(e.index())));
    return resultat;
}

class MarquesBlocTest : public MarquesFournisseursTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the connection and the marques service handed to the
        // holder come from it.
        MarquesFournisseursTest::SetUp();
        connecter(MethodeOperation::api);
        bloc = std::make_unique<MarquesBloc>(marques);
        etats = std::make_unique<EnregistreurEtats<MarquesBloc>>(*bloc);
    }

    void TearDown() override
    {
        // Reverse of the build order: the recorder was attached to *bloc, so it goes before the
        // holder, and the holder before the services.
        etats.reset();
        bloc.reset();
        MarquesFournisseursTest::TearDown();
    }

    void envoyer(MarquesEvent evenement, int nombre)
    {
        // Counted before the event is posted, so nombre means new states only. With 2 states
        // already recorded and nombre at 4, the wait is for 6 in total.
        const int avant = static_cast<int>(etats->etats.size());
        bloc->add(std::move(evenement));
        EXPECT_TRUE(etats->attendreNombre(avant + nombre)) << genres(etats->etats).join(' ').toStdString();
    }

    void charger(int nombre)
    {
        // Ids run from 1 to nombre, and the last argument {1, 2} matters later: the shopIds test
        // needs a second shop to drop.
        for (int id = 1; id <= nombre; ++id)
            marquePartout(id, QStringLiteral("Marque %1").arg(id), {1, 2});
        // A load emits two states, Chargement then Chargees, so in tests that call this first the
        // states of interest start at index 2.
        envoyer(ChargerMarques{}, 2);
        // A fatal assertion in a helper only leaves the helper; the calling test still goes on.
        ASSERT_EQ(ids(bloc->listeConservee()).size(), nombre);
    }

    std::unique_ptr<MarquesBloc> bloc;
    std::unique_ptr<EnregistreurEtats<MarquesBloc>> etats;
};

TEST_F(MarquesBlocTest, UnChampModifieEmetLaListeOuLaMarqueRelueGardeSaPlace)
{
    charger(3);
    // The middle brand of three is changed, so a brand re-read and appended at the end would show
    // up as 1, 3, 2.
    envoyer(ModifierMarqueParChamp{.idMarque = 2, .champ = "name", .ancienneValeur = QVariant("Marque 2"),
                                   .valeur = QVariant("Acme")},
            1);
    EXPECT_EQ(ids(bloc->listeConservee()), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(bloc->listeConservee().value(1).nom, "Acme");
    ASSERT_EQ(genres(etats->etats), (QStringList{"Chargement", "Chargees", "Chargees"}));
    // The listeners get the list as kept, marked as following a change, not as a new load.
    const auto& apres = std::get<MarquesChargees>(etats->etats.at(2));
    EXPECT_TRUE(apres.apresModification);
    EXPECT_FALSE(std::get<MarquesChargees>(etats->etats.at(1)).apresModification);
    EXPECT_EQ(apres.marques, bloc->listeConservee());
    // The journal keeps the old value passed in the event. value(0) gives a default entry when the
    // journal is empty, so the check fails instead of reading out of range.
    EXPECT_EQ(toutLeJournal().value(0).ancienneValeur, QStringLiteral("Marque 2"));

    // A shop list that drops a shop through the web service: the reason, then the list again.
    envoyer(ModifierMarqueParChamp{.idMarque = 1, .champ = "shopIds", .valeur = QVariant(QVariantList{1})}, 2);
    // Two load states and one change state come before, hence mid(3). The warning carries the kept
    // list too, and the list state after it must hold the same brands.
    ASSERT_EQ(genres(etats->etats.mid(3)), (QStringList{"Avertissement", "Chargees"}));
    const auto& avertissement = std::get<MarquesAvertissement>(etats->etats.at(3));
    EXPECT_EQ(avertissement.message, traduire("erreurs.limitation_api_retrait_boutique"));
    EXPECT_EQ(avertissement.marques, bloc->listeConservee());
    EXPECT_EQ(std::get<MarquesChargees>(etats->etats.at(4)).marques, bloc->listeConservee());
}

TEST_F(MarquesBlocTest, AnnulationApresDeuxSurCinqAuRythmeDeLaSuppression)
{
    charger(6);
    auto annulation = std::make_shared<DrapeauObservable>();
    // The flag is raised from inside the progress callback at the second deletion, so brands 3, 4
    // and 5 are asked for but not deleted. The four states are two deletions, the closing message
    // and the list.
    envoyer(SupprimerMarques{.ids = {1, 2, 3, 4, 5},
                             .annulation = annulation,
                             .onProgression =
                                 [annulation](int n, int) {
                                     if (n == 2)
                                         annulation->definir(true);
                                 }},
            4);
    ASSERT_EQ(genres(etats->etats.mid(2)), (QStringList{"Progressive", "Progressive", "Supprimees", "Chargees"}));
    // Indexes 2 and 3 are the two deletion states. The gap between them shows that they are spaced
    // out and not emitted in one burst.
    EXPECT_GE(etats->instants.at(3) - etats->instants.at(2), 150);
    EXPECT_EQ(std::get<SuppressionMarqueProgressive>(etats->etats.at(3)).idSupprime, 2);
    // The total is the 5 brands asked for, not the 6 in the list, and the count is the 2 really
    // deleted.
    const QString message = traduire(QStringLiteral("messages.suppression_annulee"),
                                     {{"count", 2}, {"supprimes", 2}, {"total", "5"},
                                      {"entite", traduire("commun.entites.marque_pluriel")}});
    EXPECT_EQ(std::get<MarquesSupprimees>(etats->etats.at(4)).message, message);
    EXPECT_EQ(ids(std::get<MarquesChargees>(etats->etats.at(5)).marques), (QList<qint64>{3, 4, 5, 6}));
}

TEST_F(MarquesBlocTest, UnAjoutNommeToujoursLaMarqueCreee)
{
    // Into a holder that never loaded: its list is empty.
    envoyer(AjouterMarque{.nom = "Nouvelle"}, 2);
    // No load came before, so the addition itself is at index 0 and no Chargement appears.
    ASSERT_EQ(genres(etats->etats), (QStringList{"Ajoutee", "Chargees"}));
    const Marque creee = std::get<MarqueAjouteeAvecSucces>(etats->etats.at(0)).marque;
    EXPECT_EQ(creee.nom, "Nouvelle");
    EXPECT_GT(creee.idMarque, 0);
    EXPECT_EQ(std::get<MarqueAjouteeAvecSucces>(etats->etats.at(0)).message, traduire("messages_debug.marque_ajoutee_succes"));
    // The list holds exactly the created brand: adding does not trigger a load of the others.
    EXPECT_EQ(ids(std::get<MarquesChargees>(etats->etats.at(1)).marques), (QList<qint64>{creee.idMarque}));
}

TEST_F(MarquesBlocTest, UnAjoutSansRelectureNommeLaMarqueCreeePasUneVoisine)
{
    charger(3);
    // The shop creates the brand but answers without its id, and the brands cannot be read to
    // find it: the service hands back a stand-in, which nothing can read back.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) {
            return r.methode == QLatin1String("POST") && r.chemin == QLatin1String("/api/manufacturers");
        },
        .retoucherCorps = [](const QByteArray& corps) {
            QString texte = QString::fromUtf8(corps);
            // Removes each id element, whether its content is plain or wrapped in CDATA: both
            // <id>7</id> and <id><![CDATA[7]]></id> disappear, while longer tag names starting
            // with id stay.
            texte.remove(QRegularExpression(QStringLiteral("<id>[^<]*(<!\\[CDATA\\[[^\\]]*\\]\\]>)?[^<]*</id>")));
            return texte.toUtf8();
        },
        .fois = 2});
    // Only the exact collection path fails, and it does so until the test ends. It is programmed
    // after charger, whose load has to succeed.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) {
            return r.methode == QLatin1String("GET") && r.chemin == QLatin1String("/api/manufacturers");
        },
        .statut = 500,
        .fois = ReponseProgrammee::toujours});

    envoyer(AjouterMarque{.nom = "Nouvelle"}, 2);
    ASSERT_EQ(genres(etats->etats.mid(2)), (QStringList{"Ajoutee", "Chargees"}));
    EXPECT_EQ(std::get<MarqueAjouteeAvecSucces>(etats->etats.at(2)).marque.nom, "Nouvelle");
    // The success names the new brand, but the list stays at 1, 2, 3 because nothing could be
    // re-read to put in it.
    EXPECT_EQ(ids(std::get<MarquesChargees>(etats->etats.at(3)).marques), (QList<qint64>{1, 2, 3}));

    // The same into a holder whose list is empty.
    MarquesBloc vide(marques);
    // Declared after the holder it records, so it is destroyed before it.
    EnregistreurEtats<MarquesBloc> etatsVide(vide);
    vide.add(AjouterMarque{.nom = "Seconde"});
    ASSERT_TRUE(etatsVide.attendreNombre(2));
    ASSERT_EQ(genres(etatsVide.etats), (QStringList{"Ajoutee", "Chargees"}));
    EXPECT_EQ(std::get<MarqueAjouteeAvecSucces>(etatsVide.etats.at(0)).marque.nom, "Seconde");
    EXPECT_TRUE(std::get<MarquesChargees>(etatsVide.etats.at(1)).marques.isEmpty());

    // A failed creation names the brand asked for.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("POST"); }, .statut = 500});
    // A refused creation emits the error alone, with no list after it. It lands at index 4, after
    // two load states and two from the first addition; the second holder has its own recorder.
    envoyer(AjouterMarque{.nom = "Refusée"}, 1);
    ASSERT_EQ(genres(etats->etats.mid(4)), (QStringList{"Erreur"}));
    EXPECT_EQ(std::get<MarquesErreur>(etats->etats.at(4)).message,
              traduire("erreurs.erreur_ajout_marque", {{"details", "Refusée"}}));
}

TEST_F(MarquesBlocTest, UnAjoutDeFournisseurEnvoieSonAdresse)
{
    // The fixture only keeps a brand holder, so the supplier one and its recorder are local to the
    // test.
    FournisseursBloc fournisseursBloc(fournisseurs);
    EnregistreurEtats<FournisseursBloc> etatsFournisseurs(fournisseursBloc);
    fournisseursBloc.add(AjouterFournisseur{.nom = "Tissages", .idPays = 8, .ville = "Lyon", .adresse = "3 quai Est",
                                            .codePostal = "69002", .telephone = "0400000000"});
    ASSERT_TRUE(etatsFournisseurs.attendreNombre(2));
    // There is no name table for supplier states, so get_if turns a wrong kind into a null pointer
    // that the next assertion reports, where std::get would throw.
    const auto* ajoute = std::get_if<FournisseurAjouteAvecSucces>(&etatsFournisseurs.etats.at(0));
    ASSERT_NE(ajoute, nullptr);
    EXPECT_EQ(ajoute->fournisseur.nom, "Tissages");
    EXPECT_EQ(ajoute->message, traduire("commun.fournisseur_ajoute_succes"));
    const QList<RequeteRecue> adresses = requetesDe("POST", "/api/addresses");
    // The address travels in its own request, exactly once. The fatal check also guards the at(0)
    // reads below.
    ASSERT_EQ(adresses.size(), 1);
    EXPECT_TRUE(adresses.at(0).corps.contains("Lyon"));
    EXPECT_TRUE(adresses.at(0).corps.contains("69002"));
    EXPECT_EQ(fournisseursBloc.listeConservee().value(0).idFournisseur, ajoute->fournisseur.idFournisseur);
}

} // namespace
} // namespace tests
