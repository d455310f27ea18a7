/*
 * Decodes the web service's JSON lists, reads and deletes items by id, and sends or removes an
 * item's image, with the requests themselves left to HelperWorkerApi. Decoding has two steps:
 * decoderReponse() records what was read, and elementsDecodes() turns that into elements or an
 * ErreurFormat. Id lists go through tranches() and filtreIds() to become several filtered reads.
 * The two journaliser methods write failures to the debug service with their text masked.
 */
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/lecture_reponse_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/map_ordonnee.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QFile>
#include <QFileInfo>
#include <utility>
#include <vector>

QVariantList HelperApiCatalogue::elementsReponse(const QString& json, const QString& cleCollection,
                                                 const QString& cleSingulier)
{
    return elementsDecodes(decoderReponse(json, cleCollection, cleSingulier), json, cleCollection);
}

// An unreadable answer, or one that is neither an object nor a list, is not refused here: elements
// stays unset, and elementsDecodes() decides what to throw.
HelperApiCatalogue::ReponseDecodee HelperApiCatalogue::decoderReponse(const QString& json, const QString& cleCollection,
                                                                      const QString& cleSingulier)
{
    ReponseDecodee reponse;
    reponse.decode = lireJson(json.toUtf8(), &reponse.erreurLecture);
    // The shop answers an empty list with a bare "[]".
    if (reponse.decode.typeId() == qMetaTypeId<Ligne>() || reponse.decode.typeId() == QMetaType::QVariantList)
        reponse.elements = HelperWorkerApi::normaliserReponseJson(cleCollection, reponse.decode, cleSingulier);
    return reponse;
}

QVariantList HelperApiCatalogue::elementsDecodes(const ReponseDecodee& reponse, const QString& json,
                                                 const QString& cleCollection)
{
    // The decoded type is tested before elements, so that broken JSON is reported as such and not
    // as an unusable collection. Without a message from the parser, the start of the body is shown
    // instead.
    if (reponse.decode.typeId() != qMetaTypeId<Ligne>() && reponse.decode.typeId() != QMetaType::QVariantList)
        throw ErreurFormat(traduire(QStringLiteral("erreurs.reponse_json_illisible"),
                                    {{QStringLiteral("erreur"), reponse.erreurLecture.isEmpty()
                                                                    ? HelperWorkerApi::couper(json, 200)
                                                                    : reponse.erreurLecture}}));
    // The JSON was read but gave no elements for this collection. Masking comes before cutting, so
    // that it works on the whole body.
    if (!reponse.elements)
        throw ErreurFormat(traduire(QStringLiteral("erreurs.reponse_collection_inutilisable"),
                                    {{QStringLiteral("collection"), cleCollection},
                                     {QStringLiteral("body"),
                                      HelperWorkerApi::couper(HelperWorkerApi::masquerSecretsCorps(json), 200)}}));
    return *reponse.elements;
}

// Wraps the elements under their collection key again: "products" with two elements gives an
// object whose one member, "products", is a list of two.
QString HelperApiCatalogue::reponseCollection(const QString& cleCollection, const QVariantList& elements)
{
    Ligne objet;
    objet.inserer(cleCollection, elements);
    return QString::fromUtf8(ecrireJson(QVariant::fromValue(objet)));
}

// Takes a plain list, or an object whose singular member is a list or a single object. With
// "language" as singulier, an object holding one language object gives a list of one. Any other
// shape gives an empty list, and items that are not objects are dropped.
QList<Ligne> HelperApiCatalogue::elementsListe(const QVariant& valeur, const QString& singulier)
{
    const auto estObjet = [](const QVariant& v) { return v.typeId() == qMetaTypeId<Ligne>(); };
    QVariantList elements;
    if (valeur.typeId() == QMetaType::QVariantList) {
        elements = valeur.toList();
    } else if (estObjet(valeur)) {
        const QVariant membre = valeur.value<Ligne>().valeur(singulier);
        if (membre.typeId() == QMetaType::QVariantList)
            elements = membre.toList();
        else if (estObjet(membre))
            elements = {membre};
    }
    QList<Ligne> resultat;
    for (const QVariant& element : std::as_const(elements)) {
        if (estObjet(element))
            resultat.append(element.value<Ligne>());
    }
    return resultat;
}

