/*
 * Converts brands between the application's Marque and the forms that ApiMarquesFournisseurs
 * exchanges with the shop, and leaves requests, bodies and parsing to that object. It is
 * configured once, in the constructor, with the resource description built below. Records read
 * pass through marqueDepuisApi, and texts to be written pass through textesMarqueApi before they
 * are handed over. The logo methods take another path: they call HelperApiCatalogue directly with
 * the worker's own copies of the server and the log, and borrow only the source name from the
 * configured object.
 */
#include "donnees/workers/api/worker_marque_api.h"

#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/marques_fournisseurs_api.h"

namespace {

// Holds what makes the general object work on brands: the resource name in plural and singular,
// the id key of the minimal maps, the words and keys for messages. The source given here also
// labels the logo requests, which read it back through description(), so a change shows in both
// places.
RessourceMarquesFournisseursApi ressourceMarquesApi()
{
    return RessourceMarquesFournisseursApi{
        .source = QStringLiteral("WorkerMarqueApi"),
        .ressource = QStringLiteral("manufacturers"),
        .singulier = QStringLiteral("manufacturer"),
        .cleIdMinimale = QStringLiteral("id_manufacturer"),
        .descriptionCourte = true,
        .lectureParChemin = true,
        .echecParsingLeve = false,
        .libelle = QStringLiteral("Marque"),
        .motAssociation = QStringLiteral("marque"),
        .cleAjout = QStringLiteral("erreurs.erreur_ajout_marque"),
        .cleModification = QStringLiteral("erreurs.erreur_modification_marque"),
        .cleSuppression = QStringLiteral("erreurs.erreur_suppression_marque"),
        .parametreSuppression = QStringLiteral("details"),
        .prefixeSuppression = QStringLiteral("via API: "),
    };
}

// Keeps "no translations" apart from "an empty list of translations", then fills each missing text
// with an empty string. A language that sets only its description therefore goes out with an empty
// meta title and empty keywords, not with those fields absent.
std::optional<QList<TextesMarqueFournisseurApi>> textesMarqueApi(const std::optional<QList<MarqueLangue>>& langues)
{
    // The absence must survive the conversion: modifierMarque relies on it to leave the shop's
    // texts alone, which an empty list would not express.
    if (!langues)
        return std::nullopt;
    QList<TextesMarqueFournisseurApi> resultat;
    for (const MarqueLangue& l : *langues)
        resultat.append(TextesMarqueFournisseurApi{.idLangue = l.idLangue,
                                                   .description = l.description.value_or(QString()),
                                                   .descriptionCourte = l.descriptionCourte.value_or(QString()),
                                                   .metaTitre = l.metaTitre.value_or(QString()),
                                                   .metaDescription = l.metaDescription.value_or(QString()),
                                                   .metaMotsCles = l.metaMotsCles.value_or(QString())});
    return resultat;
}

// The texts as read carry a language but take their brand id from the record, so lu.id is copied
// into every language row. The brand's own description field is not filled here; the texts are
// found in langues.
Marque marqueDepuisApi(const MarqueFournisseurApi& lu)
{
    Marque marque;
    marque.idMarque = lu.id;
    marque.nom = lu.nom;
    marque.active = lu.active;
    marque.dateCreation = lu.dateCreation;
    marque.dateModification = lu.dateModification;
    for (const TextesMarqueFournisseurApi& l : lu.langues)
        marque.langues.append(MarqueLangue{.idMarque = lu.id,
                                           .idLangue = l.idLangue,
                                           .description = l.description,
                                           .descriptionCourte = l.descriptionCourte,
                                           .metaTitre = l.metaTitre,
                                           .metaMotsCles = l.metaMotsCles,
                                           .metaDescription = l.metaDescription});
    marque.shopIds = lu.shopIds;
    return marque;
}

} // namespace

// Members are initialised in the order the header declares them, so _debug and _serveur take their
// copies before the parameters are moved into _api. Declaring _api first would leave the other two
// with emptied values.
WorkerMarqueApi::WorkerMarqueApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
    : _debug(debug), _serveur(serveur),
      _api(std::make_unique<ApiMarquesFournisseurs>(ressourceMarquesApi(), std::move(debug), std::move(serveur)))
{
}

// Defined here because the header only forward declares ApiMarquesFournisseurs, and the unique_ptr
// needs the complete type to delete it.
WorkerMarqueApi::~WorkerMarqueApi() = default;

QCoro::Task<QList<Marque>> WorkerMarqueApi::recupererMarquesPourBoutiqueAPI(qint64 idBoutique)
{
    const QList<MarqueFournisseurApi> lus = co_await _api->lirePourBoutique(idBoutique);
    QList<Marque> marques;
    for (const MarqueFournisseurApi& lu : lus)
        marques.append(marqueDepuisApi(lu));
    co_return marques;
}

