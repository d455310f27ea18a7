/*
 * Reads, writes and deletes the shop's suppliers by handing the requests to a client shared with
 * brands and translating between its records and Fournisseur. Suppliers read go through
 * fournisseurDepuisApi and then receive their addresses from a separate reader; translations to
 * write go through textesFournisseurApi. Deletion has two stages: each supplier is first detached,
 * and only those detached are handed to the client for deletion.
 */
#include "donnees/workers/api/worker_fournisseur_api.h"

#include "donnees/workers/api/detachement_fournisseur_api.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/marques_fournisseurs_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QHash>

namespace {

// Sets the shared client up for suppliers: resource and key names, the source of its messages, its
// switches and its message keys. The deletion key is also written out in supprimerFournisseurs, so
// a renamed key has to change in both places.
RessourceMarquesFournisseursApi ressourceFournisseursApi()
{
    return RessourceMarquesFournisseursApi{
        .source = QStringLiteral("WorkerFournisseurApi"),
        .ressource = QStringLiteral("suppliers"),
        .singulier = QStringLiteral("supplier"),
        .cleIdMinimale = QStringLiteral("id_supplier"),
        .descriptionCourte = false,
        .lectureParChemin = false,
        .echecParsingLeve = true,
        .libelle = QStringLiteral("Fournisseur"),
        .motAssociation = QStringLiteral("fournisseur"),
        .cleAjout = QStringLiteral("erreurs.erreur_ajout_fournisseur"),
        .cleModification = QStringLiteral("erreurs.erreur_modification_fournisseur"),
        .cleSuppression = QStringLiteral("workers.erreur_suppression_fournisseurs_api"),
        .parametreSuppression = QStringLiteral("erreur"),
        .prefixeSuppression = QString(),
    };
}

// No list stays no list and an empty list stays empty, so the client can tell the two apart.
// Within a language, a missing text becomes an empty one: an entry with a description but no meta
// title gives a record whose meta title is empty.
std::optional<QList<TextesMarqueFournisseurApi>>
textesFournisseurApi(const std::optional<QList<FournisseurLangue>>& langues)
{
    if (!langues)
        return std::nullopt;
    QList<TextesMarqueFournisseurApi> resultat;
    for (const FournisseurLangue& l : *langues)
        resultat.append(TextesMarqueFournisseurApi{.idLangue = l.idLangue,
                                                   .description = l.description.value_or(QString()),
                                                   .metaTitre = l.metaTitre.value_or(QString()),
                                                   .metaDescription = l.metaDescription.value_or(QString()),
                                                   .metaMotsCles = l.metaMotsCles.value_or(QString())});
    return resultat;
}

// Leaves the addresses out; the two readers add them afterwards through copyWith. The supplier's
// id is repeated in each language entry, so that an entry names its supplier on its own.
Fournisseur fournisseurDepuisApi(const MarqueFournisseurApi& lu)
{
    Fournisseur fournisseur;
    fournisseur.idFournisseur = lu.id;
    fournisseur.nom = lu.nom;
    fournisseur.active = lu.active;
    fournisseur.dateCreation = lu.dateCreation;
    fournisseur.dateModification = lu.dateModification;
    for (const TextesMarqueFournisseurApi& l : lu.langues)
        fournisseur.langues.append(FournisseurLangue{.idFournisseur = lu.id,
                                                     .idLangue = l.idLangue,
                                                     .description = l.description,
                                                     .metaTitre = l.metaTitre,
                                                     .metaMotsCles = l.metaMotsCles,
                                                     .metaDescription = l.metaDescription});
    fournisseur.shopIds = lu.shopIds;
    return fournisseur;
}

// The addresses by supplier, each list in the reader's order.
QCoro::Task<QHash<qint64, QList<Adresse>>> adressesParFournisseur(WorkerFournisseurApi::LecteurAdresses lireAdresses)
{
    // The reader is a by-value parameter, so this coroutine's frame keeps the callable alive while
    // the addresses are awaited. A reference could dangle once the caller's object is gone.
    const QList<Adresse> adresses = co_await lireAdresses();
    QHash<qint64, QList<Adresse>> groupes;
    for (const Adresse& adresse : adresses)
        groupes[adresse.idSupplier].append(adresse);
    co_return groupes;
}

} // namespace

