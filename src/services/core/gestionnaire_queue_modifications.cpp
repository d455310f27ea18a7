#include "services/core/gestionnaire_queue_modifications.h"

#include "config/exceptions.h"
#include "donnees/workers/api/lecture_anticipee_api.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/utils/service_debug.h"
#include "services/utils/helper_rollback.h"
#include "services/utils/service_journal.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace {

const QString sourceQueueModifications = QStringLiteral("GestionnaireQueueModifications");

// The fields whose replay sends only themselves: an entry of one of them is never closed
// along with another one, nor closes others.
bool champEnvoyeSeulQueue(const QString& champ)
{
    static const QSet<QString> champs{QStringLiteral("shopIds"),  QStringLiteral("categories"),
                                      QStringLiteral("quantity"), QStringLiteral("stock"),
                                      QStringLiteral("declinaison_stock"), QStringLiteral("attributs"),
                                      QStringLiteral("caracteristiques")};
    return champs.contains(champ) || champ.startsWith(QLatin1String("declinaison_"));
}

// The same field of the same entity, language, combination, shop and server: the later of the
// two holds the value the shop must end with. Shop lists are differences, never replaced.
bool remplaceeParQueue(const JournalModification& ancienne, const JournalModification& envoyee)
{
    return ancienne.champModifie == envoyee.champModifie && ancienne.champModifie != QLatin1String("shopIds")
           && ancienne.typeEntite == envoyee.typeEntite && ancienne.idEntite == envoyee.idEntite
           && ancienne.idLangue == envoyee.idLangue && ancienne.idDeclinaison == envoyee.idDeclinaison
           && ancienne.idShop == envoyee.idShop && ancienne.serveur == envoyee.serveur
           && ancienne.empreinteBoutique == envoyee.empreinteBoutique;
}

// Whether `m` was recorded after `autre`, in the journal's order of changes.
bool estPlusRecenteQueue(const JournalModification& m, const JournalModification& autre)
{
    if (m.dateModification != autre.dateModification)
        return m.dateModification > autre.dateModification;
    return m.id.value_or(0) > autre.id.value_or(0);
}

// Whether the success of another entry of its batch writes this entry's field. A supplier's
// address is written only by the change of one of its own fields, and only that field is sure
// to carry the entry's value: an address field is closed by no other entry.
bool ecriteParLeLotQueue(const JournalModification& entree)
{
    return !(entree.typeEntite == TypeEntite::fournisseur && ServiceFournisseurs::estChampAdresse(entree.champModifie));
}

// The changes a send carried that its batch did not list (recorded after the journal was read):
// closed with the batch, except a later change of the sent entry's own field, which the send
// did not carry (it wrote the entry's value) and which stays to be sent.
void ajouterPorteesAuLot(QList<JournalModification>& lot, const QList<JournalModification>& portees,
                         const JournalModification& entree)
{
    for (const JournalModification& autre : portees) {
        const bool listee =
            std::any_of(lot.cbegin(), lot.cend(), [&](const JournalModification& m) { return m.id == autre.id; });
        if (listee || (remplaceeParQueue(entree, autre) && estPlusRecenteQueue(autre, entree)))
            continue;
        lot.append(autre);
    }
}

// While a loop of attempts runs, the pending list is published at most once a second, and
// never more often than its reading cost allows (a twentieth of the time at most).
constexpr qint64 intervallePublicationQueueMs = 1000;
constexpr qint64 facteurPublicationQueue = 20;

QString texteEchecQueue(const std::exception_ptr& erreur, const QString& cle)
{
    return traduire(cle, {{QStringLiteral("erreur"), texteErreur(erreur)}});
}

} // namespace

struct GestionnaireQueueModifications::SuiteSerie {
    // The marks of the series' last acknowledged send, posted to the journal but not yet
    // awaited: the next attempt awaits them once it has sent its entry, or before its own read
    // when it reads at its start. Until they land, their entity stays in
    // _synchronisationsEnCours. A process ended before they land leaves the entry `enCours`,
    // sent again at the next start: never lost.
    struct MarquesEnVol {
        QString cle;
        QCoro::Task<bool> ecriture; // false: they failed (logged, the entry marked failed)
    };
    // The next entry's reads, posted once the current attempt's write has gone so that the
    // database thread runs them while the shop handles it: its journal rows, then its local
    // row. They are the journal and the row as the next attempt would read them when no write
    // of the journal was asked since but the series' own on the current entity, which is never
    // the next one (no read is made ahead for the same entity); a read from the shop meanwhile
    // is caught by the local read's own mark. Only reads: a series that stops before the next
    // entry leaves nothing to undo, and the next attempt marks its start itself.
    struct LectureAnticipee {
        qint64 idEntree = 0;
        quint64 versionJournal = 0; // the journal's writes asked when they were posted
        QCoro::Task<WorkerJournalSqlite::LectureTentative> journal;
        std::optional<ServiceJournal::LectureAvantEnvoi> locale;
    };

    std::optional<MarquesEnVol> enVol;
    qint64 marquesEchouees = 0;
    const JournalModification* suivante = nullptr; // the entry attempted after this one
    std::optional<LectureAnticipee> anticipee;

    // A journal write of the series on its current entity, asked by `ecrire`: the reads made
    // ahead, if they held before it, still hold after it.
    template <typename Ecriture>
    static auto ecrireSurEntiteCourante(SuiteSerie* suite, Ecriture&& ecrire)
    {
        const quint64 avant = WorkerJournalSqlite::versionEcritures();
        auto tache = ecrire();
        if (suite && suite->anticipee && suite->anticipee->versionJournal == avant)
            suite->anticipee->versionJournal = WorkerJournalSqlite::versionEcritures();
        return tache;
    }
};

