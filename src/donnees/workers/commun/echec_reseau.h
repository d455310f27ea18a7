#pragma once
// Failures to reach a peer, classified once. Each kind gives the marker text that starts the
// error's text ("SocketException: Connection refused", "TimeoutException"…): the connection
// state of the current server and the connection test decide on these markers, so every layer
// that reaches the network (HTTP, the shop's MySQL database) maps its own error codes to a
// kind here and never writes a marker of its own.
#include "config/exceptions.h"

#include <QNetworkReply>
#include <QString>

enum class NatureEchecReseau {
    connexionRefusee,     // nothing listens on the port
    hoteIntrouvable,      // the name does not resolve
    reseauInaccessible,   // no route, network down
    connexionInterrompue, // the peer closed or reset the connection before answering
    delaiDepasse,         // no answer in time
    poigneeTls,           // TLS handshake refused (certificate, protocol)
    protocoleHttp,        // the peer's answer is not valid HTTP
    adresseInvalide,      // the address cannot be requested (no host, unknown scheme)
    autre,
};

// The marker text of a kind, such as "SocketException: Connection refused".
QString marqueurEchecReseau(NatureEchecReseau nature);

// The kind of a Qt network error that came without any HTTP status (a reply that carries a
// status is an answer, whatever its error code).
NatureEchecReseau natureEchecReseau(QNetworkReply::NetworkError erreur);

// The MySQL client's codes for a connection that could not be made or was lost: cannot
// connect (local socket or TCP), unknown host, server gone away, connection lost.
bool estCodeEchecReseauMysql(int code);
// The kind of such a client error. The system error the client writes at the end of its text
// ("… (111)", "system error: 110") tells a refusal, an unreachable network, a reset and a
// time-out apart; without one the code decides.
NatureEchecReseau natureEchecReseauMysql(int code, const QString& message);

// The text of a failure of that kind: its marker, followed by the detail in parentheses when
// there is one.
QString texteEchecReseau(NatureEchecReseau nature, const QString& detail);

// A request that got no answer. Its text is the kind's marker followed by the detail in
// parentheses; the detail (Qt's own text, which may hold the requested URL) is masked by
// whoever builds it.
class EchecReseau : public ExceptionQuorbelin {
public:
    EchecReseau(NatureEchecReseau nature, QString detail) : _nature(nature), _detail(std::move(detail)) {}
    NatureEchecReseau nature() const { return _nature; }
    const QString& detail() const { return _detail; }
    QString texte() const override;

    // Whether trying again may succeed: every kind but an invalid address and the others.
    bool estRecuperable() const;

private:
    NatureEchecReseau _nature;
    QString _detail;
};