// The log and the server are copied rather than moved, because the client, the detachment and this
// object each receive them; a move in an earlier initializer would leave the later ones empty.
WorkerFournisseurApi::WorkerFournisseurApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur, LecteurAdresses lireAdresses)
    : _api(std::make_unique<ApiMarquesFournisseurs>(ressourceFournisseursApi(), debug, serveur)),
      _detachement(std::make_unique<DetachementFournisseurApi>(debug, serveur)),
      _debug(debug),
      _serveur(serveur),
      _lireAdresses(std::move(lireAdresses))
{
}

// Defined here because the header only forward-declares the two classes held by unique_ptr, whose
// deletion needs their complete types.
WorkerFournisseurApi::~WorkerFournisseurApi() = default;

QCoro::Task<QList<Fournisseur>> WorkerFournisseurApi::recupererFournisseursPourBoutiqueAPI(qint64 idBoutique)
{
    const QList<MarqueFournisseurApi> lus = co_await _api->lirePourBoutique(idBoutique);
    // Without suppliers there is nothing to attach, so the address request is spared.
    if (lus.isEmpty())
        co_return QList<Fournisseur>();
    const QHash<qint64, QList<Adresse>> adresses = co_await adressesParFournisseur(_lireAdresses);
    QList<Fournisseur> fournisseurs;
    for (const MarqueFournisseurApi& lu : lus) {
        // A supplier absent from the groups gets an empty list: with addresses held for supplier 7
        // only, supplier 9 comes out with none, and value() adds no key to the hash.
        const QList<Adresse> siennes = adresses.value(lu.id);
        fournisseurs.append(fournisseurDepuisApi(lu).copyWith({.adresses = siennes}));
    }
    co_return fournisseurs;
}

QCoro::Task<std::optional<Fournisseur>> WorkerFournisseurApi::recupererFournisseurParIdAPI(qint64 idFournisseur)
{
    const std::optional<MarqueFournisseurApi> lu = co_await _api->lireParId(idFournisseur);
    if (!lu)
        co_return std::nullopt;
    // The reader has no filter by supplier, so even a single supplier costs a read of all the
    // addresses, from which one group is kept.
    const QHash<qint64, QList<Adresse>> adresses = co_await adressesParFournisseur(_lireAdresses);
    const QList<Adresse> siennes = adresses.value(idFournisseur);
    co_return fournisseurDepuisApi(*lu).copyWith({.adresses = siennes});
}

QCoro::Task<QList<Ligne>> WorkerFournisseurApi::recupererFournisseursMinimalesAPI()
{
    co_return co_await _api->lireMinimales();
}

QCoro::Task<qint64> WorkerFournisseurApi::ajouterFournisseur(bool active, std::optional<QString> description,
                                                             QString nom,
                                                             std::optional<QList<FournisseurLangue>> traductions)
{
    const std::optional<QList<TextesMarqueFournisseurApi>> textes = textesFournisseurApi(traductions);
    co_return co_await _api->ajouter(active, description, nom, textes);
}

QCoro::Task<> WorkerFournisseurApi::modifierFournisseur(Fournisseur fournisseur,
                                                        std::optional<QList<FournisseurLangue>> traductions)
{
    const std::optional<QList<TextesMarqueFournisseurApi>> textes = textesFournisseurApi(traductions);
    // Texts travel only through the translations argument: neither the supplier's own description
    // nor its langues are sent from here.
    co_await _api->modifier(fournisseur.idFournisseur, fournisseur.active, fournisseur.nom, fournisseur.shopIds, textes);
}

