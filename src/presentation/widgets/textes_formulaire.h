#pragma once
// Small pieces of the editor dialogs' forms: a section title, a small note under a field (its
// counter or its error) and a length limit for multi-line fields, which QPlainTextEdit lacks.
//
//     colonne->addWidget(TextesFormulaire::titreSection(traduire("commun.informations")));
//     TextesFormulaire::limiterTexteLong(metaDescription, 512);
class QColor;
class QLabel;
class QPlainTextEdit;
class QString;

class TextesFormulaire {
public:
    TextesFormulaire() = delete;

    // Bold, 14 px, plain text.
    static QLabel* titreSection(const QString& texte);
    // 11 px in `couleur`, wrapped, plain text, named `nom`.
    static QLabel* petitTexte(const QString& nom, const QColor& couleur);
    // Cuts the text back to `longueurMax` characters at each change, the cursor kept in place.
    static void limiterTexteLong(QPlainTextEdit* champ, int longueurMax);
};
