/*
 * Decides whether a link address is acceptable from its scheme alone, after cleaning it as a
 * browser would. raisonRefus calls nettoyer itself, so callers may pass raw input, but it returns
 * only a reason: a caller that wants the cleaned address must call nettoyer too.
 */
#include "presentation/widgets/editeur_html/adresses_liens.h"

#include "plateforme/traductions.h"

#include <QRegularExpression>
#include <QUrl>

namespace AdressesLiens {

QString nettoyer(const QString& adresse)
{
    QString nettoyee;
    nettoyee.reserve(adresse.size());
    // Done before the ends are trimmed and the scheme is read: " java\nscript:x" becomes
    // "javascript:x", whose scheme is then recognised and refused.
    for (const QChar c : adresse)
        if (c != u'\t' && c != u'\n' && c != u'\r')
            nettoyee.append(c);
    qsizetype debut = 0;
    qsizetype fin = nettoyee.size();
    while (debut < fin && nettoyee.at(debut).unicode() <= 0x20)
        ++debut;
    while (fin > debut && nettoyee.at(fin - 1).unicode() <= 0x20)
        --fin;
    return nettoyee.mid(debut, fin - debut);
}

std::optional<QString> raisonRefus(const QString& adresse)
{
    const QString nettoyee = nettoyer(adresse);
    if (nettoyee.isEmpty())
        return std::nullopt;
    // A scheme as browsers read one; without it the address is relative to the shop's page.
    static const QRegularExpression motifSchema(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    // "/page?a=b:c" does not match, since "/" cannot be in a scheme, and so counts as relative.
    const QRegularExpressionMatch schema = motifSchema.match(nettoyee);
    if (!schema.hasMatch())
        return std::nullopt;
    const QString nom = schema.captured(1).toLower();
    const QString reste = nettoyee.mid(schema.capturedLength());
    const auto incomplete = [&] {
        return traduire(QStringLiteral("editeur.lien_incomplet"), {{QStringLiteral("adresse"), nettoyee}});
    };
    if (nom == QLatin1String("http") || nom == QLatin1String("https")) {
        if (QUrl(nettoyee).host().isEmpty())
            return incomplete();
        return std::nullopt;
    }
    if (nom == QLatin1String("mailto") || nom == QLatin1String("tel")) {
        if (reste.trimmed().isEmpty())
            return incomplete();
        return std::nullopt;
    }
    return traduire(QStringLiteral("editeur.lien_schema_refuse"), {{QStringLiteral("schema"), nom}});
}

} // namespace AdressesLiens
