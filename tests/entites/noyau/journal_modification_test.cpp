// Journal entries: row map in both directions with its fallbacks, the retry rules, the short
// description and the labels of entity kinds.
#include "entites/journal_modification.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "outils_entites.h"

#include <gtest/gtest.h>

namespace {

// Gives a value to each column listed in the row test, so that a column lost in either direction
// breaks the round trip. The date goes down to the microsecond to reveal lost precision, and the
// old value is an empty string, which must not come back as null.
JournalModification entreeComplete()
{
    // Designated initialisers must follow the declaration order of the fields, so moving a field
    // in the structure means moving it here.
    return JournalModification{
        .id = 41,
        .typeEntite = TypeEntite::produit,
        .idEntite = 1400,
        .nomEntite = QStringLiteral("Mug « Hiver »"),
        .typeModification = TypeModification::modification,
        .champModifie = QStringLiteral("prix"),
        .ancienneValeur = QStringLiteral(""),
        .nouvelleValeur = QStringLiteral("12.5"),
        .dateModification = DateHeure::local(2025, 3, 14, 10, 22, 33, 123, 456),
        .utilisateur = QStringLiteral("Utilisateur local"),
        .serveur = QStringLiteral("Boutique démo"),
        .idLangue = 2,
        .idDeclinaison = 7,
        .idShop = 1,
        .synchronise = false,
        .statut = StatutSynchronisation::echec,
        .messageErreur = QStringLiteral("ApiException [500]: erreur interne"),
        .dateDerniereTentative = DateHeure::local(2025, 3, 14, 10, 30),
        .nombreTentatives = 2,
        .methodeSynchronisation = MethodeOperation::baseDonnees,
        .empreinteBoutique = QStringLiteral("3f2a"),
        .libelleBoutique = QStringLiteral("boutique.exemple.fr/api"),
    };
}

// The counterpart with few fields set: id, old value, shop data and method keep their absent
// state. It also serves as the valid starting point that the fallback and retry cases alter one
// aspect at a time.
JournalModification entreeNouvelle()
{
    return JournalModification{
        .typeEntite = TypeEntite::categorie,
        .idEntite = 12,
        .nomEntite = QStringLiteral("Maison"),
        .champModifie = QStringLiteral("active"),
        .dateModification = DateHeure::local(2025, 1, 1, 8),
    };
}

// For tests that compare exact French text. The language is shared by the whole process, so the
// fixture switches it before the test and restores it afterwards.
class JournalEnFrancais : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be read before the change below, or the French setting would be saved as the
        // previous one.
        _avant = Traductions::instance().langueActuelle();
        Traductions::instance().changerLangue(QStringLiteral("fr"));
    }
    // GoogleTest runs this even after a failed assertion in the test body, so the language does
    // not leak into the tests that follow.
    void TearDown() override { Traductions::instance().changerLangue(_avant); }

private:
    QString _avant;
};

} // namespace

TEST(JournalModification, ligneAllerRetour)
{
    // The two entries complement each other: one goes through the filled columns, the other
    // through the absent ones.
    for (const JournalModification& entree : {entreeComplete(), entreeNouvelle()})
        EXPECT_EQ(JournalModification::depuisMap(entree.versMap()), entree) << entree.toString().toStdString();

    const Ligne complete = entreeComplete().versMap();
    // The comparison is ordered, so it fixes the position of each column as well as its name.
    EXPECT_EQ(complete.cles(),
              (QList<QString>{"id", "type_entite", "id_entite", "nom_entite", "type_modification", "champ_modifie",
                              "ancienne_valeur", "nouvelle_valeur", "date_modification", "utilisateur", "serveur",
                              "id_langue", "id_declinaison", "id_shop", "synchronise", "statut", "message_erreur",
                              "date_derniere_tentative", "nombre_tentatives", "methode_synchronisation",
                              "empreinte_boutique", "libelle_boutique"}));
    // Enumerations are stored by name. Renaming a stored name would make existing rows fall back
    // when read, for example to marque for an entity kind.
    EXPECT_EQ(complete.valeur("type_entite"), "produit");
    EXPECT_EQ(complete.valeur("methode_synchronisation"), "baseDonnees");
    EXPECT_EQ(complete.valeur("ancienne_valeur"), "") << "an empty old value is a value, not an absence";

    const Ligne nouvelle = entreeNouvelle().versMap();
    // Absence takes two forms in the row. These columns are left out altogether, while an unset
    // old value or last attempt is written as an explicit null.
    for (const char* absente : {"id", "id_langue", "id_declinaison", "id_shop", "methode_synchronisation",
                                "empreinte_boutique", "libelle_boutique"})
        EXPECT_FALSE(nouvelle.contient(absente)) << absente;
    EXPECT_TRUE(nouvelle.valeur("ancienne_valeur").isNull());
    EXPECT_TRUE(nouvelle.valeur("date_derniere_tentative").isNull());
    // The boolean is written as an integer, which matches the reader's rule that 1 is true and 0
    // is false.
    EXPECT_EQ(nouvelle.valeur("synchronise"), 0);
    EXPECT_EQ(nouvelle.valeur("statut"), "enAttente");
}

