#pragma once
// The centred panel a page shows instead of its grid when there is nothing to show: an empty
// filtered result, or a load error with a retry button.
//
//     pile->addWidget(WidgetEtatVide::aucunResultat([this] { _viderFiltres(); }));
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
enum class Pictogramme : char16_t;

// A text of the panel: a translation key, looked up again at each change of the interface
// language, or a text given as it is (a message made elsewhere).
struct TexteEtatVide {
    TexteEtatVide(const QString& tel) : texte(tel) {}
    TexteEtatVide(const char* tel) : texte(QString::fromUtf8(tel)) {}
    static TexteEtatVide cle(const QString& cleTraduction);
    QString lire() const;

    QString texte;
    bool estCle = false;
};

class WidgetEtatVide : public QWidget {
    Q_OBJECT
public:
    // The action button shows only when both a label and an action are given; the further
    // button, ready-made by the page, goes below it (it translates its own text).
    WidgetEtatVide(Pictogramme pictogramme, const TexteEtatVide& titre,
                   const std::optional<TexteEtatVide>& description = std::nullopt,
                   const std::optional<TexteEtatVide>& libelleAction = std::nullopt, std::function<void()> action = {},
                   std::optional<QColor> couleurPictogramme = std::nullopt, QWidget* boutonSupplementaire = nullptr,
                   QWidget* parent = nullptr);

    // "No result", with the button that clears the page's filters.
    static WidgetEtatVide* aucunResultat(std::function<void()> action, QWidget* parent = nullptr);
    // The error message in red, with the button that loads the page again.
    static WidgetEtatVide* erreur(const QString& message, std::function<void()> action, QWidget* parent = nullptr);
    // The same with what could not be done as the title and the reason below it.
    static WidgetEtatVide* erreur(const TexteEtatVide& titre, const std::optional<TexteEtatVide>& raison,
                                  std::function<void()> action, QWidget* parent = nullptr);

    // The action button, null when there is none.
    QPushButton* boutonAction() const { return _boutonAction; }

protected:
    void changeEvent(QEvent* evenement) override;

private:
    void _traduire();

    TexteEtatVide _titre;
    std::optional<TexteEtatVide> _description;
    std::optional<TexteEtatVide> _libelleAction;
    QLabel* _libelleTitre = nullptr;
    QLabel* _libelleDescription = nullptr;
    QPushButton* _boutonAction = nullptr;
};
