#pragma once
// Brands and suppliers sit in shop tables of one layout (manufacturer and supplier, their _lang
// and _shop tables), so one reader and writer serves both workers; what sets the two apart is
// data (DefinitionMarqueFournisseurMysql). It works on neutral records that the workers turn
// into their entities (versEntiteMarqueFournisseur and the language converters below).
#include "donnees/workers/commun/valeur_champ_distant.h"
#include "donnees/workers/mysql/resultat_mysql.h"
#include "entites/adresse.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ColonnesAbsentes;
class ConnexionMysql;
class ServiceDebug;

// What sets brands and suppliers apart.
struct DefinitionMarqueFournisseurMysql {
    QString source;                 // "WorkerMarqueMysql": the log source, the set of missing columns
    QString table;                  // "manufacturer": also the shop-link kind; _lang and _shop follow
    QString alias;                  // "m"
    QString aliasShop;              // "ms"
    QString colonneId;              // "id_manufacturer"
    QStringList colonnesTraduction; // the value columns of the language table, in upsert order
    QStringList colonnesCreation;   // those of the language-1 row of a creation, in its order
    bool idsStricts = true;         // ids read from rows must be integers; else lenient, missing 0
    bool parIdIgnoreLigneIlisible = true;    // an unreadable translation row of one entity is skipped
    bool toutesIgnorentLigneIlisible = false; // … of all translations is skipped (else: empty result)
    QString cleIdCreeImpossible;    // when set, a creation whose insert id is 0 fails with it
    bool creationAvecTraductions = true;      // a creation takes the given translations
    bool motsClesCreationNom = false;         // the language-1 row's meta keywords: the name, else ""
    QString cleErreurAjout;         // "erreurs.erreur_ajout_marque"
    bool detailsAjoutAvecNom = false;         // its details: name + ": " + error, else the error
    QString libelleSuppression;     // "Marque (ID: %1)"
    // A deletion also removes the product links, takes the products' default off it and
    // marks its addresses deleted, as the shop's back office does for a supplier.
    bool suppressionDetacheProduits = false;

    static const DefinitionMarqueFournisseurMysql& marque();
    static const DefinitionMarqueFournisseurMysql& fournisseur();
};

// A translation row of either language table (a supplier's has no short description).
struct TraductionMarqueFournisseurMysql {
    qint64 idEntite = 0;
    qint64 idLangue = 1;
    std::optional<QString> description;
    std::optional<QString> descriptionCourte;
    std::optional<QString> metaTitre;
    std::optional<QString> metaMotsCles;
    std::optional<QString> metaDescription;
};

// A brand or supplier as read.
struct EntiteMarqueFournisseurMysql {
    qint64 id = 0;
    QString nom;
    QString description;
    bool active = false;
    DateHeure dateCreation;
    DateHeure dateModification;
    QList<TraductionMarqueFournisseurMysql> traductions;
    QList<qint64> shopIds;
};

class MarquesFournisseursMysql {
public:
    MarquesFournisseursMysql(std::shared_ptr<ConnexionMysql> connexion, const QString& prefixe,
                             std::shared_ptr<ServiceDebug> debug, const DefinitionMarqueFournisseurMysql& definition);

    // Maps of the id column and "name" ("" when missing), by name.
    QCoro::Task<QList<Ligne>> recupererMinimales();
    // Every entity with its translations (by language) and its shop ids, by name.
    QCoro::Task<QList<EntiteMarqueFournisseurMysql>> recupererToutes();
    // The entity with its translations; nothing, and no translation read, when no row has it.
    QCoro::Task<std::optional<EntiteMarqueFournisseurMysql>> recupererParId(qint64 id);
    // Maps of the id column and "id_shop", both integers.
    QCoro::Task<QList<Ligne>> recupererLiensShop();
    // Translation reads: a failure is logged ("erreurs.erreur_recuperation_donnees") and gives an
    // empty result.
    QCoro::Task<QList<TraductionMarqueFournisseurMysql>> recupererTraductions(qint64 id);
    QCoro::Task<QHash<qint64, QList<TraductionMarqueFournisseurMysql>>> recupererToutesTraductions();

