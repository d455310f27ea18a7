// The supplier and address services against the shop double and MariaDB: the main address
// kept in step by the replay (created when missing or gone from the shop), the countries and
// addresses of a fetch, the memory list of addresses, the import's address and a creation
// with an address in the database, and a supplier deleted through the web service with what
// pointed at it.
#include "fixture_marques.h"

#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

// Adds two readers to the fixture: one for what a recorded request carried, one for the addresses
// left in the local store.
class ServiceFournisseursTest : public MarquesFournisseursTest {
protected:
    // A plain field of the body a request sent; "" when absent.
    static QString champEnvoye(const RequeteRecue& requete, const QString& champ)
    {
        // A body that cannot be read and a body without the field both give an empty string, so a
        // test that expects a value fails in either case.
        const std::optional<DocumentXmlApi> document = DocumentXmlApi::lire(QString::fromUtf8(requete.corps));
        if (!document)
            return QString();
        const ElementXmlApi* element = document->element().enfant(champ);
        return element ? element->texte : QString();
    }

    QList<qint64> idsAdressesLocales()
    {
        // Takes the whole table, customers' addresses included, sorted by id so that a list can be
        // compared directly.
        QList<qint64> ids;
        for (const Ligne& l : attendre(base_->requete(QStringLiteral("SELECT id_address FROM ps_address ORDER BY id_address"))))
            ids.append(l.valeur(QStringLiteral("id_address")).toLongLong());
        return ids;
    }
};

// Calls the remote change directly, without journal or queue. The supplier has no address, so its
// city can only reach the shop in a newly created one, which needs a country: the configured
// default 1 in the first case, 8 in the second, where neither the configuration nor the shop gives
// one.
TEST_F(ServiceFournisseursTest, VilleDUnFournisseurSansAdresse)
{
    struct Cas {
        const char* nom;
        bool paysEnMemoire; // else the shop's answer fails
        QString paysAttendu;
    };
    // Only the first round connects; the second goes on with the same connection and takes
    // supplier 8 instead of 7, so it does not meet the address created in the first.
    for (const Cas& cas : {Cas{"pays connu", true, QStringLiteral("1")}, Cas{"aucun pays", false, QStringLiteral("8")}}) {
        SCOPED_TRACE(cas.nom);
        if (cas.paysEnMemoire) {
            connecter(MethodeOperation::api);
            env.configuration->idPaysParDefaut = 1;
        } else {
            // Without a default in memory the shop's configuration is what remains to ask, and
            // that request is made to fail with 500 for the rest of the test.
            env.configuration->idPaysParDefaut.reset();
            ReponseProgrammee panne;
            panne.condition = [](const RequeteRecue& r) { return r.chemin.startsWith(QLatin1String("/api/configurations")); };
            panne.statut = 500;
            panne.fois = ReponseProgrammee::toujours;
            boutique.programmer(panne);
        }
        const Fournisseur f = fournisseurLocal(cas.paysEnMemoire ? 7 : 8, QStringLiteral("Forge"));
        // Without this the second round would also count the POST of the first, and find two
        // creations instead of one.
        boutique.viderRequetes();

        attendre(fournisseurs->modifierEntiteDistante(f, QStringLiteral("ville"), std::nullopt, std::nullopt,
                                                      QStringLiteral("Lyon"), f.langues));
        const QList<RequeteRecue> creations = requetesDe(QStringLiteral("POST"), QStringLiteral("/api/addresses"));
        ASSERT_EQ(creations.size(), 1);
        EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("alias")), QStringLiteral("Adresse principale"));
        EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("address1")), QStringLiteral("-"));
        EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("city")), QStringLiteral("Lyon"));
        EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("id_country")), cas.paysAttendu);
        EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("id_supplier")), QString::number(f.idFournisseur));
        // The address does not replace the supplier's own write: the supplier is sent once as
        // well.
        EXPECT_EQ(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/suppliers")).size(), 1);
    }
}

