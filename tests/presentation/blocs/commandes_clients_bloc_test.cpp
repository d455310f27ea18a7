// The order and customer holders against the real services: the shop double, MariaDB and a
// local store. The re-query of a nameless order, state changes of orders not held, an unknown
// order, a creation into an empty list and the typed password kept out of logs and states.
#include "services/ventes/fixture_ventes.h"

#include "presentation/blocs/clients_bloc.h"
#include "presentation/blocs/commandes_bloc.h"
#include "presentation/blocs/enregistreur_etats.h"
#include "plateforme/traductions.h"

namespace tests {
namespace {

// Distinctive enough that finding it in a log or a state can only mean a leak of the typed value.
const QString motDePasseTape = QStringLiteral("Mot-De-Passe!Tape42");

class BlocsVentesTest : public VentesServicesTest {
protected:
    // The local reads of the order list so far, from the service's log.
    int lecturesLocales() const
    {
        // The message is translated with "§" as its type and only the text after that sign is
        // kept, so the count follows the translation instead of a copied sentence. The type must
        // appear in that text: with no "§", the mark would be empty and every message would match.
        const QString marque = traduire(QStringLiteral("logs_debug.chargement_depuis_cache"),
                                        {{QStringLiteral("type"), QStringLiteral("§")}, {QStringLiteral("count"), 0}})
                                   .section(u'§', 1);
        int nombre = 0;
        for (const MessageDebug& m : env.debug->messages())
            nombre += m.message.endsWith(marque) ? 1 : 0;
        return nombre;
    }

