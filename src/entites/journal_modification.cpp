/*
 * Turns journal entries into rows and back, words them for display and decides which may be sent
 * again. Reading fills gaps with fallbacks, while writing leaves some absent fields out of the row
 * altogether. The retry rule rests on the stored status and on the error text, in which a pattern
 * looks for an HTTP 400 refusal. Labels go through translation keys chosen by entity kind,
 * singular for one entry and plural for a kind.
 */
#include "entites/journal_modification.h"

#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"

#include <QRegularExpression>

namespace {

// Four forms count: 400 alone in brackets, after "HTTP" with an optional version, after a word
// such as "status" or "erreur", or before "bad request". So "HTTP/1.1 400" and "status code=400"
// match, while "HTTP 4000" fails on the lookahead that forbids a further digit, and "1400 bad
// request" on the lookbehind that forbids an earlier one.
bool signaleStatutHttp400(const QString& texte)
{
    // Static, so the pattern is built on the first call and reused for each message after it.
    static const QRegularExpression motif(
        QStringLiteral(R"(\[\s*400\s*\])"
                       R"(|\bHTTP(?:/\d(?:\.\d)?)?\s*[:\-]?\s*400(?!\d))"
                       R"(|\b(?:status|statut|code|erreur(?:\s+api)?|api\s+error|error)\s*(?:http\s*)?(?:code\s*)?[:=#]?\s*400(?!\d))"
                       R"(|(?<!\d)400\s+bad\s+request)"),
        QRegularExpression::CaseInsensitiveOption);
    return motif.match(texte).hasMatch();
}

QString cleLibelleSingulier(TypeEntite type)
{
    // There is no default case, which lets a compiler warn when a new enumerator has no label
    // here; the plural switch below is built the same way and needs the same addition.
    switch (type) {
    case TypeEntite::marque: return QStringLiteral("commun.colonnes.marque");
    case TypeEntite::fournisseur: return QStringLiteral("commun.colonnes.fournisseur");
    case TypeEntite::categorie: return QStringLiteral("commun.colonnes.categorie");
    case TypeEntite::produit: return QStringLiteral("commun.colonnes.produit");
    case TypeEntite::caracteristiqueGroupe: return QStringLiteral("commun.journal.entite_groupe_caracteristiques");
    case TypeEntite::caracteristiqueValeur: return QStringLiteral("commun.colonnes.valeur_caracteristique");
    case TypeEntite::attributGroupe: return QStringLiteral("commun.journal.entite_groupe_attributs");
    case TypeEntite::attributValeur: return QStringLiteral("commun.colonnes.valeur_attribut");
    case TypeEntite::client: return QStringLiteral("commun.journal.entite_client");
    case TypeEntite::commande: return QStringLiteral("commun.journal.entite_commande");
    }
    // Reached only by a value outside the cases above, which gets a null key.
    return {};
}

QString cleLibellePluriel(TypeEntite type)
{
    switch (type) {
    case TypeEntite::marque: return QStringLiteral("commun.marques");
    case TypeEntite::fournisseur: return QStringLiteral("commun.fournisseurs");
    case TypeEntite::categorie: return QStringLiteral("commun.categories");
    case TypeEntite::produit: return QStringLiteral("commun.produits");
    case TypeEntite::caracteristiqueGroupe: return QStringLiteral("commun.groupes_caracteristiques");
    case TypeEntite::caracteristiqueValeur: return QStringLiteral("commun.valeurs_caracteristiques");
    case TypeEntite::attributGroupe: return QStringLiteral("commun.groupes_attributs");
    case TypeEntite::attributValeur: return QStringLiteral("commun.valeurs_attributs");
    case TypeEntite::client: return QStringLiteral("commun.clients");
    case TypeEntite::commande: return QStringLiteral("commun.commandes");
    }
    return {};
}

// Leaves the key out instead of storing a null, so an insert made from the map does not name that
// column.
void insererSiPresent(Ligne& ligne, const QString& cle, const std::optional<qint64>& valeur)
{
    if (valeur)
        ligne.inserer(cle, *valeur);
}

} // namespace

JournalModification JournalModification::depuisMap(const VueLigne& ligne)
{
    JournalModification e;
    e.id = lecture::colonneEntierOptionnel(ligne, QStringLiteral("id"));
    e.typeEntite = lireEnum(ligne.valeur(QStringLiteral("type_entite")), TypeEntite::marque);
    e.idEntite = lecture::colonneEntier(ligne, QStringLiteral("id_entite"));
    e.nomEntite = lecture::colonneTexte(ligne, QStringLiteral("nom_entite"));
    e.typeModification = lireEnum(ligne.valeur(QStringLiteral("type_modification")), TypeModification::modification);
    e.champModifie = lecture::colonneTexte(ligne, QStringLiteral("champ_modifie"));
    e.ancienneValeur = lecture::colonneTexteOptionnel(ligne, QStringLiteral("ancienne_valeur"));
    e.nouvelleValeur = lecture::colonneTexteOptionnel(ligne, QStringLiteral("nouvelle_valeur"));
    // Without a readable date the entry takes the time of reading, so reading the same row twice
    // can give two entries that are not equal.
    e.dateModification = lecture::date(ligne.valeur(QStringLiteral("date_modification"))).value_or(DateHeure::maintenant());
    e.utilisateur = lecture::colonneTexteOptionnel(ligne, QStringLiteral("utilisateur"));
    e.serveur = lecture::colonneTexteOptionnel(ligne, QStringLiteral("serveur"));
    e.idLangue = lecture::colonneEntierOptionnel(ligne, QStringLiteral("id_langue"));
    e.idDeclinaison = lecture::colonneEntierOptionnel(ligne, QStringLiteral("id_declinaison"));
    e.idShop = lecture::colonneEntierOptionnel(ligne, QStringLiteral("id_shop"));
    // Only 1 marks the entry as synchronised; another number such as 2 gives false.
    e.synchronise = lecture::entierStrict(ligne.valeur(QStringLiteral("synchronise"))) == 1;
    e.statut = lireEnum(ligne.valeur(QStringLiteral("statut")), StatutSynchronisation::enAttente);
    e.messageErreur = lecture::colonneTexteOptionnel(ligne, QStringLiteral("message_erreur"));
    // Unlike the date of the change, this one has no fallback: absent means that no attempt is
    // recorded.
    e.dateDerniereTentative = lecture::date(ligne.valeur(QStringLiteral("date_derniere_tentative")));
    e.nombreTentatives = lecture::colonneEntier(ligne, QStringLiteral("nombre_tentatives"));
    // Emptiness is tested first because lireEnum would turn a missing method into baseDonnees; an
    // absent method has to stay distinct from a recorded one.
    const QVariant methode = ligne.valeur(QStringLiteral("methode_synchronisation"));
    if (!lecture::estVide(methode))
        e.methodeSynchronisation = lireEnum(methode, MethodeOperation::baseDonnees);
    e.empreinteBoutique = lecture::colonneTexteOptionnel(ligne, QStringLiteral("empreinte_boutique"));
    e.libelleBoutique = lecture::colonneTexteOptionnel(ligne, QStringLiteral("libelle_boutique"));
    return e;
}

