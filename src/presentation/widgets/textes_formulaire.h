#pragma once
// Small pieces of the editor dialogs' forms: a section title, a small note under a field (its
// counter or its error) and a length limit for multi-line fields, which QPlainTextEdit lacks.
//
//     colonne->addWidget(TextesFormulaire::titreSection(traduire("commun.informations")));
//     TextesFormulaire::limiterTexteLong(metaDescription, 512);
#include <QPointer>
#include <functional>
#include <vector>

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

// The texts a form writes from the translation tables, written again when the interface
// language changes (its changeEvent calls retraduire): each writer runs at once and at every
// retraduire, while its widget lives. What the user typed is never touched.
//
//     _textes.lier(titre, [titre] { titre->setText(traduire("commun.informations")); });
class TextesRetraduits {
public:
    void lier(QObject* cible, std::function<void()> ecrire);
    void retraduire() const;

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> _ecritures;
};
