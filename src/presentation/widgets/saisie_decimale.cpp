#include "presentation/widgets/saisie_decimale.h"

#include "plateforme/traductions.h"

#include <QEvent>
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

// Digits, at most one separator (the point or `separateur`), a leading sign when allowed: what
// may still become a number.
bool formeAcceptable(const QString& texte, bool signe, QChar separateur = separateurLangue())
{
    bool separateurVu = false;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        if (c >= u'0' && c <= u'9')
            continue;
        if (i == 0 && signe && (c == u'+' || c == u'-'))
            continue;
        if ((c == u'.' || c == separateur) && !separateurVu) {
            separateurVu = true;
            continue;
        }
        return false;
    }
    return true;
}

// Keeps a field's number readable across a change of the interface language: the separator
// typed in the former language becomes the new one's ("14,20" in fr is "14.20" in en), so a
// value typed and not yet saved still reads as the same number.
class SeparateurSuitLangue : public QObject {
public:
    SeparateurSuitLangue(QLineEdit* champ, bool signe)
        : QObject(champ), _champ(champ), _signe(signe), _separateur(separateurLangue())
    {
        champ->installEventFilter(this);
    }

    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (objet == _champ && evenement->type() == QEvent::LanguageChange)
            _suivre();
        return QObject::eventFilter(objet, evenement);
    }

private:
    void _suivre()
    {
        const QChar ancien = _separateur;
        _separateur = separateurLangue();
        const QString texte = _champ->text();
        if (ancien == _separateur || !formeAcceptable(texte, _signe, ancien))
            return;
        QString converti = texte;
        for (QChar& c : converti) {
            if (c == u'.' || c == ancien)
                c = _separateur;
        }
        if (converti == texte)
            return;
        const int curseur = _champ->cursorPosition();
        _champ->setText(converti);
        _champ->setCursorPosition(curseur);
    }

    QLineEdit* _champ;
    bool _signe;
    QChar _separateur;
};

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
    new SeparateurSuitLangue(champ, options.signe);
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
