/*
 * Free functions that each build one styled piece of a detail page and keep no state of their own
 * between calls. The widgets and layouts they return have no parent, so the caller owns them until
 * a layout or a parent takes them. titrePage and texteBoutique set plain text, because a QLabel
 * left on its default format guesses and could render a shop's text as markup; ligneInfo gets the
 * same by building its value with texteBoutique.
 */
#include "presentation/screens/commandes_clients/elements_fiches.h"

#include "presentation/widgets/bouton_infobulle_traduite.h"
#include "presentation/widgets/editeur_html/disposition_flux.h"
#include "presentation/widgets/pictogrammes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace ElementsFiches {

// The static colour is built once, so the returned reference stays valid after the call.
const QColor& bleu()
{
    static const QColor couleur(0xFF1565C0);
    return couleur;
}

QLabel* titrePage()
{
    auto* titre = new QLabel;
    titre->setObjectName(QStringLiteral("titrePage"));
    titre->setTextFormat(Qt::PlainText);
    QFont police = titre->font();
    police.setPointSizeF(police.pointSizeF() * 1.4);
    police.setBold(true);
    titre->setFont(police);
    return titre;
}

QLabel* texteBoutique(const QString& texte)
{
    auto* etiquette = new QLabel(texte);
    etiquette->setTextFormat(Qt::PlainText);
    return etiquette;
}

QString texteBouton(QString texte)
{
    // Qt draws "&&" as one "&": "Sel & Poivre" becomes "Sel && Poivre" here and reads as typed on
    // the button.
    return texte.replace(u'&', QStringLiteral("&&"));
}

QToolButton* boutonIcone(Pictogramme pictogramme, const QString& cleInfobulle, const char* nomObjet)
{
    auto* bouton = new BoutonInfobulleTraduite(cleInfobulle);
    bouton->setObjectName(QLatin1String(nomObjet));
    bouton->setIcon(Pictogrammes::icone(pictogramme, bleu()));
    bouton->setIconSize(QSize(22, 22));
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::StrongFocus);
    return bouton;
}

QFrame* carte(const QString& nomObjet, const QString& fond)
{
    auto* cadre = new QFrame;
    cadre->setObjectName(nomObjet);
    // The "#name" selector keeps the border and background on this frame; without it the widgets
    // inside would take them too.
    cadre->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid #E0E0E0; border-radius: 10px; }")
                             .arg(nomObjet, fond));
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(16, 14, 16, 14);
    colonne->setSpacing(8);
    return cadre;
}

QLabel* titreCarte(const QString& texte)
{
    auto* titre = new QLabel(texte);
    titre->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    return titre;
}

QFrame* separateur()
{
    auto* ligne = new QFrame;
    ligne->setFrameShape(QFrame::HLine);
    ligne->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return ligne;
}

QString teinte(const QColor& couleur, double opacite)
{
    // Alpha runs from 0 to 255: bleu() at opacity 0.5 gives 127.5, rounded to 128, so "rgba(21,
    // 101, 192, 128)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(couleur.red())
        .arg(couleur.green())
        .arg(couleur.blue())
        .arg(qRound(opacite * 255));
}

QWidget* rangeeRepliee(int espacement)
{
    auto* rangee = new QWidget;
    new DispositionFlux(rangee, espacement);
    return rangee;
}

QHBoxLayout* ligneInfo(const QString& libelle, const QString& valeur)
{
    auto* ligne = new QHBoxLayout;
    auto* gauche = new QLabel(libelle);
    gauche->setStyleSheet(QStringLiteral("color: #757575;"));
    auto* droite = texteBoutique(valeur);
    droite->setStyleSheet(QStringLiteral("font-weight: 500;"));
    droite->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The stretch of 1 gives the label the spare width, which pushes the value to the right edge.
    ligne->addWidget(gauche, 1);
    ligne->addWidget(droite);
    return ligne;
}

} // namespace ElementsFiches