GestionnaireQueueModifications::GestionnaireQueueModifications(std::shared_ptr<ServiceDebug> debug,
                                                               std::shared_ptr<WorkerJournalSqlite> workerJournal,
                                                               std::shared_ptr<ServiceJournal> serviceJournal,
                                                               DelaisQueueModifications delais, Horloge horloge,
                                                               QObject* parent)
    : QObject(parent),
      _serviceDebug(std::move(debug)),
      _workerJournal(std::move(workerJournal)),
      _serviceJournal(std::move(serviceJournal)),
      _delais(delais),
      _horloge(horloge ? std::move(horloge) : Horloge(&DateHeure::maintenant))
{
    _demarrerRetryAutomatique();
}

GestionnaireQueueModifications::~GestionnaireQueueModifications() = default;

DateHeure GestionnaireQueueModifications::_maintenant() const
{
    return _horloge();
}

void GestionnaireQueueModifications::_demarrerRetryAutomatique()
{
    _timerRetryAutomatique = new QTimer(this);
    _timerRetryAutomatique->setInterval(_delais.periode);
    connect(_timerRetryAutomatique, &QTimer::timeout, this, [this] { _lancerPasse(); });
    _timerRetryAutomatique->start();
}

void GestionnaireQueueModifications::_lancerPasse()
{
    if (_estDispose)
        return;
    // A pass waits on the local database and the shop: the queue, and through it the journal
    // it sends with, must outlive it even when its owner lets it go meanwhile (a closing
    // program, a reset of the services). It stops at its next step once disposed.
    demarrerDetache(_traiterEnGardant(weak_from_this().lock()));
}

QCoro::Task<> GestionnaireQueueModifications::_traiterEnGardant(std::shared_ptr<GestionnaireQueueModifications> garde)
{
    Q_UNUSED(garde)
    co_await _traiterModificationsEnAttente();
}

void GestionnaireQueueModifications::traiterModificationsEnAttenteMaintenant()
{
    if (_estDispose)
        return;
    if (_timerTraitementImmediat)
        _timerTraitementImmediat->stop();
    else {
        _timerTraitementImmediat = new QTimer(this);
        _timerTraitementImmediat->setSingleShot(true);
        connect(_timerTraitementImmediat, &QTimer::timeout, this, [this] { _lancerPasse(); });
    }
    _timerTraitementImmediat->start(_delais.regroupement);
}

void GestionnaireQueueModifications::dispose()
{
    _estDispose = true;
    if (_timerRetryAutomatique)
        _timerRetryAutomatique->stop();
    if (_timerTraitementImmediat)
        _timerTraitementImmediat->stop();
}

QString GestionnaireQueueModifications::cleEntite(const JournalModification& entree)
{
    return nomValeur(entree.typeEntite) + QLatin1Char('_') + QString::number(entree.idEntite);
}

// --- The pending list ---

QCoro::Task<QList<JournalModification>> GestionnaireQueueModifications::_lireEnAttente()
{
    const std::optional<Serveur> actuel = co_await obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
    QList<JournalModification> entrees = co_await _workerJournal->lireModificationsParStatut(ServiceJournal::statutsNonRegles());
    std::stable_sort(entrees.begin(), entrees.end(), [](const JournalModification& a, const JournalModification& b) {
        return a.dateModification.microsecondesDepuisEpoque() > b.dateModification.microsecondesDepuisEpoque();
    });
    if (!actuel)
        co_return entrees;
    // The profile's entries typed for a shop it no longer names stay listed, held.
    const QString empreinte = GestionnaireServeurs::empreinteBoutique(*actuel);
    QList<JournalModification> retenues;
    for (JournalModification& e : entrees) {
        if (!e.serveur || *e.serveur == actuel->nom) {
            e.boutiqueQuittee = e.estPourAutreBoutique(empreinte);
            retenues.append(std::move(e));
        }
    }
    co_return retenues;
}

QCoro::Task<QList<JournalModification>> GestionnaireQueueModifications::lireModificationsEnAttente()
{
    try {
        const QList<JournalModification> entrees = co_await _lireEnAttente();
        co_return entrees;
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(texteEchecQueue(erreur, QStringLiteral("erreurs.erreur_recuperation_modifications_en_attente")),
                              sourceQueueModifications, std::nullopt, texteErreur(erreur));
    }
    co_return QList<JournalModification>();
}

QCoro::Task<> GestionnaireQueueModifications::actualiser()
{
    co_await _notifierChangements();
}

void GestionnaireQueueModifications::_publier(const QList<JournalModification>& entrees)
{
    if (!_estDispose)
        Q_EMIT streamModificationsEnAttente(entrees);
}

QCoro::Task<> GestionnaireQueueModifications::_notifierChangements()
{
    if (_estDispose)
        co_return;
    try {
        const QList<JournalModification> entrees = co_await _lireEnAttente();
        _publier(entrees);
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(texteEchecQueue(erreur, QStringLiteral("erreurs.erreur_notification_changements")),
                              sourceQueueModifications, std::nullopt, texteErreur(erreur));
    }
}

// --- Due rule ---

qint64 GestionnaireQueueModifications::_calculerDelaiAttente(qint64 nombreTentatives)
{
    return 30 * (qint64(1) << std::clamp<qint64>(nombreTentatives, 0, 30));
}

