#pragma once
// A double of the maker's bug-report service on QHttpServer (127.0.0.1, a free port): every
// request is recorded, and each answers as the test set it: a confirmed report, a refusal, a
// server error, an unreadable body, a redirect to another host, or nothing at all.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace tests {

enum class ReponseSignalement {
    succes,              // 200 {"success": true}
    succesFaux,          // 200 {"success": false}
    sansSucces,          // 200 {"message": "ok"}
    creeSucces,          // 201 {"success": true}
    erreurServeur,       // 500 with a 5,000-character body
    erreur200Caracteres, // 500 with a body of exactly 200 characters
    nonJson,             // 200 with a body that is not JSON
    redirectionAutreHote,// 307 to the same port under "localhost"
    silence,             // nothing, for 8 s
};

struct RequeteSignalement {
    QString methode;
    QString chemin;
    QString typeContenu;
    QByteArray corps;
};

class DoubleSignalement : public QObject {
public:
    DoubleSignalement();
    ~DoubleSignalement() override;

    // The report address on this double: "http://127.0.0.1:<port>/api/bug-report".
    QString url() const;
    void definirReponse(ReponseSignalement reponse) { _reponse = reponse; }
    const QList<RequeteSignalement>& requetes() const { return _requetes; }
    // The body of the server error (5,000 characters, "E" then digits).
    static QByteArray corpsErreurLong();
    static QByteArray corpsErreur200();

private:
    void traiter(const QHttpServerRequest& requete, QHttpServerResponder&& repondeur);

    std::unique_ptr<QHttpServer> _serveur;
    quint16 _port = 0;
    ReponseSignalement _reponse = ReponseSignalement::succes;
    QList<RequeteSignalement> _requetes;
};

} // namespace tests