Ligne JournalModification::versMap() const
{
    // boutiqueQuittee is not written, yet the defaulted equality compares it: an entry flagged
    // true no longer equals itself after a trip through the row.
    Ligne l;
    insererSiPresent(l, QStringLiteral("id"), id);
    l.inserer(QStringLiteral("type_entite"), nomValeur(typeEntite));
    l.inserer(QStringLiteral("id_entite"), idEntite);
    l.inserer(QStringLiteral("nom_entite"), nomEntite);
    l.inserer(QStringLiteral("type_modification"), nomValeur(typeModification));
    l.inserer(QStringLiteral("champ_modifie"), champModifie);
    // Optional texts written this way keep their key in the map even when absent, unlike the
    // fields handled by insererSiPresent.
    l.inserer(QStringLiteral("ancienne_valeur"), lecture::ecrire(ancienneValeur));
    l.inserer(QStringLiteral("nouvelle_valeur"), lecture::ecrire(nouvelleValeur));
    l.inserer(QStringLiteral("date_modification"), dateModification.versIso8601());
    l.inserer(QStringLiteral("utilisateur"), lecture::ecrire(utilisateur));
    l.inserer(QStringLiteral("serveur"), lecture::ecrire(serveur));
    insererSiPresent(l, QStringLiteral("id_langue"), idLangue);
    insererSiPresent(l, QStringLiteral("id_declinaison"), idDeclinaison);
    insererSiPresent(l, QStringLiteral("id_shop"), idShop);
    l.inserer(QStringLiteral("synchronise"), lecture::ecrire(synchronise));
    l.inserer(QStringLiteral("statut"), nomValeur(statut));
    l.inserer(QStringLiteral("message_erreur"), lecture::ecrire(messageErreur));
    l.inserer(QStringLiteral("date_derniere_tentative"), lecture::ecrire(dateDerniereTentative));
    l.inserer(QStringLiteral("nombre_tentatives"), nombreTentatives);
    // The method and the two shop fields are added only when present, so a row without them gives
    // no such keys.
    if (methodeSynchronisation)
        l.inserer(QStringLiteral("methode_synchronisation"), nomValeur(*methodeSynchronisation));
    if (empreinteBoutique)
        l.inserer(QStringLiteral("empreinte_boutique"), *empreinteBoutique);
    if (libelleBoutique)
        l.inserer(QStringLiteral("libelle_boutique"), *libelleBoutique);
    return l;
}

QString JournalModification::descriptionCourte() const
{
    // The entity label is translated first, then passed as a parameter of the sentence, which lets
    // each language place it freely.
    return traduire(QStringLiteral("commun.journal.description_courte"),
                    {{QStringLiteral("entite"), traduire(cleLibelleSingulier(typeEntite))},
                     {QStringLiteral("nom"), nomEntite},
                     {QStringLiteral("champ"), champModifie}});
}

bool JournalModification::estErreur400() const
{
    // The presence test must come first, since dereferencing an absent message is undefined; no
    // message means no refusal.
    return messageErreur && signaleStatutHttp400(*messageErreur);
}

bool JournalModification::peutEtreRetentee() const
{
    // A failed entry with "HTTP 500" may go again, one with "HTTP 400" may not. Any status other
    // than these two gives false whatever the message says.
    return (statut == StatutSynchronisation::echec || statut == StatutSynchronisation::enAttente) && !estErreur400();
}

bool JournalModification::estPourAutreBoutique(const QString& empreinte) const
{
    // An empty stored identity counts as none. With "A" stored, "A" gives false and "B" true; an
    // empty argument also gives true, because it differs from "A".
    return empreinteBoutique && !empreinteBoutique->isEmpty() && *empreinteBoutique != empreinte;
}

QString JournalModification::toString() const
{
    // A new entry has no id yet, so "null" is printed in its place.
    return QStringLiteral("JournalModification(id: %1, entite: %2, modification: %3, champ: %4)")
        .arg(id ? QString::number(*id) : QStringLiteral("null"), texteEnum(typeEntite), texteEnum(typeModification),
             champModifie);
}

QString libelle(TypeEntite type)
{
    return traduire(cleLibellePluriel(type));
}
