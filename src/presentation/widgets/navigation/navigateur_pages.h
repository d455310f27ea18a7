#pragma once
// Full pages: a page pushed over what the window shows (the home screen), taken off again when
// it closes, the focus given back to the widget that had it. The window's stack carries one
// navigator; a page deep inside finds it through its parents, knowing nothing of the window.
//
//     if (auto* navigateur = NavigateurPages::de(this)) navigateur->empiler(new JournalModificationsScreen);
//     NavigateurPages::fermer(this);   // from inside the page
#include <QList>
#include <QObject>
#include <QPointer>

class QStackedWidget;
class QToolButton;
class QWidget;

class NavigateurPages : public QObject {
    Q_OBJECT
public:
    // The navigator of `pile`, which owns it.
    explicit NavigateurPages(QStackedWidget* pile);

    // The navigator of the stack that holds `widget`, else null.
    static NavigateurPages* de(const QWidget* widget);

    // Shows `page` over the current one and gives it the focus; the stack takes it.
    void empiler(QWidget* page);
    // Takes `page` off (with whatever was pushed over it) and deletes it later; the page under
    // it shows again and its focus widget gets the focus back. Nothing for a page not pushed.
    void depiler(QWidget* page);
    // Closes the full page that holds `widget`; false when it is in none.
    static bool fermer(const QWidget* widget);

    // The pushed pages, the first one lowest.
    int profondeur() const { return static_cast<int>(_pages.size()); }
    QWidget* pageCourante() const;

    // The back button of a full page's title bar: closes the page that holds it.
    static QToolButton* construireBoutonRetour(QWidget* parent = nullptr);

Q_SIGNALS:
    void pageDepilee();

private:
    struct PagePleine {
        QPointer<QWidget> page;
        QPointer<QWidget> dessous;   // the page shown before
        QPointer<QWidget> focus;     // what had the focus before
    };

    QStackedWidget* _pile;
    QList<PagePleine> _pages;
};
