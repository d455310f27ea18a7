/*
 * Makes styled labels for forms, limits the length of multi-line fields and keeps a list of text
 * writers to run again after a language change.
 */
#include "presentation/widgets/textes_formulaire.h"

#include <QColor>
#include <QLabel>
#include <QPlainTextEdit>

QLabel* TextesFormulaire::titreSection(const QString& texte)
{
    auto* titre = new QLabel(texte);
    titre->setTextFormat(Qt::PlainText);
    QFont police = titre->font();
    police.setBold(true);
    police.setPixelSize(14);
    titre->setFont(police);
    return titre;
}

QLabel* TextesFormulaire::petitTexte(const QString& nom, const QColor& couleur)
{
    auto* texte = new QLabel;
    texte->setObjectName(nom);
    texte->setTextFormat(Qt::PlainText);
    texte->setWordWrap(true);
    texte->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(couleur.name()));
    return texte;
}

void TextesFormulaire::limiterTexteLong(QPlainTextEdit* champ, int longueurMax)
{
    QObject::connect(champ, &QPlainTextEdit::textChanged, champ, [champ, longueurMax] {
        const QString texte = champ->toPlainText();
        if (texte.size() <= longueurMax)
            return;
        QTextCursor curseur = champ->textCursor();
        const int position = std::min(curseur.position(), longueurMax);
        // Replacing the text emits textChanged again; that nested call finds the length within the
        // limit and returns. It also moves the cursor, which is why its position was saved first:
        // with a limit of 10, a cursor at 12 goes to 10 and one at 4 stays at 4.
        champ->setPlainText(texte.left(longueurMax));
        curseur = champ->textCursor();
        curseur.setPosition(position);
        champ->setTextCursor(curseur);
    });
}

void TextesRetraduits::lier(QObject* cible, std::function<void()> ecrire)
{
    ecrire();
    _ecritures.emplace_back(cible, std::move(ecrire));
}

void TextesRetraduits::retraduire() const
{
    for (const auto& [cible, ecrire] : _ecritures) {
        // The pointer turns null when its widget is destroyed, so a writer that captured that
        // widget is skipped.
        if (cible)
            ecrire();
    }
}
