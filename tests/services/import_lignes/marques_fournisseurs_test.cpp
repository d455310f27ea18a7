// Brand and supplier rows against the shop double: creation with the logo beside the import
// file, an identical update that writes nothing, an update of a missing id that creates, a
// brand the shop created without giving its id (no logo), merged texts, the supplier's phone
// clean-up and main address, the shop's own message on a refused creation, and a refused
// update that leaves the local copy as the shop holds it.
#include "fixture_import_lignes.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

using ::testing::Contains;

// Brings the importer's asynchronous brand and supplier calls down to plain results the tests can
// compare. A result is judged on success, warning and error; what was really stored is then read
// from the shop double's elements, and what was sent from its recorded requests. Creation comes
// first in the update tests, because an update row must carry the id the double gave.
class ImportMarquesFournisseursTest : public ImportLignesTest {
protected:
    ResultatImportLigne importerMarque(const DonneesImportLigne& l, bool miseAJour)
    {
        return attendre(importeur->importerMarque(l, miseAJour));
    }
    ResultatImportLigne importerFournisseur(const DonneesImportLigne& l, bool miseAJour)
    {
        return attendre(importeur->importerFournisseur(l, miseAJour));
    }
    // The id of the one brand of that name at the double.
    qint64 idMarqueDouble(const QString& nom)
    {
        // Ids are looked up by name through the brand service. 0 means that no brand has the name,
        // which is why callers require an id above zero before using it.
        for (const Marque& m : attendre(obtenirInstance<ServiceMarques>()->obtenirMarques(false))) {
            if (m.nom == nom)
                return m.idMarque;
        }
        return 0;
    }
};