// Ids 4, 7 and 12 give [4|7|12].
QString HelperApiCatalogue::filtreIds(const QList<qint64>& ids)
{
    QStringList textes;
    textes.reserve(ids.size());
    for (const qint64 id : ids)
        textes.append(QString::number(id));
    return u'[' + textes.join(u'|') + u']';
}

// taille must be above 0, or debut would not advance. Seven ids by 3 give slices of 3, 3 and 1, as
// mid() stops at the end of the list; no ids give no slices.
QList<QList<qint64>> HelperApiCatalogue::tranches(const QList<qint64>& ids, qsizetype taille)
{
    QList<QList<qint64>> resultat;
    for (qsizetype debut = 0; debut < ids.size(); debut += taille)
        resultat.append(ids.mid(debut, taille));
    return resultat;
}

// The parameters are taken by value because the coroutine can outlive the caller's variables once
// it suspends. The slice size also sets how many requests run together: 250 ids by 100 start three
// reads, and an empty id list starts none.
QCoro::Task<QStringList> HelperApiCatalogue::lireParTranches(QString cleCollection, QString filtre, QList<qint64> ids,
                                                             qsizetype taille, Serveur serveur,
                                                             std::shared_ptr<ServiceDebug> debug, QString libelle)
{
    // Tasks start at once: every slice is on its way before the first is awaited.
    std::vector<QCoro::Task<QString>> lectures;
    for (const QList<qint64>& tranche : tranches(ids, taille)) {
        OptionsLectureApi options;
        options.filtres.inserer(filtre, filtreIds(tranche));
        lectures.push_back(
            HelperWorkerApi::executerRequeteGetJson(cleCollection, cleCollection, serveur, debug, libelle, options));
    }
    co_return co_await attendreToutes(std::move(lectures));
}

// Each DELETE is awaited before the next one is sent. A refusal does not stop the rest: its id is
// kept, in the order given, and an empty result means that nothing was refused. An exception,
// however, ends the loop.
QCoro::Task<QList<qint64>> HelperApiCatalogue::supprimerUnParUn(QString ressource, QList<qint64> ids,
                                                                std::function<QString(qint64)> entite,
                                                                Serveur serveur, std::shared_ptr<ServiceDebug> debug,
                                                                QString libelle)
{
    QList<qint64> refuses;
    for (const qint64 id : ids) {
        const QString url =
            HelperWorkerApi::construireUrlApi(serveur, ressource + u'/' + QString::number(id), {}, true);
        const bool supprime = co_await HelperWorkerApi::executerRequeteDelete(entite(id), debug, libelle, url);
        if (!supprime)
            refuses.append(id);
    }
    co_return refuses;
}

// index must be a valid position in textes. The text's own value comes back untouched, while a
// fallback is trimmed: for "", " Rouge " and "Red", index 0 gives "Rouge" and index 1 gives "
// Rouge " with its spaces. argument is returned only when all texts are blank.
QString HelperApiCatalogue::texteAvecRepli(const QStringList& textes, qsizetype index, const QString& argument)
{
    const QString& propre = textes.at(index);
    if (!propre.trimmed().isEmpty())
        return propre;
    for (const QString& autre : textes) {
        if (!autre.trimmed().isEmpty())
            return autre.trimmed();
    }
    return argument;
}

QVariantList HelperApiCatalogue::languesJson(const QList<QPair<qint64, QString>>& textes)
{
    QVariantList liste;
    for (const auto& [idLangue, texte] : textes)
        liste.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), idLangue}, {QStringLiteral("value"), texte}}));
    return liste;
}

