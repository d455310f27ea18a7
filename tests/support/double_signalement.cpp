/*
 * Plays a bug-report service over HTTP: the server hands its requests to traiter(), which first
 * stores each in the object's list, then answers with the reply set last, which holds until
 * another is set. The event loop does the serving, so a test must let it run to get an answer.
 */
#include "support/double_signalement.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <stdexcept>

namespace tests {

namespace {

// Follows the order of HTTP: status line, headers, then body. Content-Length is computed here, so
// callers must not pass it among their headers.
void ecrireReponseSignalement(QHttpServerResponder& repondeur, int statut, const QByteArray& corps,
                              const QList<QPair<QByteArray, QByteArray>>& entetes = {})
{
    repondeur.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(statut));
    for (const auto& [nom, valeur] : entetes)
        repondeur.writeHeader(nom, valeur);
    repondeur.writeHeader("Content-Length", QByteArray::number(corps.size()));
    repondeur.writeBody(corps);
}

} // namespace

DoubleSignalement::DoubleSignalement() : _serveur(std::make_unique<QHttpServer>())
{
    _serveur->setMissingHandler(
        [this](const QHttpServerRequest& requete, QHttpServerResponder&& repondeur) { traiter(requete, std::move(repondeur)); });
    // Port 0 lets the system pick a free one; a result of 0 means that listening failed.
    _port = _serveur->listen(QHostAddress::LocalHost, 0);
    if (_port == 0)
        throw std::runtime_error("double de signalement: aucun port libre");
}

// Defined where QHttpServer is complete: the header only forward-declares it, and unique_ptr needs
// the full type to delete it.
DoubleSignalement::~DoubleSignalement() = default;

QString DoubleSignalement::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/api/bug-report").arg(_port);
}

QByteArray DoubleSignalement::corpsErreurLong()
{
    // Each turn adds one digit, so the loop ends at exactly 5,000: "E" and 4,999 digits, the last
    // an 8.
    QByteArray corps("E");
    for (int i = 0; corps.size() < 5000; ++i)
        corps += QByteArray::number(i % 10);
    return corps.left(5000);
}

QByteArray DoubleSignalement::corpsErreur200()
{
    return QByteArray(200, 'x');
}

void DoubleSignalement::traiter(const QHttpServerRequest& requete, QHttpServerResponder&& repondeur)
{
    RequeteSignalement recue;
    recue.methode = requete.method() == QHttpServerRequest::Method::Post ? QStringLiteral("POST") : QStringLiteral("AUTRE");
    recue.chemin = requete.url().path();
    recue.typeContenu = QString::fromLatin1(requete.value("Content-Type"));
    recue.corps = requete.body();
    // Recorded before the answer is chosen, so a request left in silence is listed too.
    _requetes.append(recue);

    const QList<QPair<QByteArray, QByteArray>> json{{"Content-Type", "application/json"}};
    switch (_reponse) {
    case ReponseSignalement::succes: ecrireReponseSignalement(repondeur, 200, R"({"success":true})", json); return;
    case ReponseSignalement::succesFaux: ecrireReponseSignalement(repondeur, 200, R"({"success":false})", json); return;
    case ReponseSignalement::sansSucces: ecrireReponseSignalement(repondeur, 200, R"({"message":"ok"})", json); return;
    case ReponseSignalement::creeSucces: ecrireReponseSignalement(repondeur, 201, R"({"success":true})", json); return;
    case ReponseSignalement::erreurServeur: ecrireReponseSignalement(repondeur, 500, corpsErreurLong()); return;
    case ReponseSignalement::erreur200Caracteres: ecrireReponseSignalement(repondeur, 500, corpsErreur200()); return;
    case ReponseSignalement::nonJson: ecrireReponseSignalement(repondeur, 200, "<html>merci</html>"); return;
    case ReponseSignalement::redirectionAutreHote:
        ecrireReponseSignalement(repondeur, 307, {},
                                 {{"Location", QStringLiteral("http://localhost:%1/api/bug-report").arg(_port).toUtf8()}});
        return;
    case ReponseSignalement::silence: {
        // Held without a byte; the client gives up first.
        auto partage = std::make_shared<QHttpServerResponder>(std::move(repondeur));
        // Turns null when the socket is deleted, which tells the timer that no one is left to
        // answer.
        const QPointer<QTcpSocket> socket = partage->socket();
        // The lambda shares ownership of the responder, which must outlive this call. With `this`
        // as context, the timer does not fire once the double is destroyed.
        QTimer::singleShot(8000, this, [partage, socket] {
            if (socket)
                ecrireReponseSignalement(*partage, 200, R"({"success":true})");
        });
        return;
    }
    }
}

} // namespace tests
