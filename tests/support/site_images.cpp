/*
 * Serves canned HTTP answers on a loopback port, picked by the path of the request. The
 * constructor installs one catch-all handler and listens; each request then reaches traiter(),
 * which records its path before choosing an answer. Most answers are written whole by repondre(),
 * while the slow one hands its responder to a timer that feeds the socket. All of it runs on the
 * event loop, so a test that blocks this object's thread gets no answer.
 */
#include "site_images.h"

#include "services/utils/images_import.h"

#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QImage>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <stdexcept>

namespace tests {

namespace {

QByteArray png()
{
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

void repondre(QHttpServerResponder& repondeur, int statut, const QByteArray& type, const QByteArray& corps,
              const QByteArray& location = {})
{
    repondeur.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(statut));
    repondeur.writeHeader("Content-Type", type);
    if (!location.isEmpty())
        repondeur.writeHeader("Location", location);
    repondeur.writeHeader("Content-Length", QByteArray::number(corps.size()));
    repondeur.writeBody(corps);
    // Pushes the buffered answer out now instead of waiting for the next turn of the event loop.
    if (QTcpSocket* socket = repondeur.socket())
        socket->flush();
}

} // namespace

SiteImages::SiteImages() : _serveur(std::make_unique<QHttpServer>())
{
    // No route is registered, so every request lands here. The handler receives the responder
    // itself, which lets an answer outlive the call.
    _serveur->setMissingHandler(
        [this](const QHttpServerRequest& requete, QHttpServerResponder&& repondeur) { traiter(requete, std::move(repondeur)); });
    // Port 0 lets the system choose a free port; a returned 0 means that listening failed.
    _port = _serveur->listen(QHostAddress::LocalHost, 0);
    if (_port == 0)
        throw std::runtime_error("site d'images: aucun port libre");
}

// Defined here because the unique_ptr needs the complete QHttpServer, which the header only
// forward-declares.
SiteImages::~SiteImages() = default;

QString SiteImages::url(const QString& chemin) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(chemin);
}

void SiteImages::traiter(const QHttpServerRequest& requete, QHttpServerResponder&& repondeur)
{
    const QString chemin = requete.url().path();
    _demandes.append(chemin);
    if (chemin == QLatin1String("/a.PNG"))
        return repondre(repondeur, 200, "image/png", png());
    if (chemin == QLatin1String("/erreur.png"))
        return repondre(repondeur, 500, "text/plain", "panne");
    // The declared type claims an image, so only a look at the bytes can tell it is none.
    if (chemin == QLatin1String("/texte.png"))
        return repondre(repondeur, 200, "image/png", "bonjour, je ne suis pas une image");
    // The body begins with a real PNG, and its zero padding alone already reaches tailleMax.
    if (chemin == QLatin1String("/gros.png"))
        return repondre(repondeur, 200, "image/png", png() + QByteArray(ImagesImport::tailleMax, '\0'));
    if (chemin == QLatin1String("/vers-ftp.png"))
        return repondre(repondeur, 302, "text/plain", {}, "ftp://127.0.0.1/a.png");
    if (chemin == QLatin1String("/vers-fichier.png"))
        return repondre(repondeur, 302, "text/plain", {}, "file:///etc/passwd");
    if (chemin.startsWith(QLatin1String("/redirige/"))) {
        // Field 0 is the empty text before the first slash, so "/redirige/3" gives 3, then goes
        // through 2 and 1 to /a.PNG. A text that is no number gives 0 and ends the chain at once.
        const int n = chemin.section(u'/', 2).toInt();
        const QByteArray suite = n <= 1 ? QByteArray("/a.PNG") : "/redirige/" + QByteArray::number(n - 1);
        return repondre(repondeur, 302, "text/plain", {}, suite);
    }
    if (chemin == QLatin1String("/lent.png")) {
        // Headers at once, then one byte at a time, for as long as the client listens.
        auto partage = std::make_shared<QHttpServerResponder>(std::move(repondeur));
        const QPointer<QTcpSocket> socket = partage->socket();
        const QByteArray corps = png();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(corps.size())
                      + "\r\n\r\n");
        auto* minuterie = new QTimer(this);
        auto envoyes = std::make_shared<qsizetype>(0);
        // Capturing partage keeps the responder alive between ticks; deleting the timer destroys
        // the lambda and releases it. The QPointer turns null if the socket goes first.
        QObject::connect(minuterie, &QTimer::timeout, minuterie, [minuterie, partage, socket, corps, envoyes] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState || *envoyes >= corps.size()) {
                minuterie->deleteLater();
                return;
            }
            socket->write(corps.constData() + *envoyes, 1);
            ++*envoyes;
        });
        minuterie->start(200);
        return;
    }
    repondre(repondeur, 404, "text/plain", "introuvable");
}

} // namespace tests