// Returns the file name without its folder, and the whole content in memory. cleFormat is the
// translation key of the message for a refused extension, so each caller can word its own.
std::pair<QString, QByteArray> HelperApiCatalogue::lireFichierImage(const QString& chemin, const QString& cleFormat)
{
    const QFileInfo fichier(chemin);
    if (!fichier.exists())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.fichier_image_non_trouve"), {{QStringLiteral("chemin"), chemin}}));
    const QString nom = fichier.fileName();
    // The extension keeps its point and is lowered: "photo.final.JPG" gives ".jpg". A name without
    // a point gives an empty extension, which the list below refuses.
    const qsizetype point = nom.lastIndexOf(u'.');
    const QString extension = point < 0 ? QString() : nom.mid(point).toLower();
    static const QStringList extensionsImage{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                             QStringLiteral(".gif")};
    if (!extensionsImage.contains(extension))
        throw ErreurSimple(traduire(cleFormat, {{QStringLiteral("extension"), extension}}));
    QFile lecteur(chemin);
    // A file that exists can still fail to open, for instance for lack of rights; it is reported
    // with the same message as a missing one.
    if (!lecteur.open(QIODevice::ReadOnly))
        throw ErreurSimple(traduire(QStringLiteral("erreurs.fichier_image_non_trouve"), {{QStringLiteral("chemin"), chemin}}));
    return {nom, lecteur.readAll()};
}

// Failures in the configuration check, the file read or the final upload are caught, logged after
// the try block and turned into false.
QCoro::Task<bool> HelperApiCatalogue::uploaderImageUnique(QString ressourceImages, qint64 id, QString chemin,
                                                          Serveur serveur, std::shared_ptr<ServiceDebug> debug,
                                                          QString libelle)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(serveur);
        const std::pair<QString, QByteArray> fichierImage = lireFichierImage(chemin, QStringLiteral("erreurs.type_fichier_non_supporte"));
        const QString url =
            HelperWorkerApi::construireUrlApi(serveur, ressourceImages + u'/' + QString::number(id));
        // The flag carries the outcome out of the handler, because C++ does not allow co_await
        // inside a catch block. The error of this first attempt is dropped; only that of the
        // replacement is logged.
        bool ajoute = false;
        try {
            co_await HelperWorkerApi::uploaderImage(fichierImage.second, fichierImage.first, false, serveur, debug, libelle, url);
            ajoute = true;
        } catch (...) {
            // The item may hold an image already: it is replaced instead.
        }
        if (!ajoute)
            co_await HelperWorkerApi::uploaderImage(fichierImage.second, fichierImage.first, true, serveur, debug, libelle, url);
        co_return true;
    } catch (...) {
        echec = std::current_exception();
    }
    journaliserEchec(debug, libelle, QStringLiteral("erreurs.erreur_upload_image"), QStringLiteral("details"),
                     QString(), echec);
    co_return false;
}

QCoro::Task<bool> HelperApiCatalogue::supprimerImageUnique(QString ressourceImages, qint64 id, QString entite,
                                                           Serveur serveur, std::shared_ptr<ServiceDebug> debug,
                                                           QString libelle)
{
    QString url;
    // Only the preparation is covered by this try. The request runs after it, and its result is
    // returned as it comes.
    try {
        HelperWorkerApi::validerConfigurationApi(serveur);
        url = HelperWorkerApi::construireUrlApi(serveur, ressourceImages + u'/' + QString::number(id));
    } catch (...) {
        journaliserEchec(debug, libelle, QStringLiteral("erreurs.erreur_suppression_image"),
                         QStringLiteral("details"), QString(), std::current_exception());
        co_return false;
    }
    EntetesHttp entetes;
    entetes.inserer(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    co_return co_await HelperWorkerApi::executerRequeteDelete(entite, debug, libelle, url, true, entetes);
}

// parametre names the placeholder of the message that receives the masked text, after prefixe. The
// same text goes to the debug service a second time without the prefix.
void HelperApiCatalogue::journaliserEchec(const std::shared_ptr<ServiceDebug>& debug, const QString& libelle,
                                          const QString& cle, const QString& parametre, const QString& prefixe,
                                          std::exception_ptr erreur)
{
    const QString texte = lecture_api::texteErreurMasque(erreur);
    debug->erreur(traduire(cle, {{parametre, prefixe + texte}}), libelle, std::nullopt, texte);
}

// Variant for messages whose placeholders are "id" and "erreur", so that the log names the item
// concerned.
void HelperApiCatalogue::journaliserEchecId(const std::shared_ptr<ServiceDebug>& debug, const QString& libelle,
                                            const QString& cle, qint64 id, std::exception_ptr erreur)
{
    const QString texte = lecture_api::texteErreurMasque(erreur);
    debug->erreur(traduire(cle, {{QStringLiteral("id"), id}, {QStringLiteral("erreur"), texte}}), libelle, std::nullopt,
                  texte);
}
