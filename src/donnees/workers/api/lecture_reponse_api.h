#pragma once
// What the entity workers of the web service share to read the shop's answers: the items of a
// collection read, and the member readers whose rules differ from the lenient row readers of
// lecture_valeurs.h.
#include "donnees/workers/api/helper_worker_api.h"

#include <QCoro/QCoroTask>
#include <exception>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class ServiceDebug;

namespace lecture_api {

// A collection read (HelperWorkerApi::executerRequeteGetElementsJson) and its items. An unusable
// answer raises ErreurFormat, as the frame does for an unreadable body; the failures of the
// request itself pass unchanged. List readers let it through: caught as "no item", it would
// let a synchronising save empty the cache.
QCoro::Task<QVariantList> lireElements(QString cleCollection, QString chemin, Serveur serveur,
                                       std::shared_ptr<ServiceDebug> debug, QString libelle,
                                       OptionsLectureApi options = {});

bool estObjet(const QVariant& valeur);

// True exactly when the value's text is "1": the text or the number 1 (a JSON true is not).
bool drapeauUn(const QVariant& valeur);

// The value's text; nothing when the member is absent or null.
std::optional<QString> texteOptionnel(const QVariant& valeur);

// The shop's zero date or an empty text: no date; else a date, nothing when it does not read.
std::optional<DateHeure> dateOptionnelle(const QVariant& valeur);

// An error's text as a log line or a message may carry it (the key masked).
QString texteErreurMasque(std::exception_ptr erreur);

// A warning (not important) under `cle` with "erreur" = the error's text.
void journaliserEchecElement(ServiceDebug& debug, const QString& source, const QString& cle, std::exception_ptr erreur);

// The entities of the items that are JSON objects, in order; an item whose building fails is
// logged by journaliserEchecElement and left out.
template <typename T, typename Construction>
QList<T> construireElements(const QVariantList& elements, Construction construire, ServiceDebug& debug,
                            const QString& source, const QString& cleEchec)
{
    QList<T> resultat;
    for (const QVariant& element : elements) {
        if (!estObjet(element))
            continue;
        try {
            resultat.append(construire(element.value<Ligne>()));
        } catch (...) {
            journaliserEchecElement(debug, source, cleEchec, std::current_exception());
        }
    }
    return resultat;
}

} // namespace lecture_api