// Follows the whole road: the edit is stored and journalled, the queue sends it, and the address
// id given by the shop replaces the provisional local one.
TEST_F(ServiceFournisseursTest, VilleChangeeParLaQueueSansAdresse)
{
    connecter(MethodeOperation::api);
    env.configuration->idPaysParDefaut = 8;
    fournisseurLocal(7, QStringLiteral("Forge"));
    // A shop address whose id the local store would otherwise have given to the new one.
    boutique.ajouterElement(QStringLiteral("addresses"),
                            Ligne{{"id", 1}, {"id_customer", 5}, {"id_country", 8}, {"alias", "Client"},
                                  {"lastname", "Durand"}, {"firstname", "Léa"}, {"address1", "3 rue"}, {"city", "Paris"}});
    boutique.viderRequetes();

    attendre(fournisseurs->modifierFournisseurParChamp(QStringLiteral("ville"), 7, std::nullopt, QStringLiteral("Lyon")));
    // The grouping delay releases the entry without any call from the test; this waits for its
    // final status.
    const JournalModification envoyee = attendreFinEntree();
    ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or("").toStdString();
    const QList<RequeteRecue> creations = requetesDe(QStringLiteral("POST"), QStringLiteral("/api/addresses"));
    ASSERT_EQ(creations.size(), 1);
    EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("alias")), QStringLiteral("Adresse principale"));
    EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("address1")), QStringLiteral("-"));
    EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("city")), QStringLiteral("Lyon"));
    EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("id_country")), QStringLiteral("8"));
    // A replay that took the local id for a shop id would have sent a PUT to address 1 and moved
    // customer 5 to Lyon. No PUT, and a city that is still Paris, rule that out.
    EXPECT_TRUE(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/addresses")).isEmpty());
    EXPECT_EQ(boutique.element(QStringLiteral("addresses"), 1)->champs.valeur("city").toString(), QStringLiteral("Paris"));

    // The shop's address took the local one's place: the next change updates it.
    const std::optional<Fournisseur> apres = attendre(fournisseurs->lireFournisseurParId(7));
    // The two assertions stop the test before the optional is dereferenced and before the first
    // address is read.
    ASSERT_TRUE(apres);
    ASSERT_EQ(apres->adresses.size(), 1);
    const qint64 idAdresse = apres->adresses[0].idAdresse;
    // Id 1 belongs to the customer, so a greater id shows that the local row now bears the id the
    // shop gave.
    ASSERT_GT(idAdresse, 1);
    attendre(fournisseurs->modifierFournisseurParChamp(QStringLiteral("codePostal"), 7, std::nullopt, QStringLiteral("69000")));
    EXPECT_EQ(attendreFinEntree().statut, StatutSynchronisation::synchronise);
    // The requests were not cleared between the two edits, so this is the total for both: the city
    // created the address and the postcode created nothing.
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/addresses")).size(), 1);
    EXPECT_EQ(boutique.element(QStringLiteral("addresses"), idAdresse)->champs.valeur("postcode").toString(),
              QStringLiteral("69000"));
}

// An earlier creation whose answer gave no id left the supplier's address in the shop and none
// in the local store: the next address change updates that address, it creates no second one.
TEST_F(ServiceFournisseursTest, UneAdresseCreeeSansIdEstRelueAvantDEnCreerUneAutre)
{
    connecter(MethodeOperation::api);
    env.configuration->idPaysParDefaut = 8;
    fournisseurLocal(7, QStringLiteral("Forge"));
    // Added to the double only, while fournisseurLocal stored no address: the shop knows address
    // 40 and the local store does not. It is live (deleted is 0) and names supplier 7, so it can
    // be found again from the supplier.
    boutique.ajouterElement(QStringLiteral("addresses"),
                            Ligne{{"id", 40}, {"id_customer", 0}, {"id_supplier", 7}, {"id_country", 8},
                                  {"alias", "Adresse principale"}, {"lastname", "-"}, {"firstname", "-"},
                                  {"address1", "-"}, {"city", "Paris"}, {"deleted", "0"}});
    boutique.viderRequetes();

    attendre(fournisseurs->modifierFournisseurParChamp(QStringLiteral("ville"), 7, std::nullopt, QStringLiteral("Lyon")));
    const JournalModification envoyee = attendreFinEntree();
    ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or("").toStdString();
    // No creation at all: the city has to land in address 40, and the local store has to take over
    // that id.
    EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/addresses")).isEmpty());
    EXPECT_EQ(boutique.element(QStringLiteral("addresses"), 40)->champs.valeur("city").toString(), QStringLiteral("Lyon"));
    const std::optional<Fournisseur> apres = attendre(fournisseurs->lireFournisseurParId(7));
    ASSERT_TRUE(apres);
    ASSERT_EQ(apres->adresses.size(), 1);
    EXPECT_EQ(apres->adresses[0].idAdresse, 40);
}

