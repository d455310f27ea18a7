#pragma once
// What the brand and supplier services share: both serve an entity of one shape (a name, a
// flag, texts per language, shop links; local rows that may hold only a name) through twin
// workers, so every step they have in common is written once here and reaches the workers
// through the service's description (`D`, see DescriptionMarques and DescriptionFournisseurs):
// the cache-first read with its forced reload when only names are stored, the names-only load,
// the two remote fetches, the shop links and recovery of a creation, the journalled field
// change with its local write, the replay of a change, the deletion, the shop links in the
// shop's database and the emptying of the local tables. The supplier service adds its
// addresses through the two hooks at the end.
#include "config/enumerations.h"
#include "donnees/workers/commun/valeur_champ_distant.h"
#include "entites/boutique_journal.h"
#include "entites/journal_modification.h"
#include "entites/serveur.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/service_entite_base.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class DrapeauObservable;

template <typename D>
class ServiceMarquesFournisseurs : public ServiceEntiteBase {
public:
    using Entite = typename D::Entite;
    using Langue = typename D::Langue;
    using Local = typename D::Local;
    using Api = typename D::Api;
    using Mysql = typename D::Mysql;
    using RappelParId = HelperService::RappelSuppression;

    ServiceMarquesFournisseurs(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<Local> workerLocal);
    ~ServiceMarquesFournisseurs() override;

    QString nomService() const override { return D::nomService; }

    // True when no local row holds only a name; false also when the check fails.
    QCoro::Task<bool> ontDonneesCompletes();
    // Fills an empty local store with names only (once: a marker remembers it); never fails.
    QCoro::Task<> chargerNomsSiManquants();
    QCoro::Task<> associerBoutiquesMysql(qint64 id, QList<qint64> shopIds);
    QCoro::Task<> dissocierBoutiquesMysql(qint64 id, QList<qint64> shopIds);
    // Empties the local tables; a failure is passed on.
    QCoro::Task<> viderCacheSQLite();
    // The values of the changes not yet sent for those entities (every one without ids)
    // written again over the local rows, oldest first; an entity no longer stored is skipped.
    QCoro::Task<> reappliquerModificationsEnAttente(std::optional<QList<qint64>> ids = std::nullopt,
                                                    std::optional<DateHeure> lectureDepuis = std::nullopt);
    // The replay of changes of an entity the local store does not hold: only their fields
    // (each entry's field, language and value) are written, over what the shop holds. A field
    // that cannot be written alone (a supplier's address) fails it with the "not found" message.
    QCoro::Task<> modifierChampsDistantsSansLigne(qint64 id, QList<JournalModification> modifications,
                                                  std::optional<qint64> idShop);

protected:
    // The cache-first read; a store holding names-only rows is read from the shop again.
    QCoro::Task<QList<Entite>> obtenirListe(bool forcerSynchronisation, RappelProgression onProgression);
    QCoro::Task<QList<Entite>> recupererListeBDD(RappelProgression onProgression);
    QCoro::Task<QList<Entite>> recupererListeAPI(RappelProgression onProgression);
    QCoro::Task<std::optional<Entite>> lireParId(qint64 id);

    // The journalled change of one field (guarded against a shop removal through the API), for
    // `boutique`'s shop when given, else the selected one.
    QCoro::Task<bool> modifierParChamp(QString champ, std::optional<qint64> idLangue, qint64 id,
                                       QString nouvelleValeur, std::optional<QString> ancienneValeur,
                                       std::optional<BoutiqueJournal> boutique = std::nullopt);
    QCoro::Task<> modifierLocalement(Entite entite, QString champ, QString nouvelleValeur,
                                     std::optional<qint64> idLangue);
    // The replay's common steps: a shop list through the API associations, another field
    // through the API (the records rebuilt with the change) or written whole to the database.
    QCoro::Task<> modifierDistant(Entite entite, QString champ, std::optional<qint64> idLangue,
                                  QString nouvelleValeur, std::optional<QList<Langue>> traductions);
    QCoro::Task<> supprimerListe(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                 RappelParId parId);

