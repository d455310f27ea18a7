// Server profiles: row map and export entry in both directions, equality, copies and the
// readable form (which must never show a secret).
#include "config/exceptions.h"
#include "entites/lecture_valeurs.h"
#include "entites/serveur.h"
#include "plateforme/json_ordonne.h"
#include "outils_entites.h"

#include <gtest/gtest.h>

namespace {

// Where a missing column or key has a fallback, the value here differs from it: port 3307 against
// 3306, prefix shop_ against ps_, adminApi against webservice, full against lazy. A field lost on
// the way through a map therefore shows up as a difference. Keep that property when changing a
// value, and keep the passwords, keys and tokens non-empty.
Serveur profilAdminApi()
{
    return Serveur{
        .identifiant = QStringLiteral("3f1c2a9e-5b7d-4c1e-9a2b-0c4d6e8f1a2b"),
        .nom = QStringLiteral("Boutique démo"),
        .adresse = QStringLiteral("shop.example.test"),
        .portMysql = 3307,
        .nomBaseDonnees = QStringLiteral("prestashop"),
        .utilisateurMysql = QStringLiteral("ps_user"),
        .motDePasseMysql = QStringLiteral("mdp-Secret-1"),
        .prefixeTable = QStringLiteral("shop_"),
        .urlApi = QStringLiteral("https://shop.example.test/api"),
        .cleApi = QStringLiteral("CLE-WS-SECRETE"),
        .typeApi = TypeApi::adminApi,
        .clientId = QStringLiteral("client-42"),
        .clientSecret = QStringLiteral("secret-client-oauth"),
        .accessToken = QStringLiteral("jeton-acces-xyz"),
        .tokenExpiration = DateHeure::local(2025, 3, 14, 11, 0, 0),
        .modeConnexion = ModeConnexion::apiSeul,
        .estActuel = true,
        .etatConnexion = EtatConnexion::connecte,
        .dateCreation = DateHeure::local(2024, 1, 2, 3, 4, 5, 6, 7),
        .dateDerniereModification = DateHeure::local(2025, 3, 14, 10, 22, 33, 123, 456),
        .dateDerniereConnexion = DateHeure::local(2025, 3, 14, 10, 0, 0),
        .modeRecuperation = ModeRecuperationDonnees::full,
    };
}

// A minimal row as the saved-servers table holds it.
Ligne ligneMinimale()
{
    // This is enough for depuisMap to succeed. The tests derive their cases by changing or
    // removing a column or two, so adding an optional column here would hide the fallback that
    // lectureDeLigneAvecSesReplis checks.
    return Ligne{
        {QStringLiteral("identifiant"), QStringLiteral("id-1")},
        {QStringLiteral("nom"), QStringLiteral("Local")},
        {QStringLiteral("est_actuel"), 0},
        {QStringLiteral("date_creation"), QStringLiteral("2024-01-02T03:04:05.000")},
        {QStringLiteral("date_modification"), QStringLiteral("2024-01-02T03:04:05.000")},
    };
}

} // namespace