bool GestionnaireQueueModifications::_doitEtreRetentee(const JournalModification& entree) const
{
    if (entree.nombreTentatives >= 3)
        return false;
    if (entree.statut == StatutSynchronisation::enAttente)
        return true;
    if (entree.statut != StatutSynchronisation::echec || !entree.dateDerniereTentative)
        return false;
    const qint64 secondes = entree.dateDerniereTentative->microsecondesJusqua(_maintenant()) / 1000000;
    return secondes >= _calculerDelaiAttente(entree.nombreTentatives);
}

bool GestionnaireQueueModifications::_estDue(const JournalModification& entree) const
{
    return !entree.boutiqueQuittee && entree.peutEtreRetentee() && _doitEtreRetentee(entree);
}

bool GestionnaireQueueModifications::_estErreurConnexion(const QString& texte)
{
    return GestionnaireServeurs::_estErreurConnexion(texte);
}

QCoro::Task<bool> GestionnaireQueueModifications::_estSyncEntiteComplete(TypeEntite type)
{
    TypeOperation operation;
    switch (type) {
    case TypeEntite::marque:
    case TypeEntite::fournisseur:
        co_return true;
    case TypeEntite::categorie:
        // On the database road each entry is checked and written by itself, never closed
        // along with another one.
        operation = TypeOperation::modifierCategorie;
        break;
    case TypeEntite::produit:
        operation = TypeOperation::modifierProduit;
        break;
    case TypeEntite::caracteristiqueGroupe:
    case TypeEntite::caracteristiqueValeur:
        operation = TypeOperation::modifierCaracteristique;
        break;
    case TypeEntite::attributGroupe:
    case TypeEntite::attributValeur:
        operation = TypeOperation::modifierAttribut;
        break;
    default:
        co_return false;
    }
    try {
        const MethodeOperation methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(operation);
        co_return methode == MethodeOperation::api || methode == MethodeOperation::apiSeul;
    } catch (...) {
        co_return false;
    }
}

// --- Passes and attempts ---

QCoro::Task<> GestionnaireQueueModifications::_traiterModificationsEnAttente()
{
    if (_traitementEnCours || _estDispose)
        co_return;
    _traitementEnCours = true;
    // The pending list is read once: the batches come from it, and each entry is read again
    // by id before it is sent, which a long backlog pays once per entry, not per list.
    BilanSerie bilan;
    bool tentees = false;
    try {
        const QList<JournalModification> entrees = co_await lireModificationsEnAttente();
        QList<JournalModification> dues;
        for (const JournalModification& e : entrees) {
            if (_estDue(e))
                dues.append(e);
        }
        tentees = !dues.isEmpty();
        if (tentees)
            bilan = co_await _tenterEnSerie(dues);
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(texteEchecQueue(erreur, QStringLiteral("erreurs.erreur_traitement_automatique")),
                              sourceQueueModifications);
    }
    _traitementEnCours = false;
    if (_estDispose)
        co_return;
    // One read publishes the outcome and finds what became due meanwhile, leaving out the
    // entities whose attempt still runs (that attempt's end is awaited by the next pass, not
    // raced by an immediate one) and the servers that could not be reached (the periodic pass
    // or the reconnection tries them again, not a loop of passes).
    const QList<JournalModification> restantes = co_await lireModificationsEnAttente();
    if (tentees)
        _publier(restantes);
    const bool encoreDue = std::any_of(restantes.cbegin(), restantes.cend(), [this, &bilan](const JournalModification& e) {
        return _estDue(e) && !_synchronisationsEnCours.contains(cleEntite(e))
               && !bilan.serveursInjoignables.contains(e.serveur.value_or(QString()));
    });
    if (encoreDue && !_estDispose)
        QMetaObject::invokeMethod(this, [this] { _lancerPasse(); }, Qt::QueuedConnection);
}

QCoro::Task<GestionnaireQueueModifications::BilanSerie>
GestionnaireQueueModifications::_tenterEnSerie(QList<JournalModification> aTenter)
{
    BilanSerie bilan;
    SuiteSerie suite;
    QElapsedTimer depuisPublication;
    depuisPublication.start();
    qint64 intervalle = intervallePublicationQueueMs;
    for (qsizetype i = 0; i < aTenter.size(); ++i) {
        const JournalModification& e = aTenter.at(i);
        if (_estDispose)
            break;
        // One failed connection is enough: every other entry of that server would wait for
        // the same time-out. Those keep their state and attempt count.
        const QString serveur = e.serveur.value_or(QString());
        if (bilan.serveursInjoignables.contains(serveur))
            continue;
        suite.suivante = i + 1 < aTenter.size() ? &aTenter.at(i + 1) : nullptr;
        const IssueTentative issue = co_await _tenterSynchronisation(e, false, &suite);
        if (issue == IssueTentative::connexionPerdue)
            bilan.serveursInjoignables.insert(serveur);
        else if (issue == IssueTentative::synchronisee || issue == IssueTentative::dejaSynchronisee)
            ++bilan.synchronisees;
        if (depuisPublication.elapsed() >= intervalle) {
            QElapsedTimer lecture;
            lecture.start();
            co_await _notifierChangements();
            intervalle = std::max(intervallePublicationQueueMs, lecture.elapsed() * facteurPublicationQueue);
            depuisPublication.restart();
        }
    }
    ServiceJournal::abandonnerLecturesBoutique();
    co_await _attendreMarques(suite, QString());
    bilan.synchronisees -= suite.marquesEchouees;
    co_return bilan;
}

