#include "donnees/workers/api/lecture_anticipee_api.h"

#include "donnees/workers/api/helper_worker_api.h"
#include "plateforme/taches.h"

#include <QList>
#include <QPromise>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

struct Anticipee {
    QString url;
    std::optional<LectureAnticipeeApi::Lecture> lecture; // none until the next write has gone
};

// The next send's read is started before the current send takes its own: two at most. The
// request layer runs on the interface thread only, and so does this list.
constexpr qsizetype anticipeesMax = 2;

QList<Anticipee>& anticipees()
{
    static QList<Anticipee> liste;
    return liste;
}

QCoro::Task<> lire(QString url, std::shared_ptr<QPromise<std::optional<ElementXmlBoutique>>> promesse)
{
    std::optional<ElementXmlBoutique> element;
    try {
        RequeteHttp requete;
        requete.url = url;
        requete.suivreRedirections = true;
        const ReponseHttp reponse = co_await HelperWorkerApi::envoyer(requete);
        if (reponse.statut == 200)
            element = ElementXmlBoutique(reponse.texte());
    } catch (...) {
        // The update reads the item again itself, and reports what fails then.
        element.reset();
    }
    promesse->addResult(element);
    promesse->finish();
}

// "products/5" written leaves the read of "products/6": another item of the same resource.
bool autreElementMemeRessource(const QString& urlLue, const QString& urlEcrite)
{
    const QString lu = QUrl(urlLue).path();
    const QString ecrit = QUrl(urlEcrite).path();
    const qsizetype finLu = lu.lastIndexOf(QLatin1Char('/'));
    const qsizetype finEcrit = ecrit.lastIndexOf(QLatin1Char('/'));
    return finLu > 0 && finLu == finEcrit && QStringView(lu).left(finLu) == QStringView(ecrit).left(finEcrit)
           && QStringView(lu).sliced(finLu + 1) != QStringView(ecrit).sliced(finEcrit + 1);
}

// The writes sent and not answered yet, by URL.
QList<QString>& ecrituresEnVol()
{
    static QList<QString> liste;
    return liste;
}

// The work waiting for the next write's body, by ticket.
QList<std::pair<quint64, std::function<void()>>>& travauxEnAttente()
{
    static QList<std::pair<quint64, std::function<void()>>> liste;
    return liste;
}

} // namespace

void LectureAnticipeeApi::anticiper(const QString& url)
{
    QList<Anticipee>& liste = anticipees();
    liste.removeIf([&](const Anticipee& a) { return a.url == url; });
    // A write in flight may change the item: a read made now could see it before or after.
    const QList<QString>& enVol = ecrituresEnVol();
    if (std::any_of(enVol.cbegin(), enVol.cend(), [&](const QString& e) { return !autreElementMemeRessource(url, e); }))
        return;
    if (liste.size() >= anticipeesMax)
        liste.removeFirst();
    liste.append(Anticipee{url, std::nullopt});
}

std::optional<LectureAnticipeeApi::Lecture> LectureAnticipeeApi::prendre(const QString& url)
{
    QList<Anticipee>& liste = anticipees();
    for (qsizetype i = 0; i < liste.size(); ++i) {
        if (liste.at(i).url == url) {
            std::optional<Lecture> lecture = liste.at(i).lecture;
            liste.removeAt(i);
            return lecture;
        }
    }
    return std::nullopt;
}

void LectureAnticipeeApi::avantEcriture(const QString& url)
{
    anticipees().removeIf([&](const Anticipee& a) { return !autreElementMemeRessource(a.url, url); });
    ecrituresEnVol().append(url);
}

void LectureAnticipeeApi::ecritureTerminee(const QString& url)
{
    ecrituresEnVol().removeOne(url);
    ecritureEnvoyee();
}

void LectureAnticipeeApi::ecritureEnvoyee()
{
    // Taken first: a work may wait for the write after.
    const QList<std::pair<quint64, std::function<void()>>> travaux = std::exchange(travauxEnAttente(), {});
    for (Anticipee& a : anticipees()) {
        if (a.lecture)
            continue;
        auto promesse = std::make_shared<QPromise<std::optional<ElementXmlBoutique>>>();
        promesse->start();
        a.lecture = promesse->future();
        demarrerDetache(lire(a.url, std::move(promesse)));
    }
    for (const auto& travail : travaux)
        travail.second();
}

void LectureAnticipeeApi::abandonner()
{
    anticipees().clear();
}

quint64 LectureAnticipeeApi::apresEcritureEnvoyee(std::function<void()> travail)
{
    static quint64 dernierTicket = 0;
    travauxEnAttente().append({++dernierTicket, std::move(travail)});
    return dernierTicket;
}

void LectureAnticipeeApi::executerMaintenant(quint64 ticket)
{
    QList<std::pair<quint64, std::function<void()>>>& liste = travauxEnAttente();
    for (qsizetype i = 0; i < liste.size(); ++i) {
        if (liste.at(i).first == ticket) {
            const std::function<void()> travail = std::move(liste[i].second);
            liste.removeAt(i);
            travail();
            return;
        }
    }
}