    // One job: the base row, the translations (the given ones, else one language-1 row from
    // the description when there is one) and an empty one for each other language of the
    // shop, as the shop's own creation writes them ('' for a text not given), the link to the
    // shop. Logs and passes on a failure.
    QCoro::Task<qint64> ajouter(QString nom, std::optional<QString> description, bool active, qint64 idShop,
                                QList<TraductionMarqueFournisseurMysql> traductions);
    // One job: for suppliers first their product links, the products' default (0) and their
    // addresses (marked deleted); the translations, shop links and base rows of the ids; one
    // success line per id.
    QCoro::Task<> supprimer(QList<qint64> ids);
    // One job: name, flag and date of the base row, then the translations when some are given,
    // then the address's phone, street, city, postcode and country when one is given.
    QCoro::Task<> modifierComplet(qint64 id, QString nom, bool active,
                                  QList<TraductionMarqueFournisseurMysql> traductions,
                                  std::optional<Adresse> adresse);
    // One job: only these fields ("name", "active" and the language table's columns), for an
    // entity the local store does not hold; an entity the shop no longer has fails it whole
    // (HelperWorkerMysql::messageIntrouvable).
    QCoro::Task<> modifierChamps(qint64 id, QList<ValeurChampDistant> champs);
    // One upsert of the language table (nothing for no rows).
    QCoro::Task<> sauvegarderTraductions(QList<TraductionMarqueFournisseurMysql> traductions);
    QCoro::Task<> associerABoutiques(qint64 id, QList<qint64> shopIds);
    QCoro::Task<> dissocierDeBoutiques(qint64 id, QList<qint64> shopIds);

    // A base row and its translations as one entity: ids as the definition reads them, "" for a
    // missing name, active when 1, the time of reading for a missing date, the description of
    // the first translation. Any failure: ErreurSimple "erreurs.erreur_recuperation_donnees".
    EntiteMarqueFournisseurMysql mapper(const LigneResultat& ligne,
                                        const QList<TraductionMarqueFournisseurMysql>& traductions) const;

private:
    qint64 lireId(const Ligne& valeurs, const QString& colonne) const;
    TraductionMarqueFournisseurMysql lireTraduction(const LigneResultat& ligne, bool sansMotsCles) const;
    // The translation read, of one entity (its id a parameter) or of all.
    QString requeteTraductions(const QSet<QString>& absentes, bool dUneEntite) const;
    // The rows read; an unreadable one is skipped, or fails the read.
    QList<TraductionMarqueFournisseurMysql> lireTraductions(const ResultatMysql& resultat, bool ignorerIlisibles) const;
    void journaliserEchecLecture(const std::exception& erreur) const;

    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
    const DefinitionMarqueFournisseurMysql& _definition;
    std::shared_ptr<ColonnesAbsentes> _colonnesAbsentes;
};

// The neutral records to and from the workers' entities, whose id fields have their own names.
template <typename L>
L versLangueMarqueFournisseur(const TraductionMarqueFournisseurMysql& t, qint64 L::*id)
{
    L langue;
    langue.*id = t.idEntite;
    langue.idLangue = t.idLangue;
    langue.description = t.description;
    if constexpr (requires { langue.descriptionCourte; })
        langue.descriptionCourte = t.descriptionCourte;
    langue.metaTitre = t.metaTitre;
    langue.metaMotsCles = t.metaMotsCles;
    langue.metaDescription = t.metaDescription;
    return langue;
}

template <typename L>
TraductionMarqueFournisseurMysql depuisLangueMarqueFournisseur(const L& langue, qint64 L::*id)
{
    TraductionMarqueFournisseurMysql t;
    t.idEntite = langue.*id;
    t.idLangue = langue.idLangue;
    t.description = langue.description;
    if constexpr (requires { langue.descriptionCourte; })
        t.descriptionCourte = langue.descriptionCourte;
    t.metaTitre = langue.metaTitre;
    t.metaMotsCles = langue.metaMotsCles;
    t.metaDescription = langue.metaDescription;
    return t;
}

template <typename L>
QList<TraductionMarqueFournisseurMysql> depuisLanguesMarqueFournisseur(const QList<L>& langues, qint64 L::*id)
{
    QList<TraductionMarqueFournisseurMysql> traductions;
    traductions.reserve(langues.size());
    for (const L& langue : langues)
        traductions.append(depuisLangueMarqueFournisseur(langue, id));
    return traductions;
}

template <typename E, typename L>
E versEntiteMarqueFournisseur(const EntiteMarqueFournisseurMysql& e, qint64 E::*id, qint64 L::*idLangue)
{
    E entite;
    entite.*id = e.id;
    entite.nom = e.nom;
    entite.description = e.description;
    entite.active = e.active;
    entite.dateCreation = e.dateCreation;
    entite.dateModification = e.dateModification;
    for (const TraductionMarqueFournisseurMysql& t : e.traductions)
        entite.langues.append(versLangueMarqueFournisseur(t, idLangue));
    entite.shopIds = e.shopIds;
    return entite;
}