// The same row is imported twice, the second time with the id added, to show that an update
// compares before it writes.
TEST_F(ImportMarquesFournisseursTest, MarqueCreeeAvecSonLogoPuisMiseAJourIdentiqueSansEcriture)
{
    connecter(MethodeOperation::api);
    fichierImport(QStringLiteral("logo.png"), essai::imagePng());
    // The 200 characters of the title are meant to exceed the shop's bound. The folder argument is
    // what lets the bare name "logo.png" be found.
    const DonneesImportLigne creation =
        ligne({{"nom", "Acme"}, {"imageUrl", "logo.png"}}, {{"description", "Solide"}, {"metaTitre", QString(200, u'T')}},
              dossierImport.path());

    const ResultatImportLigne cree = importerMarque(creation, false);
    ASSERT_TRUE(cree.succes) << cree.erreur.value_or("").toStdString();
    EXPECT_FALSE(cree.aDesAvertissements()) << cree.avertissement.value_or("").toStdString();
    const qint64 id = idMarqueDouble(QStringLiteral("Acme"));
    ASSERT_GT(id, 0);
    const ElementDoubleBoutique* marque = boutique.element(QStringLiteral("manufacturers"), id);
    EXPECT_EQ(marque->textes.value(QStringLiteral("description")).value(2), QStringLiteral("Solide"));
    // The shop's 128-character bound on meta titles.
    EXPECT_EQ(marque->textes.value(QStringLiteral("meta_title")).value(1), QString(128, u'T'));
    EXPECT_EQ(boutique.images(QStringLiteral("manufacturers"), id).size(), 1);
    EXPECT_THAT(messages(NiveauDebug::succes),
                Contains(traduire(QStringLiteral("import.marque_creee"), {{QStringLiteral("nom"), QStringLiteral("Acme")}})));

    // Forgets the requests of the creation; its own POST would otherwise make the last check fail.
    boutique.viderRequetes();
    DonneesImportLigne identique = creation;
    identique.valeurs.inserer(QStringLiteral("idMarque"), id);
    // The row no longer names an image, so nothing but its values and texts remains to be
    // compared.
    identique.valeurs.retirer(QStringLiteral("imageUrl"));
    const ResultatImportLigne relue = importerMarque(identique, true);
    EXPECT_EQ(relue, ResultatImportLigne::reussi());
    // The row still carries a title of 200 characters while the shop holds 128. No PUT therefore
    // means that the comparison uses the shortened title; with the raw one, each import of the
    // same file would write again.
    EXPECT_TRUE(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/manufacturers")).isEmpty());
    EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/manufacturers")).isEmpty());
}

// Covers what an update does with texts the row leaves out, and with an id that leads to no brand.
TEST_F(ImportMarquesFournisseursTest, MiseAJourFusionneLesTextesEtUnIdInconnuCree)
{
    connecter(MethodeOperation::api);
    ASSERT_TRUE(importerMarque(ligne({{"nom", "Acme"}}, {{"description", "Ancienne"}, {"metaTitre", "Titre"}}), false).succes);
    const qint64 id = idMarqueDouble(QStringLiteral("Acme"));

    // Language 2 gets a new description; the empty texts keep the stored ones.
    DonneesImportLigne modification = ligne({{"idMarque", id}, {"nom", "Acme SA"}, {"active", false}});
    // The row has an empty set of texts for languages 1 and 2, and only this one is filled. The
    // result expected is "Ancienne" in language 1, "Nouvelle" in language 2 and the title "Titre"
    // untouched.
    modification.traductions[2].inserer(QStringLiteral("description"), QStringLiteral("Nouvelle"));
    EXPECT_EQ(importerMarque(modification, true), ResultatImportLigne::reussi());
    const ElementDoubleBoutique* marque = boutique.element(QStringLiteral("manufacturers"), id);
    EXPECT_EQ(marque->champs.valeur("name").toString(), QStringLiteral("Acme SA"));
    EXPECT_EQ(marque->champs.valeur("active").toString(), QStringLiteral("0"));
    EXPECT_EQ(marque->textes.value(QStringLiteral("description")).value(1), QStringLiteral("Ancienne"));
    EXPECT_EQ(marque->textes.value(QStringLiteral("description")).value(2), QStringLiteral("Nouvelle"));
    EXPECT_EQ(marque->textes.value(QStringLiteral("meta_title")).value(2), QStringLiteral("Titre"));

    // An id the shop no longer has: the row's brand is created.
    env.debug->viderMessages();
    // The update flag is set, yet the row must succeed by creating: 999 is an id the double does
    // not hold.
    EXPECT_TRUE(importerMarque(ligne({{"idMarque", 999}, {"nom", "Nova"}}), true).succes);
    // Only the existence of the brand is required; nothing is asked of its new id, which need not
    // be 999.
    EXPECT_GT(idMarqueDouble(QStringLiteral("Nova")), 0);
    // The switch from update to creation is told in the log at the info level, not as a warning on
    // the row.
    EXPECT_THAT(messages(NiveauDebug::info),
                Contains(traduire(QStringLiteral("import.marque_id_inexistant_creation"),
                                  {{QStringLiteral("id"), 999}, {QStringLiteral("nom"), QStringLiteral("Nova")}})));
}

// An image is sent to an address containing the brand's id, so without an id there is nowhere to
// send the logo.
TEST_F(ImportMarquesFournisseursTest, MarqueCreeeSansIdentifiantNeRecoitPasDeLogo)
{
    connecter(MethodeOperation::api);
    fichierImport(QStringLiteral("logo.png"), essai::imagePng());
    ReponseProgrammee sansId;
    // The exact path matters: a POST under /api/images would not match, so an upload, if one were
    // tried, would be recorded and seen by the last check.
    sansId.condition = [](const RequeteRecue& r) {
        return r.methode == QLatin1String("POST") && r.chemin == QLatin1String("/api/manufacturers");
    };
    sansId.statut = 201;
    sansId.corps = "<?xml version=\"1.0\"?><prestashop><manufacturer></manufacturer></prestashop>";
    boutique.programmer(sansId);

    const ResultatImportLigne r =
        importerMarque(ligne({{"nom", "Fantome"}, {"imageUrl", "logo.png"}}, {}, dossierImport.path()), false);
    // The row counts as a full success: the logo left out gives neither a failure nor a warning.
    EXPECT_EQ(r, ResultatImportLigne::reussi());
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/images")).isEmpty());
}

TEST_F(ImportMarquesFournisseursTest, NomVideEtRefusDeLaBoutique)
{
    connecter(MethodeOperation::api);
    const QString vide = traduire(QStringLiteral("import.marque_nom_vide"));
    // The row has no name at all. The same text must come back as the row's error and appear in
    // the log.
    EXPECT_EQ(importerMarque(ligne({{"active", true}}), false), ResultatImportLigne::echec(vide));
    EXPECT_THAT(messages(NiveauDebug::erreur), Contains(vide));

    ReponseProgrammee refus;
    // Catches a POST to whatever path, so it is programmed only after the brand check above.
    refus.condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("POST"); };
    refus.statut = 400;
    refus.corps = "<?xml version=\"1.0\"?><prestashop><errors><error><code><![CDATA[85]]></code>"
                  "<message><![CDATA[Le nom est invalide]]></message></error></errors></prestashop>";
    boutique.programmer(refus);
    // The row's error is the text of the message element alone, without the XML around it, the
    // code or the HTTP status.
    EXPECT_EQ(importerFournisseur(ligne({{"nom", "Forge<>"}}), false),
              ResultatImportLigne::echec(QStringLiteral("Le nom est invalide")));
    EXPECT_THAT(messages(NiveauDebug::erreur),
                Contains(traduire(QStringLiteral("import.fournisseur_echec_details"),
                                  {{QStringLiteral("nom"), QStringLiteral("Forge<>")},
                                   {QStringLiteral("erreur"), QStringLiteral("Le nom est invalide")}})));
}

