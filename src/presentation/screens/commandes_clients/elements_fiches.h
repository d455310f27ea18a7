#pragma once
// The pieces the order and customer detail pages are made of: title, icon buttons, cards,
// their titles, separators and label-value rows.
#include <QColor>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;
enum class Pictogramme : char16_t;

namespace ElementsFiches {

const QColor& bleu();
// The page title of the bar, large and bold, as plain text (a customer's name, a reference).
QLabel* titrePage();
// A label showing a text of the shop as it is written: never read as markup.
QLabel* texteBoutique(const QString& texte);
// The text for a button's label: a "&" of the shop shows as it is, not as a mnemonic.
QString texteBouton(QString texte);
// An icon button with its tooltip as accessible name, both following the interface language.
QToolButton* boutonIcone(Pictogramme pictogramme, const QString& cleInfobulle, const char* nomObjet);
// A rounded card with a vertical layout.
QFrame* carte(const QString& nomObjet, const QString& fond = QStringLiteral("white"));
QLabel* titreCarte(const QString& texte);
QFrame* separateur();
// "rgba(r, g, b, a)" of the colour at that opacity, for style sheets.
QString teinte(const QColor& couleur, double opacite);
// A widget whose children wrap onto as many lines as needed.
QWidget* rangeeRepliee(int espacement);
// A grey label on the left, the value in medium weight on the right, as plain text.
QHBoxLayout* ligneInfo(const QString& libelle, const QString& valeur);

} // namespace ElementsFiches
