#pragma once
// One translatable text of an entity dialog: a field per shop language, made once and kept for
// the dialog's life, of which only the active language's is shown (and so judged by the
// dialog's rules). The label, the character counter and the error line are shared by all.
#include "presentation/widgets/helper_dialog.h"

#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
enum class Pictogramme : char16_t;
struct Langue;

struct OptionsChampParLangue {
    // The object name of the block; each language's field is named "<nom>_<language id>".
    QString nom;
    QString libelle;
    // The label ends with " (ISO)" of the shown language.
    bool avecCodeLangue = true;
    QString indice;
    Pictogramme icone;
    int longueurMax = 128;
    // The shop column whose typing rule the fields follow.
    QString colonneFiltres;
    std::optional<QColor> accent{};
};

class ChampParLangue : public QWidget {
    Q_OBJECT
public:
    explicit ChampParLangue(OptionsChampParLangue options, QWidget* parent = nullptr);

    bool contient(qint64 idLangue) const;
    // The language's field, starting with `texte`; an existing field is kept as it is.
    void creer(qint64 idLangue, const QString& texte);
    // Shows the language's field (made empty when missing) and its label.
    void afficher(const Langue& langue);
    // The shown field; none before a language is shown.
    QLineEdit* actif() const;
    // The language's text as typed; empty without a field.
    QString texte(qint64 idLangue) const;
    // The languages that have a field, in the order they were made.
    const QList<qint64>& ordre() const { return _ordre; }
    // Every language's field, in that order.
    QList<QLineEdit*> champs() const;

    void afficherErreur(const QString& message);
    void masquerErreur();
    bool erreurAffichee() const;

    // Releases every language's field.
    void disposer();

private:
    void _actualiserCompteur();

    OptionsChampParLangue _options;
    HelperDialog::ControleursLangue _controleurs;
    QList<qint64> _ordre;
    std::optional<qint64> _idActif;
    QLabel* _libelle;
    QStackedWidget* _pile;
    QLabel* _compteur;
    QLabel* _erreur;
};
