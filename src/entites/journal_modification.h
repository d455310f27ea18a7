#pragma once
// One recorded change of the shop's data made here: which entity and field, the old and new
// values, and the state of its delivery to the shop. The change queue reads the retry rules.
#include "config/enumerations.h"
#include "entites/vue_ligne.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QString>
#include <optional>

struct JournalModification {
    std::optional<qint64> id;       // absent until the entry is stored
    TypeEntite typeEntite = TypeEntite::marque;
    qint64 idEntite = 0;
    QString nomEntite;
    TypeModification typeModification = TypeModification::modification;
    QString champModifie;
    std::optional<QString> ancienneValeur;
    std::optional<QString> nouvelleValeur;
    DateHeure dateModification;
    std::optional<QString> utilisateur;
    std::optional<QString> serveur;  // name of the server profile the change was made on
    std::optional<qint64> idLangue;
    std::optional<qint64> idDeclinaison;
    std::optional<qint64> idShop;
    bool synchronise = false;
    StatutSynchronisation statut = StatutSynchronisation::enAttente;
    std::optional<QString> messageErreur;
    std::optional<DateHeure> dateDerniereTentative;
    qint64 nombreTentatives = 0;
    std::optional<MethodeOperation> methodeSynchronisation;
    // What identifies the shop it was typed for (GestionnaireServeurs::empreinteBoutique of the
    // shop whose data the local store held), and that shop's address for people to read. None
    // on entries recorded before shops were told apart: they go with their profile's shop.
    std::optional<QString> empreinteBoutique;
    std::optional<QString> libelleBoutique;
    // Not stored: set by the readers that know the current profile's shop. The entry was typed
    // for a shop the profile no longer names: it is held, never sent elsewhere.
    bool boutiqueQuittee = false;

    // A row of `journal_modifications` (a row map, or the statement's current row). Missing
    // values and unknown names take their fallbacks; only a value of the wrong kind fails
    // (ErreurTypeValeur).
    static JournalModification depuisMap(const VueLigne& ligne);
    // Without `id` when absent, so that the table numbers a new entry itself.
    Ligne versMap() const;

    // The translated one-line text: entity kind, entity name and field.
    QString descriptionCourte() const;
    // The shop refused the change with HTTP status 400, so retrying cannot succeed. The
    // status is recognised as such ("[400]" of an API error's text form, "HTTP 400",
    // "Erreur API: 400", "status 400", "400 Bad Request"); a 400 inside another number or
    // after other words ("4000 ms", "produit 1400", "400 ms") is no refusal.
    bool estErreur400() const;
    // Failed or waiting, and not refused by the shop.
    bool peutEtreRetentee() const;
    // Recorded for another shop than the one of that identity (never for an entry without one).
    bool estPourAutreBoutique(const QString& empreinte) const;

    // "JournalModification(id: 3, entite: TypeEntite.produit, modification: TypeModification.modification, champ: prix)"
    QString toString() const;

    friend bool operator==(const JournalModification&, const JournalModification&) = default;
};

// Translated plural label of an entity kind ("Produits").
QString libelle(TypeEntite type);
