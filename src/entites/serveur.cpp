/*
 * Converts a saved server profile between three shapes: the Serveur value used in memory, a row of
 * the saved-servers table, and an entry of an exported profile file. The row and the file entry
 * use different key names (nom_base_donnees against nomBaseDonnees), so each reader is paired with
 * its own writer and a key changed in one has to change in the other. Both readers share the
 * helpers above them, which refuse an empty identifier or name and fill in the default table
 * prefix. The file entry carries fewer fields than the row, so a profile that passes through a
 * file loses some of its settings. Copying, equality and hashing work field by field, which means
 * a field added to the struct has to be considered in each of them.
 */
#include "entites/serveur.h"

#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace {

// Both defaults repeat the initial values of prefixeTable and portMysql in the struct; change them
// together, or a profile read from a row and one built in memory would start from different
// settings.
const QString prefixeParDefaut = QStringLiteral("ps_");
constexpr qint64 portParDefaut = 3306;

// Identifier and name are the profile's key and label: an empty text is as good as none.
QString texteNonVide(const Ligne& ligne, const QString& cle)
{
    // The column name goes into the exception, so the caller can tell which of the two mandatory
    // texts was empty.
    QString texte = lecture::colonneTexteRequis(ligne, cle);
    if (texte.isEmpty())
        throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::presence);
    return texte;
}

// An empty text becomes "ps_", so a profile that has been read never has an empty prefix.
QString prefixe(const Ligne& ligne, const QString& cle)
{
    const QString texte = lecture::colonneTexte(ligne, cle);
    return texte.isEmpty() ? prefixeParDefaut : texte;
}

// An invalid QVariant is how the row maps hold SQL NULL, so an unset URL or key is written as NULL
// and not as "".
QVariant texteOuNul(const QString& texte)
{
    return texte.isEmpty() ? QVariant() : QVariant(texte);
}

} // namespace

// Starts from a full copy, so what Changements doesn't offer (identifiant, dateCreation and
// typeServeur) comes over unchanged. The original is left untouched.
Serveur Serveur::copyWith(const Changements& c) const
{
    Serveur copie = *this;
    lecture::remplacer(copie.nom, c.nom);
    lecture::remplacer(copie.adresse, c.adresse);
    lecture::remplacer(copie.portMysql, c.portMysql);
    lecture::remplacer(copie.nomBaseDonnees, c.nomBaseDonnees);
    lecture::remplacer(copie.utilisateurMysql, c.utilisateurMysql);
    lecture::remplacer(copie.motDePasseMysql, c.motDePasseMysql);
    lecture::remplacer(copie.prefixeTable, c.prefixeTable);
    lecture::remplacer(copie.urlApi, c.urlApi);
    lecture::remplacer(copie.cleApi, c.cleApi);
    lecture::remplacer(copie.typeApi, c.typeApi);
    lecture::remplacer(copie.clientId, c.clientId);
    lecture::remplacer(copie.clientSecret, c.clientSecret);
    lecture::remplacer(copie.accessToken, c.accessToken);
    lecture::remplacer(copie.tokenExpiration, c.tokenExpiration);
    lecture::remplacer(copie.modeConnexion, c.modeConnexion);
    lecture::remplacer(copie.estActuel, c.estActuel);
    lecture::remplacer(copie.etatConnexion, c.etatConnexion);
    lecture::remplacer(copie.dateDerniereConnexion, c.dateDerniereConnexion);
    lecture::remplacer(copie.possedeDonneesLocales, c.possedeDonneesLocales);
    lecture::remplacer(copie.modeRecuperation, c.modeRecuperation);
    // Even an empty Changements stamps the copy with the current time, and since equality compares
    // this date, such a copy normally differs from its original. Pass the old date explicitly to
    // keep it.
    copie.dateDerniereModification = c.dateDerniereModification.value_or(DateHeure::maintenant());
    return copie;
}