QCoro::Task<> WorkerFournisseurApi::modifierChampsFournisseur(qint64 id, QList<ValeurChampDistant> champs, std::optional<qint64> idShop)
{
    co_await _api->modifierChamps(id, std::move(champs), idShop);
}

QCoro::Task<bool> WorkerFournisseurApi::associerFournisseurABoutique(Fournisseur fournisseur, qint64 idBoutique)
{
    // Unlike creation and update, an association takes no separate translations: the texts come
    // from the supplier's own languages, so the caller must pass it with them loaded.
    const QList<TextesMarqueFournisseurApi> textes =
        textesFournisseurApi(fournisseur.langues).value_or(QList<TextesMarqueFournisseurApi>());
    co_return co_await _api->associer(fournisseur.idFournisseur, fournisseur.active, fournisseur.description,
                                      fournisseur.nom, textes, idBoutique);
}

QCoro::Task<SuppressionFournisseursApi> WorkerFournisseurApi::supprimerFournisseurs(QList<qint64> ids)
{
    SuppressionFournisseursApi resultat;
    // The failure is carried out of the handler in a flag because C++ forbids co_await inside a
    // catch block, and the call that reports it has to be awaited.
    bool configure = true;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
    } catch (...) {
        configure = false;
    }
    // The deletion itself logs and raises the configuration failure.
    if (!configure) {
        resultat.refuses = co_await _api->supprimer(ids);
        co_return resultat;
    }
    QList<qint64> detaches;
    // Suppliers are detached one after the other, and a failure is caught per id, so one that
    // cannot be detached does not stop the rest.
    for (const qint64 id : ids) {
        std::optional<QString> echec;
        try {
            const QHash<qint64, qint64> remplaces = co_await _detachement->detacher(id);
            // Merged before the deletion, so the changed products stay in the result even if the
            // shop then refuses the supplier. A later replacement overwrites an earlier one: if
            // detaching 3 gives product 20 supplier 4 and detaching 4 then gives it 0, the result
            // holds 0.
            resultat.fournisseursParDefaut.insert(remplaces);
            detaches.append(id);
        } catch (...) {
            echec = lecture_api::texteErreurMasque(std::current_exception());
        }
        if (echec) {
            _debug->erreur(traduire(QStringLiteral("workers.erreur_suppression_fournisseurs_api"), {{QStringLiteral("erreur"), *echec}}),
                           QStringLiteral("WorkerFournisseurApi"), std::nullopt, *echec);
            resultat.refuses.append(id);
        }
    }
    // Only detached ids are sent, and both kinds of refusal end in one list, not in the order of
    // the request. For ids 3, 4 and 5, if detaching 4 fails and the shop refuses 3, the client
    // receives 3 and 5 and refuses holds 4, then 3.
    resultat.refuses.append(co_await _api->supprimer(detaches));
    co_return resultat;
}

QString WorkerFournisseurApi::_construireXmlFournisseurPourCreationOuModification(
    bool active, const std::optional<QString>& description, const QString& nom,
    const std::optional<QList<FournisseurLangue>>& traductions, std::optional<qint64> idFournisseur) const
{
    // Without idFournisseur the body is for a creation; with it, for an update of that supplier.
    return _api->construireXml(active, description, nom, textesFournisseurApi(traductions), idFournisseur);
}

Ligne WorkerFournisseurApi::_construireJsonFournisseur(bool active, const std::optional<QString>& description,
                                                       const QString& nom,
                                                       const std::optional<QList<FournisseurLangue>>& traductions) const
{
    return _api->construireJson(active, description, nom, textesFournisseurApi(traductions));
}

QList<Fournisseur> WorkerFournisseurApi::_parserFournisseursDepuisJson(const QString& json) const
{
    QList<Fournisseur> fournisseurs;
    // The client raises on an undecodable answer before the loop starts, so no partial list is
    // returned in that case.
    for (const MarqueFournisseurApi& lu : _api->parser(json))
        fournisseurs.append(fournisseurDepuisApi(lu));
    return fournisseurs;
}
