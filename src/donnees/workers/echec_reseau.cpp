/*
 * Turns the kind of a network failure into its marker text, and Qt's network codes into such a
 * kind. An EchecReseau keeps the kind it was given and builds its text from the marker and the
 * detail when asked. Several Qt codes share one kind, so the exact code cannot be found again from
 * it.
 */
#include "donnees/workers/echec_reseau.h"

QString marqueurEchecReseau(NatureEchecReseau nature)
{
    switch (nature) {
    case NatureEchecReseau::connexionRefusee:
        return QStringLiteral("SocketException: Connection refused");
    case NatureEchecReseau::hoteIntrouvable:
        return QStringLiteral("SocketException: Failed host lookup");
    case NatureEchecReseau::reseauInaccessible:
        return QStringLiteral("SocketException: Network is unreachable");
    case NatureEchecReseau::connexionInterrompue:
        return QStringLiteral("SocketException: Connection reset by peer");
    case NatureEchecReseau::delaiDepasse:
        return QStringLiteral("TimeoutException");
    case NatureEchecReseau::poigneeTls:
        return QStringLiteral("HandshakeException: TLS handshake failed");
    case NatureEchecReseau::protocoleHttp:
        return QStringLiteral("HttpException: Invalid HTTP answer");
    case NatureEchecReseau::adresseInvalide:
        return QStringLiteral("FormatException: Invalid URL");
    case NatureEchecReseau::autre:
        // Leaves the switch for the general marker below. With no default label, the compiler can
        // warn when a new kind has no case.
        break;
    }
    return QStringLiteral("ClientException");
}

NatureEchecReseau natureEchecReseau(QNetworkReply::NetworkError erreur)
{
    switch (erreur) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return NatureEchecReseau::connexionRefusee;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return NatureEchecReseau::hoteIntrouvable;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return NatureEchecReseau::reseauInaccessible;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
    // The connection closed after a creation's body was sent, which cannot be sent again.
    case QNetworkReply::ContentReSendError:
        return NatureEchecReseau::connexionInterrompue;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return NatureEchecReseau::delaiDepasse;
    case QNetworkReply::SslHandshakeFailedError:
        return NatureEchecReseau::poigneeTls;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError:
        return NatureEchecReseau::protocoleHttp;
    case QNetworkReply::ProtocolUnknownError:
        return NatureEchecReseau::adresseInvalide;
    // Takes in HTTP status errors such as ContentNotFoundError too, hence the condition that the
    // error came without a status.
    default:
        return NatureEchecReseau::autre;
    }
}

// The marker stands first: delaiDepasse with the detail "5 s" gives "TimeoutException (5 s)", and
// an empty detail gives the bare marker without parentheses.
QString EchecReseau::texte() const
{
    const QString marqueur = marqueurEchecReseau(_nature);
    return _detail.isEmpty() ? marqueur : marqueur + QStringLiteral(" (") + _detail + u')';
}

// A kind added later counts as recoverable unless it is excluded here.
bool EchecReseau::estRecuperable() const
{
    return _nature != NatureEchecReseau::adresseInvalide && _nature != NatureEchecReseau::autre;
}