QCoro::Task<bool> GestionnaireQueueModifications::_marquerEnvoi(qint64 idEntree,
                                                                QList<std::pair<qint64, StatutSynchronisation>> marques)
{
    std::exception_ptr erreur;
    try {
        co_await _workerJournal->mettreAJourStatuts(marques, _maintenant());
        co_return true;
    } catch (...) {
        erreur = std::current_exception();
    }
    co_await _signalerErreurCritique(idEntree, erreur);
    co_return false;
}

QCoro::Task<> GestionnaireQueueModifications::_signalerErreurCritique(qint64 idEntree, std::exception_ptr erreur)
{
    const QString texte = texteErreur(erreur);
    _serviceDebug->erreur(traduire(QStringLiteral("debug.queue_erreur_critique_tentative"), {{QStringLiteral("erreur"), texte}}),
                          sourceQueueModifications, std::nullopt, texte);
    try {
        const std::optional<QString> message = texte;
        co_await _workerJournal->mettreAJourStatut(idEntree, StatutSynchronisation::echec, _maintenant(), message);
    } catch (...) {
        // The log holds the failure; the entry stays as the store has it.
    }
}

QCoro::Task<> GestionnaireQueueModifications::_attendreMarques(SuiteSerie& suite, QString cleCourante)
{
    if (!suite.enVol)
        co_return;
    SuiteSerie::MarquesEnVol enVol = std::move(*suite.enVol);
    suite.enVol.reset();
    const bool ecrites = co_await std::move(enVol.ecriture);
    if (!ecrites)
        ++suite.marquesEchouees;
    if (enVol.cle != cleCourante)
        _synchronisationsEnCours.remove(enVol.cle);
}

QCoro::Task<ServiceJournal::Envoi> GestionnaireQueueModifications::_synchroniserModification(
    JournalModification entree, QSet<QString> champs, std::optional<ServiceJournal::LectureAvantEnvoi> lecture)
{
    ServiceJournal::Envoi envoi = co_await _serviceJournal->synchroniserModificationEntite(entree, champs, std::move(lecture));
    co_return envoi;
}