// Exceptions from the column readers pass straight to the caller, so no half-filled profile is
// returned. typeServeur and possedeDonneesLocales have no column here and keep the struct's
// defaults.
Serveur Serveur::depuisMap(const Ligne& ligne)
{
    Serveur s;
    s.identifiant = texteNonVide(ligne, QStringLiteral("identifiant"));
    s.nom = texteNonVide(ligne, QStringLiteral("nom"));
    // The host's column is named "hote" while the field is adresse; versMap writes it under the
    // same name.
    s.adresse = lecture::colonneTexte(ligne, QStringLiteral("hote"));
    s.portMysql = lecture::colonneEntier(ligne, QStringLiteral("port"), portParDefaut);
    s.nomBaseDonnees = lecture::colonneTexte(ligne, QStringLiteral("nom_base_donnees"));
    s.utilisateurMysql = lecture::colonneTexte(ligne, QStringLiteral("nom_utilisateur"));
    s.motDePasseMysql = lecture::colonneTexte(ligne, QStringLiteral("mot_de_passe"));
    s.prefixeTable = prefixe(ligne, QStringLiteral("prefixe_tables"));
    s.urlApi = lecture::colonneTexte(ligne, QStringLiteral("url_api"));
    s.cleApi = lecture::colonneTexte(ligne, QStringLiteral("cle_api"));
    s.typeApi = lireEnum(ligne.valeur(QStringLiteral("type_api")), TypeApi::webservice);
    s.clientId = lecture::colonneTexteOptionnel(ligne, QStringLiteral("client_id"));
    s.clientSecret = lecture::colonneTexteOptionnel(ligne, QStringLiteral("client_secret"));
    s.accessToken = lecture::colonneTexteOptionnel(ligne, QStringLiteral("access_token"));
    s.tokenExpiration = lecture::colonneDateValide(ligne, QStringLiteral("token_expiration"));
    s.modeConnexion = lireEnum(ligne.valeur(QStringLiteral("mode_connexion")), ModeConnexion::apiEtBdd);
    s.modeRecuperation = lireEnum(ligne.valeur(QStringLiteral("mode_recuperation")), ModeRecuperationDonnees::lazy);
    // Only the value 1 marks the current profile: 0 gives false, and so would 2.
    s.estActuel = lecture::colonneEntierRequis(ligne, QStringLiteral("est_actuel")) == 1;
    s.etatConnexion = lireEnum(ligne.valeur(QStringLiteral("etat_connexion")), EtatConnexion::deconnecte);
    s.dateDerniereConnexion = lecture::colonneDateValide(ligne, QStringLiteral("derniere_connexion"));
    s.dateCreation = lecture::colonneDateRequise(ligne, QStringLiteral("date_creation"));
    s.dateDerniereModification = lecture::colonneDateRequise(ligne, QStringLiteral("date_modification"));
    return s;
}

