#pragma once
// A web site of images for the import tests, on QHttpServer beside the shop double: the
// addresses an import file may name, each answering one way.
//   /a.PNG           a real PNG (image/png)
//   /absent.png      404              /erreur.png   500
//   /texte.png       200, a text body (not an image)
//   /gros.png        200, one byte more than an import accepts
//   /lent.png        200, a PNG sent one byte every 200 ms
//   /vers-ftp.png    302 to an ftp:// address     /vers-fichier.png  302 to file:///etc/passwd
//   /redirige/<n>    n redirects in all (302 to /redirige/<n-1>), the last to /a.PNG
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace tests {

class SiteImages : public QObject {
public:
    SiteImages();
    ~SiteImages() override;

    QString url(const QString& chemin) const; // "http://127.0.0.1:<port>" + chemin
    // The paths asked, in order.
    const QList<QString>& demandes() const { return _demandes; }

private:
    void traiter(const QHttpServerRequest& requete, QHttpServerResponder&& repondeur);

    std::unique_ptr<QHttpServer> _serveur;
    quint16 _port = 0;
    QList<QString> _demandes;
};

} // namespace tests
