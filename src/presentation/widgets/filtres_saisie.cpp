#include "presentation/widgets/filtres_saisie.h"

#include "presentation/widgets/saisie_decimale.h"

#include <QLineEdit>

QString FiltresSaisie::filtrer(const QString& texte) const
{
    QString resultat;
    resultat.reserve(texte.size());
    for (const QChar c : texte) {
        const QString un(c);
        // 0 to 9 only, as the validation reads numbers: other scripts' digits would be typed
        // in, then refused.
        if (chiffresSeulement && (c < u'0' || c > u'9'))
            continue;
        if (!caracteresAcceptes.pattern().isEmpty() && !caracteresAcceptes.match(un).hasMatch())
            continue;
        if (!caracteresRefuses.pattern().isEmpty() && caracteresRefuses.match(un).hasMatch())
            continue;
        resultat.append(c);
    }
    if (longueurMax && resultat.size() > *longueurMax)
        resultat.truncate(*longueurMax);
    return resultat;
}

void FiltresSaisie::appliquer(QLineEdit* champ) const
{
    if (decimal || entier) {
        // A whole number's sign and separator are kept as typed: dropping them would turn
        // "-5" into 5 and "1,5" into 15.
        SaisieDecimale::appliquer(champ, {.signe = entier});
        return;
    }
    champ->setValidator(new ValidateurFiltresSaisie(*this, champ));
}

ValidateurFiltresSaisie::ValidateurFiltresSaisie(FiltresSaisie filtres, QObject* parent)
    : QValidator(parent), _filtres(std::move(filtres))
{
}

QValidator::State ValidateurFiltresSaisie::validate(QString& texte, int& position) const
{
    const QString filtre = _filtres.filtrer(texte);
    if (filtre != texte) {
        // The cursor moves back by the characters dropped before it.
        const int avant = static_cast<int>(_filtres.filtrer(texte.left(position)).size());
        texte = filtre;
        position = qMin(avant, static_cast<int>(texte.size()));
    }
    return Acceptable;
}