// The row is checked by itself before it is read back, since a column misnamed the same way in
// versMap and depuisMap would survive the round trip unseen.
TEST(Serveur, ligneAllerRetourGardeChaqueChampEtLesJetons)
{
    Serveur original = profilAdminApi();
    // Set to the opposite of what is expected after reading, so that false coming back proves the
    // row does not carry the flag.
    original.possedeDonneesLocales = true;
    const Ligne ligne = original.versMap();

    // List equality compares positions too, so the column order is part of the check.
    EXPECT_EQ(ligne.cles(),
              (QList<QString>{"identifiant", "nom", "hote", "port", "nom_base_donnees", "nom_utilisateur",
                              "mot_de_passe", "prefixe_tables", "utilise_ssl", "timeout_connexion",
                              "version_prestashop", "url_api", "cle_api", "type_api", "client_id", "client_secret",
                              "access_token", "token_expiration", "mode_connexion", "mode_recuperation", "est_actuel",
                              "etat_connexion", "derniere_connexion", "date_creation", "date_modification", "notes"}));
    // Enums are stored by name and booleans as the integers 1 and 0. The profile sets no SSL flag,
    // timeout, version or notes, yet their columns are still written: 0, 30 and two nulls.
    EXPECT_EQ(ligne.valeur("type_api"), "adminApi");
    EXPECT_EQ(ligne.valeur("est_actuel"), 1);
    EXPECT_EQ(ligne.valeur("utilise_ssl"), 0);
    EXPECT_EQ(ligne.valeur("timeout_connexion"), 30);
    EXPECT_TRUE(ligne.valeur("version_prestashop").isNull());
    EXPECT_TRUE(ligne.valeur("notes").isNull());
    // Microseconds must survive: 123 ms and 456 µs give six decimals.
    EXPECT_EQ(ligne.valeur("date_modification"), "2025-03-14T10:22:33.123456");

    const Serveur relu = Serveur::depuisMap(ligne);
    EXPECT_FALSE(relu.possedeDonneesLocales) << "never stored";
    // copyWith stamps the copy with the current time unless a date is passed, and that date counts
    // in equality. Handing the original date back leaves the local-data flag as the only change.
    EXPECT_EQ(relu, original.copyWith({.dateDerniereModification = original.dateDerniereModification,
                                       .possedeDonneesLocales = false}));
    // Equality ignores the token fields, so check that they came back too.
    EXPECT_EQ(relu.accessToken, original.accessToken);
    EXPECT_EQ(relu.tokenExpiration, original.tokenExpiration);
}

// Absent columns give a default for plain fields and no value for optional ones. The table then
// shows which present but odd values are tolerated; those that are refused are in
// ligneInvalideEchoue.
TEST(Serveur, lectureDeLigneAvecSesReplis)
{
    const Serveur minimal = Serveur::depuisMap(ligneMinimale());
    EXPECT_EQ(minimal.portMysql, 3306);
    EXPECT_EQ(minimal.prefixeTable, "ps_");
    EXPECT_EQ(minimal.adresse, "");
    EXPECT_EQ(minimal.typeApi, TypeApi::webservice);
    EXPECT_EQ(minimal.modeConnexion, ModeConnexion::apiEtBdd);
    EXPECT_EQ(minimal.modeRecuperation, ModeRecuperationDonnees::lazy);
    EXPECT_EQ(minimal.etatConnexion, EtatConnexion::deconnecte);
    EXPECT_FALSE(minimal.clientId.has_value());
    EXPECT_FALSE(minimal.tokenExpiration.has_value());
    EXPECT_FALSE(minimal.dateDerniereConnexion.has_value());
    EXPECT_EQ(minimal.typeServeur, TypeServeur::prestashop17);

    struct Cas {
        const char* nom;
        Ligne ligne;
        // A predicate instead of a whole expected profile, because a case is about one or two
        // fields.
        std::function<bool(const Serveur&)> attendu;
    };
    // Enum names are matched with their case, so "AdminApi" is unknown and falls back to
    // webservice. An empty port counts as absent and gives 3306. For est_actuel, 1 means true but
    // 2 does not: the test is not "non-zero". An empty client_id stays an empty string and does
    // not turn into an absent value.
    const Cas cas[] = {
        {"port et préfixe vides", avec(avec(ligneMinimale(), "port", QString()), "prefixe_tables", QString()),
         [](const Serveur& s) { return s.portMysql == 3306 && s.prefixeTable == "ps_"; }},
        {"port en entier", avec(ligneMinimale(), "port", 3310), [](const Serveur& s) { return s.portMysql == 3310; }},
        {"type d'API inconnu", avec(ligneMinimale(), "type_api", "AdminApi"),
         [](const Serveur& s) { return s.typeApi == TypeApi::webservice; }},
        {"état inconnu", avec(ligneMinimale(), "etat_connexion", "en_ligne"),
         [](const Serveur& s) { return s.etatConnexion == EtatConnexion::deconnecte; }},
        {"état connu", avec(ligneMinimale(), "etat_connexion", "connecte"),
         [](const Serveur& s) { return s.etatConnexion == EtatConnexion::connecte; }},
        {"est_actuel 1", avec(ligneMinimale(), "est_actuel", 1), [](const Serveur& s) { return s.estActuel; }},
        {"est_actuel 2", avec(ligneMinimale(), "est_actuel", 2), [](const Serveur& s) { return !s.estActuel; }},
        {"est_actuel 0", avec(ligneMinimale(), "est_actuel", 0), [](const Serveur& s) { return !s.estActuel; }},
        {"jeton vide gardé vide", avec(ligneMinimale(), "client_id", QString("")),
         [](const Serveur& s) { return s.clientId == QString(""); }},
    };
    for (const auto& c : cas)
        EXPECT_TRUE(c.attendu(Serveur::depuisMap(c.ligne))) << c.nom;
}

