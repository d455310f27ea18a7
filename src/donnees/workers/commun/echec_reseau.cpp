/*
 * Brings network failures from two sources, Qt's network replies and the MySQL client, down to one
 * shared set of natures. Each nature has a fixed text marker, to which a detail may be added, and
 * EchecReseau builds its text and its recoverable answer from the nature it holds.
 */
#include "donnees/workers/commun/echec_reseau.h"

#include <QRegularExpression>

QString marqueurEchecReseau(NatureEchecReseau nature)
{
    // Without a default label, the compiler can warn when a new nature has no marker here. The
    // nature "autre" leaves the switch and takes the general marker at the end.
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
    // Listed here rather than left to the default, which makes an unknown network error
    // recoverable.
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
    // Takes the codes not listed above, such as those Qt gives for HTTP error statuses;
    // estRecuperable then answers false for them.
    default:
        return NatureEchecReseau::autre;
    }
}

bool estCodeEchecReseauMysql(int code)
{
    return code == 2002 || code == 2003 || code == 2005 || code == 2006 || code == 2013;
}

// Goes from the most precise sign to the least: the code 2005, then the system error number in the
// message, then the code alone. Code 2003 with "(110)" gives delaiDepasse, but without a number it
// gives connexionRefusee.
NatureEchecReseau natureEchecReseauMysql(int code, const QString& message)
{
    // The system error the client writes ("… (111)", "… (111 \"Connection refused\")",
    // "system error: 110"); Linux numbers: ECONNREFUSED, ETIMEDOUT, ENETUNREACH, EHOSTUNREACH,
    // ECONNRESET.
    static const QRegularExpression erreurSysteme(QStringLiteral("(?:system error: |\\()(\\d+)\\b"));
    if (code == 2005)
        return NatureEchecReseau::hoteIntrouvable;
    const QRegularExpressionMatch trouve = erreurSysteme.match(message);
    // Without a match the value is 0, which fits no case and leaves the choice to the code. Only
    // the first number found in the message is looked at.
    switch (trouve.hasMatch() ? trouve.captured(1).toInt() : 0) {
    case 111:
        return NatureEchecReseau::connexionRefusee;
    case 110:
        return NatureEchecReseau::delaiDepasse;
    case 101:
    case 113:
        return NatureEchecReseau::reseauInaccessible;
    case 104:
        return NatureEchecReseau::connexionInterrompue;
    default:
        break;
    }
    // Reached when the message holds no known system error. Codes other than 2006 and 2013 end as
    // a refused connection, including codes that estCodeEchecReseauMysql does not accept, so
    // callers should test the code there first.
    return code == 2006 || code == 2013 ? NatureEchecReseau::connexionInterrompue : NatureEchecReseau::connexionRefusee;
}

QString texteEchecReseau(NatureEchecReseau nature, const QString& detail)
{
    const QString marqueur = marqueurEchecReseau(nature);
    // The marker comes first in both forms, for example "TimeoutException" alone or
    // "TimeoutException (detail)".
    return detail.isEmpty() ? marqueur : marqueur + QStringLiteral(" (") + detail + u')';
}

QString EchecReseau::texte() const
{
    return texteEchecReseau(_nature, _detail);
}

bool EchecReseau::estRecuperable() const
{
    // Written as exclusions, so a nature added later counts as recoverable unless it is named
    // here.
    return _nature != NatureEchecReseau::adresseInvalide && _nature != NatureEchecReseau::autre;
}
