/*
 * Hands out named colours as references to objects built once, and assembles button styles from
 * them by value. The style methods share one helper that sets three colours and leaves the rest of
 * the struct at its defaults; compacterBouton then adjusts a copy. Date formatting stands apart:
 * it parses a text through DateHeure and pads the fields for display.
 */
#include "config/constantes_interface.h"

#include "plateforme/date_heure.h"

// The local static is built on the first call and lasts until the program ends, so callers may
// keep the reference. fromRgba is needed because QColor's constructor from a QRgb ignores the
// alpha byte, which would make the translucent colours opaque.
#define COULEUR_INTERFACE(nom, argb)                                \
    const QColor& ConstantesInterface::nom()                        \
    {                                                               \
        static const QColor couleur = QColor::fromRgba(argb);      \
        return couleur;                                             \
    }

// Values read 0xAARRGGBB: an alpha of 0x33 is 51 of 255, or 20 % opacity. Names that share a
// value, such as couleurBleuClair and couleurBleuMoyen, are separate objects, so changing one
// leaves the other as it was.
COULEUR_INTERFACE(couleurGrisFonce, 0xFF616161)
COULEUR_INTERFACE(couleurGrisClair, 0xFFEEEEEE)
COULEUR_INTERFACE(couleurGrisTresClair, 0xFFF5F5F5)
COULEUR_INTERFACE(couleurGrisTransparence20, 0x339E9E9E)
COULEUR_INTERFACE(couleurBleuFonce, 0xFF1565C0)
COULEUR_INTERFACE(couleurBleuClair, 0xFFBBDEFB)
COULEUR_INTERFACE(couleurBleuMoyen, 0xFFBBDEFB)
COULEUR_INTERFACE(couleurBleuTresClair, 0xFFE3F2FD)
COULEUR_INTERFACE(couleurBleuPale, 0xFFE3F2FD)
COULEUR_INTERFACE(couleurBleuTransparence40, 0x662196F3)
COULEUR_INTERFACE(couleurOrangeFonce, 0xFFF57C00)
COULEUR_INTERFACE(couleurOrangeClair, 0xFFFFE0B2)
COULEUR_INTERFACE(couleurOrangeTresClair, 0xFFFFF3E0)
COULEUR_INTERFACE(couleurRougeClair, 0xFFFFCDD2)
COULEUR_INTERFACE(couleurRougeTresClair, 0xFFFFEBEE)
COULEUR_INTERFACE(couleurVertFonce, 0xFF388E3C)
COULEUR_INTERFACE(couleurVertClair, 0xFFC8E6C9)
COULEUR_INTERFACE(couleurVertMoyen, 0xFFC8E6C9)
COULEUR_INTERFACE(couleurVertUltraClair, 0xFFE8F5E9)
COULEUR_INTERFACE(couleurVertTransparence80, 0xCC4CAF50)
COULEUR_INTERFACE(couleurVertTransparence50, 0x804CAF50)
COULEUR_INTERFACE(couleurVertTransparence30, 0x4D4CAF50)
COULEUR_INTERFACE(couleurVertTransparence05, 0x0D4CAF50)
COULEUR_INTERFACE(couleurVioletFonce, 0xFF7B1FA2)
COULEUR_INTERFACE(couleurVioletClair, 0xFFE1BEE7)
COULEUR_INTERFACE(couleurVioletTresClair, 0xFFF3E5F5)
COULEUR_INTERFACE(couleurNoirTransparence20, 0x33000000)
COULEUR_INTERFACE(couleurNoirTransparence60, 0x99000000)
COULEUR_INTERFACE(couleurBlancTransparence20, 0x33FFFFFF)

#undef COULEUR_INTERFACE

namespace {

StyleBoutonIcone style(const QColor& icone, const QColor& fond, QRgb bordure)
{
    StyleBoutonIcone resultat;
    resultat.couleurIcone = icone;
    resultat.couleurFond = fond;
    resultat.couleurBordure = QColor::fromRgba(bordure);
    return resultat;
}

QString deuxChiffresAffichage(int valeur)
{
    // Pads to at least two digits in base 10: 7 gives "07", 12 stays "12", and a longer number is
    // not cut.
    return QStringLiteral("%1").arg(valeur, 2, 10, QLatin1Char('0'));
}

} // namespace

StyleBoutonIcone ConstantesInterface::styleBoutonAjout()
{
    return style(couleurVertFonce(), couleurVertMoyen(), 0x804CAF50);
}

StyleBoutonIcone ConstantesInterface::styleBoutonSuppression()
{
    return style(QColor::fromRgba(0xFFF44336), couleurRougeClair(), 0x80F44336);
}

StyleBoutonIcone ConstantesInterface::styleBoutonGroupes()
{
    return style(couleurOrangeFonce(), couleurOrangeClair(), 0x80FF9800);
}

StyleBoutonIcone ConstantesInterface::styleBoutonReorganisation()
{
    return style(couleurGrisFonce(), couleurGrisClair(), 0x809E9E9E);
}

StyleBoutonIcone ConstantesInterface::styleBoutonCaracteristiques()
{
    return style(couleurVioletFonce(), QColor::fromRgba(0xFFEAD1F0), 0x809C27B0);
}

StyleBoutonIcone ConstantesInterface::styleBoutonDesactive()
{
    // Same background and border as the reorganisation button; only the lighter icon sets it
    // apart.
    return style(QColor::fromRgba(0xFF9E9E9E), couleurGrisClair(), 0x809E9E9E);
}

StyleBoutonIcone ConstantesInterface::compacterBouton(StyleBoutonIcone style)
{
    // The parameter is the caller's style copied, and it hides the helper function of the same
    // name here.
    style.tailleMinimale = QSize(32, 32);
    style.compact = true;
    return style;
}

QString ConstantesInterface::formaterDateSimple(const QString& date)
{
    // The shop's dates are read by the one date reader: out-of-range fields carry over, and a
    // time with Z or an offset keeps its UTC fields.
    const std::optional<DateHeure> valeur = DateHeure::lire(date);
    if (!valeur)
        return date;
    // One arg call with all six texts fills the markers in a single pass. The year is not padded:
    // 987 would show as "987".
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(QString::number(valeur->annee()), deuxChiffresAffichage(valeur->mois()),
             deuxChiffresAffichage(valeur->jour()), deuxChiffresAffichage(valeur->heure()),
             deuxChiffresAffichage(valeur->minute()), deuxChiffresAffichage(valeur->seconde()));
}