// Fallbacks do not cover a value that is present but wrong. Without token_expiration the profile
// simply has no expiry, but "bientôt" throws; an empty port gives 3306, but "trois mille" throws.
TEST(Serveur, ligneInvalideEchoue)
{
    // retirer changes the row in place, so the removal cases build their row in a lambda that is
    // called on the spot.
    const std::pair<const char*, Ligne> cas[] = {
        {"sans identifiant", [] { Ligne l = ligneMinimale(); l.retirer("identifiant"); return l; }()},
        {"nom vide", avec(ligneMinimale(), "nom", QString(""))},
        {"sans date de création", [] { Ligne l = ligneMinimale(); l.retirer("date_creation"); return l; }()},
        {"date de modification illisible", avec(ligneMinimale(), "date_modification", "hier")},
        {"expiration illisible", avec(ligneMinimale(), "token_expiration", "bientôt")},
        {"est_actuel vide", avec(ligneMinimale(), "est_actuel", QVariant())},
        {"est_actuel non entier", avec(ligneMinimale(), "est_actuel", "oui")},
        {"port non entier", avec(ligneMinimale(), "port", "trois mille")},
        {"mot de passe qui n'est pas un texte", avec(ligneMinimale(), "mot_de_passe", QVariantList{1, 2})},
    };
    // Only ErreurTypeValeur or a type derived from it passes; any other exception fails the case.
    for (const auto& [nom, ligne] : cas)
        EXPECT_THROW(Serveur::depuisMap(ligne), ErreurTypeValeur) << nom;
}

// An empty URL or key is written as null in both formats, and null reads back as an empty string.
// The round trip is stable, although the stored form cannot tell empty from absent.
TEST(Serveur, urlEtCleVidesEcritesCommeAbsentesEtRelues)
{
    // An empty string given to copyWith is a new value, not an omission, so it replaces the
    // profile's URL and key.
    const Serveur s = profilAdminApi().copyWith({.urlApi = QString(""), .cleApi = QString("")});
    const Ligne ligne = s.versMap();
    const Ligne entree = s.versJson();
    EXPECT_TRUE(ligne.valeur("url_api").isNull());
    EXPECT_TRUE(ligne.valeur("cle_api").isNull());
    EXPECT_TRUE(entree.valeur("urlApi").isNull());
    EXPECT_TRUE(entree.valeur("cleApi").isNull());
    EXPECT_EQ(Serveur::depuisMap(ligne).urlApi, "");
    EXPECT_EQ(Serveur::depuisMap(ligne).cleApi, "");
    EXPECT_EQ(Serveur::depuisJson(entree).urlApi, "");
    EXPECT_EQ(Serveur::depuisJson(entree).cleApi, "");
}