QCoro::Task<GestionnaireQueueModifications::IssueTentative>
GestionnaireQueueModifications::_tenterSynchronisation(JournalModification entree, bool publier, SuiteSerie* suite)
{
    const QString cle = cleEntite(entree);
    // The entity held only by the marks in flight is free to this attempt: its reads are
    // posted behind them.
    const bool tenueParLesMarques = suite && suite->enVol && suite->enVol->cle == cle;
    if (_synchronisationsEnCours.contains(cle) && !tenueParLesMarques)
        co_return IssueTentative::sautee;
    _synchronisationsEnCours.insert(cle);
    const qint64 idEntree = entree.id.value_or(0);
    IssueTentative issue = IssueTentative::sautee;
    std::exception_ptr erreurCritique;
    std::optional<quint64> lecturesSuivantes; // waiting for this attempt's write
    try {
        // The entry and its entity's unsettled entries as the journal holds them now: a list
        // read at the start of a pass lacks the entries recorded since, which this send carries
        // (it starts from the local row, where every edit is written with its entry). Read
        // ahead while the previous entry was sent when they still hold, else read now: an entry
        // to send then becomes `enCours` with this attempt in the same read, the entity's local
        // read posted right behind it, both behind the marks of the series' previous send (the
        // database thread runs them in one go).
        const WorkerJournalSqlite::DebutTentative debut{_maintenant(), entree.nombreTentatives + 1};
        std::optional<SuiteSerie::LectureAnticipee> anticipee;
        if (suite && suite->anticipee && suite->anticipee->idEntree == idEntree)
            anticipee = std::move(suite->anticipee);
        if (suite)
            suite->anticipee.reset();
        WorkerJournalSqlite::LectureTentative lecture;
        std::optional<ServiceJournal::LectureAvantEnvoi> lectureLocale;
        bool luAvant = false;
        if (anticipee) {
            lecture = co_await std::move(anticipee->journal);
            luAvant = anticipee->versionJournal == WorkerJournalSqlite::versionEcritures();
            if (luAvant)
                lectureLocale = std::move(anticipee->locale);
        }
        if (!luAvant) {
            QCoro::Task<WorkerJournalSqlite::LectureTentative> lectureJournal =
                _workerJournal->lireModificationEtEnAttenteEntite(idEntree, debut);
            // After reads made ahead that no longer hold, the send reads the row itself.
            if (!anticipee)
                lectureLocale = ServiceJournal::commencerLectureAvantEnvoi(entree);
            if (suite)
                co_await _attendreMarques(*suite, cle);
            lecture = co_await std::move(lectureJournal);
        }
        const QList<JournalModification>& lues = lecture.entrees;
        std::optional<JournalModification> relue;
        if (!lues.isEmpty() && lues.first().id == entree.id)
            relue = lues.first();
        // Only an entry still waiting or failed is sent: a cancelled one never is.
        const bool aEnvoyer = relue && (relue->statut == StatutSynchronisation::enAttente
                                        || relue->statut == StatutSynchronisation::echec);
        const bool remplacee = aEnvoyer && relue->champModifie != QLatin1String("shopIds") && lecture.remplacee;
        if (relue && relue->statut == StatutSynchronisation::synchronise)
            issue = IssueTentative::dejaSynchronisee;
        // A read made ahead marks no start: the entry becomes `enCours` now, while it is sent.
        std::optional<QCoro::Task<>> debutEcrit;
        if (luAvant && aEnvoyer && !remplacee)
            debutEcrit = _workerJournal->commencerTentative(idEntree, debut);
        // A refused entry sent again lays its own value on the row it is sent from: the row read
        // ahead, while it was still refused, left that value out. Read again behind its start.
        if (debutEcrit && ReapplicationModifications::estRefusee(*relue))
            lectureLocale.reset();
        // The next entity's reads run while this entry is sent, posted once its body has gone to
        // the shop; without a send, now. With a read made now, they come only once it is back:
        // posted with it, the database thread would run them before this attempt resumes.
        const qint64 idSuivante = suite && suite->suivante ? suite->suivante->id.value_or(0) : 0;
        if (idSuivante && cleEntite(*suite->suivante) != cle) {
            std::function<void()> lireSuivante = [this, suite, idSuivante] {
                const quint64 version = WorkerJournalSqlite::versionEcritures();
                QCoro::Task<WorkerJournalSqlite::LectureTentative> journal =
                    _workerJournal->lireModificationEtEnAttenteEntite(idSuivante);
                suite->anticipee = SuiteSerie::LectureAnticipee{
                    idSuivante, version, std::move(journal), ServiceJournal::commencerLectureAvantEnvoi(*suite->suivante)};
            };
            if (aEnvoyer && !remplacee)
                lecturesSuivantes = LectureAnticipeeApi::apresEcritureEnvoyee(std::move(lireSuivante));
            else
                lireSuivante();
            ServiceJournal::anticiperLectureBoutique(*suite->suivante);
        }
        if (remplacee) {
            // A later change of the same field was recorded while this one was being sent:
            // sending this older value now would overwrite it.
            QCoro::Task<> annulation = SuiteSerie::ecrireSurEntiteCourante(suite, [&] {
                return _workerJournal->mettreAJourStatut(idEntree, StatutSynchronisation::annule, _maintenant());
            });
            co_await std::move(annulation);
        } else if (aEnvoyer) {
            QList<JournalModification> lot;
            QSet<QString> champs{entree.champModifie};
            for (const JournalModification& autre : lues) {
                if (!ServiceJournal::vaAvecEnvoi(autre, entree))
                    continue;
                // A value the shop refused is not carried by this send; only an older one of the
                // same field is closed with it, overwritten.
                if (ReapplicationModifications::estRefusee(autre) && !remplaceeParQueue(autre, entree))
                    continue;
                lot.append(autre);
                champs.insert(autre.champModifie);
            }
            QString ligne = traduire(QStringLiteral("messages_debug.queue_sync_entree"),
                                     {{QStringLiteral("type"), nomValeur(entree.typeEntite)},
                                      {QStringLiteral("id"), entree.idEntite},
                                      {QStringLiteral("champ"), entree.champModifie},
                                      {QStringLiteral("valeur"), entree.nouvelleValeur.value_or(QString())}});
            if (entree.idDeclinaison)
                ligne += QLatin1Char(' ') + traduire(QStringLiteral("messages_debug.queue_sync_declinaison"),
                                                     {{QStringLiteral("id"), *entree.idDeclinaison}});
            if (!lot.isEmpty())
                ligne += QLatin1Char(' ') + traduire(QStringLiteral("messages_debug.queue_sync_lot"),
                                                     {{QStringLiteral("count"), lot.size()}});
            _serviceDebug->info(ligne, sourceQueueModifications);

            bool reussi = false;
            bool autreBoutique = false;
            std::optional<QString> texteLeve;
            try {
                const ServiceJournal::Envoi envoi = co_await _synchroniserModification(entree, champs, std::move(lectureLocale));
                reussi = envoi.traitee;
                ajouterPorteesAuLot(lot, envoi.portees, entree);
            } catch (const EnvoiAutreBoutiqueException&) {
                autreBoutique = true;
            } catch (...) {
                texteLeve = texteErreur(std::current_exception());
            }
            // Done long before the answer came: awaited here for their failures.
            if (debutEcrit)
                co_await std::move(*debutEcrit);
            if (suite)
                co_await _attendreMarques(*suite, cle);

            if (autreBoutique) {
                // Nothing left: the entry waits for its own shop as it was, attempt not counted.
                QCoro::Task<> retour = SuiteSerie::ecrireSurEntiteCourante(suite, [&] {
                    return _workerJournal->mettreAJourStatut(idEntree, relue->statut, std::nullopt, std::nullopt,
                                                             relue->nombreTentatives);
                });
                co_await std::move(retour);
                issue = IssueTentative::sautee;
                if (publier)
                    co_await _notifierChangements();
            } else if (reussi) {
                // The entry first, then the others of its batch the send settled.
                QList<std::pair<qint64, StatutSynchronisation>> marques{{idEntree, StatutSynchronisation::synchronise}};
                const bool complete = co_await _estSyncEntiteComplete(entree.typeEntite);
                const bool casA = (complete || entree.idDeclinaison.has_value()) && !lot.isEmpty();
                const bool casB = entree.typeEntite == TypeEntite::produit && !complete && !entree.idDeclinaison
                                  && !lot.isEmpty() && !champEnvoyeSeulQueue(entree.champModifie);
                for (const JournalModification& autre : lot) {
                    if (!autre.id)
                        continue;
                    if (remplaceeParQueue(autre, entree)) {
                        // An older value of the same field, overwritten by the one just sent.
                        marques.append({*autre.id, StatutSynchronisation::annule});
                    } else if ((casA || casB) && !champEnvoyeSeulQueue(autre.champModifie) && ecriteParLeLotQueue(autre)) {
                        marques.append({*autre.id, StatutSynchronisation::synchronise});
                    }
                }
                issue = IssueTentative::synchronisee;
                QCoro::Task<bool> ecriture =
                    SuiteSerie::ecrireSurEntiteCourante(suite, [&] { return _marquerEnvoi(idEntree, marques); });
                if (suite)
                    suite->enVol = SuiteSerie::MarquesEnVol{cle, std::move(ecriture)};
                else {
                    const bool ecrites = co_await std::move(ecriture);
                    if (!ecrites)
                        issue = IssueTentative::echouee;
                }
                if (publier)
                    co_await _notifierChangements();
                // A replay that went through after connection errors: the server is reachable again.
                try {
                    const auto serveurs = obtenirInstance<GestionnaireServeurs>();
                    const std::optional<Serveur> actuel = co_await serveurs->lireServeurActuel();
                    if (actuel && actuel->etatConnexion == EtatConnexion::erreurConnexion)
                        co_await serveurs->signalerReconnexionReussie();
                } catch (...) {
                    // The server's state is a hint; the entry is already sent.
                }
            } else {
                const bool connexion = texteLeve && _estErreurConnexion(*texteLeve);
                const QString texte = connexion ? traduire(QStringLiteral("erreurs.erreur_connexion_serveur"))
                                      : texteLeve ? *texteLeve
                                                  : traduire(QStringLiteral("erreurs.erreur_inconnue"));
                const std::optional<QString> message = texte;
                QCoro::Task<> echec = SuiteSerie::ecrireSurEntiteCourante(suite, [&] {
                    return _workerJournal->mettreAJourStatut(idEntree, StatutSynchronisation::echec, _maintenant(), message);
                });
                co_await std::move(echec);
                issue = connexion ? IssueTentative::connexionPerdue : IssueTentative::echouee;
                // A change the shop refused (not one that never reached it): the local copy
                // takes the shop's value back, the entry stays failed for the user to see.
                if (texteLeve && !connexion) {
                    bool restaure = false;
                    try {
                        restaure = co_await _serviceJournal->restaurerApresRefus(entree);
                    } catch (...) {
                        // Logged by the journal service; the entry already holds the refusal.
                    }
                    if (restaure)
                        Q_EMIT valeurLocaleRestauree(entree.typeEntite, entree.idEntite);
                }
                if (publier)
                    co_await _notifierChangements();
                _serviceDebug->avertissement(traduire(QStringLiteral("messages_synchronisation.echec_synchronisation_details"),
                                                      {{QStringLiteral("details"), entree.descriptionCourte()},
                                                       {QStringLiteral("erreur"), texte}}),
                                             sourceQueueModifications);
                if (connexion) {
                    try {
                        co_await obtenirInstance<GestionnaireServeurs>()->signalerErreurConnexion(*texteLeve);
                    } catch (...) {
                        // The server's state is a hint; the entry already holds the failure.
                    }
                }
            }
        }
    } catch (...) {
        erreurCritique = std::current_exception();
    }
    // A send that wrote nothing through the request layer (the database road, a failure before
    // its write) reads for the next entity now.
    if (lecturesSuivantes)
        LectureAnticipeeApi::executerMaintenant(*lecturesSuivantes);
    if (erreurCritique) {
        co_await _signalerErreurCritique(idEntree, erreurCritique);
        issue = IssueTentative::echouee;
    }
    if (!(suite && suite->enVol && suite->enVol->cle == cle))
        _synchronisationsEnCours.remove(cle);
    co_return issue;
}

