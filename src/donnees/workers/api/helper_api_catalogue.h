#pragma once
// What the catalogue's web-service workers share (attribute groups, features, categories,
// brands, suppliers, supplier addresses): answers decoded as a collection, reads by slices of
// ids started together, deletions one id after the other, the text of a language element
// that falls back on another language, the one image of a category or brand, and the error
// line a failed write leaves before its error is passed on.
#include "entites/serveur.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ServiceDebug;

class HelperApiCatalogue {
public:
    HelperApiCatalogue() = delete;

    // The items of a collection answer. The text must be a JSON object (or the bare list of an
    // empty answer) in one of the collection's forms, else ErreurFormat.
    static QVariantList elementsReponse(const QString& json, const QString& cleCollection,
                                        const QString& cleSingulier);
    // The same in two steps, for an answer too large to decode on the UI thread: the decoding,
    // which touches nothing tied to a thread, then the items or the error (its text translated).
    struct ReponseDecodee {
        QVariant decode;
        QString erreurLecture;
        std::optional<QVariantList> elements;
    };
    static ReponseDecodee decoderReponse(const QString& json, const QString& cleCollection,
                                         const QString& cleSingulier);
    static QVariantList elementsDecodes(const ReponseDecodee& reponse, const QString& json,
                                        const QString& cleCollection);
    // A JSON object holding `elements` under `cleCollection`, as a collection read gives it.
    static QString reponseCollection(const QString& cleCollection, const QVariantList& elements);

    // A collection the shop sends as a list of objects, or as an object whose singular member
    // holds a list or one object ("associations" → "products"); anything else is empty.
    // Elements that are not objects are skipped.
    static QList<Ligne> elementsListe(const QVariant& valeur, const QString& singulier);

    // "[4|7|9]"
    static QString filtreIds(const QList<qint64>& ids);
    // Consecutive slices of at most `taille` ids, in the given order.
    static QList<QList<qint64>> tranches(const QList<qint64>& ids, qsizetype taille);

    // One collection read per slice of `taille` ids, with the filter `filtre` = "[ids]" and the
    // selected shop, all started at once. The answers in slice order; once every read has
    // ended, the first failure is passed on.
    // Awaits every task in order; once all have ended, the first failure is passed on.
    template <typename T>
    static QCoro::Task<QList<T>> attendreToutes(std::vector<QCoro::Task<T>> taches)
    {
        QList<T> reponses;
        std::exception_ptr echec;
        for (QCoro::Task<T>& tache : taches) {
            try {
                reponses.append(co_await tache);
            } catch (...) {
                if (!echec)
                    echec = std::current_exception();
            }
        }
        if (echec)
            std::rethrow_exception(echec);
        co_return reponses;
    }

    // At most this many reads of one series are under way at once: a slow shop answers them in
    // turn rather than all of them waiting together.
    static constexpr std::size_t lecturesEnVolMax = 4;

    // Starts each read when one of the `enVolMax` under way ends. The answers in the reads'
    // order; after a failure no further read starts and, once those under way have ended, the
    // failure is passed on.
    template <typename T>
    static QCoro::Task<QList<T>> executerBornees(std::vector<std::function<QCoro::Task<T>()>> lectures,
                                                 std::size_t enVolMax = lecturesEnVolMax)
    {
        auto file = std::make_shared<FileLectures<T>>();
        file->reponses.resize(lectures.size());
        file->lectures = std::move(lectures);
        std::vector<QCoro::Task<>> files;
        for (std::size_t k = 0; k < std::min(enVolMax, file->lectures.size()); ++k)
            files.push_back(_viderFile(file));
        for (QCoro::Task<>& f : files)
            co_await f;
        if (file->echec)
            std::rethrow_exception(file->echec);
        QList<T> reponses;
        for (std::optional<T>& reponse : file->reponses)
            reponses.append(std::move(*reponse));
        co_return reponses;
    }

    static QCoro::Task<QStringList> lireParTranches(QString cleCollection, QString filtre, QList<qint64> ids,
                                                    qsizetype taille, Serveur serveur,
                                                    std::shared_ptr<ServiceDebug> debug, QString libelle);

    // One DELETE per id, in order, to "<ressource>/<id>" for every shop; a refused one is logged
    // by the frame and the next id follows. The ids the shop did not delete, in order.
    static QCoro::Task<QList<qint64>> supprimerUnParUn(QString ressource, QList<qint64> ids,
                                                       std::function<QString(qint64)> entite, Serveur serveur,
                                                       std::shared_ptr<ServiceDebug> debug, QString libelle);

    // The text of the language element `index` of a body: its own text when it is not blank;
    // else the first non-blank text of the list, trimmed; else `argument`.
    static QString texteAvecRepli(const QStringList& textes, qsizetype index, const QString& argument);

    // [{"id": language, "value": text}, …] in list order.
    static QVariantList languesJson(const QList<QPair<qint64, QString>>& textes);

    // The file name and bytes of a local image: the file must exist and be a jpg, jpeg, png
    // or gif in any case (plain errors: "erreurs.fichier_image_non_trouve", else `cleFormat`
    // with "extension").
    static std::pair<QString, QByteArray> lireFichierImage(const QString& chemin, const QString& cleFormat);

    // The one image of an item ("images/categories/<id>"): the file must exist and be a jpg,
    // jpeg, png or gif (plain errors, without any request); it is added, and replaced when the
    // add fails. False, logged under "erreurs.erreur_upload_image", when it could not be sent.
    static QCoro::Task<bool> uploaderImageUnique(QString ressourceImages, qint64 id, QString chemin, Serveur serveur,
                                                 std::shared_ptr<ServiceDebug> debug, QString libelle);
    // Deletes it; an image already gone counts as deleted. Never fails.
    static QCoro::Task<bool> supprimerImageUnique(QString ressourceImages, qint64 id, QString entite, Serveur serveur,
                                                  std::shared_ptr<ServiceDebug> debug, QString libelle);

    // Logs the error at the error level under `cle` with `parametre` = `prefixe` and the
    // error's text, the error attached.
    static void journaliserEchec(const std::shared_ptr<ServiceDebug>& debug, const QString& libelle, const QString& cle,
                                 const QString& parametre, const QString& prefixe, std::exception_ptr erreur);
    // Logs the error at the error level under `cle` with "id" = `id` and "erreur" = the error's
    // text, the error attached.
    static void journaliserEchecId(const std::shared_ptr<ServiceDebug>& debug, const QString& libelle,
                                   const QString& cle, qint64 id, std::exception_ptr erreur);

private:
    template <typename T>
    struct FileLectures {
        std::vector<std::function<QCoro::Task<T>()>> lectures;
        std::vector<std::optional<T>> reponses;
        std::size_t suivante = 0;
        std::exception_ptr echec;
    };

    // Runs the next read not yet started, one after the other, until none is left.
    template <typename T>
    static QCoro::Task<> _viderFile(std::shared_ptr<FileLectures<T>> file)
    {
        while (!file->echec && file->suivante < file->lectures.size()) {
            const std::size_t i = file->suivante++;
            try {
                file->reponses[i] = co_await file->lectures[i]();
            } catch (...) {
                if (!file->echec)
                    file->echec = std::current_exception();
            }
        }
    }
};
