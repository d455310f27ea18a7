#pragma once
// Decimal numbers as the user types and reads them, in the interface language: the one input
// rule of every field that takes a number (the language's decimal separator or the point,
// nothing dropped silently: a refused character is refused visibly), and the one way a
// number is written back into such a field.
//
//     SaisieDecimale::appliquer(champ);                        // price, weight…
//     SaisieDecimale::appliquer(impact, {.signe = true});      // an impact may be negative
//     const std::optional<double> prix = SaisieDecimale::lire(champ->text());
//     champ->setText(SaisieDecimale::texte(12.5));            // "12,5" in fr
#include <QString>
#include <QValidator>
#include <optional>

class QLineEdit;

struct OptionsSaisieDecimale {
    // A leading "+" or "-" is accepted.
    bool signe = false;
};

class SaisieDecimale {
public:
    SaisieDecimale() = delete;
    // The number typed, with the interface language's decimal separator or the point, no
    // grouping; nothing for an empty text or one that is not a finite number.
    static std::optional<double> lire(const QString& texte);
    // The number as a field shows it: the shortest text with at least one decimal ("12,5",
    // "10,0"), or exactly `decimales` decimals; the interface language's separator, no grouping.
    static QString texte(double valeur, std::optional<int> decimales = std::nullopt);
    // An amount as every screen shows it: two decimals in the interface language, grouped,
    // then " €" ("1 872,00 €" in fr, "1,872.00 €" in en).
    static QString montant(double valeur);
    // The characters a field accepts, as a hint for the user: "0-9 , ." in fr.
    static QString caracteresAcceptes(const OptionsSaisieDecimale& options = {});
    // Installs the rule on the field: a keystroke or a paste that would not read as a number is
    // refused whole and a tooltip under the field says what it takes. At a change of the
    // interface language the field's text takes the new decimal separator.
    static void appliquer(QLineEdit* champ, OptionsSaisieDecimale options = {});
};

// The field's validator: digits, at most one decimal separator (the interface language's or
// the point) and, when allowed, a leading sign; anything else is Invalid, so the field keeps
// its text and signals the refusal.
class ValidateurDecimal : public QValidator {
public:
    ValidateurDecimal(OptionsSaisieDecimale options, QObject* parent);
    State validate(QString& texte, int& position) const override;

private:
    OptionsSaisieDecimale _options;
};
