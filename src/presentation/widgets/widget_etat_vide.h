#pragma once
// The centred panel a page shows instead of its grid when there is nothing to show: an empty
// filtered result, or a load error with a retry button.
//
//     pile->addWidget(WidgetEtatVide::aucunResultat([this] { _viderFiltres(); }));
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
enum class Pictogramme : char16_t;

class WidgetEtatVide : public QWidget {
    Q_OBJECT
public:
    // The action button shows only when both a label and an action are given; the further
    // button, ready-made by the page, goes below it.
    WidgetEtatVide(Pictogramme pictogramme, const QString& titre, const std::optional<QString>& description = std::nullopt,
                   const std::optional<QString>& libelleAction = std::nullopt, std::function<void()> action = {},
                   std::optional<QColor> couleurPictogramme = std::nullopt, QWidget* boutonSupplementaire = nullptr,
                   QWidget* parent = nullptr);

    // "No result", with the button that clears the page's filters.
    static WidgetEtatVide* aucunResultat(std::function<void()> action, QWidget* parent = nullptr);
    // The error message in red, with the button that loads the page again.
    static WidgetEtatVide* erreur(const QString& message, std::function<void()> action, QWidget* parent = nullptr);

    // The action button, null when there is none.
    QPushButton* boutonAction() const { return _boutonAction; }

private:
    QPushButton* _boutonAction = nullptr;
};