// An empty result stays empty, so a caller can tell an absent brand from one whose fields are
// blank.
QCoro::Task<std::optional<Marque>> WorkerMarqueApi::recupererMarqueParIdAPI(qint64 idMarque)
{
    const std::optional<MarqueFournisseurApi> lu = co_await _api->lireParId(idMarque);
    if (!lu)
        co_return std::nullopt;
    co_return marqueDepuisApi(*lu);
}

QCoro::Task<QList<Ligne>> WorkerMarqueApi::recupererMarquesMinimalesAPI()
{
    co_return co_await _api->lireMinimales();
}

// The parameters are taken by value because a coroutine outlives the call expression: its frame
// keeps them, and textes, alive until the request ends.
QCoro::Task<qint64> WorkerMarqueApi::ajouterMarque(bool active, std::optional<QString> description, QString nom,
                                                   std::optional<QList<MarqueLangue>> traductions)
{
    const std::optional<QList<TextesMarqueFournisseurApi>> textes = textesMarqueApi(traductions);
    co_return co_await _api->ajouter(active, description, nom, textes);
}

// The texts sent come from traductions alone. A change made in marque.langues or
// marque.description does not reach the shop through this method.
QCoro::Task<> WorkerMarqueApi::modifierMarque(Marque marque, std::optional<QList<MarqueLangue>> traductions)
{
    const std::optional<QList<TextesMarqueFournisseurApi>> textes = textesMarqueApi(traductions);
    co_await _api->modifier(marque.idMarque, marque.active, marque.nom, marque.shopIds, textes);
}

QCoro::Task<> WorkerMarqueApi::modifierChampsMarque(qint64 id, QList<ValeurChampDistant> champs, std::optional<qint64> idShop)
{
    co_await _api->modifierChamps(id, std::move(champs), idShop);
}

// Here the texts are the brand's own langues. That plain list always becomes a filled optional, so
// value_or only unwraps the result.
QCoro::Task<bool> WorkerMarqueApi::associerMarqueABoutique(Marque marque, qint64 idBoutique)
{
    const QList<TextesMarqueFournisseurApi> textes = textesMarqueApi(marque.langues).value_or(QList<TextesMarqueFournisseurApi>());
    co_return co_await _api->associer(marque.idMarque, marque.active, marque.description, marque.nom, textes,
                                      idBoutique);
}

QCoro::Task<QList<qint64>> WorkerMarqueApi::supprimerMarques(QList<qint64> ids)
{
    co_return co_await _api->supprimer(ids);
}

QCoro::Task<bool> WorkerMarqueApi::uploaderImageMarque(qint64 idMarque, QString chemin)
{
    co_return co_await HelperApiCatalogue::uploaderImageUnique(QStringLiteral("images/manufacturers"), idMarque, chemin,
                                                               _serveur, _debug, _api->description().source);
}

QCoro::Task<bool> WorkerMarqueApi::supprimerImageMarque(qint64 idMarque)
{
    // This label names the image in the helper's messages; for brand 7 it reads "Image marque (ID:
    // 7)".
    const QString entite = QStringLiteral("Image marque (ID: %1)").arg(idMarque);
    co_return co_await HelperApiCatalogue::supprimerImageUnique(QStringLiteral("images/manufacturers"), idMarque, entite,
                                                                _serveur, _debug, _api->description().source);
}

// Converts the translations as ajouterMarque and modifierMarque do, so the body obtained here
// reflects the same rule for absent lists and missing texts.
QString WorkerMarqueApi::_construireXmlMarquePourCreationOuModification(
    bool active, const std::optional<QString>& description, const QString& nom,
    const std::optional<QList<MarqueLangue>>& traductions, std::optional<qint64> idMarque) const
{
    return _api->construireXml(active, description, nom, textesMarqueApi(traductions), idMarque);
}

Ligne WorkerMarqueApi::_construireJsonMarque(bool active, const std::optional<QString>& description,
                                             const QString& nom,
                                             const std::optional<QList<MarqueLangue>>& traductions) const
{
    return _api->construireJson(active, description, nom, textesMarqueApi(traductions));
}

// Uses the same conversion as the live reads, so a parsed text and a shop read give brands of the
// same shape.
QList<Marque> WorkerMarqueApi::_parserMarquesDepuisJson(const QString& json) const
{
    QList<Marque> marques;
    for (const MarqueFournisseurApi& lu : _api->parser(json))
        marques.append(marqueDepuisApi(lu));
    return marques;
}