// The same first city as through the web service, but written to MariaDB: one address row is
// expected there, and the local row must end up with its id.
TEST_F(ServiceFournisseursTest, VilleChangeeEnBaseSansAdresse)
{
    connecter(MethodeOperation::baseDonnees);
    env.configuration->idPaysParDefaut = 8;
    fournisseurLocal(7, QStringLiteral("Forge"));
    // fournisseurLocal fills the local store and the double only, so the supplier's row in the
    // shop database is added here.
    base().inserer(QStringLiteral("supplier"), {{"id_supplier", 7}, {"name", "Forge"}, {"active", 1},
                                                {"date_add", "2025-01-01 00:00:00"}, {"date_upd", "2025-01-01 00:00:00"}});

    attendre(fournisseurs->modifierFournisseurParChamp(QStringLiteral("ville"), 7, std::nullopt, QStringLiteral("Lyon")));
    const JournalModification envoyee = attendreFinEntree();
    ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or("").toStdString();
    const QList<Ligne> enBase = base().lire(QStringLiteral("SELECT id_address, city, id_country FROM ps_address WHERE id_supplier = 7"));
    ASSERT_EQ(enBase.size(), 1);
    EXPECT_EQ(enBase[0].valeur(QStringLiteral("city")).toString(), QStringLiteral("Lyon"));
    EXPECT_EQ(enBase[0].valeur(QStringLiteral("id_country")).toLongLong(), 8);
    const std::optional<Fournisseur> apres = attendre(fournisseurs->lireFournisseurParId(7));
    ASSERT_TRUE(apres);
    ASSERT_EQ(apres->adresses.size(), 1);
    // The id is chosen by the database, so the test compares the two sides instead of expecting a
    // fixed number.
    EXPECT_EQ(apres->adresses[0].idAdresse, enBase[0].valeur(QStringLiteral("id_address")).toLongLong());
}

// Address 99 exists locally but was never given to the double, so the shop answers its PUT as for
// an element it does not hold. The replay then creates the address anew from the supplier passed
// in: alias and street come from the stored address, the city from the edit.
TEST_F(ServiceFournisseursTest, AdresseDisparueDeLaBoutiqueRecreee)
{
    connecter(MethodeOperation::api);
    const Fournisseur f = fournisseurLocal(7, QStringLiteral("Forge"), {adresseFournisseur(99, 7, QStringLiteral("Lyon"))});
    boutique.viderRequetes();

    attendre(fournisseurs->modifierEntiteDistante(f, QStringLiteral("ville"), std::nullopt, std::nullopt,
                                                  QStringLiteral("Nice"), f.langues));
    // The update is tried first, and once; the creation below is the answer to its failure.
    EXPECT_EQ(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/addresses/99")).size(), 1);
    const QList<RequeteRecue> creations = requetesDe(QStringLiteral("POST"), QStringLiteral("/api/addresses"));
    ASSERT_EQ(creations.size(), 1);
    EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("alias")), QStringLiteral("Siège"));
    EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("city")), QStringLiteral("Nice"));
    EXPECT_EQ(champEnvoye(creations[0], QStringLiteral("address1")), QStringLiteral("1 rue Haute"));

    // Any other failure of the address fails the replay.
    ReponseProgrammee panne;
    // The condition looks at the path alone, so it catches updates, creations and reads of
    // addresses alike. f still carries address 99, which makes the replay go through the addresses
    // again.
    panne.condition = [](const RequeteRecue& r) { return r.chemin.startsWith(QLatin1String("/api/addresses")); };
    panne.statut = 500;
    panne.corps = "boom";
    panne.fois = ReponseProgrammee::toujours;
    boutique.programmer(panne);
    EXPECT_ANY_THROW(attendre(fournisseurs->modifierEntiteDistante(f, QStringLiteral("ville"), std::nullopt,
                                                                   std::nullopt, QStringLiteral("Metz"), f.langues)));
}