    // Writes an order with a customer id but no customer name, the case that triggers the
    // re-query; it returns once the order is stored.
    void stockerCommande(qint64 idCommande, qint64 idClient)
    {
        Commande commande;
        commande.idCommande = idCommande;
        commande.idCustomer = idClient;
        commande.currentState = 1;
        commande.dateCreation = DateHeure::local(2025, 2, 3, 10, 0);
        attendre(commandesLocales->sauvegarderCommandes({commande}));
    }
};

TEST_F(BlocsVentesTest, UneCommandeSansNomDeClientEstRedemandeeUneSeuleFoisSansForcer)
{
    // `lecturesLocales` is the number of local reads expected, the first one included.
    struct Cas {
        const char* nom;
        qint64 idClient;
        bool forcer;
        int lecturesLocales;
    };
    // Customer 12 without a name causes one more read, so 2; customer 0 leaves nobody to look up,
    // so 1; a forced load goes to the shop and reads nothing locally, so 0.
    for (const Cas& cas : {Cas{"client 12, sans forcer", 12, false, 2}, Cas{"client 0, sans forcer", 0, false, 1},
                           Cas{"client 12, forcé", 12, true, 0}}) {
        SCOPED_TRACE(cas.nom);
        connecter(MethodeOperation::api);
        // The three cases share one local store, so each starts from a single order 90.
        attendre(commandes->viderCacheSQLite());
        stockerCommande(90, cas.idClient);
        // Cleared after the order is stored and just before the load, so that only the load is
        // counted.
        env.debug->viderMessages();
        boutique.viderRequetes();

        CommandesBloc bloc(commandes);
        EnregistreurEtats<CommandesBloc> etats(bloc);
        bloc.add(ChargerCommandes{.forcerSync = cas.forcer});
        ASSERT_TRUE(etats.attendreNombre(2));

        ASSERT_NE(std::get_if<CommandesChargees>(&etats.etats.last()), nullptr);
        EXPECT_EQ(lecturesLocales(), cas.lecturesLocales);
        // The re-query stays local: even with two reads, no order request reaches the shop unless
        // the load is forced.
        EXPECT_EQ(requetesDe(QStringLiteral("GET"), QStringLiteral("/api/orders")).size(), cas.forcer ? 1 : 0);
        EXPECT_FALSE(bloc.statuts().isEmpty());
    }
}

TEST_F(BlocsVentesTest, UnChangementDEtatDUneCommandeNonTenueEmetLesDeuxEtats)
{
    connecter(MethodeOperation::api);
    // The order is in the local store but this holder has loaded nothing, so its own list is
    // empty.
    stockerCommande(4, 2);
    CommandesBloc bloc(commandes);
    EnregistreurEtats<CommandesBloc> etats(bloc);

    bloc.add(ModifierStatutCommande{.id = 4, .statut = 2});
    ASSERT_TRUE(etats.attendreNombre(2));

    ASSERT_EQ(etats.etats.size(), 2);
    const auto* modifie = std::get_if<StatutCommandeModifie>(&etats.etats[0]);
    ASSERT_NE(modifie, nullptr);
    EXPECT_EQ(modifie->id, 4);
    EXPECT_EQ(modifie->statut, 2);
    const auto* chargees = std::get_if<CommandesChargees>(&etats.etats[1]);
    ASSERT_NE(chargees, nullptr);
    // The change is announced, but the order is not slipped into a list that never held it.
    EXPECT_TRUE(chargees->commandes.isEmpty());
    // Exactly one history entry is posted, so the change is not sent twice.
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/order_histories")).size(), 1);
}

TEST_F(BlocsVentesTest, LeDetailDUneCommandeInconnueDitIntrouvableSansDetails)
{
    connecter(MethodeOperation::api);
    CommandesBloc bloc(commandes);
    EnregistreurEtats<CommandesBloc> etats(bloc);

    bloc.add(ChargerDetailCommande{.id = 999});
    ASSERT_TRUE(etats.attendreNombre(2));

    ASSERT_EQ(etats.etats.size(), 2);
    EXPECT_NE(std::get_if<CommandesChargement>(&etats.etats[0]), nullptr);
    const auto* erreur = std::get_if<CommandesErreur>(&etats.etats[1]);
    ASSERT_NE(erreur, nullptr);
    EXPECT_EQ(erreur->message,
              traduire(QStringLiteral("erreurs.commande_introuvable"), {{QStringLiteral("id"), QStringLiteral("999")}}));
    // An unknown order is an expected answer and not a technical failure, so the message comes
    // without details.
    EXPECT_FALSE(erreur->details.has_value());
    // The failed detail load leaves the list of statuses unfilled.
    EXPECT_TRUE(bloc.statuts().isEmpty());
}

// On both roads: the holder reports the customer it created, also into an empty list, and the
// typed password is in no log line and no state; the database stores a hash of it.
TEST_F(BlocsVentesTest, UnClientAjouteDansUneListeVideEstCeluiQueLEtatNomme)
{
    for (MethodeOperation methode : {MethodeOperation::api, MethodeOperation::baseDonnees}) {
        SCOPED_TRACE(methode == MethodeOperation::api ? "service web" : "base de données");
        connecter(methode);
        // A new holder for each road: its list starts empty, which is why one customer is expected
        // in both rounds.
        ClientsBloc bloc(clients);
        EnregistreurEtats<ClientsBloc> etats(bloc);

        // One address per road, so the customer of the second round cannot be taken for that of
        // the first.
        const QString email = methode == MethodeOperation::api ? QStringLiteral("ines.web@example.test")
                                                               : QStringLiteral("ines.base@example.test");
        bloc.add(AjouterClient{.nom = QStringLiteral("Garcia"), .prenom = QStringLiteral("Ines"), .email = email,
                               .passwd = motDePasseTape, .idGender = 2, .idShop = 1});
        ASSERT_TRUE(etats.attendreNombre(2));

        const auto* ajoute = std::get_if<ClientAjouteAvecSucces>(&etats.etats[0]);
        ASSERT_NE(ajoute, nullptr);
        EXPECT_EQ(ajoute->client.email, email);
        // The id is given by the store during the creation, so a positive one shows that the state
        // carries the created customer and not just the typed fields.
        EXPECT_GT(ajoute->client.idClient, 0);
        const auto* charges = std::get_if<ClientsCharges>(&etats.etats[1]);
        ASSERT_NE(charges, nullptr);
        ASSERT_EQ(charges->clients.size(), 1);
        EXPECT_EQ(charges->clients.first().idClient, ajoute->client.idClient);

        EXPECT_FALSE(env.journalComplet().contains(motDePasseTape));
        // An absent password counts as an empty one and passes; only the typed text is refused.
        for (const Client& c : charges->clients)
            EXPECT_NE(c.passwd.value_or(QString()), motDePasseTape);
        EXPECT_NE(ajoute->client.passwd.value_or(QString()), motDePasseTape);
        if (methode == MethodeOperation::baseDonnees) {
            // Read straight from the table, past the services, to see what was really stored; only
            // the database road writes there.
            const QList<Ligne> lignes = base().lire(QStringLiteral("SELECT passwd FROM ps_customer WHERE id_customer = ?"),
                                                    {ajoute->client.idClient});
            ASSERT_EQ(lignes.size(), 1);
            const QString hache = lignes[0].valeur(QStringLiteral("passwd")).toString();
            // "$2y$" is the prefix of a bcrypt hash.
            EXPECT_TRUE(hache.startsWith(QStringLiteral("$2y$"))) << hache.toStdString();
        }
    }
}

// A customer list update reaches the pages; an unknown customer changes nothing.
TEST_F(BlocsVentesTest, LesMisesAJourDeLaListeDeClients)
{
    connecter(MethodeOperation::api);
    ClientsBloc bloc(clients);
    EnregistreurEtats<ClientsBloc> etats(bloc);
    bloc.add(ChargerClients{.forcerSync = true});
    ASSERT_TRUE(etats.attendreNombre(2));
    // Copied before the updates, so the last check compares with the size at loading.
    const QList<Client> charges = bloc.clients();
    ASSERT_GE(charges.size(), 2);

    Client inconnu = charges.first();
    inconnu.idClient = 777;
    inconnu.nom = QStringLiteral("Inconnu");
    // Sent before the rename: if it emitted anything, that state would come third and the checks
    // below would fail.
    bloc.add(MettreAJourClientDansLaListe{inconnu});
    Client renomme = charges.first();
    renomme.nom = QStringLiteral("Renommé");
    bloc.add(MettreAJourClientDansLaListe{renomme});
    // Two events but a single new state: the two of the load and the one of the rename make 3.
    ASSERT_TRUE(etats.attendreNombre(3));
    ASSERT_EQ(etats.etats.size(), 3);
    EXPECT_EQ(std::get<ClientsCharges>(etats.etats[2]).clients.first().nom, QStringLiteral("Renommé"));

    bloc.add(RetirerClientDeLaListe{renomme.idClient});
    ASSERT_TRUE(etats.attendreNombre(4));
    // Exactly one customer leaves the list; the ignored update did not add 777 to it either.
    EXPECT_EQ(std::get<ClientsCharges>(etats.etats[3]).clients.size(), charges.size() - 1);
}

} // namespace
} // namespace tests
