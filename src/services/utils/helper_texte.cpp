/*
 * Turns free text into forms fit for a shop: slugs, shortened strings and text without markup. The
 * public functions chain small replacement steps whose order matters, since each step relies on
 * what the previous one left behind. They share lazily built regular expressions and one accent
 * table, all constant after their first use, and a cutting helper that respects surrogate pairs.
 */
#include "services/utils/helper_texte.h"

#include <QRegularExpression>
#include <array>
#include <utility>

namespace {

QRegularExpression regex(const char* motif)
{
    // \s must match every Unicode white-space character, not only ASCII ones.
    return QRegularExpression(QString::fromUtf8(motif), QRegularExpression::UseUnicodePropertiesOption);
}

const QRegularExpression& horsSlug()
{
    // Function-local statics are compiled on first call and initialised once even when several
    // threads arrive together; the other patterns below follow the same scheme.
    static const QRegularExpression r = regex("[^a-zA-Z0-9\\s-]");
    return r;
}

const QRegularExpression& blancs()
{
    static const QRegularExpression r = regex("\\s+");
    return r;
}

const QRegularExpression& tirets()
{
    static const QRegularExpression r = regex("-+");
    return r;
}

const QRegularExpression& tiretsAuxBouts()
{
    static const QRegularExpression r = regex("^-+|-+$");
    return r;
}

const QRegularExpression& balise()
{
    // The class [^>] also matches line breaks, so a tag spread over several lines goes in one
    // piece. A "<" with no ">" after it is left in the text.
    static const QRegularExpression r = regex("<[^>]*>");
    return r;
}

const QRegularExpression& entiteNommee()
{
    // Letters only: "&nbsp;" matches, while numeric forms such as "&#39;" do not and stay as they
    // are.
    static const QRegularExpression r = regex("&[a-zA-Z]+;");
    return r;
}

const std::array<std::pair<QString, QString>, 11>& remplacementsAccents()
{
    // Holds lower-case letters only, so the text must be lowered before the lookup; a capital "É"
    // would find no entry and then be dropped as a non-slug character.
    static const std::array<std::pair<QString, QString>, 11> table{{
        {QStringLiteral("àáâãäå"), QStringLiteral("a")},
        {QStringLiteral("èéêë"), QStringLiteral("e")},
        {QStringLiteral("ìíîï"), QStringLiteral("i")},
        {QStringLiteral("òóôõö"), QStringLiteral("o")},
        {QStringLiteral("ùúûü"), QStringLiteral("u")},
        {QStringLiteral("ýÿ"), QStringLiteral("y")},
        {QStringLiteral("ñ"), QStringLiteral("n")},
        {QStringLiteral("ç"), QStringLiteral("c")},
        {QStringLiteral("æ"), QStringLiteral("ae")},
        {QStringLiteral("œ"), QStringLiteral("oe")},
        {QStringLiteral("ß"), QStringLiteral("ss")},
    }};
    return table;
}

// The first `longueur` units, one fewer when the cut would split a surrogate pair: a lone
// half of a character would reach the shop as a corrupted character.
QString debut(const QString& texte, qsizetype longueur)
{
    if (longueur <= 0)
        return {};
    if (longueur >= texte.size())
        return texte;
    if (texte.at(longueur - 1).isHighSurrogate())
        --longueur;
    return texte.left(longueur);
}

QString reduireBlancs(QString texte)
{
    return texte.replace(blancs(), QStringLiteral(" ")).trimmed();
}

} // namespace

QString HelperTexte::genererSlug(const QString& texte)
{
    QString slug = texte.trimmed().toLower();
    QString remplace;
    remplace.reserve(slug.size());
    for (const QChar c : std::as_const(slug)) {
        QString remplacement(c);
        for (const auto& [lettres, par] : remplacementsAccents()) {
            if (lettres.contains(c)) {
                remplacement = par;
                break;
            }
        }
        remplace += remplacement;
    }
    // Removal precedes the blank and hyphen steps so that gaps it opens get closed: "rose & cie"
    // becomes "rose  cie" with two blanks, then "rose cie", then "rose-cie".
    remplace.remove(horsSlug());
    remplace.replace(blancs(), QStringLiteral(" "));
    remplace.replace(QLatin1Char(' '), QLatin1Char('-'));
    remplace.replace(tirets(), QStringLiteral("-"));
    // Runs last because edge hyphens can come from the text itself: "- rose" turns into "--rose",
    // then "-rose", and finally "rose".
    remplace.remove(tiretsAuxBouts());
    return remplace;
}

QString HelperTexte::tronquer(const QString& texte, int longueurMax)
{
    if (texte.size() <= longueurMax)
        return texte;
    const QString coupe = debut(texte, longueurMax);
    const qsizetype dernierBlanc = coupe.lastIndexOf(QLatin1Char(' '));
    // The comparison is strict. With a limit of 10, a last blank at index 8 cuts there, but one at
    // index 7 does not, and the text is then cut inside the word to keep most of its length.
    if (dernierBlanc >= 0 && static_cast<double>(dernierBlanc) > 0.7 * longueurMax)
        return coupe.left(dernierBlanc);
    return coupe;
}

QString HelperTexte::nettoyerPourMeta(const QString& texte)
{
    QString propre = texte;
    // A blank rather than nothing, so that "<p>a</p><p>b</p>" yields "a b" and not "ab".
    propre.replace(balise(), QStringLiteral(" "));
    propre.replace(entiteNommee(), QStringLiteral(" "));
    // Blanks are collapsed before the cut, so the 255 units are spent on visible text and not on
    // the gaps left by tags.
    return debut(reduireBlancs(propre), 255);
}

QString HelperTexte::nettoyerHtml(const QString& texte)
{
    if (texte.isEmpty())
        return {};
    QString propre = texte;
    propre.replace(balise(), QStringLiteral(" "));
    return reduireBlancs(propre);
}