// A fetch brings in the countries before the suppliers, then stores the suppliers with their
// addresses. Supplier 7 is in shops 1 and 2 and must come back as one supplier with both ids, not
// as two.
TEST_F(ServiceFournisseursTest, RecuperationChargeLesPaysEtLesAdresses)
{
    connecter(MethodeOperation::api);
    // The expected shopIds cover both shops, so both are made known to the configuration before
    // the fetch.
    boutiquesEnCache({1, 2});
    boutique.ajouterElement(QStringLiteral("suppliers"), Ligne{{"id", 7}, {"name", "Forge"}, {"active", "1"}}, {1, 2});
    boutique.ajouterElement(QStringLiteral("addresses"),
                            Ligne{{"id", 11}, {"id_supplier", 7}, {"id_country", 8}, {"alias", "Siège"},
                                  {"lastname", "-"}, {"firstname", "-"}, {"address1", "1 rue"}, {"city", "Lyon"}});
    WorkerPaysSqlite paysLocaux(base_);
    // Starting from an empty table, a count above zero after the fetch can only come from the
    // fetch.
    ASSERT_EQ(attendre(paysLocaux.compterPays()), 0);

    QStringList etapes;
    // Each step is kept as percentage and label, such as "0 " followed by the countries' label.
    // The list is captured by reference, which holds because the fetch is awaited within this
    // test.
    const RappelProgression progression = [&etapes](int pourcentage, const QString& texte) {
        etapes.append(QStringLiteral("%1 %2").arg(pourcentage).arg(texte));
    };
    const QList<Fournisseur> lus = attendre(fournisseurs->recupererFournisseursAPI(progression));
    // Only the first four steps and the last are fixed: the connection ends, the countries start
    // and end, the suppliers start. What is reported between them may change without breaking the
    // test.
    ASSERT_GE(etapes.size(), 4);
    EXPECT_EQ(etapes.mid(0, 4), (QStringList{QStringLiteral("100 ") + traduire(QStringLiteral("sync_etapes.connexion")),
                                             QStringLiteral("0 ") + traduire(QStringLiteral("sync_etapes.pays")),
                                             QStringLiteral("100 ") + traduire(QStringLiteral("sync_etapes.pays")),
                                             QStringLiteral("0 ") + traduire(QStringLiteral("commun.fournisseurs"))}));
    EXPECT_EQ(etapes.last(), QStringLiteral("100 ") + traduire(QStringLiteral("sync_etapes.termine")));
    ASSERT_EQ(lus.size(), 1);
    EXPECT_EQ(lus[0].shopIds, (QList<qint64>{1, 2}));
    EXPECT_GT(attendre(paysLocaux.compterPays()), 0);
    const std::optional<Fournisseur> local = attendre(fournisseurs->lireFournisseurParId(7));
    ASSERT_TRUE(local);
    ASSERT_EQ(local->adresses.size(), 1);
    EXPECT_EQ(local->adresses[0].idAdresse, 11);

    // With countries stored, they are not asked again.
    boutique.viderRequetes();
    attendre(fournisseurs->recupererFournisseursAPI());
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/countries")).isEmpty());
}

// Address 12 belongs to supplier 7 and address 13 to customer 5. The test follows both through the
// memory list, a fetch that finds nothing, and the emptying of the cache.
TEST_F(ServiceFournisseursTest, AdressesEnMemoireEtRecuperationVide)
{
    connecter(MethodeOperation::api);
    Adresse client = adresseFournisseur(13, 0, QStringLiteral("Paris"));
    client.idCustomer = 5;
    // Saved through a worker of its own, not through the service, so both rows reach the store
    // without the service's save.
    attendre(WorkerAdresseSqlite(base_).sauvegarderAdresses({adresseFournisseur(12, 7, QStringLiteral("Lyon")), client}));

    // The memory list is served as it stands, without touching the store.
    EXPECT_EQ(attendre(adresses->obtenirAdresses()).size(), 1);
    // Removes the row behind the service's back. The list still has one address afterwards, which
    // shows that it was read from memory.
    attendre(base_->executer(QStringLiteral("DELETE FROM ps_address WHERE id_address = 12")));
    EXPECT_EQ(attendre(adresses->obtenirAdresses()).size(), 1);
    // A save drops it; with an empty list nothing is logged.
    env.debug->viderMessages();
    attendre(adresses->sauvegarderAdresses({}));
    // The memory list is held by the configuration manager, not by the service; after the save it
    // must be unset, even though nothing was saved.
    EXPECT_FALSE(env.configuration->adresses);
    EXPECT_TRUE(env.journal(NiveauDebug::succes).isEmpty());

    // The shop holds no supplier address: the local ones go, the customer's stays.
    attendre(WorkerAdresseSqlite(base_).sauvegarderAdresses({adresseFournisseur(12, 7, QStringLiteral("Lyon"))}));
    // The argument true asks the shop again instead of serving the memory list. Address 12 was put
    // back just before, so there is a supplier's address to remove.
    EXPECT_TRUE(attendre(adresses->obtenirAdresses(true)).isEmpty());
    EXPECT_EQ(idsAdressesLocales(), QList<qint64>{13});

    // Emptying the cache empties the whole table.
    attendre(adresses->viderCacheSQLite());
    EXPECT_TRUE(idsAdressesLocales().isEmpty());
}

