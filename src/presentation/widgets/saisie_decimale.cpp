#include "presentation/widgets/saisie_decimale.h"

#include "plateforme/traductions.h"

#include <QLineEdit>
#include <QLocale>
#include <QToolTip>
#include <cmath>

namespace {

// The interface language's decimal separator, read when asked so a language switch applies.
QChar separateurLangue()
{
    const QString separateur = QLocale().decimalPoint();
    return separateur.size() == 1 ? separateur.at(0) : QChar(u'.');
}

bool estSeparateur(QChar c)
{
    return c == u'.' || c == separateurLangue();
}

// Digits, at most one separator, a leading sign when allowed: what may still become a number.
bool formeAcceptable(const QString& texte, bool signe)
{
    bool separateurVu = false;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        if (c >= u'0' && c <= u'9')
            continue;
        if (i == 0 && signe && (c == u'+' || c == u'-'))
            continue;
        if (estSeparateur(c) && !separateurVu) {
            separateurVu = true;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

std::optional<double> SaisieDecimale::lire(const QString& texte)
{
    QString t = texte.trimmed();
    if (t.isEmpty() || !formeAcceptable(t, true))
        return std::nullopt;
    t.replace(separateurLangue(), u'.');
    bool ok = false;
    const double valeur = t.toDouble(&ok);
    if (!ok || !std::isfinite(valeur))
        return std::nullopt;
    return valeur;
}

QString SaisieDecimale::texte(double valeur, std::optional<int> decimales)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (decimales)
        return locale.toString(valeur, 'f', *decimales);
    QString t = locale.toString(valeur, 'f', QLocale::FloatingPointShortest);
    if (!t.contains(locale.decimalPoint()))
        t += locale.decimalPoint() + QLatin1Char('0');
    return t;
}

QString SaisieDecimale::montant(double valeur)
{
    return QLocale().toString(valeur, 'f', 2) + QStringLiteral(" €");
}

QString SaisieDecimale::caracteresAcceptes(const OptionsSaisieDecimale& options)
{
    QString texte = QStringLiteral("0-9");
    if (options.signe)
        texte += QStringLiteral(" + -");
    texte += QLatin1Char(' ');
    texte += separateurLangue();
    if (separateurLangue() != u'.')
        texte += QStringLiteral(" .");
    return texte;
}

void SaisieDecimale::appliquer(QLineEdit* champ, OptionsSaisieDecimale options)
{
    champ->setValidator(new ValidateurDecimal(options, champ));
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QObject::connect(champ, &QLineEdit::inputRejected, champ, [champ, options] {
        QToolTip::showText(champ->mapToGlobal(QPoint(0, champ->height())),
                           traduire(QStringLiteral("erreurs.caractere_refuse_nombre"),
                                    {{QStringLiteral("caracteres"), caracteresAcceptes(options)}}),
                           champ);
    });
}

ValidateurDecimal::ValidateurDecimal(OptionsSaisieDecimale options, QObject* parent)
    : QValidator(parent), _options(options)
{
}

QValidator::State ValidateurDecimal::validate(QString& texte, int&) const
{
    // Acceptable while typing even when not yet a number ("", "-", ","): the dialog's check
    // says what is missing when it is saved.
    return formeAcceptable(texte, _options.signe) ? Acceptable : Invalid;
}