// Has to write every key that depuisMap reads, under the same spelling. The order of insertion is
// the order of the columns in the map.
Ligne Serveur::versMap() const
{
    Ligne l;
    l.inserer(QStringLiteral("identifiant"), identifiant);
    l.inserer(QStringLiteral("nom"), nom);
    l.inserer(QStringLiteral("hote"), adresse);
    l.inserer(QStringLiteral("port"), portMysql);
    l.inserer(QStringLiteral("nom_base_donnees"), nomBaseDonnees);
    l.inserer(QStringLiteral("nom_utilisateur"), utilisateurMysql);
    l.inserer(QStringLiteral("mot_de_passe"), motDePasseMysql);
    l.inserer(QStringLiteral("prefixe_tables"), prefixeTable);
    // No field stands behind utilise_ssl, timeout_connexion, version_prestashop or notes: each row
    // gets the same constants, and depuisMap does not read them back.
    l.inserer(QStringLiteral("utilise_ssl"), 0);
    l.inserer(QStringLiteral("timeout_connexion"), 30);
    l.inserer(QStringLiteral("version_prestashop"), QVariant());
    l.inserer(QStringLiteral("url_api"), texteOuNul(urlApi));
    l.inserer(QStringLiteral("cle_api"), texteOuNul(cleApi));
    l.inserer(QStringLiteral("type_api"), nomValeur(typeApi));
    l.inserer(QStringLiteral("client_id"), lecture::ecrire(clientId));
    l.inserer(QStringLiteral("client_secret"), lecture::ecrire(clientSecret));
    l.inserer(QStringLiteral("access_token"), lecture::ecrire(accessToken));
    l.inserer(QStringLiteral("token_expiration"), lecture::ecrire(tokenExpiration));
    l.inserer(QStringLiteral("mode_connexion"), nomValeur(modeConnexion));
    l.inserer(QStringLiteral("mode_recuperation"), nomValeur(modeRecuperation));
    // depuisMap compares this column with 1, so a current profile has to be written as that
    // number.
    l.inserer(QStringLiteral("est_actuel"), lecture::ecrire(estActuel));
    l.inserer(QStringLiteral("etat_connexion"), nomValeur(etatConnexion));
    l.inserer(QStringLiteral("derniere_connexion"), lecture::ecrire(dateDerniereConnexion));
    l.inserer(QStringLiteral("date_creation"), dateCreation.versIso8601());
    l.inserer(QStringLiteral("date_modification"), dateDerniereModification.versIso8601());
    l.inserer(QStringLiteral("notes"), QVariant());
    return l;
}

Serveur Serveur::depuisJson(const Ligne& entree)
{
    // Only the connection settings travel in a file: API kind, OAuth fields, token and
    // state take their fixed import values (the struct's defaults).
    Serveur s;
    // The identifier comes from the file as it is: an entry imported twice yields the same key
    // twice, and handling the duplicate is left to the caller.
    s.identifiant = texteNonVide(entree, QStringLiteral("identifiant"));
    s.nom = texteNonVide(entree, QStringLiteral("nom"));
    s.adresse = lecture::colonneTexte(entree, QStringLiteral("hote"));
    s.portMysql = lecture::colonneEntier(entree, QStringLiteral("port"), portParDefaut);
    s.nomBaseDonnees = lecture::colonneTexte(entree, QStringLiteral("nomBaseDonnees"));
    s.utilisateurMysql = lecture::colonneTexte(entree, QStringLiteral("nomUtilisateur"));
    s.motDePasseMysql = lecture::colonneTexte(entree, QStringLiteral("motDePasse"));
    s.prefixeTable = prefixe(entree, QStringLiteral("prefixeTables"));
    // Checked after the default is applied, so an entry with an empty prefix passes as "ps_",
    // while "shop-1_" is refused for its hyphen. The throw drops the whole entry, including the
    // fields already read.
    if (!estPrefixeValide(s.prefixeTable))
        throw ErreurSimple(traduire(QStringLiteral("erreurs.prefixe_tables_invalide")));
    s.urlApi = lecture::colonneTexte(entree, QStringLiteral("urlApi"));
    s.cleApi = lecture::colonneTexte(entree, QStringLiteral("cleApi"));
    s.modeConnexion = lireEnum(entree.valeur(QStringLiteral("modeConnexion")), ModeConnexion::apiEtBdd);
    s.modeRecuperation = lireEnum(entree.valeur(QStringLiteral("modeRecuperation")), ModeRecuperationDonnees::lazy);
    s.dateCreation = lecture::colonneDateRequise(entree, QStringLiteral("dateCreation"));
    s.dateDerniereModification = lecture::colonneDateRequise(entree, QStringLiteral("dateModification"));
    return s;
}