// Two imports of one supplier: the first finds no address and creates one, the second must update
// that same address.
TEST_F(ServiceFournisseursTest, ImportParLeServiceWebCreeLAdresseUneSeuleFois)
{
    connecter(MethodeOperation::api);
    const Fournisseur f = fournisseurLocal(7, QStringLiteral("Forge"));
    boutique.viderRequetes();

    // Postcode, country, street and city all belong to the address; the fields passed as nullopt
    // are not part of this import.
    attendre(fournisseurs->modifierFournisseurImport(f, QStringLiteral("69000"), std::nullopt, std::nullopt, std::nullopt,
                                                     8, QStringLiteral("2 rue Basse"), QStringLiteral("Lyon"), std::nullopt));
    const std::optional<Fournisseur> apres = attendre(fournisseurs->lireFournisseurParId(7));
    ASSERT_TRUE(apres);
    ASSERT_EQ(apres->adresses.size(), 1);
    EXPECT_EQ(apres->adresses[0].city, QStringLiteral("Lyon"));
    const qint64 idAdresse = apres->adresses[0].idAdresse;
    // The id kept locally must be one the shop knows, otherwise the next import would have nothing
    // to update.
    EXPECT_TRUE(boutique.element(QStringLiteral("addresses"), idAdresse));

    // The supplier read back is passed, not f: f was built without addresses and would not carry
    // the id of the one just created.
    attendre(fournisseurs->modifierFournisseurImport(*apres, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                     std::nullopt, std::nullopt, QStringLiteral("Nice"), std::nullopt));
    // Counted over both imports, since the requests are not cleared in between.
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/addresses")).size(), 1);
    EXPECT_EQ(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/addresses/") + QString::number(idAdresse)).size(), 1);
    EXPECT_EQ(boutique.element(QStringLiteral("addresses"), idAdresse)->champs.valeur("city").toString(), QStringLiteral("Nice"));
}

// The shop accepts a creation but its answer holds no id, so the service has to find the new
// supplier again by name.
TEST_F(ServiceFournisseursTest, CreationParLeServiceWebSansIdentifiant)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    selectionner(1);
    // Two suppliers already bear the name. The scripted answer below stands in for the creation,
    // so 9, the higher id, plays the part of the supplier just created.
    for (const qint64 id : {4, 9})
        boutique.ajouterElement(QStringLiteral("suppliers"), Ligne{{"id", id}, {"name", "Forge"}, {"active", "1"}}, {1});
    ReponseProgrammee sansId;
    // The path is compared whole, so the POST of the address is not caught and gets the double's
    // normal answer.
    sansId.condition = [](const RequeteRecue& r) {
        return r.methode == QLatin1String("POST") && r.chemin == QLatin1String("/api/suppliers");
    };
    sansId.statut = 201;
    sansId.corps = "<?xml version=\"1.0\"?><prestashop><supplier></supplier></prestashop>";
    // Two uses, one for each creation attempted below: Forge, then Inconnu.
    sansId.fois = 2;
    boutique.programmer(sansId);

    // The address goes to the newest namesake, the one just created.
    const Fournisseur retrouve = attendre(fournisseurs->ajouterFournisseur(
        true, QStringLiteral("Forge"), std::nullopt, std::nullopt, std::nullopt, 8, QStringLiteral("Lyon"),
        QStringLiteral("2 rue Basse")));
    EXPECT_EQ(retrouve.idFournisseur, 9);
    const QList<RequeteRecue> adressesCreees = requetesDe(QStringLiteral("POST"), QStringLiteral("/api/addresses"));
    ASSERT_EQ(adressesCreees.size(), 1);
    EXPECT_EQ(champEnvoye(adressesCreees[0], QStringLiteral("id_supplier")), QStringLiteral("9"));
    ASSERT_EQ(retrouve.adresses.size(), 1);
    EXPECT_EQ(retrouve.adresses[0].city, QStringLiteral("Lyon"));

    // Nobody bears the name: unlike a brand, the creation fails.
    try {
        // No supplier named Inconnu was added to the double, so the search by name finds nothing
        // and there is no id to return.
        attendre(fournisseurs->ajouterFournisseur(true, QStringLiteral("Inconnu")));
        FAIL() << "no failure";
    } catch (const ErreurSimple& e) {
        // Only this error type is caught; another exception would fail the test as well.
        EXPECT_EQ(e.message(), traduire(QStringLiteral("erreurs.echec_recuperation_fournisseur_apres_creation")));
    }
}