// --- Retries ---

QList<JournalModification> GestionnaireQueueModifications::_grouperParEntite(const QList<JournalModification>& entrees)
{
    QList<QString> ordre;
    QHash<QString, QList<JournalModification>> groupes;
    for (const JournalModification& e : entrees) {
        const QString cle = cleEntite(e);
        if (!groupes.contains(cle))
            ordre.append(cle);
        groupes[cle].append(e);
    }
    QList<JournalModification> resultat;
    for (const QString& cle : ordre)
        resultat.append(groupes.value(cle));
    return resultat;
}

void GestionnaireQueueModifications::_journaliserRetry(qsizetype modifications, qsizetype groupes)
{
    const QString partieModifs =
        traduire(QStringLiteral("debug.queue_retry_modifications_modifs"), {{QStringLiteral("count"), modifications}});
    const QString partieEntites = traduire(QStringLiteral("debug.queue_retry_modifications_entites"),
                                           {{QStringLiteral("count"), groupes}, {QStringLiteral("groupes"), groupes}});
    _serviceDebug->info(traduire(QStringLiteral("debug.queue_retry_modifications"),
                                 {{QStringLiteral("partie_modifs"), partieModifs},
                                  {QStringLiteral("partie_entites"), partieEntites}}),
                        sourceQueueModifications);
}

QCoro::Task<> GestionnaireQueueModifications::retryModificationsConnexion()
{
    co_await _retrySiConnexionRetablie();
}

QCoro::Task<> GestionnaireQueueModifications::_retrySiConnexionRetablie()
{
    if (_retryConnexionEnCours)
        co_return;
    _retryConnexionEnCours = true;
    try {
        const QList<JournalModification> entrees = co_await _lireEnAttente();
        const QString marqueur = traduire(QStringLiteral("erreurs.erreur_connexion_serveur"));
        QList<JournalModification> echecs;
        QSet<QString> cles;
        for (const JournalModification& e : entrees) {
            const QString texte = e.messageErreur.value_or(QString());
            if (e.statut == StatutSynchronisation::echec && !e.boutiqueQuittee
                && (texte.contains(marqueur) || _estErreurConnexion(texte))) {
                echecs.append(e);
                cles.insert(cleEntite(e));
            }
        }
        if (!echecs.isEmpty()) {
            _journaliserRetry(echecs.size(), cles.size());
            co_await _tenterEnSerie(_grouperParEntite(echecs));
            co_await _notifierChangements();
        }
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(texteEchecQueue(erreur, QStringLiteral("debug.queue_erreur_retry_connexion")),
                              sourceQueueModifications, std::nullopt, texteErreur(erreur));
    }
    _retryConnexionEnCours = false;
}