    // --- Creation ---

    struct CreationLue {
        Entite entite;
        QList<qint64> refusees; // shops that refused the link
    };
    // A creation the web service answered with its id, read back (failing with the
    // description's "created but not found" key) and, with no shop selected, linked to every
    // cached shop but shop 1; its `shopIds` are then the cached shops that hold it.
    QCoro::Task<CreationLue> lireCreeParApi(qint64 id);
    // After a creation answered without an id: a forced reload, then the newest of the brands
    // or suppliers bearing exactly that name (names are not unique). Fails with the
    // description's "not found after synchronisation" key when none does.
    QCoro::Task<Entite> retrouverParNom(QString nom);
    // The shop a database creation goes to: the first asked, else the selected one, else 1.
    qint64 boutiqueCreation(const std::optional<QList<qint64>>& boutiquesIds) const;
    // Links a database creation to the other shops asked (or, none asked and no shop
    // selected, to every other cached shop); answers every shop it is now linked to.
    QCoro::Task<QList<qint64>> lierCreationBdd(qint64 id, qint64 creation, std::optional<QList<qint64>> boutiquesIds);
    // Saves the created entity locally (complete) with its texts, addresses and shop links:
    // its own `shopIds` when it has any, else the selected shop, else every cached shop.
    QCoro::Task<> enregistrerCree(Entite entite);
    // Refused shop associations of a creation: the entity exists (and is cached), the failure
    // still reaches the caller.
    void exigerAssociations(const Entite& entite, const QList<qint64>& refusees) const;

    // --- Import ---
    // The stored entity with the given name, flag and texts.
    static Entite appliquerImport(Entite entite, std::optional<QString> nom, std::optional<bool> active,
                                  std::optional<QList<Langue>> traductions);
    // An imported entity saved locally with its texts, once the shop took it: a refusal leaves
    // the local copy as the shop holds it.
    QCoro::Task<> enregistrerImport(Entite entite, std::optional<QList<Langue>> traductions);

    // --- Workers ---
    QCoro::Task<std::shared_ptr<Api>> _obtenirWorkerApi();
    QCoro::Task<std::shared_ptr<Mysql>> _obtenirWorkerMysql();
    bool parApi(TypeOperation operation) const;
    QCoro::Task<QList<qint64>> boutiquesEnCache();

    // --- Hooks of the supplier service ---
    // A local write of its own for some fields (the supplier's address); none for brands.
    virtual TraitementSpecifique traitementChampLocal(qint64 id);
    // Work a fetch starts first and awaits at its end, running beside it (the countries for
    // suppliers); none for brands.
    using TacheParallele = std::shared_ptr<QCoro::Task<>>;
    virtual QCoro::Task<TacheParallele> preparerRecuperation(RappelProgression onProgression);
    // Saves the addresses the entities carry (none for brands).
    virtual QCoro::Task<> sauvegarderAdressesDe(QList<Entite> entites);

    std::shared_ptr<Local> workerLocal;

private:
    // A fetch's frame: the connection step, the hook's work started beside the fetch and
    // awaited at its end (even when the fetch fails), then the fetch's failure or result.
    QCoro::Task<QList<Entite>> recupererAvecPreparation(RappelProgression onProgression,
                                                        std::function<QCoro::Task<QList<Entite>>()> recuperer);
    // `debutLecture`: when the read from the shop began (changes sent since are laid again too).
    // Not `complete`: the rows are added and updated, none pruned.
    QCoro::Task<> sauvegarderRecuperation(QList<Entite> entites, RappelProgression progression, QList<Ligne> liens,
                                          DateHeure debutLecture, bool complete);
    QCoro::Task<> sauvegarderIncomplete(QList<Entite> entites, QList<Ligne> liens);
    static QList<Ligne> liensDepuisEntites(const QList<Entite>& entites);
    static QList<Langue> traductionsDe(const QList<Entite>& entites);
    void signalerEtape(const RappelProgression& progression, int pourcentage, const QString& cle) const;
};