TEST(JournalModification, lectureAvecReplis)
{
    // A valid row in which each case alters one thing, so a failure points to a single fallback.
    const Ligne base = entreeNouvelle().versMap();
    struct Cas {
        const char* nom;
        Ligne ligne;
        // A predicate rather than an expected value, since a date filled with the current time can
        // only be checked to be close to now.
        std::function<bool(const JournalModification&)> attendu;
    };
    // Names are matched with their case: "Produit" is not "produit" and becomes marque. For the
    // method, unknown and empty differ: "ftp" becomes baseDonnees, while "" leaves no method. The
    // two dates differ too: an unreadable modification date becomes the current time, an
    // unreadable last attempt becomes absent. The flag is true for 1 and false for 0, null and 2.
    const Cas cas[] = {
        {"type d'entité vide", avec(base, "type_entite", ""), [](auto& e) { return e.typeEntite == TypeEntite::marque; }},
        {"type d'entité en majuscule", avec(base, "type_entite", "Produit"),
         [](auto& e) { return e.typeEntite == TypeEntite::marque; }},
        {"statut inconnu", avec(base, "statut", "termine"),
         [](auto& e) { return e.statut == StatutSynchronisation::enAttente; }},
        {"type de modification inconnu", avec(base, "type_modification", "ajout"),
         [](auto& e) { return e.typeModification == TypeModification::modification; }},
        {"méthode inconnue", avec(base, "methode_synchronisation", "ftp"),
         [](auto& e) { return e.methodeSynchronisation == MethodeOperation::baseDonnees; }},
        {"méthode vide", avec(base, "methode_synchronisation", ""),
         [](auto& e) { return !e.methodeSynchronisation.has_value(); }},
        {"méthode connue", avec(base, "methode_synchronisation", "apiSeul"),
         [](auto& e) { return e.methodeSynchronisation == MethodeOperation::apiSeul; }},
        {"date de modification illisible", avec(base, "date_modification", "mardi"),
         [](auto& e) { return procheDeMaintenant(e.dateModification); }},
        {"date de modification vide", avec(base, "date_modification", QVariant()),
         [](auto& e) { return procheDeMaintenant(e.dateModification); }},
        {"dernière tentative illisible", avec(base, "date_derniere_tentative", "jamais"),
         [](auto& e) { return !e.dateDerniereTentative.has_value(); }},
        {"synchronisé 1", avec(base, "synchronise", 1), [](auto& e) { return e.synchronise; }},
        {"synchronisé 0", avec(base, "synchronise", 0), [](auto& e) { return !e.synchronise; }},
        {"synchronisé vide", avec(base, "synchronise", QVariant()), [](auto& e) { return !e.synchronise; }},
        {"synchronisé 2", avec(base, "synchronise", 2), [](auto& e) { return !e.synchronise; }},
        {"compteurs absents", [&] { Ligne l = base; l.retirer("id_entite"); l.retirer("nombre_tentatives"); l.retirer("nom_entite"); return l; }(),
         [](auto& e) { return e.idEntite == 0 && e.nombreTentatives == 0 && e.nomEntite.isEmpty(); }},
    };
    for (const auto& c : cas)
        EXPECT_TRUE(c.attendu(JournalModification::depuisMap(c.ligne))) << c.nom;

    // The leniency stops at numbers: a missing id_entite reads as 0, but a word in its place
    // throws.
    EXPECT_THROW(JournalModification::depuisMap(avec(base, "id_entite", "douze")), ErreurTypeValeur);
    EXPECT_THROW(JournalModification::depuisMap(avec(base, "id", "x")), ErreurTypeValeur);
}