// Goes through real JSON bytes and not only through the map, so numbers, booleans, nulls and dates
// must also survive ecrireJson and lireJson.
TEST(Serveur, exportPuisImportParLeFichierJson)
{
    const Serveur original = profilAdminApi();
    const Ligne entree = original.versJson();
    // Keys are camelCase here, unlike the columns of versMap. The API kind, OAuth fields, token,
    // state, current flag and last connection have no key, which is why the expected import
    // further down resets them.
    EXPECT_EQ(entree.cles(),
              (QList<QString>{"identifiant", "nom", "hote", "port", "nomBaseDonnees", "nomUtilisateur", "motDePasse",
                              "prefixeTables", "utiliseSsl", "timeoutConnexion", "versionPrestashop", "urlApi", "cleApi",
                              "modeConnexion", "modeRecuperation", "dateCreation", "dateModification", "notes"}));
    // The file is the user's own export: it keeps the password and the key.
    EXPECT_EQ(entree.valeur("motDePasse"), original.motDePasseMysql);
    EXPECT_EQ(entree.valeur("cleApi"), original.cleApi);

    const QByteArray json = ecrireJson(QVariant::fromValue(entree));
    // utiliseSsl must come out as a JSON boolean, where the row uses 0. The searched text spans
    // three neighbouring keys, so it also fixes their order and the lack of spaces.
    EXPECT_TRUE(json.contains(R"("utiliseSsl":false,"timeoutConnexion":30,"versionPrestashop":null)")) << json.constData();
    const QVariant relu = lireJson(json);
    // Stops here when the parsed root is not a Ligne; otherwise the extraction below could yield
    // an empty one and the failure would look like a missing field.
    ASSERT_EQ(relu.typeId(), qMetaTypeId<Ligne>());
    const Serveur importe = Serveur::depuisJson(relu.value<Ligne>());

    // Only the connection settings travel: the API kind, OAuth fields, token and state
    // take their import values.
    Serveur attendu = original;
    // Starting from the original and resetting only what the file leaves out makes the loss of any
    // other compared field fail. The token and its expiry are not reset because equality ignores
    // them; they are checked on their own afterwards.
    attendu.typeApi = TypeApi::webservice;
    attendu.clientId.reset();
    attendu.clientSecret.reset();
    attendu.etatConnexion = EtatConnexion::deconnecte;
    attendu.estActuel = false;
    attendu.dateDerniereConnexion.reset();
    EXPECT_EQ(importe, attendu);
    EXPECT_FALSE(importe.accessToken.has_value());
    EXPECT_FALSE(importe.tokenExpiration.has_value());
}

TEST(Serveur, entreeJsonInvalideEchoue)
{
    const Ligne valide = profilAdminApi().versJson();
    // The untouched entry must be readable first, otherwise the cases below could throw for a
    // reason unrelated to the value they spoil.
    ASSERT_NO_THROW(Serveur::depuisJson(valide));
    // A fractional port is refused rather than rounded, and an empty list is not taken for an
    // empty host.
    const std::pair<const char*, Ligne> cas[] = {
        {"sans dateCreation", [&] { Ligne l = valide; l.retirer("dateCreation"); return l; }()},
        {"sans nom", [&] { Ligne l = valide; l.retirer("nom"); return l; }()},
        {"port fractionnaire", avec(valide, "port", 3306.5)},
        {"date illisible", avec(valide, "dateModification", "2024-13-45 pas une date")},
        {"hôte qui n'est pas un texte", avec(valide, "hote", QVariantList{})},
    };
    for (const auto& [nom, entree] : cas)
        EXPECT_THROW(Serveur::depuisJson(entree), ErreurTypeValeur) << nom;

    // The prefix of an imported file ends up in SQL identifiers.
    for (const QString& prefixe : {QStringLiteral("ps_; DROP TABLE ps_orders; --"), QStringLiteral("ps`"),
                                   QStringLiteral("p s_"), QString(33, u'a')})
        EXPECT_THROW(Serveur::depuisJson(avec(valide, "prefixeTables", prefixe)), ErreurSimple) << prefixe.toStdString();
    // The length limit is inclusive: 33 letters are refused above, 32 pass unchanged.
    EXPECT_EQ(Serveur::depuisJson(avec(valide, "prefixeTables", QString(32, u'a'))).prefixeTable, QString(32, u'a'));

    // A null is a QVariant holding nullptr here, and it counts as absent: port 3306 and prefix
    // ps_, not an error.
    const Serveur defauts = Serveur::depuisJson(avec(avec(valide, "port", QVariant::fromValue(nullptr)),
                                                     "prefixeTables", QVariant::fromValue(nullptr)));
    EXPECT_EQ(defauts.portMysql, 3306);
    EXPECT_EQ(defauts.prefixeTable, "ps_");
}