// An update the shop refuses fails the row and leaves the local copy as the shop holds it.
TEST_F(ImportMarquesFournisseursTest, MiseAJourRefuseeLaisseLaCopieLocaleEgaleALaBoutique)
{
    // Both entities are created before the refusal is programmed, so each has a known state to
    // return to.
    connecter(MethodeOperation::api);
    ASSERT_TRUE(importerMarque(ligne({{"nom", "Acme"}}), false).succes);
    ASSERT_TRUE(importerFournisseur(ligne({{"nom", "Forge"}}), false).succes);
    const qint64 idMarque = idMarqueDouble(QStringLiteral("Acme"));
    qint64 idFournisseur = 0;
    // Keeps the id when a supplier does not match and so ends with the one named "Forge", or with
    // 0, which the assertion below catches.
    for (const Fournisseur& f : attendre(obtenirInstance<ServiceFournisseurs>()->obtenirFournisseurs(false)))
        idFournisseur = f.nom == QLatin1String("Forge") ? f.idFournisseur : idFournisseur;
    ASSERT_GT(idMarque, 0);
    ASSERT_GT(idFournisseur, 0);

    ReponseProgrammee refus;
    // Only writes of an update are refused; reads still get the double's normal answers.
    refus.condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT"); };
    refus.statut = 400;
    refus.corps = "<?xml version=\"1.0\"?><prestashop><errors><error><code><![CDATA[85]]></code>"
                  "<message><![CDATA[Le nom est invalide]]></message></error></errors></prestashop>";
    // The refusal has to outlast the first PUT, since the brand row and the supplier row must both
    // meet it.
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);
    // Each row changes the name and the active flag together, so a local copy that was written too
    // early would show in either field.
    EXPECT_FALSE(importerMarque(ligne({{"idMarque", idMarque}, {"nom", "Acme<>"}, {"active", false}}), true).succes);
    EXPECT_FALSE(importerFournisseur(ligne({{"idFournisseur", idFournisseur}, {"nom", "Forge<>"}, {"active", false}}), true).succes);

    const std::optional<Marque> marque = attendre(obtenirInstance<ServiceMarques>()->lireMarqueParId(idMarque));
    ASSERT_TRUE(marque.has_value());
    EXPECT_EQ(marque->nom, QStringLiteral("Acme"));
    // The creation rows gave no active value, so true is what creation sets by default; false here
    // would be the refused row's value.
    EXPECT_TRUE(marque->active);
    const std::optional<Fournisseur> fournisseur =
        attendre(obtenirInstance<ServiceFournisseurs>()->lireFournisseurParId(idFournisseur));
    ASSERT_TRUE(fournisseur.has_value());
    EXPECT_EQ(fournisseur->nom, QStringLiteral("Forge"));
    EXPECT_TRUE(fournisseur->active);
}

// One supplier is taken through three rows: creation with a phone to clean, the same values again,
// then a single changed field.
TEST_F(ImportMarquesFournisseursTest, TelephoneNettoyeEtAdressePrincipaleInchangee)
{
    connecter(MethodeOperation::api);
    const Ligne valeurs{{"nom", "Forge"},   {"telephone", "+33 1.23"}, {"adresse", "1 rue Haute"},
                        {"ville", "Lyon"},  {"codePostal", "69001"},  {"idPays", 8}};
    const ResultatImportLigne cree = importerFournisseur(ligne(valeurs), false);
    // Cleaning the phone does not fail the row; the warning quotes the text before and after so
    // the user can check it.
    EXPECT_EQ(cree, ResultatImportLigne::succesAvecAvertissement(
                        QStringLiteral("Téléphone nettoyé: \"+33 1.23\" → \"0033123\"")));
    const QList<Fournisseur> liste = attendre(obtenirInstance<ServiceFournisseurs>()->obtenirFournisseurs(false));
    ASSERT_EQ(liste.size(), 1);
    // A copy taken before the updates: its address id serves again at the end to find the same
    // address.
    const Fournisseur forge = liste.constFirst();
    ASSERT_TRUE(forge.lireAdressePrincipale());
    // The phone and the city are stored on the address, not on the supplier, so the double is
    // asked for the address.
    const ElementDoubleBoutique* adresse =
        boutique.element(QStringLiteral("addresses"), forge.lireAdressePrincipale()->idAdresse);
    ASSERT_TRUE(adresse);
    EXPECT_EQ(adresse->champs.valeur("phone").toString(), QStringLiteral("0033123"));

    // The main address's own values, the phone as the shop keeps it: nothing is written.
    boutique.viderRequetes();
    Ligne memes = valeurs;
    memes.inserer(QStringLiteral("idFournisseur"), forge.idFournisseur);
    // Already clean, so it raises no warning this time, and it equals the stored phone.
    memes.inserer(QStringLiteral("telephone"), QStringLiteral("0033123"));
    EXPECT_EQ(importerFournisseur(ligne(memes), true), ResultatImportLigne::reussi());
    // The prefix covers suppliers and addresses alike: neither may be written.
    EXPECT_TRUE(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/")).isEmpty());
    EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/")).isEmpty());

    // A new city only: the main address is written, the supplier's name stays.
    memes.inserer(QStringLiteral("ville"), QStringLiteral("Nice"));
    EXPECT_EQ(importerFournisseur(ligne(memes), true), ResultatImportLigne::reussi());
    // Read under the id known before the update, which shows that the existing main address was
    // changed in place and not replaced by a new one.
    EXPECT_EQ(boutique.element(QStringLiteral("addresses"), forge.lireAdressePrincipale()->idAdresse)
                  ->champs.valeur("city")
                  .toString(),
              QStringLiteral("Nice"));
}

} // namespace
} // namespace tests