QCoro::Task<qint64> GestionnaireQueueModifications::retryToutesModifications()
{
    try {
        const QList<JournalModification> entrees = co_await _lireEnAttente();
        QList<JournalModification> retentables;
        QSet<QString> cles;
        for (const JournalModification& e : entrees) {
            if (e.peutEtreRetentee() && !e.boutiqueQuittee) {
                retentables.append(e);
                cles.insert(cleEntite(e));
            }
        }
        if (retentables.isEmpty())
            co_return 0;
        _journaliserRetry(retentables.size(), cles.size());
        const BilanSerie bilan = co_await _tenterEnSerie(_grouperParEntite(retentables));
        co_await _notifierChangements();
        co_return bilan.synchronisees;
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(texteEchecQueue(erreur, QStringLiteral("erreurs.erreur_retry_global")),
                              sourceQueueModifications, std::nullopt, texteErreur(erreur));
    }
    co_return 0;
}

QCoro::Task<bool> GestionnaireQueueModifications::retryModification(qint64 id)
{
    try {
        const std::optional<JournalModification> entree = co_await _workerJournal->lireModificationParId(id);
        if (!entree)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.modification_introuvable")));
        if (!entree->peutEtreRetentee())
            throw ErreurSimple(traduire(QStringLiteral("erreurs.modification_non_retentable")));
        const std::optional<QString> empreinte =
            co_await obtenirInstance<GestionnaireServeurs>()->empreinteBoutiqueActuelle();
        if (empreinte && entree->estPourAutreBoutique(*empreinte))
            throw ErreurSimple(traduire(QStringLiteral("erreurs.modification_autre_boutique"),
                                        {{QStringLiteral("boutique"), entree->libelleBoutique.value_or(QString())}}));
        co_await _tenterSynchronisation(*entree);
        co_await _notifierChangements();
        co_return true;
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(texteEchecQueue(erreur, QStringLiteral("erreurs.erreur_retry_manuel")),
                              sourceQueueModifications, std::nullopt, texteErreur(erreur));
    }
    co_return false;
}

// --- Cancel, count, delete ---

QCoro::Task<IssueAnnulation> GestionnaireQueueModifications::annulerModification(qint64 id)
{
    try {
        // One conditional statement, as the start of an attempt: an entry the queue took
        // meanwhile is never turned from sent into cancelled.
        const bool annulee = co_await _workerJournal->annulerSiNonEnvoyee(id, _maintenant());
        if (annulee) {
            co_await _notifierChangements();
            co_return IssueAnnulation::annulee;
        }
        const std::optional<JournalModification> entree = co_await _workerJournal->lireModificationParId(id);
        if (!entree)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.modification_introuvable")));
        // The list shown may predate the send: it is brought up to date.
        co_await _notifierChangements();
        co_return IssueAnnulation::tropTard;
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(traduire(QStringLiteral("erreurs.erreur_generale"),
                                       {{QStringLiteral("details"), texteErreur(erreur)}}),
                              sourceQueueModifications, std::nullopt, texteErreur(erreur));
    }
    co_return IssueAnnulation::echec;
}

QCoro::Task<qint64> GestionnaireQueueModifications::compterModificationsNonSynchronisees(QList<TypeEntite> types)
{
    try {
        // A reload of the current shop's data leaves the changes held for another shop alone.
        const QList<JournalModification> entrees = co_await _lireEnAttente();
        co_return std::count_if(entrees.cbegin(), entrees.cend(), [&types](const JournalModification& e) {
            return !e.boutiqueQuittee && (types.isEmpty() || types.contains(e.typeEntite));
        });
    } catch (...) {
        // A count the screens use as a hint: none is the safe answer.
    }
    co_return 0;
}

QCoro::Task<qint64> GestionnaireQueueModifications::supprimerModificationsNonSynchronisees(QList<TypeEntite> types)
{
    try {
        const QList<JournalModification> entrees = co_await _lireEnAttente();
        qint64 nombre = 0;
        if (!types.isEmpty()) {
            for (const JournalModification& e : entrees) {
                if (e.id && !e.boutiqueQuittee && types.contains(e.typeEntite)) {
                    co_await _workerJournal->mettreAJourStatut(*e.id, StatutSynchronisation::annule);
                    ++nombre;
                }
            }
        } else {
            // Exactly the list the user was shown the count of: other servers keep theirs.
            QList<qint64> ids;
            for (const JournalModification& e : entrees) {
                if (e.id && !e.boutiqueQuittee)
                    ids.append(*e.id);
            }
            nombre = co_await _workerJournal->supprimerModificationsParIds(ids);
        }
        if (nombre > 0)
            _serviceDebug->info(traduire(QStringLiteral("synchronisation.messages.modifications_supprimees_avant_sync"),
                                         {{QStringLiteral("count"), nombre}}),
                                sourceQueueModifications);
        co_await _notifierChangements();
        co_return nombre;
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(texteEchecQueue(erreur, QStringLiteral("erreurs.erreur_suppression_modifications")),
                              sourceQueueModifications, std::nullopt, texteErreur(erreur));
    }
    co_return 0;
}