TEST(JournalModification, reglesDeNouvelleTentative)
{
    using S = StatutSynchronisation;
    // One status and message with the two answers expected from the entry, kept apart because a
    // message without a 400 does not by itself make an entry retryable.
    struct Cas {
        S statut;
        // std::nullopt stands for an entry with no error message, which must count as not being a
        // 400.
        std::optional<QString> message;
        bool erreur400;
        bool retentable;
    };
    // The number has to stand alone and be presented as a status: "4000 ms", "produit 1400" and
    // "[4001]" contain the digits within a longer number, and "400 ms" is a delay. Failed and
    // pending entries can be retried unless the message reports a 400, so "[400]" blocks even a
    // pending one. Entries in progress, synchronised or cancelled are refused whatever the
    // message.
    const Cas cas[] = {
        {S::echec, QStringLiteral("ApiException [400]: Bad Request"), true, false},
        {S::echec, QStringLiteral("Erreur API: 400 - champ invalide"), true, false},
        {S::echec, QStringLiteral("HTTP 400"), true, false},
        {S::echec, QStringLiteral("The server replied: 400 Bad Request"), true, false},
        {S::echec, QStringLiteral("status code: 400"), true, false},
        {S::enAttente, QStringLiteral("[400]"), true, false},
        {S::echec, QStringLiteral("Délai dépassé après 4000 ms"), false, true},
        {S::echec, QStringLiteral("Échec de la mise à jour du produit 1400"), false, true},
        {S::echec, QStringLiteral("nouvel essai dans 400 ms"), false, true},
        {S::echec, QStringLiteral("ApiException [500]: erreur interne"), false, true},
        {S::echec, QStringLiteral("ApiException [4001]: inconnu"), false, true},
        {S::echec, std::nullopt, false, true},
        {S::enAttente, std::nullopt, false, true},
        {S::enCours, std::nullopt, false, false},
        {S::synchronise, std::nullopt, false, false},
        {S::annule, QStringLiteral("annulée"), false, false},
    };
    for (const auto& c : cas) {
        // A new entry for each case, so that no status or message carries over from the previous
        // one.
        JournalModification e = entreeNouvelle();
        e.statut = c.statut;
        e.messageErreur = c.message;
        const std::string quoi = nomValeur(c.statut).toStdString() + " / " + c.message.value_or("<aucun>").toStdString();
        EXPECT_EQ(e.estErreur400(), c.erreur400) << quoi;
        EXPECT_EQ(e.peutEtreRetentee(), c.retentable) << quoi;
    }
}

TEST(JournalModification, formeLisible)
{
    // This text uses enumerator names and not translated labels, so the test does not need the
    // French fixture.
    EXPECT_EQ(entreeComplete().toString(),
              "JournalModification(id: 41, entite: TypeEntite.produit, modification: TypeModification.modification, "
              "champ: prix)");
    // An entry without an id shows "null" in its place.
    EXPECT_EQ(entreeNouvelle().toString(),
              "JournalModification(id: null, entite: TypeEntite.categorie, modification: "
              "TypeModification.modification, champ: active)");
}

TEST_F(JournalEnFrancais, descriptionCourteEtLibellesDesEntites)
{
    // The entity name already contains French quotation marks and is inserted as it is, without
    // escaping, inside the pair added by the description.
    EXPECT_EQ(entreeComplete().descriptionCourte(), "Produit « Mug « Hiver » » : prix");

    // The singular is expected in descriptionCourte and the plural from libelle. They are listed
    // separately because the plural is not just an added letter: "Valeur d'attribut" gives
    // "Valeurs d'attributs".
    const std::tuple<TypeEntite, const char*, const char*> cas[] = {
        {TypeEntite::marque, "Marque", "Marques"},
        {TypeEntite::fournisseur, "Fournisseur", "Fournisseurs"},
        {TypeEntite::categorie, "Catégorie", "Catégories"},
        {TypeEntite::produit, "Produit", "Produits"},
        {TypeEntite::caracteristiqueGroupe, "Caractéristique", "Caractéristiques"},
        {TypeEntite::caracteristiqueValeur, "Valeur de caractéristique", "Valeurs de caractéristiques"},
        {TypeEntite::attributGroupe, "Groupe d'attributs", "Groupes d'attributs"},
        {TypeEntite::attributValeur, "Valeur d'attribut", "Valeurs d'attributs"},
        {TypeEntite::client, "Client", "Clients"},
        {TypeEntite::commande, "Commande", "Commandes"},
    };
    for (const auto& [type, singulier, pluriel] : cas) {
        JournalModification e = entreeNouvelle();
        e.typeEntite = type;
        // The literals hold UTF-8 bytes, so they are decoded explicitly before being joined and
        // compared; accents such as the one in "Catégorie" depend on it.
        EXPECT_EQ(e.descriptionCourte(), QString::fromUtf8(singulier) + " « Maison » : active") << singulier;
        EXPECT_EQ(libelle(type), QString::fromUtf8(pluriel));
    }
}
