#pragma once
// One saved server as a card of the servers page: its name and connection mode, the state
// badge, the clear-caches icon, the connection lines (never a secret), the connect button and
// the menu (edit, clone, delete). It keeps no state: the page rebuilds it from each list.
//
// Keyboard: the card takes the focus with Tab; Space selects it, Enter connects it, the menu
// key opens its menu.
#include "entites/serveur.h"

#include <QColor>
#include <QFrame>
#include <functional>
#include <optional>

class QMenu;
class QPushButton;
class QToolButton;
enum class Pictogramme : char16_t;

// What the page does for a card.
struct ActionsCarteServeur {
    std::function<void()> selectionner;
    std::function<void()> connecter;
    std::function<void()> cloner;
    std::function<void()> modifier;
    std::function<void()> supprimer;
    std::function<void()> viderCaches;
};

// The state badge: the tooltip's translation key, the pictogram and its colour.
struct BadgeEtatServeur {
    QString cleInfobulle;
    Pictogramme pictogramme;
    QColor couleur;
    friend bool operator==(const BadgeEtatServeur&, const BadgeEtatServeur&) = default;
};

// The highlight of a card: the border colour (none for a plain card) and how high it is raised
// (0 to 3).
struct SurlignageCarte {
    std::optional<QColor> bordure;
    int elevation = 0;
    friend bool operator==(const SurlignageCarte&, const SurlignageCarte&) = default;
};

class CarteServeurWidget : public QFrame {
    Q_OBJECT
public:
    CarteServeurWidget(Serveur serveur, bool selectionne, ActionsCarteServeur actions, QWidget* parent = nullptr);

    static constexpr int hauteur = 200;

    // Connected: current and connected; connecting: current and connecting.
    static bool estConnecte(const Serveur& serveur);
    static bool estEnConnexion(const Serveur& serveur);
    static BadgeEtatServeur badge(const Serveur& serveur);
    static SurlignageCarte surlignage(const Serveur& serveur, bool selectionne);
    // Shown on the connected card and on the server whose data the local cache still holds.
    static bool afficheViderCaches(const Serveur& serveur);
    // One "*" per character of the web-service key; empty stays empty.
    static QString cleMasquee(const QString& cle);

    const Serveur& serveur() const { return _serveur; }
    bool selectionne() const { return _selectionne; }
    QPushButton* boutonConnecter() const { return _boutonConnecter; }
    QToolButton* boutonMenu() const { return _boutonMenu; }
    QToolButton* boutonViderCaches() const { return _boutonViderCaches; }
    // The menu of the card, built when it opens (null before).
    QMenu* menu() const { return _menu; }

protected:
    void mouseReleaseEvent(QMouseEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    void contextMenuEvent(QContextMenuEvent* evenement) override;

private:
    void _ouvrirMenu();
    QWidget* _construireEnTete();
    QWidget* _construireLignes();
    QWidget* _construireBas();

    const Serveur _serveur;
    const bool _selectionne;
    const ActionsCarteServeur _actions;
    QPushButton* _boutonConnecter = nullptr;
    QToolButton* _boutonMenu = nullptr;
    QToolButton* _boutonViderCaches = nullptr;
    QMenu* _menu = nullptr;
};