// Two changes of one supplier waiting together, its name the newer: the name's success does not
// write the address, so the city is sent by an attempt of its own before it counts as sent.
TEST_F(ServiceFournisseursTest, UneVilleEnAttenteNEstPasCloseParLEnvoiDuNom)
{
    // Both roads are run in one test, with supplier 7 through the web service and supplier 8 in
    // the database, so that the second round does not work on the first one's supplier.
    for (const MethodeOperation methode : {MethodeOperation::api, MethodeOperation::baseDonnees}) {
        SCOPED_TRACE(nomValeur(methode).toStdString());
        const bool parApi = methode == MethodeOperation::api;
        connecter(methode);
        env.configuration->idPaysParDefaut = 8;
        const qint64 id = parApi ? 7 : 8;
        // Through the web service the address is the shop's; in the database the supplier has
        // none yet, and the city change creates it locally first.
        const Fournisseur f = fournisseurLocal(id, QStringLiteral("Forge"),
                                               parApi ? QList<Adresse>{adresseFournisseur(40, id, QStringLiteral("Paris"))}
                                                      : QList<Adresse>{});
        if (parApi)
            boutique.ajouterElement(QStringLiteral("addresses"),
                                    Ligne{{"id", 40}, {"id_supplier", id}, {"id_country", 8}, {"alias", "Siège"},
                                          {"lastname", "-"}, {"firstname", "-"}, {"address1", "1 rue Haute"},
                                          {"city", "Paris"}});
        else
            base().inserer(QStringLiteral("supplier"), {{"id_supplier", id}, {"name", "Forge"}, {"active", 1},
                                                        {"date_add", "2025-01-01 00:00:00"},
                                                        {"date_upd", "2025-01-01 00:00:00"}});
        // The order matters: the city is recorded first and the name second, which makes the name
        // the newer entry.
        for (const auto& [champ, valeur] : {std::pair{QStringLiteral("ville"), QStringLiteral("Lyon")},
                                            std::pair{QStringLiteral("nom"), QStringLiteral("Forge & Fils")}}) {
            // Read again for each field, so that the name change starts from a supplier that
            // already has the new city; f dates from before both changes.
            const std::optional<Fournisseur> actuel = attendre(fournisseurs->lireFournisseurParId(id));
            ASSERT_TRUE(actuel);
            // The local change and its journal entry are written by hand instead of through
            // modifierFournisseurParChamp, so that both entries are waiting before the queue is
            // set to work.
            attendre(fournisseurs->modifierEntiteLocalement(*actuel, champ, valeur, std::nullopt));
            JournalModification e;
            e.typeEntite = TypeEntite::fournisseur;
            e.idEntite = id;
            e.nomEntite = f.nom;
            e.champModifie = champ;
            e.nouvelleValeur = valeur;
            e.dateModification = DateHeure::maintenant();
            e.serveur = QStringLiteral("Boutique A");
            attendre(workerJournal->sauvegarderModification(e));
            // Keeps the two modification dates apart, since which entry is newer depends on them.
            patienter(std::chrono::milliseconds(5));
        }
        // Starts a pass at once; the periodic one is an hour away.
        queue->traiterModificationsEnAttenteMaintenant();
        // attendreFinEntree would not do here: it watches the newest entry, the name, and could
        // return while the city is still waiting.
        const auto enCours = [this] {
            const QList<JournalModification> entrees = toutLeJournal();
            return std::any_of(entrees.cbegin(), entrees.cend(), [](const JournalModification& e) {
                return e.statut == StatutSynchronisation::enAttente || e.statut == StatutSynchronisation::enCours;
            });
        };
        QElapsedTimer chrono;
        chrono.start();
        // Ends after 8 seconds at the latest; an entry that has not settled by then fails the
        // status check that follows.
        while (enCours() && chrono.elapsed() < 8000)
            patienter(std::chrono::milliseconds(50));
        for (const JournalModification& e : toutLeJournal())
            EXPECT_EQ(e.statut, StatutSynchronisation::synchronise)
                << e.champModifie.toStdString() << ": " << e.messageErreur.value_or(QString()).toStdString();

        // A status alone could be set without a write, so the values are read at the shop: both
        // the name and the city must be there.
        if (parApi) {
            EXPECT_EQ(boutique.element(QStringLiteral("suppliers"), id)->champs.valeur("name").toString(),
                      QStringLiteral("Forge & Fils"));
            EXPECT_EQ(boutique.element(QStringLiteral("addresses"), 40)->champs.valeur("city").toString(),
                      QStringLiteral("Lyon"));
        } else {
            EXPECT_EQ(base().lire(QStringLiteral("SELECT name FROM ps_supplier WHERE id_supplier = 8"))
                          .value(0).valeur(QStringLiteral("name")).toString(),
                      QStringLiteral("Forge & Fils"));
            const QList<Ligne> adressesEnBase = base().lire(QStringLiteral("SELECT city FROM ps_address WHERE id_supplier = 8"));
            // Exactly one row: the address first created locally must not be inserted twice by the
            // two sends.
            ASSERT_EQ(adressesEnBase.size(), 1);
            EXPECT_EQ(adressesEnBase[0].valeur(QStringLiteral("city")).toString(), QStringLiteral("Lyon"));
        }
    }
}