QCoro::Task<qint64> GestionnaireQueueModifications::supprimerModificationsParEntite(TypeEntite type, qint64 idEntite)
{
    try {
        // The same id names another entity in another server's shop: only the current one's go.
        const std::optional<Serveur> actuel = co_await obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
        if (!actuel)
            co_return 0;
        const qint64 nombre = co_await _workerJournal->supprimerModificationsParEntite(type, idEntite, actuel->nom);
        co_await _notifierChangements();
        co_return nombre;
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(texteEchecQueue(erreur, QStringLiteral("erreurs.erreur_suppression_modifications_entite")),
                              sourceQueueModifications, std::nullopt, texteErreur(erreur));
    }
    co_return 0;
}

QCoro::Task<qint64> GestionnaireQueueModifications::supprimerModificationsDeclinaison(qint64 idProduit,
                                                                                     qint64 idDeclinaison)
{
    try {
        const QList<JournalModification> entrees = co_await _lireEnAttente();
        QList<qint64> ids;
        for (const JournalModification& e : entrees) {
            // A change being sent is left to finish.
            if (e.id && !e.boutiqueQuittee && e.typeEntite == TypeEntite::produit && e.idEntite == idProduit
                && e.idDeclinaison == idDeclinaison
                && (e.statut == StatutSynchronisation::enAttente || e.statut == StatutSynchronisation::echec))
                ids.append(*e.id);
        }
        const qint64 nombre = co_await _workerJournal->supprimerModificationsParIds(ids);
        co_await _notifierChangements();
        co_return nombre;
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(texteEchecQueue(erreur, QStringLiteral("erreurs.erreur_suppression_modifications_entite")),
                              sourceQueueModifications, std::nullopt, texteErreur(erreur));
    }
    co_return 0;
}

QCoro::Task<qint64> GestionnaireQueueModifications::supprimerTout()
{
    try {
        const QList<JournalModification> enAttente =
            co_await _workerJournal->lireModificationsParStatut(ServiceJournal::statutsNonRegles());
        const QList<StatutSynchronisation> tous{StatutSynchronisation::enAttente, StatutSynchronisation::enCours,
                                                StatutSynchronisation::echec, StatutSynchronisation::synchronise,
                                                StatutSynchronisation::annule};
        const qint64 nombre = co_await _workerJournal->supprimerModificationsParStatut(tous);
        if (!enAttente.isEmpty())
            _serviceDebug->avertissement(traduire(QStringLiteral("service_journal.modifications_en_attente_supprimees"),
                                                  {{QStringLiteral("count"), enAttente.size()}}),
                                         sourceQueueModifications);
        co_await _notifierChangements();
        co_return nombre;
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(texteEchecQueue(erreur, QStringLiteral("erreurs.erreur_suppression_complete")),
                              sourceQueueModifications, std::nullopt, texteErreur(erreur));
    }
    co_return 0;
}

// --- Rollback ---

QCoro::Task<QList<JournalModification>> GestionnaireQueueModifications::lireModificationsPourRollback()
{
    try {
        const std::optional<Serveur> actuel = co_await obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
        const QList<StatutSynchronisation> synchronisees{StatutSynchronisation::synchronise};
        QList<JournalModification> entrees = co_await _workerJournal->lireModificationsParStatut(synchronisees);
        std::stable_sort(entrees.begin(), entrees.end(), [](const JournalModification& a, const JournalModification& b) {
            return a.dateModification.microsecondesDepuisEpoque() > b.dateModification.microsecondesDepuisEpoque();
        });
        // An undone change goes to the current shop: only that shop's changes can be undone.
        const std::optional<QString> empreinte =
            actuel ? std::optional<QString>(GestionnaireServeurs::empreinteBoutique(*actuel)) : std::nullopt;
        QList<JournalModification> retenues;
        for (const JournalModification& e : entrees) {
            if (e.typeModification == TypeModification::modification && (!actuel || e.serveur == actuel->nom)
                && !(empreinte && e.estPourAutreBoutique(*empreinte)))
                retenues.append(e);
        }
        co_return retenues;
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_modifications"),
                                       {{QStringLiteral("details"), texteErreur(erreur)}}),
                              sourceQueueModifications, std::nullopt, texteErreur(erreur));
    }
    co_return QList<JournalModification>();
}

QCoro::Task<bool> GestionnaireQueueModifications::rollbackModification(qint64 id)
{
    try {
        const std::optional<JournalModification> entree = co_await _workerJournal->lireModificationParId(id);
        if (!entree)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.modification_introuvable")));
        // Undoing writes to the current shop, whose same ids name other entities.
        const std::optional<QString> empreinte =
            co_await obtenirInstance<GestionnaireServeurs>()->empreinteBoutiqueActuelle();
        if (empreinte && entree->estPourAutreBoutique(*empreinte))
            throw ErreurSimple(traduire(QStringLiteral("erreurs.modification_autre_boutique"),
                                        {{QStringLiteral("boutique"), entree->libelleBoutique.value_or(QString())}}));
        const bool restaure = co_await HelperRollback::restaurerAncienneValeur(*entree);
        if (!restaure) {
            _serviceDebug->avertissement(traduire(QStringLiteral("rollback.echec_restauration")), sourceQueueModifications);
            co_return false;
        }
        co_await _workerJournal->mettreAJourStatut(id, StatutSynchronisation::annule, _maintenant());
        co_await _notifierChangements();
        _serviceDebug->succes(traduire(QStringLiteral("rollback.modification_annulee")), sourceQueueModifications);
        co_return true;
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        _serviceDebug->erreur(texteEchecQueue(erreur, QStringLiteral("rollback.erreur")), sourceQueueModifications,
                              std::nullopt, texteErreur(erreur));
    }
    co_return false;
}