TEST(Serveur, egaliteIgnoreSeulementLeJeton)
{
    const Serveur base = profilAdminApi();
    struct Cas {
        const char* nom;
        Serveur autre;
        bool egal;
    };
    // Every case passes a date, because copyWith would otherwise stamp the copy with the current
    // time. The equal cases would then fail, and the unequal ones would pass on the date alone
    // without testing their own field.
    const Cas cas[] = {
        {"autre jeton", base.copyWith({.accessToken = QStringLiteral("autre"), .dateDerniereModification = base.dateDerniereModification}), true},
        {"autre expiration", base.copyWith({.tokenExpiration = DateHeure::local(2030, 1, 1), .dateDerniereModification = base.dateDerniereModification}), true},
        {"données locales", base.copyWith({.dateDerniereModification = base.dateDerniereModification, .possedeDonneesLocales = true}), false},
        {"secret client", base.copyWith({.clientSecret = QStringLiteral("x"), .dateDerniereModification = base.dateDerniereModification}), false},
        {"mot de passe", base.copyWith({.motDePasseMysql = QStringLiteral("x"), .dateDerniereModification = base.dateDerniereModification}), false},
        {"date de modification", base.copyWith({.dateDerniereModification = DateHeure::local(2026, 1, 1)}), false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(base == c.autre, c.egal) << c.nom;
        // Equal profiles must hash alike, or a QHash or QSet would miss them. Unequal ones may
        // collide, so nothing is checked for them.
        if (c.egal)
            EXPECT_EQ(qHash(base), qHash(c.autre)) << c.nom;
    }
}

TEST(Serveur, copieChangeLEtatEtLaDateDeModificationSeulement)
{
    const Serveur base = profilAdminApi();
    // Read before the copy is made, so the copy's date can only be equal or later; an exact value
    // cannot be predicted.
    const DateHeure avant = DateHeure::maintenant();
    const Serveur copie = base.copyWith({.etatConnexion = EtatConnexion::connexionEnCours});
    EXPECT_EQ(copie.etatConnexion, EtatConnexion::connexionEnCours);
    EXPECT_FALSE(copie.dateDerniereModification < avant) << "the copy is dated now";

    // Putting the state and the date back and then comparing covers all the other compared fields
    // at once. The token lies outside equality, hence its separate check.
    Serveur attendu = copie;
    attendu.etatConnexion = base.etatConnexion;
    attendu.dateDerniereModification = base.dateDerniereModification;
    EXPECT_EQ(attendu, base);
    EXPECT_EQ(copie.accessToken, base.accessToken) << "an omitted optional field is kept";
}

TEST(Serveur, formeLisibleSansAucunSecret)
{
    const Serveur s = profilAdminApi();
    const QString texte = s.toString();
    EXPECT_EQ(texte, "Serveur(identifiant: 3f1c2a9e-5b7d-4c1e-9a2b-0c4d6e8f1a2b, nom: Boutique démo, "
                     "adresse: shop.example.test, etat: EtatConnexion.connecte)");
    // contains() is true for an empty string, so this relies on the profile filling all four
    // values; the two optionals are also dereferenced unchecked. The loop keeps guarding them if
    // the expected text above is ever changed.
    for (const QString& secret : {s.motDePasseMysql, s.cleApi, *s.clientSecret, *s.accessToken})
        EXPECT_FALSE(texte.contains(secret)) << secret.toStdString();
}
