#pragma once
// What a field accepts while the user types or pastes: characters refused are dropped, the
// rest kept, and the text cut at the field's maximum length. A field that takes a number
// (decimal or whole) follows SaisieDecimale's rule instead: it refuses a character visibly and
// keeps what may still be a number as typed; a whole-number field's check then refuses a value
// that is no whole number ("1,5", "-") as a whole when it is committed.
#include <QRegularExpression>
#include <QValidator>
#include <optional>

class QLineEdit;

struct FiltresSaisie {
    bool chiffresSeulement = false;
    QRegularExpression caracteresAcceptes;   // one character; invalid (empty pattern): every one
    QRegularExpression caracteresRefuses;    // one character; invalid (empty pattern): none
    std::optional<int> longueurMax;
    bool decimal = false;
    // A count (stock, quantity, position…): typed as a signed number, checked as a whole one.
    bool entier = false;

    // The text with the refused characters dropped and cut to the maximum length.
    QString filtrer(const QString& texte) const;
    // Installs the filters on the field, for typing and pasting alike.
    void appliquer(QLineEdit* champ) const;
};

// The field's validator: it rewrites the text as the filters say rather than refusing the
// keystroke, so a paste keeps its acceptable characters.
class ValidateurFiltresSaisie : public QValidator {
public:
    ValidateurFiltresSaisie(FiltresSaisie filtres, QObject* parent);
    State validate(QString& texte, int& position) const override;

private:
    FiltresSaisie _filtres;
};
