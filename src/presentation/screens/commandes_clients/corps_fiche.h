#pragma once
// The body of an order or customer detail page, under its bar: a spinner while the page loads,
// else one view (the error panel with its retry, or what was read) that takes the previous
// one's place. A new view gives the focus back to its control of the same name, so a reload or
// a change keeps the keyboard where it was.
#include <QString>
#include <functional>

class QStackedLayout;
class QVBoxLayout;
class QWidget;

class CorpsFiche {
public:
    // Stretched at the end of the page's column, showing the spinner.
    explicit CorpsFiche(QVBoxLayout* colonne);

    void afficherChargement();
    void afficherErreur(const QString& message, std::function<void()> reessayer, const QString& nomObjet);
    // The content in a scroll area of its own.
    void afficherContenu(QWidget* contenu);
    void afficher(QWidget* vue);

private:
    // The spinner when `vue` is null.
    void _remplacer(QWidget* vue);

    QStackedLayout* _pile;
    QWidget* _vueChargement;
    QWidget* _vue = nullptr;
};