// Nothing is seeded but the shop list: the supplier, its address and their local copies all have
// to come from this one creation.
TEST_F(ServiceFournisseursTest, CreationEnBaseAvecAdresse)
{
    connecter(MethodeOperation::baseDonnees);
    boutiquesEnCache({1});

    const Fournisseur cree = attendre(fournisseurs->ajouterFournisseur(
        true, QStringLiteral("Forge"), std::nullopt, std::nullopt, std::nullopt, 8, QStringLiteral("Lyon"),
        QStringLiteral("2 rue Basse"), std::nullopt, QStringLiteral("69000")));
    ASSERT_GT(cree.idFournisseur, 0);
    // The supplier's id comes from the database, so the query is built with the id that was
    // returned.
    const QList<Ligne> enBase = base().lire(
        QStringLiteral("SELECT city, alias FROM ps_address WHERE id_supplier = %1").arg(cree.idFournisseur));
    ASSERT_EQ(enBase.size(), 1);
    EXPECT_EQ(enBase[0].valeur(QStringLiteral("alias")).toString(), QStringLiteral("Adresse principale"));
    const std::optional<Fournisseur> local = attendre(fournisseurs->lireFournisseurParId(cree.idFournisseur));
    ASSERT_TRUE(local);
    ASSERT_EQ(local->adresses.size(), 1);
    EXPECT_EQ(local->adresses[0].city, QStringLiteral("Lyon"));
    EXPECT_EQ(local->shopIds, QList<qint64>{1});
}