// The API kind, the OAuth fields, the token and the connection state are left out. A profile whose
// typeApi is not webservice therefore comes back from depuisJson as webservice, without its client
// id and secret.
Ligne Serveur::versJson() const
{
    Ligne e;
    e.inserer(QStringLiteral("identifiant"), identifiant);
    e.inserer(QStringLiteral("nom"), nom);
    e.inserer(QStringLiteral("hote"), adresse);
    e.inserer(QStringLiteral("port"), portMysql);
    e.inserer(QStringLiteral("nomBaseDonnees"), nomBaseDonnees);
    e.inserer(QStringLiteral("nomUtilisateur"), utilisateurMysql);
    e.inserer(QStringLiteral("motDePasse"), motDePasseMysql);
    e.inserer(QStringLiteral("prefixeTables"), prefixeTable);
    // A boolean here, where the table row holds the number 0. Like the timeout, the version and
    // the notes, it is a constant that depuisJson does not read.
    e.inserer(QStringLiteral("utiliseSsl"), false);
    e.inserer(QStringLiteral("timeoutConnexion"), 30);
    e.inserer(QStringLiteral("versionPrestashop"), QVariant());
    e.inserer(QStringLiteral("urlApi"), texteOuNul(urlApi));
    e.inserer(QStringLiteral("cleApi"), texteOuNul(cleApi));
    e.inserer(QStringLiteral("modeConnexion"), nomValeur(modeConnexion));
    e.inserer(QStringLiteral("modeRecuperation"), nomValeur(modeRecuperation));
    e.inserer(QStringLiteral("dateCreation"), dateCreation.versIso8601());
    e.inserer(QStringLiteral("dateModification"), dateDerniereModification.versIso8601());
    e.inserer(QStringLiteral("notes"), QVariant());
    return e;
}

bool Serveur::estPrefixeValide(const QString& prefixe)
{
    // Static, so the expression is built on the first call and reused by later ones. An empty text
    // fails because at least one character is required.
    static const QRegularExpression motif(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    return motif.match(prefixe).hasMatch();
}

QString Serveur::toString() const
{
    // The four texts go into a single arg() call, which replaces all the markers in one pass: a
    // profile named "a%3" keeps its name, whereas chained calls would put the address inside it.
    return QStringLiteral("Serveur(identifiant: %1, nom: %2, adresse: %3, etat: %4)")
        .arg(identifiant, nom, adresse, texteEnum(etatConnexion));
}

// possedeDonneesLocales counts although it is never stored, so a listed profile with the flag set
// differs from the same row freshly read by depuisMap. A new field left out here would let two
// differing profiles pass as equal.
bool operator==(const Serveur& a, const Serveur& b)
{
    return a.identifiant == b.identifiant && a.nom == b.nom && a.adresse == b.adresse && a.portMysql == b.portMysql
        && a.nomBaseDonnees == b.nomBaseDonnees && a.utilisateurMysql == b.utilisateurMysql
        && a.motDePasseMysql == b.motDePasseMysql && a.prefixeTable == b.prefixeTable && a.urlApi == b.urlApi
        && a.cleApi == b.cleApi && a.typeApi == b.typeApi && a.clientId == b.clientId
        && a.clientSecret == b.clientSecret && a.typeServeur == b.typeServeur && a.modeConnexion == b.modeConnexion
        && a.estActuel == b.estActuel && a.etatConnexion == b.etatConnexion && a.dateCreation == b.dateCreation
        && a.dateDerniereModification == b.dateDerniereModification
        && a.dateDerniereConnexion == b.dateDerniereConnexion && a.possedeDonneesLocales == b.possedeDonneesLocales
        && a.modeRecuperation == b.modeRecuperation;
}

// Each field hashed here must also be compared by operator==. Hashing accessToken, for example,
// would give two equal profiles different hashes and make lookups miss. Leaving a field out only
// costs collisions: two profiles that differ in cleApi alone share a hash, and equality then
// separates them.
size_t qHash(const Serveur& s, size_t graine) noexcept
{
    // A subset of the compared fields keeps equal profiles on equal hashes.
    return qHashMulti(graine, s.identifiant, s.nom, s.adresse, s.portMysql, s.nomBaseDonnees, s.urlApi,
                      static_cast<int>(s.etatConnexion), s.estActuel, s.dateCreation, s.dateDerniereModification);
}