// Supplier 5, default of products 1 (also supplied by 7) and 2, with a live address, deleted
// through the web service: nothing in the shop nor in the local copy names it afterwards.
TEST_F(ServiceFournisseursTest, UnFournisseurSupprimeParLeServiceWebNeLaisseNiLienNiDefautNiAdresse)
{
    connecter(MethodeOperation::api);
    // This stores address 40 locally only; the same address is added to the double just below, so
    // that both sides have one to lose.
    fournisseurLocal(5, QStringLiteral("Forge"), {adresseFournisseur(40, 5, QStringLiteral("Lyon"))});
    fournisseurLocal(7, QStringLiteral("Fonderie"));
    boutique.ajouterElement(QStringLiteral("addresses"),
                            Ligne{{"id", 40}, {"id_supplier", 5}, {"id_country", 8}, {"alias", "Siège"}, {"lastname", "-"},
                                  {"firstname", "-"}, {"address1", "1 rue Haute"}, {"city", "Lyon"}, {"deleted", "0"}});
    const QString insertionProduit = QStringLiteral("INSERT INTO ps_product (id_product, id_supplier, date_add, date_upd) "
                                                    "VALUES (?, ?, '2025-01-01 00:00:00', '2025-01-01 00:00:00')");
    // Products 1 and 2 have supplier 5 as default and product 3 has 7. Each is put in the double
    // and in the local table, because the deletion must correct both.
    for (const auto& [id, fournisseur] : {std::pair<qint64, qint64>{1, 5}, {2, 5}, {3, 7}}) {
        boutique.ajouterElement(QStringLiteral("products"),
                                Ligne{{"id", id}, {"id_supplier", fournisseur}, {"id_category_default", 2}, {"price", "10.000000"},
                                      {"active", "1"}, {"name", languesDouble({{1, QStringLiteral("P%1").arg(id)}})},
                                      {"link_rewrite", languesDouble({{1, QStringLiteral("p%1").arg(id)}})}});
        attendre(base_->executer(insertionProduit, {id, fournisseur}));
    }
    qint64 lien = 0;
    // The links get ids 1 to 4: product 1 with 5, product 1 with 7, product 2 with 5, product 3
    // with 7. Links 1 and 3 have to go, 2 and 4 have to stay.
    for (const auto& [produit, fournisseur] : {std::pair<qint64, qint64>{1, 5}, {1, 7}, {2, 5}, {3, 7}})
        boutique.ajouterElement(QStringLiteral("product_suppliers"),
                                Ligne{{"id", ++lien}, {"id_product", produit}, {"id_product_attribute", 0},
                                      {"id_supplier", fournisseur}, {"id_currency", 1}});
    // Products 1 and 2 use supplier 5; product 1 counts once although it has another supplier too.
    EXPECT_EQ(attendre(fournisseurs->compterProduitsUtilisant({5})), 2);

    attendre(fournisseurs->supprimerFournisseurs({5}));

    EXPECT_EQ(boutique.element(QStringLiteral("suppliers"), 5), nullptr);
    for (const ElementDoubleBoutique& e : boutique.elements(QStringLiteral("product_suppliers")))
        EXPECT_NE(e.champs.valeur(QStringLiteral("id_supplier")).toLongLong(), 5) << e.id;
    // The loop above would also pass on an empty list; the count shows that the two links of
    // supplier 7 were kept.
    EXPECT_EQ(boutique.elements(QStringLiteral("product_suppliers")).size(), 2);
    // An address may be gone or merely marked as deleted; what must not remain is a live one that
    // names supplier 5.
    for (const ElementDoubleBoutique& e : boutique.elements(QStringLiteral("addresses")))
        EXPECT_FALSE(e.champs.valeur(QStringLiteral("id_supplier")).toLongLong() == 5
                     && e.champs.valeur(QStringLiteral("deleted")).toString() != QLatin1String("1"))
            << e.id;
    // Product 1 passes to 7, the supplier it still has a link with. Product 2 has none left and
    // gets 0. Product 3 never named supplier 5 and keeps 7.
    const QList<std::pair<qint64, qint64>> defauts{{1, 7}, {2, 0}, {3, 7}};
    for (const auto& [id, attendu] : defauts)
        EXPECT_EQ(boutique.element(QStringLiteral("products"), id)->champs.valeur(QStringLiteral("id_supplier")).toLongLong(), attendu)
            << id;

    // The local copy follows.
    EXPECT_FALSE(attendre(fournisseurs->lireFournisseurParId(5)).has_value());
    // The same expected defaults are checked again in the local product table.
    for (const auto& [id, attendu] : defauts)
        EXPECT_EQ(attendre(base_->requete(QStringLiteral("SELECT id_supplier FROM ps_product WHERE id_product = ?"), {id}))
                      .value(0)
                      .valeur(QStringLiteral("id_supplier"))
                      .toLongLong(),
                  attendu)
            << id;
    // Only live rows are counted, so a local address marked as deleted is accepted here as it is
    // in the shop.
    EXPECT_EQ(attendre(base_->requete(QStringLiteral("SELECT COUNT(*) AS n FROM ps_address WHERE id_supplier = 5 AND deleted = 0")))
                  .value(0)
                  .valeur(QStringLiteral("n"))
                  .toLongLong(),
              0);
    EXPECT_EQ(attendre(fournisseurs->compterProduitsUtilisant({5})), 0);
}

} // namespace
} // namespace tests
